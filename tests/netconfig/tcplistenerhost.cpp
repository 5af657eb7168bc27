// The TCP listener alone in a process of its own, for tests that give it few descriptors.
// Starts as the program does, listens on 127.0.0.1 at a free port and reports on standard
// output: "limit N", "port N", then "connected P" for each connection (P: the peer's port).
// An argument sets the connection limit. Runs until killed.

#include "descriptorlimit.h"
#include "tcplistener.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    raiseDescriptorLimit();
    QCoreApplication app(argc, argv);
    TcpListener listener;
    if (argc > 1)
        listener.setConnectionLimit(std::atoi(argv[1]));
    QObject::connect(&listener, &TcpListener::clientConnected,
                     [](const QString &, quint16 peerPort) {
                         std::printf("connected %u\n", unsigned(peerPort));
                         std::fflush(stdout);
                     });
    listener.start(QStringLiteral("127.0.0.1"), 0);
    std::printf("limit %d\nport %u\n", listener.connectionLimit(), unsigned(listener.serverPort()));
    std::fflush(stdout);
    return app.exec();
}
