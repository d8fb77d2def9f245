/*
 * Reduces history rows to a list of units, one per counted ticket, and derives the figures from
 * that list. Rows are first filtered by station, or merged per ticket and service day for "all",
 * and units first seen outside the period are dropped. One pass over the units then counts them
 * and collects durations for the percentiles and the slowest list, and a second pass spreads them
 * over the slots of the day. Times are plain milliseconds with a sentinel for "none", which has to
 * be tested before a duration is taken.
 */
#include "stats/service_figures.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace velta {

namespace {

// Being the smallest qint64, it loses to a real time in std::max, so mergeInto can take the latest
// time without testing for it.
constexpr qint64 kNone = std::numeric_limits<qint64>::min();

qint64 msOf(const std::optional<QDateTime>& time) {
    return time && time->isValid() ? time->toMSecsSinceEpoch() : kNone;
}

// One ticket as the figures count it: a station's row, or a whole ticket for "all". Times in ms since
// the epoch: QDateTime arithmetic on 100,000 rows would cost more than the figures themselves.
struct Unit {
    // Index into the input rows of the first row met for this unit; ticket id, order number, table
    // and service day are read back through it.
    qsizetype row = 0;
    // Set once rows of more than one station were merged, so that no single station is shown for
    // the ticket.
    bool mixed = false;
    qint64 first = 0;
    qint64 ready = kNone;
    qint64 served = kNone;
    bool cancelled = false;
    bool late = false;
    bool urgent = false;
};

qint64 readyOf(const ServiceRecord& row) {
    const qint64 ready = msOf(row.readyAt);
    return ready != kNone ? ready : msOf(row.servedAt);
}

Unit unitOf(const ServiceRecord& row, qsizetype index) {
    Unit unit;
    unit.row = index;
    unit.first = msOf(row.firstSeen);
    unit.cancelled = row.cancelledAt.has_value();
    unit.ready = readyOf(row);
    unit.served = msOf(row.servedAt);
    unit.late = row.pastWarning;
    unit.urgent = row.pastUrgent;
    return unit;
}

// Running state of one ticket while its rows are merged. allReady and allServed start true and are
// cleared by the first live row that lacks the time; anyLive stays false if each row was
// cancelled.
struct Merge {
    qsizetype unit;
    // The same ticket id on another service day, or -1.
    qsizetype next = -1;
    bool allReady = true;
    bool allServed = true;
    bool anyLive = false;
};

// A ticket is ready when every station that still cooks it is, at the latest of their times.
void mergeInto(Unit& ticket, Merge& merge, const ServiceRecord& row, const QString& firstStation) {
    ticket.first = std::min(ticket.first, msOf(row.firstSeen));
    ticket.late = ticket.late || row.pastWarning;
    ticket.urgent = ticket.urgent || row.pastUrgent;
    ticket.mixed = ticket.mixed || row.station != firstStation;
    // A cancelled row still counts for the first sighting, the late flags and the mixed mark
    // above, but it must neither hold back nor extend the ready and served times.
    if (row.cancelledAt) {
        return;
    }
    merge.anyLive = true;
    const qint64 ready = readyOf(row);
    const qint64 served = msOf(row.servedAt);
    merge.allReady = merge.allReady && ready != kNone;
    merge.allServed = merge.allServed && served != kNone;
    // Only provisional: with one station ready at 100 and another not ready, this holds 100 until
    // unitsFor resets it because allReady is false.
    ticket.ready = std::max(ticket.ready, ready);
    ticket.served = std::max(ticket.served, served);
}

QList<Unit> unitsFor(const ServiceRecords& rows, qint64 from, qint64 to, const QString& station) {
    QList<Unit> units;
    units.reserve(rows.size());
    if (station != QLatin1String("all")) {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const ServiceRecord& row = rows.at(i);
            if (row.station != station) {
                continue;
            }
            Unit unit = unitOf(row, i);
            if (unit.first >= from && unit.first < to) {
                units.append(unit);
            }
        }
        return units;
    }
    // Ticket ids are nearly always unique across the days; the day only tells the rare reuse apart.
    QHash<QString, qsizetype> byTicket;
    byTicket.reserve(rows.size());
    std::vector<Merge> merges;
    merges.reserve(static_cast<std::size_t>(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const ServiceRecord& row = rows.at(i);
        auto found = byTicket.find(row.ticketId);
        qsizetype at = found == byTicket.end() ? -1 : *found;
        qsizetype last = -1;
        // Entries sharing a ticket id form a chain through next, one per service day. The walk
        // ends at the matching day or at -1, with last on the tail to which a new day is linked.
        while (at >= 0 && rows.at(units.at(merges[std::size_t(at)].unit).row).serviceDay != row.serviceDay) {
            last = at;
            at = merges[std::size_t(at)].next;
        }
        if (at < 0) {
            Unit unit = unitOf(row, i);
            // Cleared because mergeInto runs on this first row as well; a cancelled first row
            // would otherwise leave its own times in the ticket.
            unit.ready = kNone;
            unit.served = kNone;
            unit.cancelled = false;
            units.append(unit);
            merges.push_back(Merge{units.size() - 1});
            at = qsizetype(merges.size()) - 1;
            if (last >= 0) {
                merges[std::size_t(last)].next = at;
            } else {
                byTicket.insert(row.ticketId, at);
            }
        }
        // Taken only after the appends above, since growing a container may move its elements and
        // leave references dangling.
        Merge& merge = merges[std::size_t(at)];
        Unit& unit = units[merge.unit];
        mergeInto(unit, merge, row, rows.at(unit.row).station);
    }
    for (const Merge& merge : merges) {
        Unit& unit = units[merge.unit];
        unit.cancelled = !merge.anyLive;
        if (!merge.allReady) {
            unit.ready = kNone;
        }
        if (!merge.allServed) {
            unit.served = kNone;
        }
    }
    // Filtered only now because a later row can lower the first sighting: a ticket seen at 11:59
    // by one station and 12:01 by another is outside a period starting at 12:00, where testing row
    // by row would count it. Erasing also shifts the indices held in merges, so it has to follow
    // the loop above.
    units.erase(std::remove_if(units.begin(), units.end(),
                               [&](const Unit& u) { return u.first < from || u.first >= to; }),
                units.end());
    return units;
}

double secondsBetween(qint64 from, qint64 to) {
    return double(std::max<qint64>(0, to - from)) / 1000.0;
}

std::optional<double> medianOf(QList<double> values) {
    std::sort(values.begin(), values.end());
    return percentileOfSorted(values, 0.5);
}

// Minutes since local midnight, with the zone's offset looked up once per hour of the period.
class LocalMinutes {
public:
    int of(qint64 ms) {
        const qint64 hour = ms / 3600000;
        auto it = _offsets.constFind(hour);
        if (it == _offsets.constEnd()) {
            it = _offsets.insert(
                hour, QDateTime::fromMSecsSinceEpoch(hour * 3600000, Qt::UTC).toLocalTime().offsetFromUtc());
        }
        const qint64 local = ms + qint64(*it) * 1000;
        // The % of a negative number is negative in C++, so a day is added and the remainder taken
        // again: -3600000 gives 82800000, which is 23:00.
        const qint64 inDay = ((local % 86400000) + 86400000) % 86400000;
        return int(inDay / 60000);
    }

private:
    QHash<qint64, int> _offsets;
};

QList<ServiceBucket> bucketsOf(const QList<Unit>& units, int bucketMinutes) {
    const int width = std::clamp(bucketMinutes, 1, 24 * 60);
    // Rounded up so that a width that does not divide the day gets a shorter last slot: 50 minutes
    // gives 29 slots, the last from 23:20. Rounding down would leave minute 1400 with index 28 out
    // of range.
    const int slotCount = (24 * 60 + width - 1) / width;
    QList<int> counts(slotCount, 0);
    QList<QList<double>> times(slotCount);
    // Starting values that make the output loop run zero times when no unit is counted.
    int firstSlot = slotCount;
    int lastSlot = -1;
    LocalMinutes local;
    for (const Unit& unit : units) {
        if (unit.cancelled) {
            continue;
        }
        const int slot = local.of(unit.first) / width;
        ++counts[slot];
        // A ticket not ready yet counts in its slot but adds no duration, so a slot can have
        // tickets and no median.
        if (unit.ready != kNone) {
            times[slot].append(secondsBetween(unit.first, unit.ready));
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
    // The position lies between two ranks: for 10, 20, 30, 40 and 0.9 it is 2.7, so the result is
    // 30 plus 0.7 of the step to 40, which is 37. Capping the upper index keeps fraction 1 on the
    // last value.
    const double position = std::clamp(fraction, 0.0, 1.0) * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<qsizetype>(std::floor(position));
    const qsizetype above = std::min(below + 1, sorted.size() - 1);
    const double weight = position - static_cast<double>(below);
    return sorted.at(below) + (sorted.at(above) - sorted.at(below)) * weight;
}

ServiceFigures computeServiceFigures(const ServiceRecords& rows, const ServiceFiguresQuery& query) {
    const QList<Unit> units = unitsFor(rows, msOf(query.from), msOf(query.to), query.station);
    const qint64 slowestFrom = query.slowestFrom.isValid() ? query.slowestFrom.toMSecsSinceEpoch() : kNone;
    ServiceFigures figures;
    QList<double> toReady;
    QList<double> toServed;
    // Points into units, which must stay unchanged until the slowest list is built.
    QList<const Unit*> today;
    for (const Unit& unit : units) {
        if (unit.cancelled) {
            ++figures.cancelled;
            continue;
        }
        // Tickets still in progress are neither done nor cancelled here; they appear only in the
        // buckets.
        if (unit.ready == kNone) {
            continue;
        }
        ++figures.ticketsDone;
        toReady.append(secondsBetween(unit.first, unit.ready));
        if (unit.served != kNone) {
            toServed.append(secondsBetween(unit.first, unit.served));
        }
        figures.lateCount += unit.late ? 1 : 0;
        figures.urgentCount += unit.urgent ? 1 : 0;
        if (slowestFrom != kNone && unit.first >= slowestFrom) {
            today.append(&unit);
        }
    }
    std::sort(toReady.begin(), toReady.end());
    std::sort(toServed.begin(), toServed.end());
    figures.medianToReadySeconds = percentileOfSorted(toReady, 0.5);
    figures.p90ToReadySeconds = percentileOfSorted(toReady, 0.9);
    figures.medianToServedSeconds = percentileOfSorted(toServed, 0.5);
    figures.p90ToServedSeconds = percentileOfSorted(toServed, 0.9);
    figures.lateShare = figures.ticketsDone > 0 ? double(figures.lateCount) / figures.ticketsDone : 0.0;

    // Limited to 0 and the number of candidates, because partial_sort needs its middle iterator
    // inside the range. Without a valid slowestFrom there are no candidates and the list stays
    // empty.
    const qsizetype keep = std::min<qsizetype>(std::max(query.slowestCount, 0), today.size());
    std::partial_sort(today.begin(), today.begin() + keep, today.end(),
                      [](const Unit* a, const Unit* b) { return a->ready - a->first > b->ready - b->first; });
    for (qsizetype i = 0; i < keep; ++i) {
        const Unit& unit = *today.at(i);
        const ServiceRecord& row = rows.at(unit.row);
        figures.slowest.append(
            {row.ticketId, row.orderNumber, row.table, unit.mixed ? QStringLiteral("all") : row.station,
             QDateTime::fromMSecsSinceEpoch(unit.first, Qt::UTC), secondsBetween(unit.first, unit.ready)});
    }
    figures.buckets = bucketsOf(units, query.bucketMinutes);
    return figures;
}

} // namespace velta
