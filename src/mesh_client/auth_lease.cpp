// Authentication with the master register, the lease it grants and the headers that carry it, the
// rejections, and the pairing payloads a user pastes to reach a master register.

#include "mesh_client/velta_satellite_client.h"

#include "mesh_client/client_keys.h"
#include "mesh_client/link/master_link.h"

#include "mesh_client/client_log.h"

#include "core/models/json_readers.h"
#include "core/utils/velta_currency.h"

#include <QPointer>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <exception>

namespace velta {

namespace jr = json_readers;
namespace bj = boost::json;

namespace {

QString endpointText(const QString& ip, int port) {
    return ip + QLatin1Char(':') + QString::number(port);
}

bool isPortInRange(qint64 port) {
    return port >= 1 && port <= 65535;
}

std::optional<QString> noneWhenEmpty(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Text form of the first present key, trimmed; empty when none is present.
QString firstPresentText(const bj::object& map, std::initializer_list<std::string_view> keys) {
    const bj::value* value = jr::findFirstPresent(map, keys);
    return value == nullptr ? QString() : jr::textForm(*value).trimmed();
}

const QString kPairingRequiredMessage =
    QStringLiteral("Code d'appairage requis par la caisse principale. Saisissez le code à 6 chiffres "
                   "affiché dans Velta POS.");
const QString kInvalidPairingCodeMessage = QStringLiteral(
    "Code d'appairage incorrect ou expiré. Vérifiez le code affiché sur la caisse principale.");
const QString kDeviceRevokedMessage = QStringLiteral(
    "Cet appareil a été révoqué par la caisse principale. Demandez une réautorisation dans Velta POS.");

// --- pairing payloads ---

std::optional<PairingPayload> parseJsonPayload(const QString& text) {
    const std::optional<bj::value> parsed = jr::parseJson(text);
    if (!parsed.has_value() || !parsed->is_object()) {
        return std::nullopt;
    }
    const bj::object& map = parsed->as_object();
    PairingPayload payload;
    payload.ip = firstPresentText(map, {"ip", "host"});
    if (payload.ip.isEmpty()) {
        return std::nullopt;
    }
    std::optional<qint64> port = qint64(VeltaSatelliteClient::kDefaultMasterPort);
    const bj::value* portValue = jr::find(map, "port");
    if (!jr::isAbsent(portValue)) {
        if (portValue->is_int64()) {
            port = portValue->as_int64();
        } else if (portValue->is_uint64()) {
            port = std::nullopt; // beyond any port
        } else if (const auto read = jr::parseDecimalInteger(jr::textForm(*portValue))) {
            port = *read;
        }
    }
    if (!port.has_value() || !isPortInRange(*port)) {
        return std::nullopt;
    }
    payload.port = static_cast<int>(*port);
    payload.pairingCode = noneWhenEmpty(firstPresentText(map, {"pin", "pairing_code"}));
    payload.storeName = noneWhenEmpty(firstPresentText(map, {"store", "store_name"}));
    return payload;
}

// A query parameter as a web form sends it ("+" is a space); none when the key is missing.
std::optional<QString> queryParameter(const QUrlQuery& query, const QString& key) {
    if (!query.hasQueryItem(key)) {
        return std::nullopt;
    }
    QString encoded = query.queryItemValue(key, QUrl::FullyEncoded);
    encoded.replace(QLatin1Char('+'), QStringLiteral("%20"));
    return QUrl::fromPercentEncoding(encoded.toUtf8());
}

// The first of the keys whose trimmed value is not blank; empty when there is none.
QString firstQueryText(const QUrlQuery& query, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        const QString value = queryParameter(query, QString::fromLatin1(key)).value_or(QString()).trimmed();
        if (!value.isEmpty()) {
            return value;
        }
    }
    return {};
}

std::optional<PairingPayload> parseLinkPayload(const QString& text) {
    // Tolerant: a link typed or copied as plain text may carry a raw blank or "%" in a store name,
    // which is percent-encoded rather than turning down an otherwise usable address.
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    const QUrlQuery query(url);
    PairingPayload payload;
    payload.ip = firstQueryText(query, {"ip", "host"});
    if (payload.ip.isEmpty()) {
        // An http(s) link names its master register by its own host; a velta:// link must say it.
        if (url.scheme() == QLatin1String("velta")) {
            return std::nullopt;
        }
        payload.ip = url.host().trimmed();
        if (payload.ip.isEmpty()) {
            return std::nullopt;
        }
    }
    std::optional<qint64> port;
    if (const std::optional<QString> portText = queryParameter(query, QStringLiteral("port"))) {
        port = jr::parseDecimalInteger(portText->trimmed());
    } else {
        port = url.port() >= 0 ? url.port() : VeltaSatelliteClient::kDefaultMasterPort;
    }
    if (!port.has_value() || !isPortInRange(*port)) {
        return std::nullopt;
    }
    payload.port = static_cast<int>(*port);
    payload.pairingCode = noneWhenEmpty(firstQueryText(query, {"pin", "pairing_code"}));
    payload.storeName = noneWhenEmpty(firstQueryText(query, {"store", "store_name"}));
    return payload;
}

std::optional<PairingPayload> parseBarePayload(const QString& text) {
    if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); })) {
        return std::nullopt;
    }
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon > 0 && colon < text.size() - 1) {
        const QString ip = text.left(colon).trimmed();
        const std::optional<qint64> port = jr::parseDecimalInteger(text.mid(colon + 1).trimmed());
        if (ip.isEmpty() || !port.has_value() || !isPortInRange(*port)) {
            return std::nullopt;
        }
        return PairingPayload{ip, std::nullopt, static_cast<int>(*port), std::nullopt};
    }
    static const QRegularExpression hostName(QStringLiteral("^[a-zA-Z0-9._-]+$"));
    if (!hostName.match(text).hasMatch()) {
        return std::nullopt;
    }
    return PairingPayload{text, std::nullopt, VeltaSatelliteClient::kDefaultMasterPort, std::nullopt};
}

} // namespace

HttpHeaders VeltaSatelliteClient::_authHeaders(bool includeJsonContentType) const {
    HttpHeaders headers;
    if (includeJsonContentType) {
        headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    }
    headers.append({QByteArrayLiteral("X-Velta-Device-Id"), _deviceId.toUtf8()});
    headers.append({QByteArrayLiteral("X-Velta-App-Type"), code(_appType).toUtf8()});
    if (_leaseToken.has_value() && !_leaseToken->isEmpty()) {
        headers.append(
            {QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + _leaseToken->toUtf8()});
    }
    return headers;
}

// Leaves `lease` and `_leaseToken` as they are: callers decide about the fields.
QCoro::Task<void> VeltaSatelliteClient::_clearPersistedLease() {
    if (!_services.credentials) {
        co_return;
    }
    try {
        auto removal = _services.credentials->removeSecret(client_keys::kLeaseToken);
        co_await std::move(removal);
    } catch (const std::exception&) {
        // A token that cannot be removed is replaced by the next lease.
    }
}

// Each call is one attempt. A later call (or `disconnect`) takes over: the earlier attempt then stops at
// its next wait, returns false and leaves the address, the state and the live channel to the newer one,
// so that a slow answer can never put its socket or its verdict over a newer link.
QCoro::Task<bool> VeltaSatelliteClient::connectToMaster(QString ip, int port,
                                                        std::optional<QString> pairingCode) {
    if (_disposed) {
        co_return false;
    }
    const QPointer<VeltaSatelliteClient> self(this);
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
    const auto stale = [&] { return !self || _disposed || !_isCurrentConnectAttempt(attempt); };
    const QString endpoint = endpointText(address, port);
    const auto networkError = [&](const QString& error) {
        VELTA_CLIENT_LOG(lcMeshSession)
            << (QStringLiteral("Auth connection error (") + endpoint + QStringLiteral("): ") + error);
        fail(SatelliteConnectionState::disconnected, QStringLiteral("NETWORK_ERROR"),
             QStringLiteral("Impossible de joindre la caisse principale (") + endpoint +
                 QStringLiteral("). Vérifiez le réseau local Wi-Fi / Ethernet."));
    };

    _isDemoMode = false;
    _manualDisconnect = false;
    _link->cancelReconnect();
    co_await _link->close();
    if (stale()) {
        co_return false;
    }

    _masterIp = address;
    _masterPort = port;
    _connectionState = SatelliteConnectionState::authenticating;
    _lastErrorCode.reset();
    _lastErrorMessage.reset();
    _safeNotifyListeners();

    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(address);
    if (isPortInRange(port)) {
        url.setPort(port);
    }
    url.setPath(QStringLiteral("/api/mesh/auth"));
    if (!isPortInRange(port) || !url.isValid() || url.host().isEmpty()) {
        networkError(QStringLiteral("not a usable address"));
        co_return false;
    }

    bj::object body;
    body["device_id"] = jr::toJsonValue(_deviceId);
    body["device_name"] = jr::toJsonValue(_deviceName);
    body["app_type"] = jr::toJsonValue(code(_appType));
    const QString pairingCodeText = pairingCode.value_or(QString()).trimmed();
    body["pairing_code"] = jr::toJsonValue(noneWhenEmpty(pairingCodeText));
    body["station_filter"] = jr::toJsonValue(_stationFilter);
    if (_leaseToken.has_value() && !_leaseToken->isEmpty()) {
        body["existing_lease_token"] = jr::toJsonValue(*_leaseToken);
    }

    HttpRequestSpec request;
    request.method = "POST";
    request.url = url;
    request.headers = {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")}};
    request.body = jr::toJsonText(body).toUtf8();
    request.timeout = _timings.requestTimeout;
    QCoro::Task<HttpResponse> exchange =
        sendHttpRequest(_http, request, [this](QNetworkReply* r) { _trackReply(r); });
    const HttpResponse response = co_await std::move(exchange);
    if (stale()) {
        co_return false;
    }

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

    const bj::object answer =
        _tryDecodeMap(decodeHttpBody(response.body, response.contentType).value_or(QString()));
    const int status = response.status;

    if (status == 401 || status == 403) {
        auto rejection = _handleAuthRejection(answer, status);
        co_await std::move(rejection);
        co_return false;
    }
    if (status != 200 && status != 201) {
        const QString message = jr::readOptionalText(answer, "message").value_or(QString()).trimmed();
        fail(SatelliteConnectionState::disconnected, QStringLiteral("HTTP_") + QString::number(status),
             message.isEmpty() ? QStringLiteral("Réponse inattendue de la caisse principale (HTTP ") +
                                     QString::number(status) + QStringLiteral(").")
                               : message);
        co_return false;
    }

    QString unexpectedError;
    try {
        const QString tokenText = jr::readOptionalText(answer, "lease_token").value_or(QString()).trimmed();
        std::optional<LanLeaseToken> lease;
        if (const bj::value* leaseValue = jr::find(answer, "lease"); leaseValue && leaseValue->is_object()) {
            lease = LanLeaseToken::fromJson(leaseValue->as_object());
        } else if (!tokenText.isEmpty()) {
            lease = LanLeaseToken::decodeToken(tokenText);
        }
        _lease = lease;
        if (!tokenText.isEmpty()) {
            _leaseToken = tokenText;
        } else if (lease.has_value()) {
            _leaseToken = lease->encodeToken();
        } else {
            _leaseToken.reset();
        }

        const QString storeName = jr::readOptionalText(answer, "store_name").value_or(QString()).trimmed();
        if (!storeName.isEmpty()) {
            _store.setStoreName(storeName);
        } else if (lease.has_value() && !lease->clientName.trimmed().isEmpty()) {
            _store.setStoreName(lease->clientName.trimmed());
        }
        QString symbol = jr::readOptionalText(answer, "currency_symbol").value_or(QString()).trimmed();
        if (symbol.isEmpty() && lease.has_value()) {
            symbol = lease->currencySymbol.trimmed();
        }
        if (!symbol.isEmpty()) {
            _store.setCurrencySymbol(symbol);
        }

        co_await _persistConnectionState();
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

        auto opening = _openLink(address, port);
        const bool opened = co_await std::move(opening);
        if (stale()) {
            co_return false;
        }
        if (opened) {
            _link->resetReconnectAttempts();
            co_await stopDiscovery();
            if (stale()) {
                co_return false;
            }
            _connectionState = SatelliteConnectionState::connected;
            _lastErrorCode.reset();
            _lastErrorMessage.reset();
            _safeNotifyListeners();
            if (!_outbox.isEmpty()) {
                co_await flushOfflineOutbox();
                if (!self || _disposed) {
                    co_return false;
                }
            }
            co_return true;
        }

        if (_connectionState == SatelliteConnectionState::revoked) {
            co_return false; // revoked by the master register on the channel while it was opening
        }
        fail(SatelliteConnectionState::disconnected, QStringLiteral("WS_CONNECT_FAILED"),
             QStringLiteral("Authentification réussie mais impossible d'ouvrir la liaison temps réel "
                            "WebSocket (") +
                 endpoint + QStringLiteral(")."));
        _scheduleReconnect();
        co_return false;
    } catch (const std::exception& error) {
        unexpectedError = QString::fromUtf8(error.what());
    }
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
        _lastErrorCode = QStringLiteral("INVALID_PAIRING_PAYLOAD");
        _lastErrorMessage = QStringLiteral("Code de jumelage invalide. Collez le code JSON Velta, un lien "
                                           "velta://pair ou une adresse IP:Port.");
        _safeNotifyListeners();
        co_return false;
    }
    auto connecting = connectToMaster(payload->ip, payload->port, payload->pairingCode);
    co_return co_await std::move(connecting);
}

std::optional<PairingPayload> VeltaSatelliteClient::parsePairingPayload(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    if (trimmed.startsWith(QLatin1Char('{')) && trimmed.endsWith(QLatin1Char('}'))) {
        return parseJsonPayload(trimmed);
    }
    const QString lower = trimmed.toLower();
    if (lower.startsWith(QLatin1String("velta://")) || lower.startsWith(QLatin1String("http://")) ||
        lower.startsWith(QLatin1String("https://"))) {
        return parseLinkPayload(trimmed);
    }
    return parseBarePayload(trimmed);
}

QCoro::Task<void> VeltaSatelliteClient::_handleAuthRejection(boost::json::object body, int status) {
    if (_disposed) {
        co_return;
    }
    const QPointer<VeltaSatelliteClient> self(this);
    const QString errorCode = firstPresentText(body, {"error_code", "code", "error"}).toUpper();
    const QString message = firstPresentText(body, {"message", "error_message"});
    const QString statusText = QString::number(status);
    _lastErrorCode = errorCode.isEmpty() ? QStringLiteral("HTTP_") + statusText : errorCode;

    QString fallback;
    if (errorCode == QLatin1String("PAIRING_REQUIRED")) {
        _connectionState = SatelliteConnectionState::pairingRequired;
        fallback = kPairingRequiredMessage;
    } else if (errorCode == QLatin1String("INVALID_PAIRING_CODE")) {
        _connectionState = SatelliteConnectionState::pairingRequired;
        fallback = kInvalidPairingCodeMessage;
    } else if (errorCode == QLatin1String("DEVICE_REVOKED")) {
        _connectionState = SatelliteConnectionState::revoked;
        fallback = kDeviceRevokedMessage;
    } else {
        _connectionState = SatelliteConnectionState::disconnected;
        fallback = QStringLiteral("Accès refusé par la caisse principale (HTTP ") + statusText +
                   QStringLiteral(").");
    }
    const QString shown = message.isEmpty() ? fallback : message;
    _lastErrorMessage = shown;

    if (errorCode == QLatin1String("DEVICE_REVOKED")) {
        co_await _clearPersistedLease();
        if (!self || _disposed) {
            co_return;
        }
        _publishSessionRevoked(shown);
    }
    _safeNotifyListeners();
}

} // namespace velta
