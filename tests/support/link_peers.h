#pragma once

// Test access to the live link's and the failover's internal state (header only). Lets a test put the
// link in a state without a master register: a socket of its own, an attempt count, a last PONG.

#include "mesh_client/link/master_link.h"
#include "mesh_client/link/standby_failover.h"

namespace velta {

struct MasterLinkTestPeer {
    explicit MasterLinkTestPeer(MasterLink& link)
        : l(link) {}

    // The channel's socket: tests install one connected to their own server.
    QWebSocket*& ws() { return l._ws; }
    QTimer*& reconnectTimer() { return l._reconnectTimer; }
    int& reconnectAttempt() { return l._reconnectAttempt; }
    std::optional<QDateTime>& lastPongAt() { return l._lastPongAt; }

    MasterLink& l;
};

struct StandbyFailoverTestPeer {
    explicit StandbyFailoverTestPeer(StandbyFailover& failover)
        : f(failover) {}

    QStringList& urls() { return f._urls; }
    std::optional<QString>& standbyUrl() { return f._standbyUrl; }

    StandbyFailover& f;
};

} // namespace velta
