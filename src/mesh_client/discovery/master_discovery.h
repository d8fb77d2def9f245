#pragma once

#include "core/models/discovered_master_pos.h"
#include "mesh_client/http_exchange.h"
#include "platform/network_interfaces.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
class QUdpSocket;

namespace velta {

struct VeltaSatelliteClientTestPeer;

// Finds master registers on the LAN: it listens for their UDP announcements and, on demand, probes the
// /24 subnets of this machine's interfaces. Both fill one map of found master registers (by address +
// ":" + port), the cards of the pairing screen. Every change of the map or of the scanning flag ends in
// `changed()`. It sends nothing but the health probes.
class MasterDiscovery : public QObject {
    Q_OBJECT

public:
    struct Timings {
        std::chrono::milliseconds pruneInterval{5000};
        std::chrono::milliseconds maxAge{25000};
        std::chrono::milliseconds probeTimeout{450};
    };
    using Clock = std::function<QDateTime()>;
    using ReplyTracker = std::function<void(QNetworkReply*)>;

    static constexpr int kDefaultDiscoveryPort = 8090;
    static constexpr int kDefaultProbePort = 8089;

    // The probes go through `http`; each reply is handed to `track` so that the owner can abort it.
    MasterDiscovery(std::shared_ptr<NetworkInterfaces> interfaces, QNetworkAccessManager* http,
                    ReplyTracker track, Clock clock, QObject* parent = nullptr);

    void setTimings(Timings timings) { _timings = timings; }
    int discoveryPort() const { return _discoveryPort; }
    void setDiscoveryPort(int port) { _discoveryPort = port; }
    int probePort() const { return _probePort; }
    void setProbePort(int port) { _probePort = port; }
    bool isScanningSubnet() const { return _isScanningSubnet; }

    // Binds the announcement socket (a bind failure is logged) and starts pruning old entries.
    void start();
    // Closes the socket and stops pruning; the found entries stay until pruned or replaced.
    void stop();
    // Stops for good: nothing changes and nothing is emitted afterwards.
    void dispose();

    // Sorted by store name (case-insensitive), then by address text.
    QList<DiscoveredMasterPos> discoveredMasters() const;
    QCoro::Task<QList<DiscoveredMasterPos>> scanLocalSubnet();
    // The scan proper over the given /24 prefixes ("192.168.1"), once the interface rules have chosen
    // them; tests drive it with loopback prefixes.
    QCoro::Task<QList<DiscoveredMasterPos>> scanSubnetPrefixes(QStringList prefixes);
    // The prefixes worth scanning for these address texts: private ranges first, at most two.
    static QStringList subnetPrefixesFromAddresses(const QStringList& addresses);
    QStringList detectLocalSubnetPrefixes() const;
    QCoro::Task<std::optional<DiscoveredMasterPos>> probeMasterHealth(QString address);

    // One datagram as received; anything but a master register's announcement is dropped.
    void handleUdpDatagram(const QByteArray& datagram, const QString& senderAddress);
    // Forgets the entries older than the maximum age.
    void pruneDiscoveredMasters();

    QUdpSocket* udpSocket() const { return _udpSocket; }
    QTimer* pruneTimer() const { return _pruneTimer; }

signals:
    void changed();

private:
    friend struct VeltaSatelliteClientTestPeer;

    void _notify();
    void _readPendingDatagrams(QUdpSocket* socket);
    // Takes one datagram in; true when the found list changed.
    bool _acceptDatagram(const QByteArray& datagram, const QString& senderAddress);
    // Adds or replaces an entry, within the bound on remembered master registers.
    void _remember(const DiscoveredMasterPos& record);
    void _dropOldestDiscoveredMaster();

    std::shared_ptr<NetworkInterfaces> _interfaces;
    QNetworkAccessManager* _http;
    ReplyTracker _track;
    Clock _clock;
    Timings _timings;
    bool _disposed = false;
    bool _isScanningSubnet = false;
    bool _overflowReported = false;
    int _discoveryPort = kDefaultDiscoveryPort;
    int _probePort = kDefaultProbePort;

    QUdpSocket* _udpSocket = nullptr;
    QList<QMetaObject::Connection> _udpSubscription;
    QTimer* _pruneTimer = nullptr;
    QMap<QString, DiscoveredMasterPos> _discoveredMasters;
};

} // namespace velta
