#pragma once

// Watches the satellite client's tickets and turns what it sees into service history rows: one per
// ticket and station, with the first sighting, the time of each status change this display observed
// and whether the ticket went past the warning and urgent thresholds. The rows it changed go to the
// history writer at most once per interval. A change notification costs a pass over the ticket list
// that skips, by shared data, every ticket that did not change.

#include "core/models/kitchen_order.h"
#include "stats/service_record.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <chrono>
#include <vector>

namespace velta {

class ServiceHistoryWriter;
class VeltaSatelliteClient;

struct ServiceRecorderTimings {
    std::chrono::milliseconds flushInterval{1000};
    // How often the state of tickets that left the client's list and are finished is forgotten.
    std::chrono::milliseconds pruneInterval{3600 * 1000};
};

class ServiceRecorder : public QObject {
    Q_OBJECT

public:
    using Timings = ServiceRecorderTimings;

    // Without a client it only records what observe() is given (the benchmark); without a writer it
    // keeps the rows in memory only.
    ServiceRecorder(VeltaSatelliteClient* client, ServiceHistoryWriter* writer, Timings timings = {},
                    QObject* parent = nullptr);
    ~ServiceRecorder() override;

    // One look at the tickets; `now` is this display's clock.
    void observe(const QList<KitchenOrder>& orders, const QDateTime& now, int warningMinutes,
                 int urgentMinutes);
    // Raises the late flags due by `now`, then hands every changed row to the writer.
    void flush(const QDateTime& now);
    // flush() with the client's clock.
    void flushNow();

    // Stops watching the client (before it is disposed); what was recorded stays.
    void detachClient();

    // The rows known to this session (tests).
    ServiceRecords rows() const;
    int pendingRowCount() const { return static_cast<int>(_dirty.size()); }

private:
    struct RowState {
        ServiceRecord record;
        KitchenStatus status = KitchenStatus::pending;
        // The register's ticket time in ms since the epoch (or none): the late checks run every
        // second over every open row, and local-time arithmetic costs a time-zone lookup each.
        std::optional<qint64> createdMs;
    };
    struct TicketState {
        KitchenStatus status = KitchenStatus::pending;
        QList<KitchenOrderItem> items;
        QString serviceDay;
        QStringList rowKeys;
        // First seen already finished: nothing this display can say about it.
        bool ignored = false;
    };

    void _onClientChanged();
    void _onTick();
    // `now` in UTC, `localNow` the same instant in local time (for the service day).
    void _observeTicket(const KitchenOrder& order, const QDateTime& now, const QDateTime& localNow);
    void _updateRow(TicketState& ticket, const KitchenOrder& order, KitchenStation station,
                    KitchenStatus status, const QDateTime& now);
    void _checkLate(RowState& row, qint64 nowMs);
    void _markDirty(const QString& key);
    void _prune(const QDateTime& now);

    // Guarded: the root may delete the client before this object.
    QPointer<VeltaSatelliteClient> _client;
    ServiceHistoryWriter* _writer = nullptr;
    Timings _timings;
    QTimer _tick;
    int _warningMinutes = 8;
    int _urgentMinutes = 15;
    // Held so that the data the fingerprints point at stays alive: an address seen before can then
    // never belong to a different ticket.
    QList<KitchenOrder> _lastOrders;
    // What each position of the last list held, packed: a ticket whose id, lines and status share their
    // data with the one seen at the same place did not change, and costs one comparison.
    struct Fingerprint {
        const void* id = nullptr;
        const void* items = nullptr;
        KitchenStatus status = KitchenStatus::pending;
    };
    std::vector<Fingerprint> _fingerprints;
    QHash<QString, TicketState> _tickets;
    QHash<QString, RowState> _rows;
    QSet<QString> _dirty;
    // Rows still cooking: their late flags may still rise.
    QSet<QString> _openRows;
    QDateTime _lastPrune;
};

} // namespace velta
