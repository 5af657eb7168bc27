/*
 * Activates the UDP socket if needed, then hands the sender one unlabelled probe frame of the
 * broadcast-probe kind.
 */
#include "broadcastprobe.h"

#include "frames.h"
#include "framesender.h"
#include "session.h"
#include "udplink.h"

void sendBroadcastProbe(Session &session)
{
    UdpLink &udp = session.udp();
    if (!udp.isActive())
        udp.activate(session.udpLocalPort());
    session.sender().send({{QString(), protocol::broadcastProbe()}}, SendKind::BroadcastProbe);
}
