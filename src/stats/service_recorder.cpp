/*
 * Compares each new ticket list with the previous one and keeps a row per ticket, station and
 * service day. observe() passes changed tickets to _observeTicket(), which derives a status per
 * station and lets _updateRow() stamp times and mark rows dirty. A timer calls flush(), which
 * raises late flags on the open rows, sends the dirty rows to the writer and from time to time
 * prunes old tickets. The timer starts when a row becomes dirty or open, and _onTick() stops it
 * once neither kind is left.
 */
#include "stats/service_recorder.h"

#include "mesh_client/velta_satellite_client.h"
#include "rules/kds_station_tab.h"
#include "stats/service_history_writer.h"

#include <QVarLengthArray>

#include <algorithm>
#include <bit>

namespace velta {

namespace {

// Cooking is over, though a ready ticket can still be served or cancelled. Late flags stop rising
// here, and going back from here counts as a recall.
bool isFinished(KitchenStatus status) {
    return status == KitchenStatus::ready || status == KitchenStatus::served ||
           status == KitchenStatus::cancelled;
}

// Leaves out ready, because a ready ticket still has a step to come and must not be forgotten by
// _prune().
bool isFinal(KitchenStatus status) {
    return status == KitchenStatus::served || status == KitchenStatus::cancelled;
}

// What one station's lines say about the station's part of a ticket.
KitchenStatus stationStatusFromLines(const QList<KitchenOrderItem>& items, KitchenStation station) {
    bool any = false;
    bool allServed = true;
    bool allDone = true;
    bool started = false;
    bool allHeld = true;
    for (const KitchenOrderItem& item : items) {
        // Cancelled lines have no say: a station with two served lines and one cancelled line is
        // served.
        if (item.station != station || item.status == KitchenStatus::cancelled) {
            continue;
        }
        any = true;
        allServed = allServed && item.status == KitchenStatus::served;
        allDone = allDone && (item.status == KitchenStatus::ready || item.status == KitchenStatus::served);
        // Finished lines count as started too: one ready line and one pending line make the
        // station preparing, not pending.
        started = started || item.status == KitchenStatus::preparing || isFinished(item.status);
        allHeld = allHeld && item.status == KitchenStatus::held;
    }
    // Reached when each of the station's lines was cancelled, or it has none.
    if (!any) {
        return KitchenStatus::cancelled;
    }
    // Must come before the allDone test, because served lines satisfy both and the station would
    // be reported as ready.
    if (allServed) {
        return KitchenStatus::served;
    }
    if (allDone) {
        return KitchenStatus::ready;
    }
    if (started) {
        return KitchenStatus::preparing;
    }
    // One pending line among held ones is enough to make the station pending.
    return allHeld ? KitchenStatus::held : KitchenStatus::pending;
}

using StationStatuses = QVarLengthArray<std::pair<KitchenStation, KitchenStatus>, 4>;

// A ticket of one station follows the ticket's own status (the register may move the ticket without
// its lines); a mixed ticket's stations follow their own lines until the whole ticket is finished.
StationStatuses stationStatuses(const KitchenOrder& order) {
    StationStatuses result;
    // Without lines there is nothing to split, so the ticket gets a single entry at its resolved
    // station.
    if (order.items.isEmpty()) {
        result.append({order.resolvedStation(), order.status});
        return result;
    }
    for (const KitchenOrderItem& item : order.items) {
        const bool known = std::any_of(result.begin(), result.end(),
                                       [&](const auto& entry) { return entry.first == item.station; });
        if (!known) {
            result.append({item.station, order.status});
        }
    }
    // For a preparing ticket whose grill lines are ready and whose other station's lines are
    // pending, this gives ready and pending. Once the ticket is served or cancelled, every station
    // takes that status, whatever its lines still say.
    if (result.size() > 1 && !isFinal(order.status)) {
        for (auto& entry : result) {
            entry.second = stationStatusFromLines(order.items, entry.first);
        }
    }
    return result;
}

// Reports whether the value differed, so that a row is only written again when something in it
// changed.
template <typename T> bool assign(T& field, const T& value) {
    if (field == value) {
        return false;
    }
    field = value;
    return true;
}

// The ticket's description on the row; true when it changed.
bool describe(ServiceRecord& record, const KitchenOrder& order, KitchenStation station) {
    unsigned courses = 0; // one bit per course
    int lines = 0;
    for (const KitchenOrderItem& item : order.items) {
        // A ticket's only line counts whatever its station, and the station "all" counts every
        // line.
        if (order.items.size() == 1 || item.station == station || station == KitchenStation::all) {
            // Lines with course values 1, 1 and 2 set bits 1 and 2, so the popcount below gives
            // two courses. The value must be smaller than the bit width of unsigned, or the shift
            // is undefined.
            courses |= 1U << static_cast<unsigned>(item.course);
            ++lines;
        }
    }
    // No line matched the station, so the counts fall back to those of the whole ticket.
    if (lines == 0) {
        for (const KitchenOrderItem& item : order.items) {
            courses |= 1U << static_cast<unsigned>(item.course);
        }
        lines = static_cast<int>(order.items.size());
    }
    bool changed = assign(record.orderNumber, order.orderNumber.trimmed());
    // assign() stands left of the || here and below so that it always runs; the other way round,
    // an earlier change would short-circuit it and leave the field stale. The table shows its
    // name, else its id, else nothing.
    changed = assign(record.table, order.tableName.value_or(order.tableId.value_or(QString())).trimmed()) ||
              changed;
    changed = assign(record.channel, order.orderType.trimmed()) || changed;
    changed = assign(record.courseCount, std::popcount(courses)) || changed;
    changed = assign(record.lineCount, lines) || changed;
    return changed;
}

} // namespace

ServiceRecorder::ServiceRecorder(VeltaSatelliteClient* client, ServiceHistoryWriter* writer, Timings timings,
                                 QObject* parent)
    : QObject(parent)
    , _client(client)
    , _writer(writer)
    , _timings(timings) {
    _tick.setInterval(_timings.flushInterval);
    connect(&_tick, &QTimer::timeout, this, &ServiceRecorder::_onTick);
    if (_client) {
        connect(_client.data(), &VeltaSatelliteClient::changed, this, &ServiceRecorder::_onClientChanged);
        // Takes in the tickets the client already holds, without waiting for its next change.
        _onClientChanged();
    }
}

// Hands over rows changed since the last flush, so the writer must still exist at this point. Late
// flags are not checked again here.
ServiceRecorder::~ServiceRecorder() {
    if (_writer && !_dirty.isEmpty()) {
        ServiceRecords batch;
        for (const QString& key : std::as_const(_dirty)) {
            batch.append(_rows.value(key).record);
        }
        _writer->write(std::move(batch));
    }
}

// From here on _onTick() and flushNow() use the system clock, since the client's is no longer
// available.
void ServiceRecorder::detachClient() {
    if (_client) {
        QObject::disconnect(_client.data(), nullptr, this, nullptr);
        _client = nullptr;
    }
}

void ServiceRecorder::_onClientChanged() {
    if (!_client || _client->isDisposed()) {
        return;
    }
    observe(_client->kitchenOrders(), _client->now(), _client->kdsWarningMinutes(),
            _client->kdsUrgentMinutes());
}

void ServiceRecorder::observe(const QList<KitchenOrder>& orders, const QDateTime& now, int warningMinutes,
                              int urgentMinutes) {
    // Stored before the early return, so that new thresholds take effect at the next flush even
    // when the ticket list is the same.
    _warningMinutes = warningMinutes;
    _urgentMinutes = urgentMinutes;
    if (orders.isSharedWith(_lastOrders)) {
        return;
    }
    QDateTime stamp;
    // Entries from this index on are created by the resize and describe no earlier ticket. Going
    // from 3 tickets to 5, positions 3 and 4 are always looked at.
    const std::size_t previous = _fingerprints.size();
    _fingerprints.resize(static_cast<std::size_t>(orders.size()));
    for (qsizetype i = 0; i < orders.size(); ++i) {
        const KitchenOrder& order = orders.at(i);
        Fingerprint& seen = _fingerprints[static_cast<std::size_t>(i)];
        const Fingerprint current{order.id.constData(), order.items.constData(), order.status};
        // Compares addresses, not contents. When the first ticket leaves, all others move up one
        // place and mismatch here; _observeTicket() then finds them by id and drops the unchanged
        // ones.
        if (static_cast<std::size_t>(i) < previous && seen.id == current.id && seen.items == current.items &&
            seen.status == current.status) {
            continue;
        }
        seen = current;
        if (!stamp.isValid()) {
            // Local-time arithmetic costs a time-zone lookup each time: convert once per change.
            stamp = now.toUTC();
        }
        _observeTicket(order, stamp, now);
    }
    // Replaced only after the loop: until then the old list keeps its buffers alive, so no new
    // ticket can sit at an address that a fingerprint still remembers.
    _lastOrders = orders;
}

void ServiceRecorder::_observeTicket(const KitchenOrder& order, const QDateTime& now,
                                     const QDateTime& localNow) {
    if (order.isVoidNotice) {
        return;
    }
    const QString id = order.id.trimmed();
    if (id.isEmpty()) {
        return;
    }
    auto it = _tickets.find(id);
    // Second filter, by ticket id, for tickets that only changed their place in the list.
    if (it != _tickets.end() && it->status == order.status && it->items.isSharedWith(order.items)) {
        return;
    }
    if (it == _tickets.end()) {
        TicketState fresh;
        // Taken from local time, not UTC: at 00:30 in a zone two hours ahead, the UTC date is
        // still the day before.
        fresh.serviceDay = localNow.date().toString(Qt::ISODate);
        fresh.ignored = isFinal(order.status);
        it = _tickets.insert(id, fresh);
    } else if (it->ignored && !isFinal(order.status)) {
        // Brought back to the board: from now on it is a ticket this display sees being cooked.
        it->ignored = false;
        it->serviceDay = localNow.date().toString(Qt::ISODate);
    }
    it->status = order.status;
    // QList shares its data on copy, so this is cheap, and it gives the isSharedWith() test above
    // something to compare with next time.
    it->items = order.items;
    if (it->ignored) {
        return;
    }
    for (const auto& [station, status] : stationStatuses(order)) {
        _updateRow(*it, order, station, status, now);
    }
}

void ServiceRecorder::_updateRow(TicketState& ticket, const KitchenOrder& order, KitchenStation station,
                                 KitchenStatus status, const QDateTime& now) {
    const QString code = KdsStationTab::codeFor(station);
    // Has to match ServiceRecord::key(), because _checkLate() marks rows dirty by that key and
    // flush() looks them up in _rows with it.
    const QString key =
        order.id.trimmed() + QLatin1Char('\x1f') + code + QLatin1Char('\x1f') + ticket.serviceDay;
    auto row = _rows.find(key);
    if (row == _rows.end()) {
        RowState fresh;
        fresh.record.ticketId = order.id.trimmed();
        fresh.record.station = code;
        fresh.record.serviceDay = ticket.serviceDay;
        fresh.record.firstSeen = now;
        // A first sighting stamps no status time, even if the row starts as ready: only changes
        // seen from here on get one.
        fresh.status = status;
        describe(fresh.record, order, station);
        // The register's time as first seen: it does not move during a ticket's life.
        if (order.createdAt.isValid()) {
            fresh.record.createdAt = order.createdAt.toUTC();
            // Stays empty when the register gave no valid time, and such a row never gets a late
            // flag.
            fresh.createdMs = fresh.record.createdAt->toMSecsSinceEpoch();
        }
        row = _rows.insert(key, fresh);
        // Lets _prune() find the rows of a ticket without searching them all.
        ticket.rowKeys.append(key);
        _markDirty(key);
    } else {
        bool changed = describe(row->record, order, station);
        if (status != row->status) {
            changed = true;
            // Whatever was late up to this moment counts before the ticket leaves the cooking states.
            _checkLate(*row, now.toMSecsSinceEpoch());
            ServiceRecord& record = row->record;
            // A row going from ready back to preparing is a recall: its finishing times no longer
            // hold and are cleared, while preparingAt keeps the first start.
            if (isFinished(row->status) && !isFinished(status)) {
                record.recalledAt = now;
                record.readyAt.reset();
                record.servedAt.reset();
                record.cancelledAt.reset();
            }
            switch (status) {
            case KitchenStatus::preparing:
                if (!record.preparingAt) {
                    record.preparingAt = now;
                }
                break;
            case KitchenStatus::ready:
                record.readyAt = now;
                break;
            case KitchenStatus::served:
                record.servedAt = now;
                break;
            case KitchenStatus::cancelled:
                record.cancelledAt = now;
                break;
            case KitchenStatus::held:
            case KitchenStatus::pending:
                break;
            }
            row->status = status;
        }
        if (changed) {
            _markDirty(key);
        }
    }
    // Checked again under the new status, because a row that was just created, recalled or
    // released from hold may already be past a threshold.
    _checkLate(*row, now.toMSecsSinceEpoch());
    // Only pending and preparing rows stay open. A held row leaves the set and returns when its
    // status moves on.
    if (isFinished(status) || status == KitchenStatus::held) {
        _openRows.remove(key);
    } else {
        _openRows.insert(key);
        if (!_tick.isActive()) {
            _tick.start();
        }
    }
}

// The board's own rule: past the warning from its minute on, past the urgent after its minute.
void ServiceRecorder::_checkLate(RowState& row, qint64 nowMs) {
    if (isFinished(row.status) || row.status == KitchenStatus::held || !row.createdMs) {
        return;
    }
    const qint64 seconds = (nowMs - *row.createdMs) / 1000;
    // The register's clock may run ahead of this display's, which puts the ticket's time in the
    // future.
    if (seconds < 0) {
        return;
    }
    const qint64 minutes = seconds / 60;
    // With 8 and 15 minutes, the warning flag rises at 8:00; at 15:59 the whole minutes are 15, so
    // the urgent flag waits until 16:00. The clamps keep the warning at one minute or more and the
    // urgent limit no lower than the warning.
    const int warning = std::max(_warningMinutes, 1);
    const int urgent = std::max(_urgentMinutes, warning);
    bool changed = false;
    if (minutes >= warning && !row.record.pastWarning) {
        row.record.pastWarning = true;
        changed = true;
    }
    if (minutes > urgent && !row.record.pastUrgent) {
        row.record.pastUrgent = true;
        changed = true;
    }
    if (changed) {
        // Flags only go up in this method, so each one causes at most one extra write.
        _markDirty(row.record.key());
    }
}

void ServiceRecorder::_markDirty(const QString& key) {
    _dirty.insert(key);
    // A running timer is left alone: restarting it on each change would let a steady stream of
    // changes put off the flush.
    if (!_tick.isActive()) {
        _tick.start();
    }
}

void ServiceRecorder::_onTick() {
    flush(_client ? _client->now() : QDateTime::currentDateTime());
    // Open rows keep the timer going even when no ticket changes, because their late flags depend
    // on time alone.
    if (_dirty.isEmpty() && _openRows.isEmpty()) {
        _tick.stop();
    }
}

void ServiceRecorder::flushNow() {
    flush(_client ? _client->now() : QDateTime::currentDateTime());
}

void ServiceRecorder::flush(const QDateTime& now) {
    const qint64 nowMs = now.toMSecsSinceEpoch();
    // Done before the batch is built, so that a flag raised now goes out with it. _checkLate()
    // adds to _dirty but must not touch _openRows, which is being iterated.
    for (const QString& key : std::as_const(_openRows)) {
        auto row = _rows.find(key);
        if (row != _rows.end()) {
            _checkLate(*row, nowMs);
        }
    }
    if (!_dirty.isEmpty()) {
        ServiceRecords batch;
        batch.reserve(_dirty.size());
        for (const QString& key : std::as_const(_dirty)) {
            batch.append(_rows.value(key).record);
        }
        // Cleared whether or not a writer exists; after the handover, retrying a failed write is
        // the writer's job.
        _dirty.clear();
        if (_writer) {
            _writer->write(std::move(batch));
        }
    }
    // The first flush always prunes, as no earlier time is set. It comes after the batch, when
    // _dirty is empty and no row is held back.
    if (!_lastPrune.isValid() || _lastPrune.msecsTo(now) >= _timings.pruneInterval.count()) {
        _prune(now);
    }
}

// Forgets finished tickets that left the client's list, so a display running for weeks stays small.
void ServiceRecorder::_prune(const QDateTime& now) {
    _lastPrune = now;
    QSet<QString> listed;
    listed.reserve(_lastOrders.size());
    for (const KitchenOrder& order : std::as_const(_lastOrders)) {
        listed.insert(order.id.trimmed());
    }
    for (auto it = _tickets.begin(); it != _tickets.end();) {
        // A ticket that left the list while pending, held, preparing or ready is kept; only served
        // and cancelled ones are forgotten.
        if (listed.contains(it.key()) || !isFinal(it->status)) {
            ++it;
            continue;
        }
        for (const QString& key : std::as_const(it->rowKeys)) {
            if (!_dirty.contains(key)) {
                _rows.remove(key);
                _openRows.remove(key);
            }
        }
        it = _tickets.erase(it);
    }
}

ServiceRecords ServiceRecorder::rows() const {
    ServiceRecords result;
    for (const RowState& row : _rows) {
        result.append(row.record);
    }
    // QHash order is arbitrary, so rows are sorted. The stations of one ticket often share the
    // same firstSeen, and the station code then decides.
    std::sort(result.begin(), result.end(), [](const ServiceRecord& a, const ServiceRecord& b) {
        return std::tie(a.firstSeen, a.ticketId, a.station) < std::tie(b.firstSeen, b.ticketId, b.station);
    });
    return result;
}

} // namespace velta
