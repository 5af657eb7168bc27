#include "broadcastprobe.h"

#include "frames.h"
#include "session.h"

void sendBroadcastProbe(Session &session)
{
    UdpLink &udp = session.udp();
    if (!udp.isActive())
        udp.activate(session.state.UdpLocalPort);
    session.sender().send({{QString(), protocol::broadcastProbe()}}, SendKind::BroadcastProbe);
}
