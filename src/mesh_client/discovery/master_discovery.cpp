// Discovery of master registers: UDP announcements and the subnet scan. Both fill the one map of found
// master registers that the pairing screen shows as cards.

#include "mesh_client/discovery/master_discovery.h"

#include "core/models/json_readers.h"
#include "mesh_client/client_log.h"
#include "platform/platform_error.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QUdpSocket>
#include <QUrl>

#include <algorithm>
#include <exception>
#include <string_view>
#include <utility>
#include <vector>

namespace velta {

namespace jr = json_readers;
namespace bj = boost::json;

namespace {

constexpr int kHostsPerPrefix = 254;
constexpr qsizetype kProbesPerBatch = 32;
constexpr qsizetype kMostPrefixes = 2;

// A flood of announcements from ever new senders must cost bounded memory and leave the loop free to
// repaint: at most this many master registers are remembered (the oldest announcement gives way), a
// datagram longer than any announcement is dropped unread, and one loop turn reads at most a batch of
// datagrams, the rest on the next turn.
constexpr qsizetype kMostDiscoveredMasters = 64;
constexpr qsizetype kLongestAnnouncementBytes = 4096;
constexpr int kDatagramsPerTurn = 64;

// The "service" names under which master registers of every generation announce themselves.
bool isAcceptedServiceName(const QString& name) {
    return name == QLatin1String("velta_pos_mesh") || name == QLatin1String("corvan_pos_mesh") ||
           name == QLatin1String("velta_pos_master");
}

std::optional<QString> lowerCasedText(const bj::object& map, std::string_view key) {
    const std::optional<QString> text = jr::readOptionalText(map, key);
    if (!text.has_value()) {
        return std::nullopt;
    }
    return text->toLower();
}

bool isNumberTwo(const bj::value* value) {
    if (value == nullptr) {
        return false;
    }
    switch (value->kind()) {
    case bj::kind::int64:
        return value->get_int64() == 2;
    case bj::kind::uint64:
        return value->get_uint64() == 2;
    case bj::kind::double_:
        return value->get_double() == 2.0;
    default:
        return false;
    }
}

// A health answer is a master register's when it names the product or speaks protocol 2.
bool identifiesMasterRegister(const bj::object& body) {
    const std::optional<QString> app = lowerCasedText(body, "app");
    if (app.has_value() &&
        (app->contains(QLatin1String("velta")) || app->contains(QLatin1String("corvan")))) {
        return true;
    }
    const std::optional<QString> service = lowerCasedText(body, "service");
    if (service.has_value() && isAcceptedServiceName(*service)) {
        return true;
    }
    const bj::value* status = jr::find(body, "status");
    return isNumberTwo(jr::find(body, "protocol")) && status != nullptr && status->is_string() &&
           status->get_string() == "online";
}

// The sender as dotted IPv4 text, also when the stack reports it IPv4-mapped.
QString senderText(const QHostAddress& address) {
    bool isIpv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    return isIpv4 ? QHostAddress(ipv4).toString() : address.toString();
}

// Binds on the IPv4 wildcard with address and port reuse, else with address reuse only. The socket, or
// none with the last bind's error.
QUdpSocket* bindDiscoverySocket(int port, QObject* parent, QString* error) {
    if (port < 0 || port > 65535) {
        *error = QStringLiteral("invalid port");
        return nullptr;
    }
    const auto bindPort = static_cast<quint16>(port);
    for (const QAbstractSocket::BindMode mode :
         {QAbstractSocket::BindMode(QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint),
          QAbstractSocket::BindMode(QAbstractSocket::ShareAddress)}) {
        auto* socket = new QUdpSocket(parent);
        if (socket->bind(QHostAddress::AnyIPv4, bindPort, mode)) {
            // Nothing is ever sent from this socket; should that change, it stays on the local link.
            socket->setSocketOption(QAbstractSocket::MulticastTtlOption, 1);
            return socket;
        }
        *error = socket->errorString();
        delete socket;
    }
    return nullptr;
}

} // namespace

MasterDiscovery::MasterDiscovery(std::shared_ptr<NetworkInterfaces> interfaces, QNetworkAccessManager* http,
                                 ReplyTracker track, Clock clock, QObject* parent)
    : QObject(parent)
    , _interfaces(std::move(interfaces))
    , _http(http)
    , _track(std::move(track))
    , _clock(std::move(clock)) {}

void MasterDiscovery::_notify() {
    if (!_disposed) {
        emit changed();
    }
}

void MasterDiscovery::start() {
    stop();
    if (_disposed) {
        return;
    }
    QString bindError;
    QUdpSocket* socket = bindDiscoverySocket(_discoveryPort, this, &bindError);
    if (socket == nullptr) {
        VELTA_CLIENT_LOG(lcMeshDiscovery)
            << QStringLiteral("Unable to bind UDP :%1: %2").arg(_discoveryPort).arg(bindError);
        return;
    }
    _udpSocket = socket;
    _udpSubscription.append(
        connect(socket, &QUdpSocket::readyRead, this, [this, socket] { _readPendingDatagrams(socket); }));
    _udpSubscription.append(connect(socket, &QUdpSocket::errorOccurred, this, [socket] {
        VELTA_CLIENT_LOG(lcMeshDiscovery) << "UDP discovery error: " << socket->errorString();
    }));

    _pruneTimer = new QTimer(this);
    _pruneTimer->setInterval(_timings.pruneInterval);
    connect(_pruneTimer, &QTimer::timeout, this, [this] { pruneDiscoveredMasters(); });
    _pruneTimer->start();
}

void MasterDiscovery::stop() {
    if (_pruneTimer != nullptr) {
        _pruneTimer->stop();
        _pruneTimer->deleteLater();
        _pruneTimer = nullptr;
    }
    for (const QMetaObject::Connection& c : std::exchange(_udpSubscription, {})) {
        QObject::disconnect(c);
    }
    if (_udpSocket != nullptr) {
        _udpSocket->close();
        _udpSocket->deleteLater();
        _udpSocket = nullptr;
    }
}

void MasterDiscovery::dispose() {
    _disposed = true;
    stop();
}

void MasterDiscovery::_readPendingDatagrams(QUdpSocket* socket) {
    bool changedAny = false;
    int read = 0;
    while (!_disposed && _udpSocket == socket && socket->hasPendingDatagrams()) {
        if (read == kDatagramsPerTurn) {
            // The socket does not signal again for the datagrams left behind: they are read on a later
            // turn, after whatever else (a repaint) waits.
            QTimer::singleShot(0, this, [this, socket] { _readPendingDatagrams(socket); });
            break;
        }
        ++read;
        const QNetworkDatagram datagram = socket->receiveDatagram(kLongestAnnouncementBytes + 1);
        if (!datagram.isValid()) {
            break;
        }
        changedAny = _acceptDatagram(datagram.data(), senderText(datagram.senderAddress())) || changedAny;
    }
    // One notification for the whole batch: the pairing screen redraws its cards once.
    if (changedAny) {
        _notify();
    }
}

void MasterDiscovery::pruneDiscoveredMasters() {
    if (_disposed) {
        return;
    }
    const QDateTime oldest = _clock().addMSecs(-_timings.maxAge.count());
    bool removed = false;
    for (auto it = _discoveredMasters.begin(); it != _discoveredMasters.end();) {
        if (it->discoveredAt < oldest) {
            it = _discoveredMasters.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    if (_discoveredMasters.size() < kMostDiscoveredMasters) {
        _overflowReported = false;
    }
    if (removed) {
        _notify();
    }
}

// Anything that is not an announcement of a master register (a stray datagram, broken JSON, invalid
// UTF-8, another service) is dropped without a word.
void MasterDiscovery::handleUdpDatagram(const QByteArray& datagram, const QString& senderAddress) {
    if (_acceptDatagram(datagram, senderAddress)) {
        _notify();
    }
}

bool MasterDiscovery::_acceptDatagram(const QByteArray& datagram, const QString& senderAddress) {
    // A datagram read with a bounded buffer is cut at one byte over the limit, so it is refused here too.
    if (_disposed || datagram.size() > kLongestAnnouncementBytes) {
        return false;
    }
    const std::optional<bj::value> parsed =
        jr::parseJson(std::string_view(datagram.constData(), static_cast<std::size_t>(datagram.size())));
    if (!parsed.has_value() || !parsed->is_object()) {
        return false;
    }
    const bj::object& announcement = parsed->get_object();
    const std::optional<QString> service = jr::readOptionalText(announcement, "service");
    if (!service.has_value() || !isAcceptedServiceName(service->trimmed().toLower())) {
        return false;
    }
    const DiscoveredMasterPos record = DiscoveredMasterPos::fromJson(announcement, senderAddress, _clock());
    if (record.ip.isEmpty()) {
        return false;
    }
    _remember(record);
    return true;
}

void MasterDiscovery::_remember(const DiscoveredMasterPos& record) {
    const QString key = record.key();
    if (!_discoveredMasters.contains(key) && _discoveredMasters.size() >= kMostDiscoveredMasters) {
        _dropOldestDiscoveredMaster();
    }
    _discoveredMasters.insert(key, record);
}

void MasterDiscovery::_dropOldestDiscoveredMaster() {
    const auto oldest = std::min_element(_discoveredMasters.begin(), _discoveredMasters.end(),
                                         [](const DiscoveredMasterPos& a, const DiscoveredMasterPos& b) {
                                             return a.discoveredAt < b.discoveredAt;
                                         });
    if (oldest == _discoveredMasters.end()) {
        return;
    }
    // Said once per flood, not once per datagram.
    if (!_overflowReported) {
        _overflowReported = true;
        VELTA_CLIENT_LOG(lcMeshDiscovery) << "More than " << kMostDiscoveredMasters
                                          << " master registers announced: the oldest are forgotten";
    }
    _discoveredMasters.erase(oldest);
}

QList<DiscoveredMasterPos> MasterDiscovery::discoveredMasters() const {
    QList<DiscoveredMasterPos> list = _discoveredMasters.values();
    std::stable_sort(list.begin(), list.end(),
                     [](const DiscoveredMasterPos& a, const DiscoveredMasterPos& b) {
                         const QString nameA = a.storeName.toLower();
                         const QString nameB = b.storeName.toLower();
                         if (nameA != nameB) {
                             return nameA < nameB;
                         }
                         return a.ip < b.ip;
                     });
    return list;
}

QStringList MasterDiscovery::subnetPrefixesFromAddresses(const QStringList& addresses) {
    QStringList privatePrefixes;
    QStringList otherPrefixes;
    for (const QString& address : addresses) {
        const QStringList parts = address.trimmed().split(QLatin1Char('.'));
        if (parts.size() != 4) {
            continue;
        }
        const std::optional<std::int64_t> first = jr::parseDecimalInteger(parts.at(0));
        const std::optional<std::int64_t> second = jr::parseDecimalInteger(parts.at(1));
        if (!first.has_value() || !second.has_value()) {
            continue;
        }
        // Loopback and link-local have no master register to find.
        if (*first == 127 || (*first == 169 && *second == 254)) {
            continue;
        }
        const bool isPrivate = *first == 10 || (*first == 192 && *second == 168) ||
                               (*first == 172 && *second >= 16 && *second <= 31);
        QStringList& list = isPrivate ? privatePrefixes : otherPrefixes;
        const QString prefix = parts.mid(0, 3).join(QLatin1Char('.'));
        if (!list.contains(prefix)) {
            list.append(prefix);
        }
    }
    QStringList result = privatePrefixes + otherPrefixes;
    if (result.size() > kMostPrefixes) {
        result.resize(kMostPrefixes);
    }
    return result;
}

QStringList MasterDiscovery::detectLocalSubnetPrefixes() const {
    QStringList addresses;
    try {
        if (!_interfaces) {
            throw PlatformError("no network interface layer");
        }
        for (const NetworkInterfaceInfo& interface : _interfaces->listIpv4Interfaces()) {
            addresses.append(interface.ipv4Addresses);
        }
    } catch (const std::exception& error) {
        VELTA_CLIENT_LOG(lcMeshDiscovery)
            << (QStringLiteral("Unable to list network interfaces: ") + QString::fromUtf8(error.what()));
    }
    return subnetPrefixesFromAddresses(addresses);
}

QCoro::Task<std::optional<DiscoveredMasterPos>> MasterDiscovery::probeMasterHealth(QString address) {
    if (_disposed) {
        co_return std::nullopt;
    }
    try {
        // Built part by part so that the address can only ever be a host name.
        QUrl url;
        url.setScheme(QStringLiteral("http"));
        url.setHost(address.trimmed(), QUrl::StrictMode);
        url.setPort(_probePort);
        url.setPath(QStringLiteral("/api/health"));
        if (!url.isValid() || url.host().isEmpty() || _probePort < 0 || _probePort > 65535) {
            co_return std::nullopt;
        }
        HttpRequestSpec spec;
        spec.url = url;
        spec.timeout = _timings.probeTimeout;
        // The answer may come after the discovery was deleted (not only disposed).
        const QPointer<MasterDiscovery> self(this);
        QCoro::Task<HttpResponse> exchange = sendHttpRequest(_http, spec, _track);
        const HttpResponse response = co_await std::move(exchange);
        if (!self || _disposed || !response.answered() || response.status != 200) {
            co_return std::nullopt;
        }
        const std::optional<QString> text = decodeHttpBody(response.body, response.contentType);
        if (!text.has_value()) {
            co_return std::nullopt;
        }
        bj::object body = jr::parseObject(*text);
        if (body.empty() || !identifiesMasterRegister(body)) {
            co_return std::nullopt;
        }
        QString ip = jr::readText(body, "ip").trimmed();
        if (ip.isEmpty() || ip == QLatin1String("0.0.0.0")) {
            ip = address;
        }
        const std::int64_t port = jr::readFlexibleInteger(body, "port", kDefaultProbePort);
        body["ip"] = jr::toJsonValue(ip);
        body["port"] = port;
        co_return DiscoveredMasterPos::fromJson(body, address, _clock());
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<QList<DiscoveredMasterPos>> MasterDiscovery::scanLocalSubnet() {
    if (_disposed) {
        co_return QList<DiscoveredMasterPos>();
    }
    if (_isScanningSubnet) {
        co_return discoveredMasters();
    }
    auto scan = scanSubnetPrefixes(detectLocalSubnetPrefixes());
    co_return co_await std::move(scan);
}

QCoro::Task<QList<DiscoveredMasterPos>> MasterDiscovery::scanSubnetPrefixes(QStringList prefixes) {
    if (_disposed) {
        co_return QList<DiscoveredMasterPos>();
    }
    if (_isScanningSubnet) {
        co_return discoveredMasters();
    }
    _isScanningSubnet = true;
    _notify();

    const QPointer<MasterDiscovery> self(this);
    QList<DiscoveredMasterPos> found;
    try {
        QStringList hosts;
        for (const QString& prefix : std::as_const(prefixes)) {
            for (int host = 1; host <= kHostsPerPrefix; ++host) {
                hosts.append(prefix + QLatin1Char('.') + QString::number(host));
            }
        }
        for (qsizetype start = 0; start < hosts.size() && !_disposed; start += kProbesPerBatch) {
            const qsizetype end = std::min(start + kProbesPerBatch, hosts.size());
            // Tasks start at once: the batch's probes run together and are then collected in order.
            std::vector<QCoro::Task<std::optional<DiscoveredMasterPos>>> probes;
            probes.reserve(static_cast<std::size_t>(end - start));
            for (qsizetype i = start; i < end; ++i) {
                probes.push_back(probeMasterHealth(hosts.at(i)));
            }
            QList<DiscoveredMasterPos> batchFound;
            for (auto& probe : probes) {
                std::optional<DiscoveredMasterPos> record = co_await probe;
                if (record.has_value()) {
                    batchFound.append(std::move(*record));
                }
            }
            if (!self) {
                co_return QList<DiscoveredMasterPos>();
            }
            if (_disposed) {
                break;
            }
            for (const DiscoveredMasterPos& record : std::as_const(batchFound)) {
                _remember(record);
                found.append(record);
            }
            if (!batchFound.isEmpty()) {
                _notify();
            }
        }
    } catch (const std::exception& error) {
        VELTA_CLIENT_LOG(lcMeshDiscovery)
            << (QStringLiteral("Subnet scan error: ") + QString::fromUtf8(error.what()));
    }

    _isScanningSubnet = false;
    if (_disposed) {
        co_return QList<DiscoveredMasterPos>();
    }
    _notify();
    co_return found;
}

} // namespace velta
