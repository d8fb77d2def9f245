#pragma once

// The Velta POS master register simulator: a real server for development, demos and the display's
// tests. One port carries HTTP and the WebSocket; UDP announcements make it discoverable. Everything
// runs on the caller's event loop.
//
// Tests drive it through this class: start on port 0 and read port(), inject faults, push events,
// replace the snapshot, revoke devices and read back exactly what the display sent.

#include "sim_announcer.h"
#include "sim_http.h"
#include "sim_lease_authority.h"
#include "sim_media_library.h"
#include "sim_restaurant.h"
#include "sim_update_package.h"
#include "sim_websocket_hub.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QSet>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace velta::sim {

struct MasterSimConfig {
    QHostAddress host = QHostAddress::LocalHost;
    quint16 port = 8089; // 0 picks a free port
    SimStoreIdentity identity;
    std::optional<QString> pairingCode; // none: no code asked for
    std::chrono::milliseconds leaseValidity = std::chrono::hours(12);
    bool announce = true;
    QHostAddress announceHost = QHostAddress::LocalHost;
    quint16 announcePort = 8090;
    std::chrono::milliseconds announceInterval = std::chrono::seconds(2);
    std::chrono::milliseconds wsPingInterval = std::chrono::seconds(30);
    std::optional<std::chrono::milliseconds> ticketInterval;
    QString mediaFolder; // empty: the built-in media
    SimUpdateOffer update;
    SimDownloadMode downloadMode = SimDownloadMode::Normal;
    std::optional<QString> standbyUrl;
    std::optional<quint32> seed; // for reproducible generated tickets
    // Empty: a fresh lease secret per run (tests). Otherwise the file (created 0600) that keeps the
    // secret and the issued leases, so paired displays stay paired across restarts.
    QString stateFile;
    bool verbose = false; // one line per request on the debug output
};

struct SimDevice {
    QString deviceId;
    QString deviceName;
    QString appType;
    QString stationFilter;
    qint64 lastAuthMs = 0;
};

class VeltaMasterSimulator : public QObject {
    Q_OBJECT
public:
    explicit VeltaMasterSimulator(MasterSimConfig config = {}, QObject* parent = nullptr);
    ~VeltaMasterSimulator() override;

    // Builds the media and update package, listens, starts announcing. False with a message on failure.
    bool start(QString* error = nullptr);
    quint16 port() const { return _port; }
    QString baseUrl() const;
    const MasterSimConfig& config() const { return _config; }

    // Fault: stop answering (connections refused), then listen again on the same port.
    void stopListening();
    bool startListening(QString* error = nullptr);
    bool isListening() const { return _http != nullptr; }

    // Pairing and leases.
    void setPairingCode(const std::optional<QString>& code) { _leases.setPairingCode(code); }
    std::optional<QString> pairingCode() const { return _leases.pairingCode(); }
    void setLeaseValidity(std::chrono::milliseconds validity) { _leases.setValidity(validity); }
    void setClock(std::function<qint64()> nowMs);
    SimIssuedLease issueLease(const QString& deviceId,
                              const QString& deviceName = QStringLiteral("Terminal"));
    SimLeaseVerdict verifyLease(const QString& token) const { return _leases.verify(token); }
    // Ends the device's session: its leases die, its sockets hear "SESSION_REVOKED" and close.
    void revokeDevice(const QString& deviceId, const QString& reason = {});
    void reauthorizeDevice(const QString& deviceId) { _leases.reauthorizeDevice(deviceId); }
    // A fresh lease for the device, pushed to its sockets as "LEASE_REFRESHED".
    SimIssuedLease refreshLease(const QString& deviceId);
    QList<SimDevice> devices() const { return _devices.values(); }

    // The restaurant.
    bj::object snapshot() const;
    void replaceSnapshot(bj::object snapshot);
    void setStandbyUrl(std::optional<QString> url);
    // Adds (or replaces) a ticket and announces it with "KITCHEN_ORDER_NEW". Returns its id.
    QString addKitchenOrder(bj::object order);
    QString generateTicket();
    // One turn of the busy service that ticketInterval plays, two turns per interval: a new ticket, then
    // the tickets the service sent move on by one step each (changed once, cooked line by line, ready,
    // served), so every kind of kitchen event reaches the displays.
    void serviceTurn();
    // The tickets the service sent that are not served yet.
    QStringList serviceTicketsInProgress() const { return _serviceTickets; }
    int reprintCount() const { return _restaurant.reprintCount(); }

    // Events and the live channel.
    void pushEvent(const QString& event, bj::value payload = nullptr);
    void pushRawText(const QString& text);
    int connectedSocketCount() const { return _hub.count(); }
    QStringList connectedDeviceIds() const { return _hub.deviceIds(); }
    void dropAllWebSockets() { _hub.dropAll(); }
    void setAnswerPings(bool answer) { _hub.setAnswerPings(answer); }
    void setPingInterval(std::chrono::milliseconds interval) { _hub.setPingInterval(interval); }
    void sendPings() { _hub.sendPings(); }
    int pongCount() const { return _hub.pongCount(); }
    // Fault: refuse every WebSocket upgrade (authentication still succeeds).
    void setRejectWebSockets(bool reject) { _rejectWebSockets = reject; }

    // Faults on HTTP.
    // Writes answer `status` (500 or more) without being applied; count < 0 means until cleared.
    void setWriteFailure(int status, int count = -1);
    void clearWriteFailure() { _writeFailureCount = 0; }
    // Answers to paths starting with prefix (all paths when empty) come after the delay; 0 clears.
    void setResponseDelay(std::chrono::milliseconds delay, const QString& pathPrefix = {});
    // Answers to paths starting with prefix (all paths when empty) wait until releaseHeldResponses():
    // a request stays pending exactly as long as a test needs, however busy the machine.
    void holdResponses(const QString& pathPrefix = {});
    // Sends the held answers (to the displays still waiting) and stops holding.
    void releaseHeldResponses();
    int heldResponseCount() const { return int(_heldAnswers.size()); }
    void setCorruptMedia(bool corrupt) { _corruptMedia = corrupt; }
    void setDownloadMode(SimDownloadMode mode) { _downloadMode = mode; }
    // Rebuilds the offered update (version, build, digest override, source folder).
    bool setUpdateOffer(const SimUpdateOffer& offer, QString* error = nullptr);

    // What the displays sent.
    QList<SimRequestRecord> requests() const { return _requests; }
    QList<SimRequestRecord> requestsTo(const QString& path) const;
    void clearRequests() { _requests.clear(); }
    QList<SimWsMessageRecord> webSocketMessages() const { return _hub.messages(); }
    void clearWebSocketMessages() { _hub.clearMessages(); }
    QStringList appliedIdempotencyKeys() const { return _idempotencyOrder; }
    int appliedWriteCount() const { return _appliedWrites; }
    int idempotentReplayCount() const { return _idempotentReplays; }

    const SimMediaLibrary& media() const { return _media; }
    const SimUpdatePackage& updatePackage() const { return _update; }
    const SimUpdateOffer& updateOffer() const { return _config.update; }

Q_SIGNALS:
    void requestReceived(const velta::sim::SimRequestRecord& request);
    void webSocketConnected(const QString& deviceId);
    void webSocketDisconnected(const QString& deviceId);
    void webSocketMessageReceived(const QString& deviceId, const QString& text);
    void writeApplied(const QString& path);

private:
    // Dispatch and answers (velta_master_simulator.cpp).
    void _handle(const QHttpServerRequest& request, QHttpServerResponder&& responder);
    void _handleUpgradeRoute(const QHttpServerRequest& request, QHttpServerResponder&& responder);
    void _acceptWebSockets();
    SimRequestRecord _record(const QHttpServerRequest& request);
    void _answer(const SimRequestRecord& request, QHttpServerResponder&& responder, SimReply reply);
    static void _send(QHttpServerResponder& responder, const SimReply& reply);
    std::chrono::milliseconds _delayFor(const QString& path) const;
    void _broadcast(const std::vector<SimEvent>& events);
    std::optional<SimReply> _webSocketRefusal(const QUrlQuery& query) const;
    bool _advanceServiceTicket(const QString& orderId);
    bool _restoreState(QString* error);
    void _saveState();

    // Routes (velta_master_simulator_routes.cpp).
    SimReply _route(const SimRequestRecord& request);
    SimReply _health(const SimRequestRecord& request) const;
    SimReply _auth(const SimRequestRecord& request);
    SimReply _snapshotRoute(const SimRequestRecord& request) const;
    SimReply _tvBoard(const SimRequestRecord& request) const;
    SimReply _mediaFile(const SimRequestRecord& request, const QString& name) const;
    SimReply _updateManifest(const SimRequestRecord& request) const;
    SimReply _updateDownload(const QString& name) const;
    SimReply _write(const SimRequestRecord& request,
                    const std::function<SimOutcome(const bj::object&)>& apply);
    // Checks the bearer lease; the refusal to answer when it is not valid.
    std::optional<SimReply> _authorize(const SimRequestRecord& request) const;
    QString _boundHostText() const;
    QString _advertisedHost(const SimRequestRecord& request) const;
    QString _requestBaseUrl(const SimRequestRecord& request) const;
    QByteArray _announcement() const;
    bj::object _identityJson() const;

    MasterSimConfig _config;
    quint16 _port = 0;
    std::unique_ptr<QHttpServer> _http;
    SimLeaseAuthority _leases;
    SimRestaurant _restaurant;
    SimMediaLibrary _media;
    SimUpdatePackage _update;
    SimWebSocketHub _hub;
    SimAnnouncer _announcer;
    QTimer _ticketTimer;
    int _serviceTurns = 0;
    QStringList _serviceTickets;
    QSet<QString> _changedServiceTickets;
    QRandomGenerator _random;

    QHash<QString, SimDevice> _devices;
    QList<SimRequestRecord> _requests;
    QHash<QString, SimReply> _idempotentResults;
    QStringList _idempotencyOrder;
    int _appliedWrites = 0;
    int _idempotentReplays = 0;

    int _writeFailureStatus = 503;
    int _writeFailureCount = 0;
    std::chrono::milliseconds _delay{0};
    QString _delayPrefix;
    struct HeldAnswer {
        std::shared_ptr<QHttpServerResponder> responder;
        QPointer<QTcpSocket> socket;
        SimReply reply;
    };
    std::optional<QString> _holdPrefix;
    std::vector<HeldAnswer> _heldAnswers;
    bool _rejectWebSockets = false;
    bool _corruptMedia = false;
    SimDownloadMode _downloadMode = SimDownloadMode::Normal;
};

} // namespace velta::sim
