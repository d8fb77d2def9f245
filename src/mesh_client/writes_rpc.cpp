// The cooks' writes to the master register: the common request routine and each kitchen and menu write,
// with the local change that follows an accepted write.

#include "mesh_client/velta_satellite_client.h"

#include "mesh_client/client_log.h"

#include "core/models/json_readers.h"

#include <QNetworkReply>
#include <QUrl>
#include <QUuid>

#include <exception>

namespace velta {

namespace bj = boost::json;
namespace jr = json_readers;

namespace {

// What the cook reads in `_lastRpcError` and in a result's "error". Each situation has a plain
// text and a queued one: no master register known, or a request sent without an answer. The queued
// texts tell the cook that the write is kept, so they belong only on paths that have called
// `_enqueueOfflineWrite`.
const QString kNoMasterMessage = QStringLiteral("Aucune caisse principale connectée.");
const QString kOfflineQueuedMessage =
    QStringLiteral("Hors ligne — opération enregistrée dans la file d'attente locale.");
const QString kNetworkErrorMessage =
    QStringLiteral("Erreur réseau lors de la communication avec la caisse principale.");
const QString kNetworkQueuedMessage =
    QStringLiteral("Erreur réseau — opération enregistrée en file d'attente pour envoi automatique.");

// Fallback for a refusal whose answer carries no text of its own: status 404 gives "Erreur serveur
// (HTTP 404)".
QString serverErrorMessage(int status) {
    return QStringLiteral("Erreur serveur (HTTP %1)").arg(status);
}

// For a 5xx answer to a write that was queued. Unlike `serverErrorMessage`, it says the operation
// is kept, so a refused write must not use it.
QString unavailableQueuedMessage(int status) {
    return QStringLiteral("Caisse principale momentanément indisponible (HTTP %1) — opération mise en file "
                          "d'attente.")
        .arg(status);
}

// Like JavaScript's encodeURIComponent: everything but letters, digits and - _ . ! ~ * ' ( ).
QString uriComponent(const QString& text) {
    // Percent-encoded output is plain ASCII, so Latin-1 loses nothing. An id "A/7 b" becomes
    // "A%2F7%20b": its slash cannot split the path into another route.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!'()*")));
}

// Only the id is encoded; `action` is appended as it stands and may hold slashes of its own, as
// the item toggle does with "items/". An id taken from data must therefore go through
// `uriComponent` before it becomes part of `action`.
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
    // Set after the loop, since the loop may just have copied the answer's own "success" and
    // "queued" over the client's. Keys such as "error" or "status_code" do stay as the answer gave
    // them.
    result["success"] = false;
    if (queued) {
        result["queued"] = true;
    }
}

// The local change after an accepted write. The master register already holds the write, so a local
// failure is only logged: its own event brings the board up to date.
template <typename Apply> void applyAcceptedWrite(Apply&& apply) {
    // Only the local change belongs in here. The caller goes on to notify the listeners and return
    // true even when `apply` threw, because the write itself was accepted.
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

// Adds to `failure` the "queued" flag and the key under which the record waits in the outbox.
// `_postRpc` builds it only after enqueueing, and only for writes that have a key.
bj::object queuedFailure(const QString& key, const QString& message) {
    return bj::object{{"success", false},
                      {"queued", true},
                      {"idempotency_key", jr::toJsonString(key)},
                      {"error", jr::toJsonString(message)}};
}

// The station a bump names: trimmed; none when blank or "all" in any case.
std::optional<QString> bumpStation(const std::optional<QString>& code) {
    // " Grill " gives "Grill", while " ALL ", "" and an unset code all give none, which leaves
    // "station" out of the request and of the local change.
    const QString trimmed = code.value_or(QString()).trimmed();
    if (trimmed.isEmpty() || trimmed.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0) {
        return std::nullopt;
    }
    return trimmed;
}

// The check comes before `at`, which throws on a missing key. A null in the answer leaves `target`
// without the key instead of storing a null there.
void copyIfNotNull(bj::object& target, const bj::object& source, std::string_view key) {
    if (!jr::isAbsent(source, key)) {
        target[key] = source.at(key);
    }
}

// A list, a string or a null under `key` is left out, so whoever reads `target` finds an object
// there or nothing.
void copyIfObject(bj::object& target, const bj::object& source, std::string_view key) {
    const bj::value* value = jr::find(source, key);
    if (value != nullptr && value->is_object()) {
        target[key] = *value;
    }
}

} // namespace

// Sends one write and turns every outcome into a result object. A write that may be queued goes to
// the outbox when no register is known, when no answer comes or on a 5xx; a 4xx is a final refusal
// and is never queued. `_lastRpcError` is cleared by a 2xx and set by the other outcomes, except
// once the client is disposed, when it is left alone.
QCoro::Task<bj::object> VeltaSatelliteClient::_postRpc(QString path, bj::object body,
                                                       bool queueOnNetworkFailure) {
    if (_disposed) {
        co_return bj::object{{"success", false}};
    }
    // Made once, before the first attempt, and carried in the body, the header and the queued
    // record alike. A replay thus repeats the same key, and a register that took the first attempt
    // can recognise the second. An empty key marks a write that is never queued.
    const QString key =
        queueOnNetworkFailure ? QUuid::createUuid().toString(QUuid::WithoutBraces) : QString();
    bj::object request = body;
    if (!key.isEmpty()) {
        request["idempotency_key"] = jr::toJsonString(key);
    }

    const std::optional<QString> base = masterBaseUrl();
    if (!base.has_value() || base->isEmpty()) {
        if (!queueOnNetworkFailure) {
            _lastRpcError = kNoMasterMessage;
            co_return failure(kNoMasterMessage);
        }
        // Nothing was sent, so the write is queued as it stands, key included, and the replay
        // sends it later to the same path.
        auto queueing = _enqueueOfflineWrite(request, key, path);
        co_await std::move(queueing);
        _lastRpcError = kOfflineQueuedMessage;
        co_return queuedFailure(key, kOfflineQueuedMessage);
    }

    HttpHeaders headers = _authHeaders();
    if (!key.isEmpty()) {
        headers.append({QByteArrayLiteral("X-Idempotency-Key"), key.toUtf8()});
    }
    HttpRequestSpec spec;
    spec.method = "POST";
    spec.url = QUrl(*base + path);
    spec.headers = std::move(headers);
    spec.body = QByteArray::fromStdString(bj::serialize(request));
    spec.timeout = _timings.requestTimeout;
    QCoro::Task<HttpResponse> exchange =
        sendHttpRequest(_http, std::move(spec), [this](QNetworkReply* r) { _trackReply(r); });
    const HttpResponse response = co_await std::move(exchange);

    // Failures that may pass by themselves: a timeout or a 503 counts, a 409 does not, as
    // repeating it would be refused again. It is worked out before the disposal check because a
    // closing client still needs it to decide whether to keep the write.
    const bool passingFailure = !response.answered() || response.status >= 500;
    if (_disposed) {
        // Closing the display while a queued kind of write is in flight: the master register may not
        // have it, so it is kept for the next start (the key makes a second delivery harmless).
        if (queueOnNetworkFailure && passingFailure) {
            auto queueing = _enqueueOfflineWrite(request, key, path);
            co_await std::move(queueing);
        }
        co_return bj::object{{"success", false}};
    }

    if (!response.answered()) {
        VELTA_CLIENT_LOG(lcMeshWrites)
            << (QStringLiteral("RPC POST ") + path + QStringLiteral(" failed: ") + response.error);
        if (!queueOnNetworkFailure) {
            _lastRpcError = kNetworkErrorMessage;
            co_return failure(kNetworkErrorMessage);
        }
        auto queueing = _enqueueOfflineWrite(request, key, path);
        co_await std::move(queueing);
        _lastRpcError = kNetworkQueuedMessage;
        co_return queuedFailure(key, kNetworkQueuedMessage);
    }

    const int status = response.status;
    const bj::object answer =
        _tryDecodeMap(decodeHttpBody(response.body, response.contentType).value_or(QString()));

    if (status >= 200 && status <= 299) {
        // A 2xx clears the last error, so an old message does not outlive a later success.
        _lastRpcError.reset();
        bj::object result;
        // An absent or null "success" means accepted; the answer's own null must not undo that.
        result["success"] = jr::isAbsent(answer, "success") ? bj::value(true) : answer.at("success");
        // "success" was settled above and is skipped here; otherwise a null in the answer would
        // replace the true just set. An explicit false from the answer is kept.
        for (const auto& entry : answer) {
            if (entry.key() != "success") {
                result[entry.key()] = entry.value();
            }
        }
        co_return result;
    }

    // A 5xx on a write that is not queued falls through to the refusal handling below and is
    // reported with its status.
    if (status >= 500 && queueOnNetworkFailure) {
        auto queueing = _enqueueOfflineWrite(request, key, path);
        co_await std::move(queueing);
        const QString message = unavailableQueuedMessage(status);
        _lastRpcError = message;
        bj::object result{{"success", false},
                          {"queued", true},
                          {"status_code", status},
                          {"idempotency_key", jr::toJsonString(key)},
                          {"error", jr::toJsonString(message)}};
        // The answer's details may replace the "error" built here, while `_lastRpcError` keeps the
        // queued message for the cook.
        copyAnswerOver(result, answer, true);
        co_return result;
    }

    const QString code = writeRejectionCode(answer);
    // "message" is preferred here, but the result's "error" below prefers "error". For {"message":
    // "A", "error": "B"}, `_lastRpcError` is "A" and the result carries "B".
    const QString message = jr::readText(answer, "message", jr::readText(answer, "error")).trimmed();
    _lastRpcError = message.isEmpty() ? serverErrorMessage(status) : message;
    // A 401 or 403 alone does not condemn the lease. With a code that is not about authentication
    // it is a refusal of this one write, and the session stays as it is.
    if ((status == 401 || status == 403) && (code.isEmpty() || isAuthRejectionCode(code))) {
        auto rejection = _handleAuthRejection(answer, status);
        co_await std::move(rejection);
        // The client may have been disposed while the rejection was handled, so the flag is read
        // again after the wait.
        if (_disposed) {
            co_return bj::object{{"success", false}};
        }
    }
    bj::object result{{"success", false}, {"status_code", status}};
    const bj::value* errorCode = jr::findFirstPresent(answer, {"error_code", "code"});
    // The result has an "error_code" even when the answer gives none; it is then null.
    result["error_code"] = errorCode != nullptr ? *errorCode : bj::value(nullptr);
    const bj::value* error = jr::findFirstPresent(answer, {"error", "message"});
    result["error"] = error != nullptr ? *error : bj::value(jr::toJsonString(serverErrorMessage(status)));
    copyAnswerOver(result, answer, false);
    co_return result;
}

// `body` goes to the register and `local` to the store. The store changes only once the write is
// accepted; a bump that was queued returns false here, and its change reaches the store when the
// replay delivers it. Demo mode skips the request and applies `local` at once.
QCoro::Task<bool> VeltaSatelliteClient::bumpKitchenOrder(QString orderId, KitchenStatus status,
                                                         std::optional<QString> stationCode) {
    if (_disposed) {
        co_return false;
    }
    const std::optional<QString> station = bumpStation(stationCode);
    bj::object body{{"order_id", jr::toJsonString(orderId)}, {"status", jr::toJsonString(name(status))}};
    if (station.has_value()) {
        body["station"] = jr::toJsonString(*station);
    }
    body["device_id"] = jr::toJsonString(_deviceId);

    bj::object local{{"order_id", jr::toJsonString(orderId)}, {"status", jr::toJsonString(name(status))}};
    if (station.has_value()) {
        local["station"] = jr::toJsonString(*station);
    }
    if (!_isDemoMode) {
        auto posting = _postRpc(orderPath(orderId, QStringLiteral("bump")), body, true);
        const bj::object result = co_await std::move(posting);
        if (_disposed || !isAcceptedWriteResult(result)) {
            co_return false;
        }
        // The register's own view of the ticket, when it sends one, travels with the local change;
        // without it the store has only the status asked for.
        copyIfNotNull(local, result, "order_status");
        copyIfObject(local, result, "order");
    }
    applyAcceptedWrite([&] { _store.tickets().applyKitchenOrderBumped(local); });
    _safeNotifyListeners();
    co_return true;
}

// Same course as a bump, but for the whole ticket: no station and no status are sent.
QCoro::Task<bool> VeltaSatelliteClient::recallKitchenOrder(QString orderId) {
    if (_disposed) {
        co_return false;
    }
    const bj::object body{{"order_id", jr::toJsonString(orderId)},
                          {"device_id", jr::toJsonString(_deviceId)}};
    bj::object local{{"order_id", jr::toJsonString(orderId)}};
    if (!_isDemoMode) {
        auto posting = _postRpc(orderPath(orderId, QStringLiteral("recall")), body, true);
        const bj::object result = co_await std::move(posting);
        if (_disposed || !isAcceptedWriteResult(result)) {
            co_return false;
        }
        copyIfObject(local, result, "order");
    }
    applyAcceptedWrite([&] { _store.tickets().applyKitchenOrderRecalled(local); });
    _safeNotifyListeners();
    co_return true;
}

QCoro::Task<bool> VeltaSatelliteClient::toggleKitchenItem(QString orderId, QString itemId,
                                                          KitchenStatus status) {
    if (_disposed) {
        co_return false;
    }
    const bj::object body{{"order_id", jr::toJsonString(orderId)},
                          {"item_id", jr::toJsonString(itemId)},
                          {"status", jr::toJsonString(name(status))},
                          {"device_id", jr::toJsonString(_deviceId)}};
    bj::object local{{"order_id", jr::toJsonString(orderId)},
                     {"item_id", jr::toJsonString(itemId)},
                     {"status", jr::toJsonString(name(status))}};
    if (!_isDemoMode) {
        // Order "12" and item "3" give "/api/kds/orders/12/items/3/toggle". The item id is encoded
        // on its own because `orderPath` leaves its action untouched.
        const QString path =
            orderPath(orderId, QStringLiteral("items/")) + uriComponent(itemId) + QStringLiteral("/toggle");
        auto posting = _postRpc(path, body, true);
        const bj::object result = co_await std::move(posting);
        if (_disposed || !isAcceptedWriteResult(result)) {
            co_return false;
        }
        // Bumping one item can change the status of the whole ticket, so the register's
        // "order_status" is passed on when present.
        copyIfNotNull(local, result, "order_status");
    }
    applyAcceptedWrite([&] { _store.tickets().applyKitchenItemToggled(local); });
    _safeNotifyListeners();
    co_return true;
}

// Changes nothing on the board, so there is no local change and no notification; demo mode reports
// success without sending anything.
QCoro::Task<bool> VeltaSatelliteClient::reprintKitchenOrder(QString orderId,
                                                            std::optional<QString> stationCode) {
    if (_disposed) {
        co_return false;
    }
    if (_isDemoMode) {
        co_return true;
    }
    bj::object body{{"order_id", jr::toJsonString(orderId)}};
    // Unlike a bump, "all" is a station like any other here: the master register prints every station.
    const QString station = stationCode.value_or(QString()).trimmed();
    if (!station.isEmpty()) {
        body["station"] = jr::toJsonString(station);
    }
    body["device_id"] = jr::toJsonString(_deviceId);
    // Posted without asking for the queue, unlike bump, recall and item toggle, which pass true.
    auto posting = _postRpc(orderPath(orderId, QStringLiteral("reprint")), body);
    const bj::object result = co_await std::move(posting);
    if (_disposed) {
        co_return false;
    }
    co_return isAcceptedWriteResult(result);
}

QCoro::Task<bool> VeltaSatelliteClient::toggleProduct86(qint64 productId, bool is86, QString operatorName) {
    if (_disposed) {
        co_return false;
    }
    // A blank operator name is replaced by the device's name, so the register is still told where
    // the change came from.
    const QString trimmedOperator = operatorName.trimmed();
    const bj::object body{
        {"product_id", productId},
        {"is_86", is86},
        {"operator_name", jr::toJsonString(trimmedOperator.isEmpty() ? _deviceName : trimmedOperator)},
        {"device_id", jr::toJsonString(_deviceId)}};
    if (!_isDemoMode) {
        auto posting = _postRpc(QStringLiteral("/api/menu/86"), body);
        const bj::object result = co_await std::move(posting);
        if (_disposed || !isAcceptedWriteResult(result)) {
            co_return false;
        }
    }
    applyAcceptedWrite([&] {
        // The store gets just the product and its flag; the operator and device names are for the
        // register alone.
        _store.applyProduct86Updated(bj::object{{"product_id", productId}, {"is_86", is86}});
    });
    _safeNotifyListeners();
    co_return true;
}

} // namespace velta
