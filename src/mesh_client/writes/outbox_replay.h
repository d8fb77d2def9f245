#pragma once

#include "mesh_client/writes/offline_outbox.h"

#include <boost/json.hpp>

#include <QCoroTask>
#include <QHash>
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

// What the writes need of the rest of the client (`KitchenWrites::Hooks`).
struct KitchenWriteHooks {
    std::function<bool()> isConnected;
    // In demo mode writes apply locally and nothing is sent.
    std::function<bool()> isDemoMode;
    // The register refused the lease: the client decides what the session becomes.
    std::function<QCoro::Task<void>(boost::json::object answer, int status)> authRejected;
    std::function<void()> notify;
    std::function<void()> refreshSnapshot;
    // Every request is registered so that a disposal can abort it.
    std::function<void(QNetworkReply*)> trackReply;
};

// Sends the offline outbox to the master register in order, one record per answer, each with its
// idempotency key so that a repeat is harmless. A write waiting for its turn learns how its own attempt
// ended; writes that failed while the link stayed up are replayed on a backoff.
class OutboxReplay : public QObject {
    Q_OBJECT

public:
    OutboxReplay(QNetworkAccessManager* http, DeviceSession& session, RestaurantStore& store,
                 OfflineOutbox& outbox, KitchenWriteHooks hooks, QObject* parent = nullptr);

    void setHttp(QNetworkAccessManager* http) { _http = http; }
    void setTimings(std::chrono::milliseconds requestTimeout, QList<std::chrono::milliseconds> retryDelays);

    // Replays the queued writes in order; returns how many were delivered.
    QCoro::Task<int> flush();
    // Starts a replay that nobody waits for.
    void start();
    // One attempt at one outbox record; the caller decides what becomes of the record.
    QCoro::Task<OutboxAttempt> send(OfflineOutboxRecord record, QString baseUrl);
    // Waits while the replay works through the outbox: the attempt at `key` once the replay made it,
    // none when the replay stopped first (the write stays queued).
    QCoro::Task<std::optional<OutboxAttempt>> awaitTurn(QString key);
    // Replays again later while the link is up; one timer, so never two replays from it at once.
    void scheduleRetry();
    // A delivery: the next failure waits the shortest delay again.
    void resetRetries() { _retryAttempt = 0; }
    // On the next loop turn: a waiting write never resumes in the middle of the replay that woke it.
    void announceProgress();

    // Stops the retry timer; afterwards nothing is sent and no progress is announced.
    void dispose();

signals:
    void outboxProgress();

private:
    QNetworkAccessManager* _http = nullptr;
    DeviceSession& _session;
    RestaurantStore& _store;
    OfflineOutbox& _outbox;
    KitchenWriteHooks _hooks;
    std::chrono::milliseconds _requestTimeout{8000};
    QList<std::chrono::milliseconds> _retryDelays;
    bool _disposed = false;
    QTimer* _retryTimer = nullptr;
    // Writes waiting for their turn, and the replay's attempt at each once made.
    QSet<QString> _awaitedKeys;
    QHash<QString, OutboxAttempt> _settledAttempts;
    int _retryAttempt = 0;
};

} // namespace velta
