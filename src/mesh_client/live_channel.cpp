// The client's side of the live channel: what the link's end, silence and reconnection times change,
// the failover to a standby register, and the user's disconnection. The socket itself is `MasterLink`'s.

#include "mesh_client/velta_satellite_client.h"

#include "mesh_client/session/device_session.h"

#include "mesh_client/writes/kitchen_writes.h"

#include "mesh_client/offline/ticket_keeper.h"

#include "mesh_client/client_keys.h"

#include "mesh_client/client_log.h"
#include "mesh_client/link/master_link.h"
#include "mesh_client/link/standby_failover.h"

#include <QNetworkReply>
#include <QPointer>

#include <exception>
#include <utility>

namespace velta {

// What a failover walk remembers between the standbys it tries.
struct VeltaSatelliteClient::FailoverWalk {
    std::optional<QString> previousIp;
    int previousPort = kDefaultMasterPort;
    // A connection attempt that someone else starts meanwhile (the user's) takes precedence.
    quint64 ownAttempt = 0;
};

namespace {

MasterLink::Timings linkTimingsOf(const VeltaSatelliteClient::Timings& client) {
    MasterLink::Timings timings;
    timings.openTimeout = client.webSocketOpenTimeout;
    timings.heartbeatInterval = client.heartbeatInterval;
    timings.heartbeatSilenceLimit = client.heartbeatSilenceLimit;
    timings.reconnectStep = client.reconnectStep;
    timings.reconnectAttemptCap = client.reconnectAttemptCap;
    return timings;
}

} // namespace

void VeltaSatelliteClient::_retimeLink() {
    _link->setTimings(linkTimingsOf(_timings));
    _failover->setProbeTimeout(_timings.failoverProbeTimeout);
}

QCoro::Task<bool> VeltaSatelliteClient::_openLink(QString host, int port) {
    MasterLinkTarget target;
    target.host = std::move(host);
    target.port = port;
    target.token = _session->leaseToken();
    target.appType = code(_session->appType());
    target.deviceId = _session->deviceId();
    target.deviceName = _session->deviceName();
    target.stationFilter = _session->stationFilter();
    auto opening = _link->open(std::move(target));
    co_return co_await std::move(opening);
}

void VeltaSatelliteClient::_wireLink() {
    _link = new MasterLink(
        linkTimingsOf(_timings), [this] { return now(); }, this);
    // Beats only while the display counts as connected: an opening or a revoked session sends nothing.
    _link->setHeartbeatCondition([this] { return _connectionState == SatelliteConnectionState::connected; });
    connect(_link, &MasterLink::messageReceived, this, &VeltaSatelliteClient::_handleWsMessage);
    connect(_link, &MasterLink::ended, this, &VeltaSatelliteClient::_handleWsClosed);
    connect(_link, &MasterLink::silenceExceeded, this, [this] {
        _connectionState = SatelliteConnectionState::disconnected;
        _safeNotifyListeners();
        _scheduleReconnect();
    });
    connect(_link, &MasterLink::reconnectDue, this, [this](const QString& address) {
        if (_disposed || _manualDisconnect || _connectionState == SatelliteConnectionState::connected) {
            return;
        }
        _reconnectFromTimer(address); // runs on by itself; it checks the client after every wait
    });

    _failover = new StandbyFailover(
        [this](HttpRequestSpec request) {
            return sendHttpRequest(_http, std::move(request), _replies.tracker());
        },
        [this] { return _session->authHeaders(); }, this);
    _failover->setProbeTimeout(_timings.failoverProbeTimeout);
}

void VeltaSatelliteClient::_handleWsClosed() {
    if (_disposed) {
        return;
    }
    _link->drop();
    if (_manualDisconnect || _connectionState == SatelliteConnectionState::revoked ||
        _connectionState == SatelliteConnectionState::pairingRequired) {
        return;
    }
    _connectionState = SatelliteConnectionState::disconnected;
    _safeNotifyListeners();
    _scheduleReconnect();
}

// The subscription goes first, so the socket's end reaches nobody.
void VeltaSatelliteClient::_scheduleReconnect() {
    if (_disposed || _manualDisconnect) {
        return;
    }
    if (_connectionState == SatelliteConnectionState::revoked ||
        _connectionState == SatelliteConnectionState::pairingRequired) {
        return;
    }
    const QString address = _session->masterIp().value_or(QString()).trimmed();
    if (address.isEmpty()) {
        return;
    }
    _link->scheduleReconnect(address);
}

QCoro::Task<void> VeltaSatelliteClient::_reconnectFromTimer(QString address) {
    const QPointer<VeltaSatelliteClient> self(this);
    const auto finished = [&] {
        return !self || _disposed || _manualDisconnect ||
               _connectionState == SatelliteConnectionState::connected;
    };
    const quint64 attempt = _connectGeneration + 1;
    auto connecting = connectToMaster(address, _session->masterPort());
    const bool connected = co_await std::move(connecting);
    if (connected || finished()) {
        co_return;
    }
    if (!_isCurrentConnectAttempt(attempt)) {
        co_return; // a newer attempt (the user's, or a disconnection) decides from here
    }
    if (_link->reconnectAttempt() > 1 && !_failover->urls().isEmpty()) {
        bool movedToStandby = false;
        QString failure;
        try {
            movedToStandby = co_await tryFailoverToStandby();
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        if (finished()) {
            co_return;
        }
        if (!failure.isEmpty()) {
            // The chain goes on: a failover that broke must not leave the display disconnected for good.
            VELTA_CLIENT_LOG(lcMeshLink) << (QStringLiteral("Failover to standby failed: ") + failure);
        }
        if (movedToStandby) {
            co_return;
        }
    }
    if (_connectionState == SatelliteConnectionState::disconnected) {
        _scheduleReconnect();
    }
}

QCoro::Task<bool> VeltaSatelliteClient::tryFailoverToStandby() {
    if (_disposed) {
        co_return false;
    }
    FailoverWalk walk{_session->masterIp(), _session->masterPort(), _connectGeneration};
    auto running =
        _failover->run(masterBaseUrl().value_or(QString()), [this, &walk](StandbyCandidate candidate) {
            return _switchToStandby(std::move(candidate), walk);
        });
    co_return co_await std::move(running);
}

QCoro::Task<StandbyStep> VeltaSatelliteClient::_switchToStandby(StandbyCandidate candidate,
                                                                FailoverWalk& walk) {
    using Step = StandbyFailover::Step;
    const QPointer<VeltaSatelliteClient> self(this);
    const auto gone = [&] { return !self || _disposed; };
    if (!_isCurrentConnectAttempt(walk.ownAttempt)) {
        co_return Step::stop;
    }
    if (candidate.snapshot.has_value()) {
        _store.applySnapshot(*candidate.snapshot);
    }
    _session->setMaster(candidate.host, candidate.port);
    co_await _session->persist();
    if (gone() || !_isCurrentConnectAttempt(walk.ownAttempt)) {
        co_return Step::stop;
    }
    walk.ownAttempt = _connectGeneration + 1;
    auto connecting = connectToMaster(candidate.host, candidate.port);
    const bool connected = co_await std::move(connecting);
    if (gone()) {
        co_return Step::stop;
    }
    if (connected) {
        co_return Step::moved;
    }
    if (!_isCurrentConnectAttempt(walk.ownAttempt)) {
        co_return Step::stop;
    }
    const QString lastCode = _lastErrorCode.value_or(QString());
    if (candidate.answered && lastCode != QLatin1String("NETWORK_ERROR") &&
        lastCode != QLatin1String("TIMEOUT")) {
        // The standby is the master register now, even though it refused this display for now.
        _session->setMaster(candidate.host, candidate.port);
        co_await _session->persist();
        if (gone()) {
            co_return Step::stop;
        }
        _safeNotifyListeners();
        co_return Step::moved;
    }
    _session->setMaster(walk.previousIp, walk.previousPort);
    co_return Step::next;
}

// The restaurant data and the offline outbox stay; only the link and the remembered master register go.
QCoro::Task<void> VeltaSatelliteClient::disconnect() {
    if (_disposed) {
        co_return;
    }
    const QPointer<VeltaSatelliteClient> self(this);
    const auto gone = [&] { return !self || _disposed; };
    // An attempt still under way must not connect (and store the master register again) afterwards.
    ++_connectGeneration;
    _isDemoMode = false;
    _writes->clearLastRpcError();
    _manualDisconnect = true;
    // A save under way must not write the tickets of the register being forgotten behind its back.
    _keeper->stop();
    _link->cancelReconnect();
    // A display closed right after "disconnect" must still forget the master register: only the
    // object's end stops the forgetting, disposal only the final state change.
    co_await _link->close();
    if (!self) {
        co_return;
    }
    co_await stopDiscovery();
    if (!self) {
        co_return;
    }
    _session->forgetMaster();
    _session->forgetLease();
    _store.clearOpenTableVersions();
    co_await _session->clearStoredMasterAndLease();
    if (gone()) {
        co_return;
    }
    _connectionState = SatelliteConnectionState::disconnected;
    _lastErrorCode.reset();
    _lastErrorMessage.reset();
    _safeNotifyListeners();
}

} // namespace velta
