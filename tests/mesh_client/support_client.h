#pragma once

// Pieces the client tests share: the client's stored keys, the currency symbol put back after a test,
// a client deleter that lets in-flight work wind down, and a loopback live channel the test holds the
// master register's end of.

#include "core/utils/velta_currency.h"
#include "mesh_client/client_keys.h"
#include "mesh_client/velta_satellite_client.h"
#include "mesh_client/writes/offline_outbox.h"
#include "support/fake_platform.h"
#include "support/log_capture.h"
#include "support/satellite_client_peer.h"
#include "velta_master_simulator.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

#include <memory>

namespace velta::testing {

// The client's keys in the preferences and the credential store.
namespace stored_keys {
inline const QString kIpKey = QString::fromLatin1(client_keys::kMasterIp);
inline const QString kPortKey = QString::fromLatin1(client_keys::kMasterPort);
inline const QString kTokenKey = QString::fromLatin1(client_keys::kLeaseToken);
inline const QString kDeviceIdKey = QString::fromLatin1(client_keys::kDeviceId);
} // namespace stored_keys

// The currency symbol is process-wide: a test that changes it puts it back.
struct CurrencyGuard {
    ~CurrencyGuard() { VeltaCurrency::setCurrentSymbol(saved); }
    QString saved = VeltaCurrency::currentSymbol();
};

// Disposal aborts what is in flight; the waiting coroutines resume on the next loop turns, so the loop
// runs a little before the client goes (as the application does at exit).
struct DisposeAndDrain {
    void operator()(VeltaSatelliteClient* client) const {
        client->dispose();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        delete client;
    }
};
using ClientPtr = std::unique_ptr<VeltaSatelliteClient, DisposeAndDrain>;

// A client over in-memory layers whose "now" the test moves, its test access, its log and its changes.
struct ClientFixture {
    explicit ClientFixture(QDateTime start)
        : clock(std::make_shared<QDateTime>(std::move(start)))
        , client(fake.services, VeltaSatelliteClient::Timings{}, [this] { return *clock; })
        , peer(client)
        , changed(&client, &VeltaSatelliteClient::changed) {}

    FakePlatform fake = makeFakePlatformServices();
    std::shared_ptr<QDateTime> clock;
    LogCapture log;
    VeltaSatelliteClient client;
    VeltaSatelliteClientTestPeer peer;
    QSignalSpy changed;
};

// The simulator on a free loopback port, announcing nothing; null (with a warning) when it cannot start.
inline std::unique_ptr<sim::VeltaMasterSimulator> startSimulator() {
    sim::MasterSimConfig config;
    config.port = 0;
    config.announce = false;
    auto simulator = std::make_unique<sim::VeltaMasterSimulator>(config);
    QString error;
    if (!simulator->start(&error)) {
        qWarning() << "simulator did not start:" << error;
        return nullptr;
    }
    return simulator;
}

// The client believes it is connected to the server on `port` with `token` as its lease.
inline void pointAt(VeltaSatelliteClient& client, quint16 port, const QString& token) {
    VeltaSatelliteClientTestPeer peer(client);
    peer.masterIp() = QStringLiteral("127.0.0.1");
    peer.masterPort() = port;
    peer.leaseToken() = token;
    peer.connectionStateField() = SatelliteConnectionState::connected;
}

// The outbox journal of a client over these fakes: its text, none while the file does not exist.
inline std::optional<QString> storedOutboxJournal(const FakePlatform& fake) {
    QFile file(fake.folders->applicationSupportDir() + QLatin1Char('/') +
               QString::fromLatin1(kOfflineOutboxJournalName));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return QString::fromUtf8(file.readAll());
}

// The idempotency keys of the outbox, in order.
inline QStringList keysOf(const QList<OfflineOutboxRecord>& outbox) {
    QStringList keys;
    for (const OfflineOutboxRecord& r : outbox) {
        keys.append(r.idempotencyKey);
    }
    return keys;
}

// The master register's end of the live channel on loopback. The client's socket is connected to it and
// installed as the client's channel; every text the display sends is recorded.
class LoopbackChannel {
public:
    bool connect(VeltaSatelliteClientTestPeer& peer) {
        if (!_server.listen(QHostAddress::LocalHost, 0)) {
            return false;
        }
        QObject::connect(&_server, &QWebSocketServer::newConnection, &_server, [this] {
            QWebSocket* end = _server.nextPendingConnection();
            end->setParent(&_server); // the server does not own what it hands out
            _ends.append(end);
            QObject::connect(end, &QWebSocket::textMessageReceived, end,
                             [this](const QString& text) { received.append(text); });
        });
        auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, &peer.c);
        socket->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(_server.serverPort())));
        const bool open = QTest::qWaitFor(
            [&] { return socket->state() == QAbstractSocket::ConnectedState && !_ends.isEmpty(); }, 5000);
        peer.ws() = socket;
        return open;
    }
    bool masterSideOpen() const {
        return !_ends.isEmpty() && _ends.first()->state() == QAbstractSocket::ConnectedState;
    }

    QStringList received;

private:
    QWebSocketServer _server{QStringLiteral("master"), QWebSocketServer::NonSecureMode};
    QList<QWebSocket*> _ends;
};

} // namespace velta::testing
