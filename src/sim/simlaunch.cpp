/*
 * Creates the links named in the options. Each link is handed to the simulator before its start()
 * is called, so the simulator owns it even when start() throws. Each link is announced only after
 * it has started.
 */
#include "simlaunch.h"

#include "ptylink.h"
#include "serialdevicelink.h"
#include "tcpclientlink.h"
#include "udpendpoint.h"

namespace sim {

namespace {

template <typename Link, typename... Args> Link &addAndStart(Simulator &simulator, Args &&...args)
{
    // addLink reparents the link to the simulator, so a link whose start() throws is still deleted
    // along with the simulator.
    Link &link = simulator.addLink(std::make_unique<Link>(std::forward<Args>(args)...));
    link.start();
    return link;
}

} // namespace

void startLinks(Simulator &simulator, const SimOptions &options)
{
    const auto announce = [&simulator](const QString &text) { simulator.announce(text); };
    if (options.udp) {
        auto &udp = addAndStart<UdpEndpoint>(simulator, options.udp->address, options.udp->port);
        announce(QStringLiteral("listening on %1").arg(udp.description()));
    }
    if (options.pty) {
        auto &pty = addAndStart<PtyLink>(simulator);
        // slavePath() is empty until start() has run, so this announcement must follow it.
        announce(QStringLiteral("pty %1: give this path to the program's \"Setup\" dialog")
                     .arg(pty.slavePath()));
    }
    if (!options.serialPath.isEmpty()) {
        auto &serial =
            addAndStart<SerialDeviceLink>(simulator, options.serialPath, options.baudRate);
        announce(QStringLiteral("reading %1").arg(serial.description()));
    }
    if (options.tcp) {
        auto &tcp = addAndStart<TcpClientLink>(simulator, options.tcp->host, options.tcp->port);
        announce(QStringLiteral("connecting to %1").arg(tcp.description()));
    }
}

} // namespace sim
