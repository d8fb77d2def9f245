#include "stats/service_figures.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace velta {

namespace {

// One ticket as the figures count it: a station's row, or a whole ticket for "all".
struct Unit {
    const ServiceRecord* first = nullptr;
    QString station;
    QDateTime firstSeen;
    std::optional<QDateTime> ready;
    std::optional<QDateTime> served;
    bool cancelled = false;
    bool late = false;
    bool urgent = false;
};

std::optional<QDateTime> readyTime(const ServiceRecord& row) {
    return row.readyAt ? row.readyAt : row.servedAt;
}

Unit unitOf(const ServiceRecord& row) {
    Unit unit;
    unit.first = &row;
    unit.station = row.station;
    unit.firstSeen = row.firstSeen;
    unit.cancelled = row.cancelledAt.has_value();
    unit.ready = readyTime(row);
    unit.served = row.servedAt;
    unit.late = row.pastWarning;
    unit.urgent = row.pastUrgent;
    return unit;
}

// A ticket is ready when every station that still cooks it is, at the latest of their times.
void mergeInto(Unit& ticket, const ServiceRecord& row, bool& allReady, bool& allServed, bool& anyLive) {
    ticket.firstSeen = std::min(ticket.firstSeen, row.firstSeen);
    ticket.late = ticket.late || row.pastWarning;
    ticket.urgent = ticket.urgent || row.pastUrgent;
    if (ticket.station != row.station) {
        ticket.station = QStringLiteral("all");
    }
    if (row.cancelledAt) {
        return;
    }
    anyLive = true;
    const auto ready = readyTime(row);
    allReady = allReady && ready.has_value();
    allServed = allServed && row.servedAt.has_value();
    if (ready && (!ticket.ready || *ticket.ready < *ready)) {
        ticket.ready = ready;
    }
    if (row.servedAt && (!ticket.served || *ticket.served < *row.servedAt)) {
        ticket.served = row.servedAt;
    }
}

QList<Unit> unitsFor(const ServiceRecords& rows, const ServiceFiguresQuery& query) {
    QList<Unit> units;
    const bool all = query.station == QLatin1String("all");
    if (!all) {
        for (const ServiceRecord& row : rows) {
            if (row.station == query.station && row.firstSeen >= query.from && row.firstSeen < query.to) {
                units.append(unitOf(row));
            }
        }
        return units;
    }
    struct Merge {
        qsizetype index;
        bool allReady = true;
        bool allServed = true;
        bool anyLive = false;
    };
    QHash<QString, Merge> byTicket;
    byTicket.reserve(rows.size());
    for (const ServiceRecord& row : rows) {
        const QString key = row.ticketId + QLatin1Char('\x1f') + row.serviceDay;
        auto it = byTicket.find(key);
        if (it == byTicket.end()) {
            Unit unit = unitOf(row);
            unit.ready.reset();
            unit.served.reset();
            unit.cancelled = false;
            units.append(unit);
            it = byTicket.insert(key, Merge{units.size() - 1});
        }
        mergeInto(units[it->index], row, it->allReady, it->allServed, it->anyLive);
    }
    for (const Merge& merge : std::as_const(byTicket)) {
        Unit& unit = units[merge.index];
        unit.cancelled = !merge.anyLive;
        if (!merge.allReady) {
            unit.ready.reset();
        }
        if (!merge.allServed) {
            unit.served.reset();
        }
    }
    units.erase(
        std::remove_if(units.begin(), units.end(),
                       [&](const Unit& u) { return u.firstSeen < query.from || u.firstSeen >= query.to; }),
        units.end());
    return units;
}

double secondsBetween(const QDateTime& from, const QDateTime& to) {
    return std::max<qint64>(0, from.msecsTo(to)) / 1000.0;
}

std::optional<double> medianOf(QList<double> values) {
    std::sort(values.begin(), values.end());
    return percentileOfSorted(values, 0.5);
}

QList<ServiceBucket> bucketsOf(const QList<Unit>& units, int bucketMinutes) {
    const int width = std::clamp(bucketMinutes, 1, 24 * 60);
    const int slotCount = (24 * 60 + width - 1) / width;
    QList<int> counts(slotCount, 0);
    QList<QList<double>> times(slotCount);
    int firstSlot = slotCount;
    int lastSlot = -1;
    for (const Unit& unit : units) {
        if (unit.cancelled) {
            continue;
        }
        const QTime time = unit.firstSeen.toLocalTime().time();
        const int slot = (time.hour() * 60 + time.minute()) / width;
        ++counts[slot];
        if (unit.ready) {
            times[slot].append(secondsBetween(unit.firstSeen, *unit.ready));
        }
        firstSlot = std::min(firstSlot, slot);
        lastSlot = std::max(lastSlot, slot);
    }
    QList<ServiceBucket> buckets;
    for (int slot = firstSlot; slot <= lastSlot; ++slot) {
        ServiceBucket bucket;
        bucket.start = QTime(0, 0).addSecs(slot * width * 60);
        bucket.tickets = counts.at(slot);
        bucket.medianToReadySeconds = medianOf(times.at(slot));
        buckets.append(bucket);
    }
    return buckets;
}

} // namespace

std::optional<double> percentileOfSorted(const QList<double>& sorted, double fraction) {
    if (sorted.isEmpty()) {
        return std::nullopt;
    }
    const double position = std::clamp(fraction, 0.0, 1.0) * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<qsizetype>(std::floor(position));
    const qsizetype above = std::min(below + 1, sorted.size() - 1);
    const double weight = position - static_cast<double>(below);
    return sorted.at(below) + (sorted.at(above) - sorted.at(below)) * weight;
}

ServiceFigures computeServiceFigures(const ServiceRecords& rows, const ServiceFiguresQuery& query) {
    const QList<Unit> units = unitsFor(rows, query);
    ServiceFigures figures;
    QList<double> toReady;
    QList<double> toServed;
    for (const Unit& unit : units) {
        if (unit.cancelled) {
            ++figures.cancelled;
            continue;
        }
        if (!unit.ready) {
            continue;
        }
        ++figures.ticketsDone;
        toReady.append(secondsBetween(unit.firstSeen, *unit.ready));
        if (unit.served) {
            toServed.append(secondsBetween(unit.firstSeen, *unit.served));
        }
        figures.lateCount += unit.late ? 1 : 0;
        figures.urgentCount += unit.urgent ? 1 : 0;
        if (query.slowestFrom.isValid() && unit.firstSeen >= query.slowestFrom) {
            figures.slowest.append({unit.first->ticketId, unit.first->orderNumber, unit.first->table,
                                    unit.station, unit.firstSeen, toReady.last()});
        }
    }
    std::sort(toReady.begin(), toReady.end());
    std::sort(toServed.begin(), toServed.end());
    figures.medianToReadySeconds = percentileOfSorted(toReady, 0.5);
    figures.p90ToReadySeconds = percentileOfSorted(toReady, 0.9);
    figures.medianToServedSeconds = percentileOfSorted(toServed, 0.5);
    figures.p90ToServedSeconds = percentileOfSorted(toServed, 0.9);
    figures.lateShare = figures.ticketsDone > 0 ? double(figures.lateCount) / figures.ticketsDone : 0.0;
    const qsizetype keep = std::min<qsizetype>(std::max(query.slowestCount, 0), figures.slowest.size());
    std::partial_sort(figures.slowest.begin(), figures.slowest.begin() + keep, figures.slowest.end(),
                      [](const ServiceTicketTime& a, const ServiceTicketTime& b) {
                          return a.toReadySeconds > b.toReadySeconds;
                      });
    figures.slowest.resize(keep);
    figures.buckets = bucketsOf(units, query.bucketMinutes);
    return figures;
}

} // namespace velta
