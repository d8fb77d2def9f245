#pragma once

#include "core/models/kitchen_order.h"
#include "mesh_client/writes/offline_outbox.h"
#include "mesh_client/writes/outbox_replay.h"

#include <boost/json.hpp>

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace velta {

class DeviceSession;
class RestaurantStore;
struct VeltaSatelliteClientTestPeer;

// The cooks' writes to the master register (bumps, recalls, line toggles, reprints, 86), queued into the
// offline outbox that `OutboxReplay` sends. A kitchen write is on disk before its first attempt, waits
// behind the writes queued before it, and leaves the outbox only once the register accepted it or
// refused it for good; an accepted write is applied to the store at once. What the writes need of the
// rest of the client (the link's state, a refused lease, a fresh snapshot) comes through `Hooks`.
class KitchenWrites : public QObject {
    Q_OBJECT

public:
    struct Timings {
        std::chrono::milliseconds requestTimeout{8000};
        // Delays between replays of writes that failed while the link stayed up; the last one repeats.
        QList<std::chrono::milliseconds> outboxRetryDelays;
    };
    using Hooks = KitchenWriteHooks;

    KitchenWrites(QNetworkAccessManager* http, DeviceSession& session, RestaurantStore& store,
                  OfflineOutbox& outbox, Hooks hooks, QObject* parent = nullptr);

    void setTimings(Timings timings);
    // The network manager goes with the client's disposal.
    void setHttp(QNetworkAccessManager* http);

    // Replays the queued writes in order; returns how many were delivered.
    QCoro::Task<int> flushOfflineOutbox();
    QCoro::Task<bool> bumpKitchenOrder(QString orderId, KitchenStatus status,
                                       std::optional<QString> stationCode);
    QCoro::Task<bool> recallKitchenOrder(QString orderId);
    QCoro::Task<bool> toggleKitchenItem(QString orderId, QString itemId, KitchenStatus status);
    QCoro::Task<bool> reprintKitchenOrder(QString orderId, std::optional<QString> stationCode);
    QCoro::Task<bool> toggleProduct86(qint64 productId, bool is86, QString operatorName);

    // French message of the last write that failed or was queued; none after an accepted write.
    std::optional<QString> lastRpcError() const { return _lastRpcError; }
    void clearLastRpcError() { _lastRpcError.reset(); }
    // Ids of the tickets with a write waiting in the outbox.
    QSet<QString> ticketsWithPendingWrites() const;

    // Stops the retry timer; afterwards nothing is sent and no progress is announced.
    void dispose();

signals:
    // The outbox replay took a record or ended: writes waiting for their turn look again.
    void outboxProgress();

private:
    friend struct VeltaSatelliteClientTestPeer;

    // One authenticated POST to the master register; the write result map ("success", "queued",
    // "status_code", "error_code", "error", then the answer's own keys). With `queueOnNetworkFailure`
    // the write carries an idempotency key and is queued when the master register cannot take it now.
    QCoro::Task<boost::json::object> _postRpc(QString path, boost::json::object body,
                                              bool queueOnNetworkFailure = false);
    QCoro::Task<void> _enqueueOfflineWrite(boost::json::object body, QString key, QString path);
    // A queued kind of write: durable in the outbox before its first attempt, sent at once only when
    // nothing waits before it, else left to the replay.
    QCoro::Task<boost::json::object> _postQueuedWrite(QString path, boost::json::object request, QString key);

    QNetworkAccessManager* _http = nullptr;
    DeviceSession& _session;
    RestaurantStore& _store;
    OfflineOutbox& _outbox;
    Hooks _hooks;
    Timings _timings;
    bool _disposed = false;
    std::optional<QString> _lastRpcError;
    OutboxReplay* _replay = nullptr;
};

} // namespace velta
