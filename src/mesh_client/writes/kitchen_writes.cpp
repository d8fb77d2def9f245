// The cooks' writes to the master register: the common request routine, and each kitchen and menu write
// with the local change that follows an accepted write. The replay of the outbox they queue into is
// `OutboxReplay`'s.

#include "mesh_client/writes/kitchen_writes.h"

#include "mesh_client/client_log.h"
#include "mesh_client/session/device_session.h"
#include "mesh_client/store/restaurant_store.h"

#include "core/models/json_readers.h"

#include <QCoroTimer>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <exception>

namespace velta {

namespace bj = boost::json;
namespace jr = json_readers;

namespace {

const QString kNoMasterMessage = QStringLiteral("Aucune caisse principale connectée.");
const QString kOfflineQueuedMessage =
    QStringLiteral("Hors ligne — opération enregistrée dans la file d'attente locale.");
const QString kNetworkErrorMessage =
    QStringLiteral("Erreur réseau lors de la communication avec la caisse principale.");
const QString kNetworkQueuedMessage =
    QStringLiteral("Erreur réseau — opération enregistrée en file d'attente pour envoi automatique.");

QString serverErrorMessage(int status) {
    return QStringLiteral("Erreur serveur (HTTP %1)").arg(status);
}

QString unavailableQueuedMessage(int status) {
    return QStringLiteral("Caisse principale momentanément indisponible (HTTP %1) — opération mise en file "
                          "d'attente.")
        .arg(status);
}

// Like JavaScript's encodeURIComponent: everything but letters, digits and - _ . ! ~ * ' ( ).
QString uriComponent(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!'()*")));
}

QString orderPath(const QString& orderId, const QString& action) {
    return QStringLiteral("/api/kds/orders/") + uriComponent(orderId) + QLatin1Char('/') + action;
}

// The answer's keys over the result, as the master register may add its own details. What the client
// states about the outcome is not the answer's to overwrite: a 503 body saying "success": true must not
// turn a queued write into an accepted one.
void copyAnswerOver(bj::object& result, const bj::object& answer, bool queued) {
    for (const auto& entry : answer) {
        result[entry.key()] = entry.value();
    }
    result["success"] = false;
    if (queued) {
        result["queued"] = true;
    }
}

// The local change after an accepted write. The master register already holds the write, so a local
// failure is only logged: its own event brings the board up to date.
template <typename Apply> void applyAcceptedWrite(Apply&& apply) {
    try {
        apply();
    } catch (const std::exception& error) {
        VELTA_CLIENT_LOG(lcMeshWrites)
            << (QStringLiteral("Failed applying write result: ") + QString::fromStdString(error.what()));
    }
}

bj::object failure(const QString& message) {
    return bj::object{{"success", false}, {"error", jr::toJsonString(message)}};
}

bj::object queuedFailure(const QString& key, const QString& message) {
    return bj::object{{"success", false},
                      {"queued", true},
                      {"idempotency_key", jr::toJsonString(key)},
                      {"error", jr::toJsonString(message)}};
}

// The station a bump names: trimmed; none when blank or "all" in any case.
std::optional<QString> bumpStation(const std::optional<QString>& code) {
    const QString trimmed = code.value_or(QString()).trimmed();
    if (trimmed.isEmpty() || trimmed.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0) {
        return std::nullopt;
    }
    return trimmed;
}

void copyIfNotNull(bj::object& target, const bj::object& source, std::string_view key) {
    if (!jr::isAbsent(source, key)) {
        target[key] = source.at(key);
    }
}

void copyIfObject(bj::object& target, const bj::object& source, std::string_view key) {
    const bj::value* value = jr::find(source, key);
    if (value != nullptr && value->is_object()) {
        target[key] = *value;
    }
}

// An accepted write's result: an absent or null "success" means accepted; the answer's own null must
// not undo that.
bj::object acceptedResult(const bj::object& answer) {
    bj::object result;
    result["success"] = jr::isAbsent(answer, "success") ? bj::value(true) : answer.at("success");
    for (const auto& entry : answer) {
        if (entry.key() != "success") {
            result[entry.key()] = entry.value();
        }
    }
    return result;
}

bj::object refusedResult(int status, const bj::object& answer) {
    bj::object result{{"success", false}, {"status_code", status}};
    const bj::value* errorCode = jr::findFirstPresent(answer, {"error_code", "code"});
    result["error_code"] = errorCode != nullptr ? *errorCode : bj::value(nullptr);
    const bj::value* error = jr::findFirstPresent(answer, {"error", "message"});
    result["error"] = error != nullptr ? *error : bj::value(jr::toJsonString(serverErrorMessage(status)));
    copyAnswerOver(result, answer, false);
    return result;
}

QString refusalMessage(int status, const bj::object& answer) {
    const QString message = jr::readText(answer, "message", jr::readText(answer, "error")).trimmed();
    return message.isEmpty() ? serverErrorMessage(status) : message;
}

bool isAuthRefusal(int status, const bj::object& answer) {
    const QString code = writeRejectionCode(answer);
    return (status == 401 || status == 403) && (code.isEmpty() || isAuthRejectionCode(code));
}

bj::object withoutKey(bj::object body) {
    body.erase("idempotency_key");
    return body;
}

// The key of the waiting write that `request` repeats: the newest write waiting for the same ticket is
// the same action with the same body. An older one does not count, since something came in between.
std::optional<QString> repeatedPendingWrite(const QList<OfflineOutboxRecord>& records, const QString& path,
                                            const bj::object& request) {
    const QString ticket = jr::readText(request, "order_id");
    if (ticket.isEmpty()) {
        return std::nullopt;
    }
    for (auto at = records.crbegin(); at != records.crend(); ++at) {
        if (jr::readText(at->body, "order_id") != ticket) {
            continue;
        }
        if (at->path == path && withoutKey(at->body) == withoutKey(request)) {
            return at->idempotencyKey;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

KitchenWrites::KitchenWrites(QNetworkAccessManager* http, DeviceSession& session, RestaurantStore& store,
                             OfflineOutbox& outbox, Hooks hooks, QObject* parent)
    : QObject(parent)
    , _http(http)
    , _session(session)
    , _store(store)
    , _outbox(outbox)
    , _hooks(std::move(hooks))
    , _replay(new OutboxReplay(http, session, store, outbox, _hooks, this)) {
    connect(_replay, &OutboxReplay::outboxProgress, this, &KitchenWrites::outboxProgress);
}

void KitchenWrites::setTimings(Timings timings) {
    _timings = std::move(timings);
    _replay->setTimings(_timings.requestTimeout, _timings.outboxRetryDelays);
}

void KitchenWrites::setHttp(QNetworkAccessManager* http) {
    _http = http;
    _replay->setHttp(http);
}

void KitchenWrites::dispose() {
    _disposed = true;
    _replay->dispose();
}

QCoro::Task<bj::object> KitchenWrites::_postRpc(QString path, bj::object body, bool queueOnNetworkFailure) {
    const QPointer<KitchenWrites> self(this);
    if (_disposed) {
        co_return bj::object{{"success", false}};
    }
    if (queueOnNetworkFailure) {
        const QString key = QUuid::createUuid().toString(QUuid::WithoutBraces);
        body["idempotency_key"] = jr::toJsonString(key);
        auto queued = _postQueuedWrite(std::move(path), std::move(body), key);
        co_return co_await std::move(queued);
    }

    const std::optional<QString> base = _session.masterBaseUrl();
    if (!base.has_value() || base->isEmpty()) {
        _lastRpcError = kNoMasterMessage;
        co_return failure(kNoMasterMessage);
    }

    HttpRequestSpec spec;
    spec.method = "POST";
    spec.url = QUrl(*base + path);
    spec.headers = _session.authHeaders();
    spec.body = QByteArray::fromStdString(bj::serialize(body));
    spec.timeout = _timings.requestTimeout;
    QCoro::Task<HttpResponse> exchange = sendHttpRequest(_http, std::move(spec), _hooks.trackReply);
    const HttpResponse response = co_await std::move(exchange);
    if (!self || _disposed) {
        co_return bj::object{{"success", false}};
    }
    if (!response.answered()) {
        VELTA_CLIENT_LOG(lcMeshWrites)
            << (QStringLiteral("RPC POST ") + path + QStringLiteral(" failed: ") + response.error);
        _lastRpcError = kNetworkErrorMessage;
        co_return failure(kNetworkErrorMessage);
    }

    const int status = response.status;
    const bj::object answer =
        jr::parseObject(decodeHttpBody(response.body, response.contentType).value_or(QString()));
    if (status >= 200 && status <= 299) {
        _lastRpcError.reset();
        co_return acceptedResult(answer);
    }
    _lastRpcError = refusalMessage(status, answer);
    if (isAuthRefusal(status, answer)) {
        auto rejection = _hooks.authRejected(answer, status);
        co_await std::move(rejection);
        if (!self || _disposed) {
            co_return bj::object{{"success", false}};
        }
    }
    co_return refusedResult(status, answer);
}

// The write is in the outbox (and on disk) before anything is sent, so a crash during the attempt loses
// nothing. It goes out at once only when nothing waits before it: the master register then sees every
// write of this display in the order it was made.
QCoro::Task<bj::object> KitchenWrites::_postQueuedWrite(QString path, bj::object request, QString key) {
    const QPointer<KitchenWrites> self(this);
    if (const std::optional<QString> waiting = repeatedPendingWrite(_outbox.records(), path, request)) {
        // A second tap while the first one waits: the cook asked for nothing new.
        _lastRpcError = kOfflineQueuedMessage;
        co_return queuedFailure(*waiting, kOfflineQueuedMessage);
    }
    const bool behindOthers = !_outbox.isEmpty() || _outbox.flushing();
    auto queueing = _enqueueOfflineWrite(request, key, path);
    co_await std::move(queueing);
    if (!self || _disposed) {
        // The write is on disk already; the next start sends it.
        co_return bj::object{{"success", false}};
    }
    const std::optional<QString> base = _session.masterBaseUrl();
    if (!base.has_value() || base->isEmpty() || _outbox.isEmpty() ||
        _outbox.records().last().idempotencyKey != key) {
        _lastRpcError = kOfflineQueuedMessage;
        co_return queuedFailure(key, kOfflineQueuedMessage);
    }
    std::optional<OutboxAttempt> made;
    if (behindOthers) {
        // Its turn comes in the replay; while the replay goes on the write waits for its own answer.
        _replay->start();
        auto turn = _replay->awaitTurn(key);
        made = co_await std::move(turn);
        if (!self) {
            co_return bj::object{{"success", false}};
        }
        if (!made.has_value()) {
            if (_disposed) {
                co_return bj::object{{"success", false}};
            }
            _lastRpcError = kOfflineQueuedMessage;
            co_return queuedFailure(key, kOfflineQueuedMessage);
        }
    } else {
        OutboxFlushingGuard flushing(_outbox.flushing());
        auto sending = _replay->send(_outbox.records().last(), *base);
        made = co_await std::move(sending);
        if (!self) {
            // The outbox may be gone with the client: its flag is left alone.
            flushing.abandon();
            co_return bj::object{{"success", false}};
        }
        flushing.release();
    }
    const OutboxAttempt& attempt = *made;
    using Result = OutboxAttempt::Result;
    // A write refused for its lease is answered as refused (the cook sees the session is gone), so it
    // does not stay queued behind the cook's back either.
    const bool leaves = attempt.result != Result::retryLater;
    if (leaves) {
        // Even after dispose: a delivered write left on disk would only be sent again.
        _outbox.remove(key);
    }
    if (_disposed) {
        co_return bj::object{{"success", false}};
    }
    if (!behindOthers) {
        // Writes queued behind this one during its attempt go next (they wait for their turn in that
        // replay); after a refused lease or a failure they stay queued.
        const bool goOn = attempt.result != Result::retryLater && attempt.result != Result::authRejected;
        if (goOn && !_outbox.isEmpty()) {
            _replay->start();
        }
        _replay->announceProgress();
    }
    const auto replayTheRest = [this] { _hooks.notify(); };
    const HttpResponse& response = attempt.response;
    if (attempt.result == Result::delivered) {
        _replay->resetRetries();
        _lastRpcError.reset();
        replayTheRest();
        co_return acceptedResult(attempt.answer);
    }
    if (attempt.result == Result::retryLater) {
        if (_hooks.isConnected()) {
            _replay->scheduleRetry();
        }
        if (!response.answered() || response.status < 500) {
            VELTA_CLIENT_LOG(lcMeshWrites)
                << (QStringLiteral("RPC POST ") + path + QStringLiteral(" failed: ") + response.error);
            _lastRpcError = kNetworkQueuedMessage;
            co_return queuedFailure(key, kNetworkQueuedMessage);
        }
        const QString message = unavailableQueuedMessage(response.status);
        _lastRpcError = message;
        bj::object result{{"success", false},
                          {"queued", true},
                          {"status_code", response.status},
                          {"idempotency_key", jr::toJsonString(key)},
                          {"error", jr::toJsonString(message)}};
        copyAnswerOver(result, attempt.answer, true);
        co_return result;
    }
    if (attempt.result == Result::malformed) {
        _lastRpcError = kNetworkErrorMessage;
        co_return failure(kNetworkErrorMessage);
    }
    _lastRpcError = refusalMessage(response.status, attempt.answer);
    if (attempt.result == Result::authRejected) {
        auto rejection = _hooks.authRejected(attempt.answer, response.status);
        co_await std::move(rejection);
        if (!self || _disposed) {
            co_return bj::object{{"success", false}};
        }
    } else {
        replayTheRest();
    }
    co_return refusedResult(response.status, attempt.answer);
}

QCoro::Task<bool> KitchenWrites::bumpKitchenOrder(QString orderId, KitchenStatus status,
                                                  std::optional<QString> stationCode) {
    const QPointer<KitchenWrites> self(this);
    if (_disposed) {
        co_return false;
    }
    const std::optional<QString> station = bumpStation(stationCode);
    bj::object body{{"order_id", jr::toJsonString(orderId)}, {"status", jr::toJsonString(name(status))}};
    if (station.has_value()) {
        body["station"] = jr::toJsonString(*station);
    }
    body["device_id"] = jr::toJsonString(_session.deviceId());

    bj::object local{{"order_id", jr::toJsonString(orderId)}, {"status", jr::toJsonString(name(status))}};
    if (station.has_value()) {
        local["station"] = jr::toJsonString(*station);
    }
    if (!_hooks.isDemoMode()) {
        auto posting = _postRpc(orderPath(orderId, QStringLiteral("bump")), body, true);
        const bj::object result = co_await std::move(posting);
        if (!self || _disposed || !isAcceptedWriteResult(result)) {
            co_return false;
        }
        copyIfNotNull(local, result, "order_status");
        copyIfObject(local, result, "order");
    }
    applyAcceptedWrite([&] { _store.tickets().applyKitchenOrderBumped(local); });
    _hooks.notify();
    co_return true;
}

QCoro::Task<bool> KitchenWrites::recallKitchenOrder(QString orderId) {
    const QPointer<KitchenWrites> self(this);
    if (_disposed) {
        co_return false;
    }
    const bj::object body{{"order_id", jr::toJsonString(orderId)},
                          {"device_id", jr::toJsonString(_session.deviceId())}};
    bj::object local{{"order_id", jr::toJsonString(orderId)}};
    if (!_hooks.isDemoMode()) {
        auto posting = _postRpc(orderPath(orderId, QStringLiteral("recall")), body, true);
        const bj::object result = co_await std::move(posting);
        if (!self || _disposed || !isAcceptedWriteResult(result)) {
            co_return false;
        }
        copyIfObject(local, result, "order");
    }
    applyAcceptedWrite([&] { _store.tickets().applyKitchenOrderRecalled(local); });
    _hooks.notify();
    co_return true;
}

QCoro::Task<bool> KitchenWrites::toggleKitchenItem(QString orderId, QString itemId, KitchenStatus status) {
    const QPointer<KitchenWrites> self(this);
    if (_disposed) {
        co_return false;
    }
    const bj::object body{{"order_id", jr::toJsonString(orderId)},
                          {"item_id", jr::toJsonString(itemId)},
                          {"status", jr::toJsonString(name(status))},
                          {"device_id", jr::toJsonString(_session.deviceId())}};
    bj::object local{{"order_id", jr::toJsonString(orderId)},
                     {"item_id", jr::toJsonString(itemId)},
                     {"status", jr::toJsonString(name(status))}};
    if (!_hooks.isDemoMode()) {
        const QString path =
            orderPath(orderId, QStringLiteral("items/")) + uriComponent(itemId) + QStringLiteral("/toggle");
        auto posting = _postRpc(path, body, true);
        const bj::object result = co_await std::move(posting);
        if (!self || _disposed || !isAcceptedWriteResult(result)) {
            co_return false;
        }
        copyIfNotNull(local, result, "order_status");
    }
    applyAcceptedWrite([&] { _store.tickets().applyKitchenItemToggled(local); });
    _hooks.notify();
    co_return true;
}

QCoro::Task<bool> KitchenWrites::reprintKitchenOrder(QString orderId, std::optional<QString> stationCode) {
    const QPointer<KitchenWrites> self(this);
    if (_disposed) {
        co_return false;
    }
    if (_hooks.isDemoMode()) {
        co_return true;
    }
    bj::object body{{"order_id", jr::toJsonString(orderId)}};
    // Unlike a bump, "all" is a station like any other here: the master register prints every station.
    const QString station = stationCode.value_or(QString()).trimmed();
    if (!station.isEmpty()) {
        body["station"] = jr::toJsonString(station);
    }
    body["device_id"] = jr::toJsonString(_session.deviceId());
    auto posting = _postRpc(orderPath(orderId, QStringLiteral("reprint")), body);
    const bj::object result = co_await std::move(posting);
    if (!self || _disposed) {
        co_return false;
    }
    co_return isAcceptedWriteResult(result);
}

QCoro::Task<bool> KitchenWrites::toggleProduct86(qint64 productId, bool is86, QString operatorName) {
    const QPointer<KitchenWrites> self(this);
    if (_disposed) {
        co_return false;
    }
    const QString trimmedOperator = operatorName.trimmed();
    const bj::object body{{"product_id", productId},
                          {"is_86", is86},
                          {"operator_name", jr::toJsonString(trimmedOperator.isEmpty() ? _session.deviceName()
                                                                                       : trimmedOperator)},
                          {"device_id", jr::toJsonString(_session.deviceId())}};
    if (!_hooks.isDemoMode()) {
        auto posting = _postRpc(QStringLiteral("/api/menu/86"), body);
        const bj::object result = co_await std::move(posting);
        if (!self || _disposed || !isAcceptedWriteResult(result)) {
            co_return false;
        }
    }
    applyAcceptedWrite([&] {
        _store.applyProduct86Updated(bj::object{{"product_id", productId}, {"is_86", is86}});
    });
    _hooks.notify();
    co_return true;
}

// Queued even after dispose: the write in hand must reach the store before the process goes away.
QCoro::Task<void> KitchenWrites::_enqueueOfflineWrite(bj::object body, QString key, QString path) {
    if (_outbox.enqueue(std::move(body), key, std::move(path))) {
        _hooks.notify();
    }
    co_return;
}

QSet<QString> KitchenWrites::ticketsWithPendingWrites() const {
    QSet<QString> ids;
    for (const OfflineOutboxRecord& record : _outbox.records()) {
        const QString id = jr::readText(record.body, "order_id");
        if (!id.isEmpty()) {
            ids.insert(id);
        }
    }
    return ids;
}

QCoro::Task<int> KitchenWrites::flushOfflineOutbox() {
    return _replay->flush();
}

} // namespace velta
