// The least a Qt program does to send kseries-cli's `comform` frame: an application object,
// one QUdpSocket, one writeDatagram. Built a second time with a QSerialPort beside it, as
// the session holds one, to show what linking serial support costs at start-up.
//
//   bench_cli_ref_qt ADDRESS PORT [--bind] [--no-proxy]
//
// --bind binds an IPv4 and an IPv6 socket first, as kseries-cli's UDP link does, and sends
// from the IPv4 one; --no-proxy tells the sockets to ask for no proxy, so Qt skips the
// system proxy look-up it makes for every bind and unbound send.

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QUdpSocket>
#ifdef KSERIES_REF_WITH_SERIAL
#include <QSerialPort>
#endif

#include <cstring>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    bool bindFirst = false;
    bool noProxy = false;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--bind") == 0)
            bindFirst = true;
        else if (std::strcmp(argv[i], "--no-proxy") == 0)
            noProxy = true;
        else
            return 2;
    }
#ifdef KSERIES_REF_WITH_SERIAL
    QSerialPort serial;
#endif
    QUdpSocket socket;
    QUdpSocket ipv6;
    if (noProxy) {
        socket.setProxy(QNetworkProxy::NoProxy);
        ipv6.setProxy(QNetworkProxy::NoProxy);
    }
    if (bindFirst) {
        if (!socket.bind(QHostAddress::AnyIPv4, 0))
            return 1;
        ipv6.bind(QHostAddress::AnyIPv6, socket.localPort()); // as the link: IPv4 alone will do
    }
    static const char frame[] = {0x01, 0x00, 0x01, 0x2C, 0x04, 0x04};
    const qint64 sent =
        socket.writeDatagram(frame, sizeof frame, QHostAddress(QString::fromLatin1(argv[1])),
                             quint16(QByteArray(argv[2]).toUInt()));
    return sent == qint64(sizeof frame) ? 0 : 1;
}
