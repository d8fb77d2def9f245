// Dispatch of the envelopes received on the live channel, and the session events.

#include "mesh_client/velta_satellite_client.h"

#include "mesh_client/session/device_session.h"

#include "mesh_client/client_keys.h"
#include "mesh_client/link/master_link.h"

#include "core/models/json_readers.h"
#include "mesh_client/client_log.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string_view>

namespace velta {

namespace jr = json_readers;
namespace bj = boost::json;

namespace {

const QString kDefaultRevocationMessage =
    QStringLiteral("Session révoquée par la caisse principale Velta POS.");

} // namespace

void VeltaSatelliteClient::_handleWsMessage(const QByteArray& message) {
    if (_disposed) {
        return;
    }
    try {
        const std::string_view text(message.constData(), static_cast<std::size_t>(message.size()));
        // The parsed message lives in one arena on this frame, released in one go once the message is
        // handled: a snapshot of thousands of records is neither freed piece by piece nor even walked.
        // Nothing the handlers keep may point into it, so what the client keeps is copied into memory
        // of its own (the open tabs' headers, the payloads handed to the session coroutines below).
        bj::monotonic_resource arena(jr::parseArenaSize(text.size()));
        boost::system::error_code parseError;
        const bj::value envelope = bj::parse(text, parseError, bj::storage_ptr(&arena));
        if (parseError) {
            throw std::runtime_error("invalid JSON: " + parseError.message());
        }
        const bj::object* fields = envelope.if_object();
        if (fields == nullptr) {
            return;
        }
        const std::optional<QString> eventText = jr::readOptionalText(*fields, "event");
        const QString event = eventText.value_or(QString()).trimmed();
        if (event.isEmpty()) {
            return;
        }
        static const bj::value kNoPayload;
        const bj::value* found = jr::find(*fields, "payload");
        const bj::value& payload = found != nullptr ? *found : kNoPayload;
        const bj::object* payloadObject = payload.if_object();

        // The rows in the order they are tested; the first name that matches decides.
        if (event == u"PONG") {
            _link->notePong();
            return;
        }
        if (event == u"PING") {
            _link->send(QStringLiteral(R"({"event":"PONG"})"));
            return;
        }

        if (event == u"LEASE_REFRESHED") {
            // Runs on by itself and notifies when it is done; the next message may come first.
            if (payloadObject != nullptr) {
                _applyLeaseRefreshed(bj::object(*payloadObject, bj::storage_ptr()));
            }
            return;
        }
        if (event == u"SESSION_REVOKED") {
            _applySessionRevoked(payloadObject != nullptr ? bj::object(*payloadObject, bj::storage_ptr())
                                                          : bj::object());
            return;
        }
        // Every other event is the store's, or one this display does not know.
        if (_store.apply(event, payload)) {
            _safeNotifyListeners();
        }
    } catch (const std::exception& error) {
        // What a handler changed before it failed stays; nobody is told about it.
        VELTA_CLIENT_LOG(lcMeshStore) << "Failed parsing WS message: " << QString::fromUtf8(error.what());
    }
}

QCoro::Task<void> VeltaSatelliteClient::_applySessionRevoked(boost::json::object payload) {
    const std::optional<QString> targetText = jr::readOptionalText(payload, "device_id");
    const QString target = targetText.value_or(QString()).trimmed();
    if (!target.isEmpty() && target != _session->deviceId()) {
        co_return; // another display's session
    }
    std::optional<QString> reason = jr::readOptionalText(payload, "reason");
    if (!reason.has_value()) {
        reason = jr::readOptionalText(payload, "message");
    }
    QString message = reason.value_or(QString()).trimmed();
    if (message.isEmpty()) {
        message = kDefaultRevocationMessage;
    }

    _link->cancelReconnect();
    _connectionState = SatelliteConnectionState::revoked;
    _lastErrorCode = QStringLiteral("DEVICE_REVOKED");
    _lastErrorMessage = message;
    _session->forgetLease();

    const QPointer<VeltaSatelliteClient> self(this);
    // Held here: even when the client is disposed or destroyed meanwhile, a revoked token must not stay
    // in the store to be presented again at the next start.
    const std::shared_ptr<CredentialStore> credentials = _services.credentials;
    co_await _link->close();
    if (credentials) {
        try {
            auto removal = credentials->removeSecret(client_keys::kLeaseToken);
            co_await std::move(removal);
        } catch (const std::exception&) {
            // A token that cannot be removed is replaced by the next lease.
        }
    }
    if (!self || _disposed) {
        co_return;
    }
    _publishSessionRevoked(message);
    _safeNotifyListeners();
}

QCoro::Task<void> VeltaSatelliteClient::_applyLeaseRefreshed(boost::json::object payload) {
    if (_disposed) {
        co_return;
    }
    const QString tokenText = jr::readOptionalText(payload, "lease_token").value_or(QString()).trimmed();
    std::optional<LanLeaseToken> refreshed;
    const bj::value* leaseValue = jr::find(payload, "lease");
    if (leaseValue != nullptr && leaseValue->is_object()) {
        refreshed = LanLeaseToken::fromJson(leaseValue->get_object());
    } else if (!tokenText.isEmpty()) {
        refreshed = LanLeaseToken::decodeToken(tokenText);
    }
    if (!refreshed.has_value()) {
        co_return;
    }
    QString token = tokenText.isEmpty() ? refreshed->encodeToken() : tokenText;
    _session->setLease(std::move(refreshed), std::move(token));
    const QPointer<VeltaSatelliteClient> self(this);
    co_await _session->persist();
    if (!self || _disposed) {
        co_return;
    }
    _safeNotifyListeners();
}

} // namespace velta
