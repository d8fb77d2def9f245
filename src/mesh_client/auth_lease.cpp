// Connecting to a master register: the authentication exchange, what follows an accepted one (the
// snapshot it carries, the live channel, the outbox) and what a refusal leaves.

#include "mesh_client/velta_satellite_client.h"

#include "mesh_client/link/master_link.h"
#include "mesh_client/session/device_session.h"

#include "mesh_client/client_log.h"

#include "core/models/json_readers.h"

#include <QPointer>
#include <QUrl>

#include <exception>

namespace velta {

namespace jr = json_readers;
namespace bj = boost::json;

namespace {

QString endpointText(const QString& ip, int port) {
    return ip + QLatin1Char(':') + QString::number(port);
}

// Takes a wider type than int, so that a value is checked before anything narrows it. Port 0 is
// refused as well.
bool isPortInRange(qint64 port) {
    return port >= 1 && port <= 65535;
}

} // namespace

// Each call is one attempt. A later call (or `disconnect`) takes over: the earlier attempt then stops at
// its next wait, returns false and leaves the address, the state and the live channel to the newer one,
// so that a slow answer can never put its socket or its verdict over a newer link.
QCoro::Task<bool> VeltaSatelliteClient::connectToMaster(QString ip, int port,
                                                        std::optional<QString> pairingCode) {
    if (_disposed) {
        co_return false;
    }
    // The client can be destroyed while this coroutine is suspended. The pointer lives in the
    // coroutine's frame and turns null then.
    const QPointer<VeltaSatelliteClient> self(this);
    // Sets state and error together before it notifies, so listeners never see one without the
    // other. It writes to the client, so after a wait it may be called only once stale() has
    // returned false.
    const auto fail = [this](SatelliteConnectionState state, QString code, QString message) {
        _connectionState = state;
        _lastErrorCode = std::move(code);
        _lastErrorMessage = std::move(message);
        _safeNotifyListeners();
    };

    const QString address = ip.trimmed();
    if (address.isEmpty()) {
        fail(SatelliteConnectionState::disconnected, QStringLiteral("INVALID_IP"),
             QStringLiteral("Veuillez saisir une adresse IP valide pour la caisse principale."));
        co_return false;
    }
    // Only a real attempt takes over from one under way; a blank address leaves it running.
    const quint64 attempt = ++_connectGeneration;
    // The order matters: self is tested first because the other two conditions read members of the
    // client. Each wait below that is followed by more work on the client needs this check or one
    // like it.
    const auto stale = [&] { return !self || _disposed || !_isCurrentConnectAttempt(attempt); };
    const QString endpoint = endpointText(address, port);
    const auto networkError = [&](const QString& error) {
        // The technical cause goes to the log only; the user gets a general message with the
        // endpoint.
        VELTA_CLIENT_LOG(lcMeshSession)
            << (QStringLiteral("Auth connection error (") + endpoint + QStringLiteral("): ") + error);
        fail(SatelliteConnectionState::disconnected, QStringLiteral("NETWORK_ERROR"),
             QStringLiteral("Impossible de joindre la caisse principale (") + endpoint +
                 QStringLiteral("). Vérifiez le réseau local Wi-Fi / Ethernet."));
    };

    _isDemoMode = false;
    _manualDisconnect = false;
    // A reconnect still pending from an earlier failure must not start in the middle of this
    // attempt and take over from it.
    _link->cancelReconnect();
    co_await _link->close();
    if (stale()) {
        co_return false;
    }

    // Written only after the check above, so an overtaken attempt cannot put its address over the
    // newer one.
    _session->setMaster(address, port);
    _connectionState = SatelliteConnectionState::authenticating;
    _lastErrorCode.reset();
    _lastErrorMessage.reset();
    _safeNotifyListeners();

    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(address);
    // An unusable port is left out of the URL and refused just below. By then listeners have been
    // told "authenticating", so the refusal goes through networkError, which sets the state back
    // to disconnected.
    if (isPortInRange(port)) {
        url.setPort(port);
    }
    url.setPath(QStringLiteral("/api/mesh/auth"));
    if (!isPortInRange(port) || !url.isValid() || url.host().isEmpty()) {
        networkError(QStringLiteral("not a usable address"));
        co_return false;
    }

    const bj::object body = _session->authRequestBody(pairingCode);

    HttpRequestSpec request;
    request.method = "POST";
    request.url = url;
    request.headers = {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")}};
    request.body = jr::toJsonText(body).toUtf8();
    request.timeout = _timings.requestTimeout;
    QCoro::Task<HttpResponse> exchange = sendHttpRequest(_http, request, _replies.tracker());
    const HttpResponse response = co_await std::move(exchange);
    if (stale()) {
        co_return false;
    }

    // Tested before answered(), so that a timeout gets its own code and a hint to check that the
    // register's program is open.
    if (response.outcome == HttpResponse::Outcome::timedOut) {
        fail(SatelliteConnectionState::disconnected, QStringLiteral("TIMEOUT"),
             QStringLiteral("Délai dépassé en contactant la caisse principale (") + endpoint +
                 QStringLiteral("). Vérifiez que Velta POS est ouvert."));
        co_return false;
    }
    if (!response.answered()) {
        networkError(response.error);
        co_return false;
    }

    // Parsed before the status is looked at, because refusals and unexpected statuses take their
    // message from the body too. A body that cannot be decoded is parsed as empty text.
    const bj::object answer =
        jr::parseObject(decodeHttpBody(response.body, response.contentType).value_or(QString()));
    const int status = response.status;

    if (status == 401 || status == 403) {
        auto rejection = _handleAuthRejection(answer, status);
        // Nothing of the client is touched after this wait, so no stale() check follows it. No
        // reconnect is scheduled here either.
        co_await std::move(rejection);
        co_return false;
    }
    // The register's own message is preferred. A 500 without one gives the code HTTP_500 and the
    // general text with the number.
    if (status != 200 && status != 201) {
        const QString message = jr::readOptionalText(answer, "message").value_or(QString()).trimmed();
        fail(SatelliteConnectionState::disconnected, QStringLiteral("HTTP_") + QString::number(status),
             message.isEmpty() ? QStringLiteral("Réponse inattendue de la caisse principale (HTTP ") +
                                     QString::number(status) + QStringLiteral(").")
                               : message);
        co_return false;
    }

    // Filled by the outer catch and reported after it, once stale() has ruled out a newer attempt.
    QString unexpectedError;
    try {
        const DeviceSession::Grant grant = _session->acceptAuthAnswer(answer);
        // An empty name or currency symbol leaves the store's present value alone.
        if (!grant.storeName.isEmpty()) {
            _store.setStoreName(grant.storeName);
        }
        if (!grant.currencySymbol.isEmpty()) {
            _store.setCurrencySymbol(grant.currencySymbol);
        }

        // The session is saved before the channel is tried, so a channel that fails to open does
        // not undo this step. The wait can let a newer attempt in, hence the check before the
        // snapshot touches the store.
        co_await _session->persist();
        if (stale()) {
            co_return false;
        }

        // The lease is granted whatever the snapshot holds: a snapshot that does not parse keeps the
        // steps it applied and the channel opens anyway; its events and the next snapshot bring the rest.
        if (const bj::value* snapshot = jr::find(answer, "snapshot"); snapshot && snapshot->is_object()) {
            try {
                _store.applySnapshot(snapshot->as_object());
            } catch (const std::exception& error) {
                VELTA_CLIENT_LOG(lcMeshSession)
                    << (QStringLiteral("Failed applying the snapshot of the authentication answer: ") +
                        QString::fromUtf8(error.what()));
            }
        }

        // Opened after the snapshot is applied, so events arriving on the channel build on it and
        // are not overwritten by it.
        auto opening = _openLink(address, port);
        const bool opened = co_await std::move(opening);
        if (stale()) {
            co_return false;
        }
        if (opened) {
            // Reset only when the channel is open, not on the accepted authentication: a register
            // that grants access but whose channel keeps failing does not start the count afresh
            // each time.
            _link->resetReconnectAttempts();
            co_await stopDiscovery();
            if (stale()) {
                co_return false;
            }
            _connectionState = SatelliteConnectionState::connected;
            _lastErrorCode.reset();
            _lastErrorMessage.reset();
            _safeNotifyListeners();
            // Flushed last, when the connected state has been set and announced.
            if (!_outbox.isEmpty()) {
                co_await flushOfflineOutbox();
                if (!self || _disposed) {
                    co_return false;
                }
            }
            co_return true;
        }

        // Falling through would replace the revoked state with disconnected and schedule a
        // reconnect.
        if (_connectionState == SatelliteConnectionState::revoked) {
            co_return false; // revoked by the master register on the channel while it was opening
        }
        fail(SatelliteConnectionState::disconnected, QStringLiteral("WS_CONNECT_FAILED"),
             QStringLiteral("Authentification réussie mais impossible d'ouvrir la liaison temps réel "
                            "WebSocket (") +
                 endpoint + QStringLiteral(")."));
        // The one failure in this method that asks for a retry: the register has just accepted the
        // device and only the channel is lacking.
        _scheduleReconnect();
        co_return false;
    } catch (const std::exception& error) {
        unexpectedError = QString::fromUtf8(error.what());
    }
    // The exception may have come out of one of the waits, so the client may be gone or the
    // attempt overtaken.
    if (stale()) {
        co_return false;
    }
    networkError(unexpectedError);
    co_return false;
}

QCoro::Task<bool> VeltaSatelliteClient::connectFromPairingPayload(QString text) {
    if (_disposed) {
        co_return false;
    }
    const std::optional<PairingPayload> payload = parsePairingPayload(text);
    if (!payload.has_value()) {
        // Only the error fields change. The connection state is left alone, so a bad code does not
        // disturb a link that is up.
        _lastErrorCode = QStringLiteral("INVALID_PAIRING_PAYLOAD");
        _lastErrorMessage = QStringLiteral("Code de jumelage invalide. Collez le code JSON Velta, un lien "
                                           "velta://pair ou une adresse IP:Port.");
        _safeNotifyListeners();
        co_return false;
    }
    // Address and port are checked by connectToMaster, which also reports the outcome to
    // listeners.
    auto connecting = connectToMaster(payload->ip, payload->port, payload->pairingCode);
    co_return co_await std::move(connecting);
}

std::optional<PairingPayload> VeltaSatelliteClient::parsePairingPayload(const QString& text) {
    // The qualifier is needed: without it the name would find this member function and call itself
    // without end.
    return velta::parsePairingPayload(text);
}

// The body is taken by value, so the coroutine owns it across its wait whatever becomes of the
// caller's object.
QCoro::Task<void> VeltaSatelliteClient::_handleAuthRejection(boost::json::object body, int status) {
    if (_disposed) {
        co_return;
    }
    const QPointer<VeltaSatelliteClient> self(this);
    DeviceSession::Rejection rejection = DeviceSession::readRejection(body, status);
    _connectionState = rejection.state;
    _lastErrorCode = std::move(rejection.errorCode);
    // Copied, unlike the code above, because the revoked branch below still needs the message.
    _lastErrorMessage = rejection.message;

    if (rejection.revoked) {
        // The stored lease is cleared before the revocation is published, so whoever reacts to it
        // finds that step done. The refusal's state and error are already set during the wait, but
        // listeners are notified only at the end.
        co_await _session->clearStoredLease();
        if (!self || _disposed) {
            co_return;
        }
        _publishSessionRevoked(std::move(rejection.message));
    }
    _safeNotifyListeners();
}

} // namespace velta
