#pragma once

// The speed-of-service figures, computed from history rows: pure functions, no clock, no I/O.
//
// Every duration runs from this display's first sighting of a ticket; "ready" is the time the station
// was seen ready (or served, when it went straight to the guest). With the station "all", a ticket's
// stations count as one ticket: first seen at its earliest sighting, ready when its last station was.

#include "stats/service_record.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>

#include <optional>

namespace velta {

struct ServiceTicketTime {
    QString ticketId;
    QString orderNumber;
    QString table;
    QString station;
    QDateTime firstSeen;
    double toReadySeconds = 0;
};

struct ServiceBucket {
    // Start of the slot, as a time of day (a period of several days folds onto one day).
    QTime start;
    int tickets = 0;
    std::optional<double> medianToReadySeconds;
};

struct ServiceFigures {
    int ticketsDone = 0;
    int cancelled = 0;
    std::optional<double> medianToReadySeconds;
    std::optional<double> p90ToReadySeconds;
    std::optional<double> medianToServedSeconds;
    std::optional<double> p90ToServedSeconds;
    // Done tickets that went past the warning threshold, and those of them past the urgent one.
    int lateCount = 0;
    int urgentCount = 0;
    // lateCount / ticketsDone; 0 without done tickets.
    double lateShare = 0;
    // Slowest first.
    QList<ServiceTicketTime> slowest;
    // Contiguous slots from the first to the last one that saw a ticket.
    QList<ServiceBucket> buckets;
};

struct ServiceFiguresQuery {
    // Tickets first seen in [from, to).
    QDateTime from;
    QDateTime to;
    // A station code, or "all".
    QString station = QStringLiteral("all");
    // The slowest tickets are taken among those first seen from here on (today's start).
    QDateTime slowestFrom;
    int slowestCount = 5;
    int bucketMinutes = 15;
};

// Linear interpolation between closest ranks over values sorted ascending (the median of an even
// count is the mean of the middle two); `fraction` from 0 to 1. None for no values.
std::optional<double> percentileOfSorted(const QList<double>& sorted, double fraction);

ServiceFigures computeServiceFigures(const ServiceRecords& rows, const ServiceFiguresQuery& query);

} // namespace velta
