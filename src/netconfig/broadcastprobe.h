#pragma once

class Session;

// Wakes the controllers on the network: the probe datagram to the broadcast address at the
// UDP destination port, then 1 ms. Opens the UDP socket on its local port if it is not
// open; it stays open, so later sends find the UDP link up. Nothing is logged.
void sendBroadcastProbe(Session &session);
