#pragma once

// One row of the service history: what one station did with one ticket, as this display saw it.

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace velta {

struct ServiceRecord {
    QString ticketId;
    // Station code ("chaud", "grill", ... or "all" for a ticket without lines or station).
    QString station;
    // Local date (yyyy-MM-dd) of the first sighting: registers may reuse ticket ids from one day to the
    // next (demo mode always does), so a ticket is one per service day.
    QString serviceDay;
    QString orderNumber;
    QString table;
    QString channel;
    int courseCount = 0;
    int lineCount = 0;
    // The register's ticket time: what the board's colours count from.
    std::optional<QDateTime> createdAt;
    // This display's clock from here on.
    QDateTime firstSeen;
    std::optional<QDateTime> preparingAt;
    std::optional<QDateTime> readyAt;
    std::optional<QDateTime> servedAt;
    std::optional<QDateTime> cancelledAt;
    std::optional<QDateTime> recalledAt;
    bool pastWarning = false;
    bool pastUrgent = false;

    QString key() const {
        return ticketId + QLatin1Char('\x1f') + station + QLatin1Char('\x1f') + serviceDay;
    }

    friend bool operator==(const ServiceRecord&, const ServiceRecord&) = default;
};

using ServiceRecords = QList<ServiceRecord>;

} // namespace velta
