#pragma once

#include <QList>

#include <chrono>

namespace velta {

// Every documented duration of the register client, scaled down by tests
// (`VeltaSatelliteClient::Timings`).
struct SatelliteClientTimings {
    std::chrono::milliseconds requestTimeout{8000};
    std::chrono::milliseconds webSocketOpenTimeout{8000};
    std::chrono::milliseconds heartbeatInterval{30000};
    std::chrono::milliseconds heartbeatSilenceLimit{75000};
    std::chrono::milliseconds reconnectStep{4000}; // delay = step x min(max(attempt, 1), cap)
    int reconnectAttemptCap = 3;
    std::chrono::milliseconds failoverProbeTimeout{4000};
    std::chrono::milliseconds discoveryPruneInterval{5000};
    std::chrono::milliseconds discoveryMaxAge{25000};
    std::chrono::milliseconds subnetProbeTimeout{450};
    // Delays between replays of writes that failed while the link stayed up; the last one repeats.
    QList<std::chrono::milliseconds> outboxRetryDelays{
        std::chrono::milliseconds(4000), std::chrono::milliseconds(8000), std::chrono::milliseconds(12000),
        std::chrono::milliseconds(30000)};
    // A start whose register has not answered by then shows the tickets kept on disk.
    std::chrono::milliseconds restoreTicketsAfter{10000};
    // The tickets kept on disk are written at most this often.
    std::chrono::milliseconds ticketCacheInterval{1000};
};

} // namespace velta
