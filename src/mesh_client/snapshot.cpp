// The snapshot refresh: over HTTP when a master register is known, else asked for on the live channel.
// The store applies what comes back.

#include "mesh_client/velta_satellite_client.h"

#include "mesh_client/session/device_session.h"

#include "mesh_client/link/master_link.h"

#include "core/models/json_readers.h"
#include "mesh_client/client_log.h"

#include <QUrl>

#include <exception>
#include <stdexcept>

namespace velta {

namespace jr = json_readers;
namespace bj = boost::json;

namespace {

// Local time with milliseconds and no zone designator, the form the master register expects.
QString localTimestamp(const QDateTime& time) {
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}

} // namespace

QCoro::Task<void> VeltaSatelliteClient::refreshSnapshot() {
    if (_disposed) {
        co_return;
    }
    // Demo mode has no register to ask, so only the snapshot time moves on and listeners are told.
    if (_isDemoMode) {
        _store.markSnapshotTime(now());
        _safeNotifyListeners();
        co_return;
    }

    const std::optional<QString> baseUrl = masterBaseUrl();
    if (baseUrl.has_value() && !baseUrl->isEmpty()) {
        HttpRequestSpec request;
        request.url = QUrl(*baseUrl + QStringLiteral("/api/snapshot"));
        request.headers = _session->authHeaders();
        request.timeout = _timings.requestTimeout;
        QCoro::Task<HttpResponse> exchange = sendHttpRequest(_http, std::move(request), _replies.tracker());
        const HttpResponse response = co_await std::move(exchange);
        // The client may have been disposed while the request was under way; its answer must then
        // not reach the store.
        if (_disposed) {
            co_return;
        }

        try {
            // Thrown to share the handler below: a request without an answer is logged and then
            // retried over the live channel.
            if (!response.answered()) {
                throw std::runtime_error(response.error.toStdString());
            }
            // Success ends here, so the same snapshot is not requested a second time on the live
            // channel. Another status, such as 500, matches neither branch and goes on to the live
            // channel without a log line.
            if (response.status == 200) {
                _store.applySnapshotAnswer(response.body, response.contentType);
                _safeNotifyListeners();
                co_return;
            }
            // A refusal concerns the lease, so once handled it ends the refresh instead of trying
            // the other route.
            if (response.status == 401 || response.status == 403) {
                const std::optional<QString> text = decodeHttpBody(response.body, response.contentType);
                if (!text.has_value()) {
                    throw std::runtime_error("the answer's bytes do not match its character set");
                }
                auto rejection = _handleAuthRejection(jr::parseObject(*text), response.status);
                co_await std::move(rejection);
                co_return;
            }
        } catch (const std::exception& error) {
            VELTA_CLIENT_LOG(lcMeshStore)
                << "HTTP snapshot refresh failed: " << QString::fromUtf8(error.what());
        }
        // Checked again because handling a rejection also waits, and may fail after the client was
        // disposed.
        if (_disposed) {
            co_return;
        }
    }
    _requestSnapshotOnLiveChannel();
}

void VeltaSatelliteClient::_requestSnapshotOnLiveChannel() {
    // With the channel closed the request is dropped, not queued; a later refresh has to ask
    // again.
    if (!_link->isOpen()) {
        return;
    }
    const bj::object request{{"event", "SNAPSHOT_SYNC"},
                             {"device_id", jr::toJsonValue(_session->deviceId())},
                             {"timestamp", jr::toJsonValue(localTimestamp(now()))}};
    // Only the request leaves here. The snapshot is not awaited, so refreshSnapshot() can finish
    // before it arrives.
    _link->send(jr::toJsonText(request));
}

} // namespace velta
