// The subnet scan: which prefixes the interfaces give, which health answers identify a master register,
// and the scan itself in batches. The interface addresses are fakes and never contacted; the scan runs
// through its seam over loopback prefixes (127.0.42 and neighbours) with small health servers bound on
// some of their addresses. The scan is driven on `MasterDiscovery` itself, with its owner's part (the
// requests aborted at disposal) played by the fixture; the client only where its lease is at stake.

#include "mesh_client/discovery/master_discovery.h"
#include "mesh_client/http_exchange.h"
#include "mesh_client/velta_satellite_client.h"
#include "support/fake_platform.h"
#include "support/log_capture.h"
#include "support/satellite_client_peer.h"
#include "velta_master_simulator.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <vector>

using namespace velta;
using namespace std::chrono_literals;
using velta::testing::FakePlatform;
using velta::testing::LogCapture;

namespace {

// The clock handed to every discovery object built directly in these tests, so `discoveredAt` can
// be compared exactly.
const QDateTime kNow(QDate(2024, 3, 9), QTime(19, 30), Qt::LocalTime);

// Tests fill this by position as status, content type, body, silent, so reordering the members
// changes the meaning of those lists. The defaults describe a 200 JSON answer with an empty body.
struct CannedReply {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    bool silent = false; // reads the request and never answers
};

// A minimal HTTP/1.1 server: one canned answer to every request, each request head kept.
class HealthServer {
public:
    // Inside the initialiser, `reply` in the `std::move` is the parameter, not the member. The
    // server object is the context of the connection, so the handler goes away with it.
    explicit HealthServer(CannedReply reply = {})
        : reply(std::move(reply)) {
        QObject::connect(&_server, &QTcpServer::newConnection, &_server, [this] { _accept(); });
    }

    // Port 0 lets the system choose a free port; `port()` tells which one afterwards.
    bool listen(const QHostAddress& host, quint16 port) { return _server.listen(host, port); }
    void close() { _server.close(); }
    // Qt reports 0 once the server no longer listens, so callers must read the port before
    // `close()`.
    quint16 port() const { return _server.serverPort(); }

    CannedReply reply;
    // Request heads without the blank line that ends them, in order of arrival.
    QList<QByteArray> requests;
    // Counts accepted connections, including those on which no complete request head ever arrives.
    // A zero is therefore stronger than an empty `requests`.
    int connections = 0;

private:
    // Takes every connection that is pending, since more than one may be waiting by the time the
    // signal is handled; the loop ends on the null pointer.
    void _accept() {
        while (QTcpSocket* socket = _server.nextPendingConnection()) {
            ++connections;
            // A request head may arrive in several reads. The buffer is shared with the handler so
            // that the pieces add up across its calls, one buffer per socket.
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0) {
                    return;
                }
                requests.append(buffer->left(end));
                // Without clearing, a later read on the same socket would find the old head again
                // and record it twice.
                buffer->clear();
                // A silent server keeps the connection open after recording the request, so the
                // client can only end the wait by its own time limit or by aborting.
                if (!reply.silent) {
                    _answer(socket);
                }
            });
        }
    }

    // The length is sent even for an empty body, so the client sees a complete answer and not a
    // truncated one. `disconnectFromHost` lets the written bytes go out before closing, and each
    // connection carries one answer.
    void _answer(QTcpSocket* socket) const {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Canned\r\n";
        if (!reply.contentType.isEmpty()) {
            head += "Content-Type: " + reply.contentType + "\r\n";
        }
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
        socket->write(head + reply.body);
        socket->disconnectFromHost();
    }

    QTcpServer _server;
};

// A 200 JSON answer around the given body. The body alone decides whether it identifies a master
// register; the scan test also uses it for one that does not.
CannedReply masterAnswer(const QByteArray& body) {
    CannedReply reply;
    reply.body = body;
    return reply;
}

// Health servers on the given hosts, all on one port (the client probes every host at the same port).
// Returns the port, or 0 when no common free port was found.
quint16 listenAll(const std::vector<std::pair<QString, HealthServer*>>& servers) {
    // The first server binds port 0 and gets a port from the system; the others must bind that
    // same number on their own addresses. If one of them fails, the next round starts over with a
    // new port.
    for (int attempt = 0; attempt < 20; ++attempt) {
        quint16 port = 0;
        bool ok = true;
        for (const auto& [host, server] : servers) {
            if (!server->listen(QHostAddress(host), port)) {
                ok = false;
                break;
            }
            port = server->port();
        }
        if (ok) {
            return port;
        }
        // The servers that did bind must be closed, because `listen` fails on a server that is
        // already listening. Closing the ones that were not reached has no effect.
        for (const auto& entry : servers) {
            entry.second->close();
        }
    }
    return 0;
}

// A discovery part with its own network manager; like the client, it aborts the requests still in
// flight when it is disposed.
struct Scanner {
    // The reply callback keeps `this`, so a scanner has to stay where it was built. The 2 s limit
    // suits probes that are answered; tests with a silent server pass their own.
    explicit Scanner(std::chrono::milliseconds probeTimeout = 2000ms)
        : fake(testing::makeFakePlatformServices()) {
        discovery = std::make_unique<MasterDiscovery>(
            fake.services.networkInterfaces, &http, [this](QNetworkReply* r) { replies.append(r); },
            [] { return kNow; });
        // Only the probe limit is changed; the other timings keep their defaults.
        MasterDiscovery::Timings timings;
        timings.probeTimeout = probeTimeout;
        discovery->setTimings(timings);
    }

    // Waits in a nested event loop. The test servers live in the same thread and need that loop to
    // accept and answer, so a blocking wait would deadlock.
    std::optional<DiscoveredMasterPos> probe(const QString& address) {
        return QCoro::waitFor(discovery->probeMasterHealth(address));
    }
    // Disposal comes first, so probes that resume because of the abort already find the discovery
    // disposed. The list is emptied by the exchange before any request is aborted, which keeps
    // callbacks from changing the list being walked.
    void dispose() {
        discovery->dispose();
        abortPendingReplies(std::exchange(replies, {}));
    }
    // An announcement of `seededEntry()`, as if heard during the scan.
    void seed() {
        discovery->handleUdpDatagram(QByteArray(R"({"service":"velta_pos_mesh","store_name":"Annoncé"})"),
                                     QStringLiteral("10.0.0.50"));
    }
    // Follows the order of `discoveredMasters()`, which is by store name, so a test comparing
    // several keys has to sort them first.
    QStringList keys() const {
        QStringList result;
        for (const DiscoveredMasterPos& m : discovery->discoveredMasters()) {
            result.append(m.key());
        }
        return result;
    }

    // Member order matters: `discovery` is declared last and therefore destroyed first, while the
    // network manager it points to and the list its callback fills still exist.
    FakePlatform fake;
    QNetworkAccessManager http;
    // Guarded pointers, since a finished reply may be deleted while still listed here; its entry
    // then reads as null.
    QList<QPointer<QNetworkReply>> replies;
    std::unique_ptr<MasterDiscovery> discovery;
};

// Keeps the order of the records, so tests can check the order in which a scan reports them.
QStringList addressesOf(const QList<DiscoveredMasterPos>& records) {
    QStringList result;
    for (const DiscoveredMasterPos& r : records) {
        result.append(r.ip);
    }
    return result;
}

// The port stays at the record's default, which has to match the one `seed()` ends up with for the
// two keys to be equal.
DiscoveredMasterPos seededEntry() {
    DiscoveredMasterPos seeded;
    seeded.ip = QStringLiteral("10.0.0.50");
    seeded.storeName = QStringLiteral("Annoncé");
    seeded.discoveredAt = kNow;
    return seeded;
}

} // namespace

// The prefix rules are tested without any request, the probe against one server at a time, and the
// scan over whole prefixes, including what happens when the discovery is disposed or deleted in
// the middle.
class TstDiscoveryScan : public QObject {
    Q_OBJECT

private slots:
    void prefixRules_data();
    void prefixRules();
    void prefixesComeFromTheInterfaceLayer();
    void interfaceListingFailureScansNothing();
    void systemInterfacesLeaveOutLoopbackAndLinkLocal();

    void healthAnswers_data();
    void healthAnswers();
    void probeIsABareGet();
    void probeFailures();

    void scanStoresWhatEachBatchFinds();
    void scanFindsTheSimulator();
    void secondScanReturnsTheCurrentList();
    void disposeDuringAScan();
    void deletedDuringAScan();
};

void TstDiscoveryScan::prefixRules_data() {
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QStringList>("prefixes");

    // Private ranges keep their order of arrival and fill both places, so 100.64.3 is left out.
    QTest::newRow("private first, at most two")
        << QStringList({"192.168.1.20", "10.8.0.2", "100.64.3.7"}) << QStringList({"192.168.1", "10.8.0"});
    // Being private outweighs arrival: 10.8.0 moves ahead of 100.64.3, which still fits as the
    // second.
    QTest::newRow("other after private")
        << QStringList({"100.64.3.7", "10.8.0.2"}) << QStringList({"10.8.0", "100.64.3"});
    // All of 127.x is dropped, not just 127.0.0.1. This is why the loopback scans below hand their
    // prefixes to `scanSubnetPrefixes` instead of going through the interface list.
    QTest::newRow("loopback and link-local dropped")
        << QStringList({"127.0.0.1", "127.0.42.1", "169.254.10.3", "172.20.1.5"})
        << QStringList({"172.20.1"});
    // Tests both edges of the range: 15 and 32 lie just outside, 16 and 31 just inside. The two
    // private ones take both places.
    QTest::newRow("172 private only from 16 to 31")
        << QStringList({"172.15.0.1", "172.32.0.1", "172.16.4.4", "172.31.9.9"})
        << QStringList({"172.16.4", "172.31.9"});
    // Outside the private range means lower priority, not exclusion: with no private address
    // present, both are used.
    QTest::newRow("172 outside the range is other")
        << QStringList({"172.15.0.1", "172.32.0.1"}) << QStringList({"172.15.0", "172.32.0"});
    QTest::newRow("169 other than link-local") << QStringList({"169.1.2.3"}) << QStringList({"169.1.2"});
    // Duplicates are merged before the limit of two applies; otherwise .20 and .21 would use up
    // both places and 10.0.0 would be lost.
    QTest::newRow("one prefix per subnet")
        << QStringList({"192.168.1.20", "192.168.1.21", "10.0.0.1"}) << QStringList({"192.168.1", "10.0.0"});
    // An address needs exactly four numeric parts: "10.0.0" has three, "10.0.0.1.5" has five and
    // "a.b.3.4" has letters. The last entry is valid once trimmed.
    QTest::newRow("malformed skipped, blanks trimmed")
        << QStringList({"fe80::1", "10.0.0", "10.0.0.1.5", "a.b.3.4", "", " 10.1.2.3 "})
        << QStringList({"10.1.2"});
    QTest::newRow("nothing usable") << QStringList({"127.0.0.1", "169.254.0.9"}) << QStringList();
    QTest::newRow("no address") << QStringList() << QStringList();
}

void TstDiscoveryScan::prefixRules() {
    QFETCH(QStringList, addresses);
    QTEST(MasterDiscovery::subnetPrefixesFromAddresses(addresses), "prefixes");
}

// The addresses of all interfaces are pooled before the rules apply: `wan0` is listed first, yet
// its address loses both places to the private ones of `wlan0`. One detection lists the interfaces
// once.
void TstDiscoveryScan::prefixesComeFromTheInterfaceLayer() {
    Scanner s;
    s.fake.networkInterfaces->interfaces = {
        {QStringLiteral("wan0"), {QStringLiteral("100.64.3.7")}},
        {QStringLiteral("wlan0"), {QStringLiteral("192.168.1.20"), QStringLiteral("10.8.0.2")}},
    };
    QCOMPARE(s.discovery->detectLocalSubnetPrefixes(), QStringList({"192.168.1", "10.8.0"}));
    QCOMPARE(s.fake.networkInterfaces->listCount, 1);
}

// A failed listing must not leave the scanning flag set or reach the caller as an error: the scan
// still announces its start and end, returns an empty list and logs the reason once.
void TstDiscoveryScan::interfaceListingFailureScansNothing() {
    Scanner s;
    s.fake.networkInterfaces->failListing = true;
    s.fake.networkInterfaces->failureMessage = QStringLiteral("netlink refused");
    QSignalSpy changed(s.discovery.get(), &MasterDiscovery::changed);
    QList<bool> scanningSeen;
    // The flag is read inside the notification, because after the scan only its final value would
    // be left to see.
    QObject::connect(s.discovery.get(), &MasterDiscovery::changed, s.discovery.get(),
                     [&] { scanningSeen.append(s.discovery->isScanningSubnet()); });
    // Must exist before the scan runs, or the line it logs would be missed.
    LogCapture log;

    const QList<DiscoveredMasterPos> found = QCoro::waitFor(s.discovery->scanLocalSubnet());

    QVERIFY(found.isEmpty());
    QCOMPARE(scanningSeen, QList<bool>({true, false}));
    QVERIFY(!s.discovery->isScanningSubnet());
    const QStringList lines = log.linesStartingWith(QStringLiteral("[VeltaSatelliteClient] "));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(QStringLiteral("netlink refused")), qPrintable(lines.first()));

    // Without the layer at all: the same, nothing scanned.
    MasterDiscovery bare(nullptr, &s.http, {}, [] { return kNow; });
    QCOMPARE(bare.detectLocalSubnetPrefixes(), QStringList());
}

// Only lists the machine's interfaces (nothing is contacted): the loopback interface every machine has
// must not show up, nor any link-local address.
void TstDiscoveryScan::systemInterfacesLeaveOutLoopbackAndLinkLocal() {
    // Uses the real interfaces, so the result depends on the machine. With no network the loop may
    // have nothing to check, and the test then passes.
    const std::shared_ptr<NetworkInterfaces> system = createSystemNetworkInterfaces();
    for (const NetworkInterfaceInfo& interface : system->listIpv4Interfaces()) {
        // An interface without an IPv4 address has to be left out altogether, not listed with an
        // empty list.
        QVERIFY(!interface.ipv4Addresses.isEmpty());
        for (const QString& address : interface.ipv4Addresses) {
            const QHostAddress parsed(address);
            QVERIFY2(parsed.protocol() == QAbstractSocket::IPv4Protocol, qPrintable(address));
            QVERIFY2(!parsed.isLoopback(), qPrintable(address));
            QVERIFY2(!address.startsWith(QLatin1String("169.254.")), qPrintable(address));
        }
    }
}

// An empty `ip` means the answer must be rejected; the port and name columns of such a row are
// fillers that `healthAnswers` does not read.
void TstDiscoveryScan::healthAnswers_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("ip"); // empty: no master register
    QTest::addColumn<qint64>("port");
    QTest::addColumn<QString>("storeName");

    const QByteArray json = "application/json";
    const QString here = QStringLiteral("127.0.0.1");
    const QString none;
    const QString name = QStringLiteral("Velta POS (Caisse Principale)");

    QTest::newRow("app names the product")
        << 200 << json << QByteArray(R"({"app":"Velta POS"})") << here << qint64(8089) << name;
    // The name counts inside a longer text and in capitals, so this is a search within `app`, not
    // a comparison of the whole value.
    QTest::newRow("app names the older product")
        << 200 << json << QByteArray(R"({"app":"Old CORVAN hub"})") << here << qint64(8089) << name;
    QTest::newRow("app of something else")
        << 200 << json << QByteArray(R"({"app":"nginx"})") << none << qint64(0) << none;
    // Unlike `app`, `service` is compared as a whole. Upper case is accepted, but the trailing
    // blank in the next row is not trimmed and makes it a different service.
    QTest::newRow("service in upper case")
        << 200 << json << QByteArray(R"({"service":"VELTA_POS_MASTER"})") << here << qint64(8089) << name;
    QTest::newRow("service with a blank")
        << 200 << json << QByteArray(R"({"service":"velta_pos_mesh "})") << none << qint64(0) << none;
    QTest::newRow("protocol 2 online, wildcard address")
        << 200 << json << QByteArray(R"({"protocol":2,"status":"online","ip":"0.0.0.0"})") << here
        << qint64(8089) << name;
    // The number counts by value, so 2.0 equals 2. This differs from the record's port, where a
    // real such as 9100.0 is unreadable and gives the default.
    QTest::newRow("protocol 2.0 online")
        << 200 << json << QByteArray(R"({"protocol":2.0,"status":"online"})") << here << qint64(8089) << name;
    QTest::newRow("protocol as text")
        << 200 << json << QByteArray(R"({"protocol":"2","status":"online"})") << none << qint64(0) << none;
    // The status has to match exactly, in contrast to `service`, where case does not matter.
    QTest::newRow("status in another case")
        << 200 << json << QByteArray(R"({"protocol":2,"status":"Online"})") << none << qint64(0) << none;
    QTest::newRow("protocol without status")
        << 200 << json << QByteArray(R"({"protocol":2})") << none << qint64(0) << none;
    QTest::newRow("announced address and port")
        << 200 << json << QByteArray(R"({"app":"velta","ip":" 10.9.8.7 ","port":"9100","store_name":"Zinc"})")
        << QStringLiteral("10.9.8.7") << qint64(9100) << QStringLiteral("Zinc");
    // The port falls back to 8089, not to the port the probe used: the test server listens on one
    // picked by the system.
    QTest::newRow("blank address, port unreadable")
        << 200 << json << QByteArray(R"({"app":"velta","ip":"  ","port":"x"})") << here << qint64(8089)
        << name;
    QTest::newRow("UTF-8 by its charset") << 200 << QByteArray("application/json; charset=utf-8")
                                          << QByteArray(R"({"app":"velta","store_name":"Café"})") << here
                                          << qint64(8089) << QStringLiteral("Café");
    // The byte E9 is é in Latin-1 but invalid as UTF-8 at this place, so the row passes only if
    // the charset is followed. It also shows that a `text/plain` type does not rule an answer out.
    QTest::newRow("Latin-1 by its charset") << 200 << QByteArray("text/plain; charset=iso-8859-1")
                                            << QByteArray("{\"app\":\"velta\",\"store_name\":\"Caf\xe9\"}")
                                            << here << qint64(8089) << QStringLiteral("Café");
    // The body would identify a master register, so the status alone causes the rejection; other
    // 2xx codes do not stand in for 200.
    QTest::newRow("201 is not the answer")
        << 201 << json << QByteArray(R"({"app":"velta"})") << none << qint64(0) << none;
    QTest::newRow("404") << 404 << json << QByteArray(R"({"app":"velta"})") << none << qint64(0) << none;
    QTest::newRow("500") << 500 << json << QByteArray(R"({"app":"velta"})") << none << qint64(0) << none;
    QTest::newRow("not JSON") << 200 << QByteArray("text/plain") << QByteArray("OK velta") << none
                              << qint64(0) << none;
    QTest::newRow("empty object") << 200 << json << QByteArray("{}") << none << qint64(0) << none;
    QTest::newRow("empty body") << 200 << json << QByteArray() << none << qint64(0) << none;
    // The top level must be an object; a matching object inside an array is not looked for.
    QTest::newRow("array") << 200 << json << QByteArray(R"([{"app":"velta"}])") << none << qint64(0) << none;
    // FF cannot occur in UTF-8. The answer is rejected as a whole, although the name before that
    // byte is readable.
    QTest::newRow("invalid UTF-8") << 200 << json << QByteArray("{\"app\":\"velta\xff\"}") << none
                                   << qint64(0) << none;
}

void TstDiscoveryScan::healthAnswers() {
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, ip);
    HealthServer server({status, contentType, body, false});
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    Scanner s;
    s.discovery->setProbePort(server.port());

    const std::optional<DiscoveredMasterPos> found = s.probe(QStringLiteral("127.0.0.1"));

    // One request even for a rejected answer: the probe does not try again.
    QCOMPARE(server.requests.size(), 1);
    QCOMPARE(found.has_value(), !ip.isEmpty());
    if (found.has_value()) {
        QCOMPARE(found->ip, ip);
        QTEST(found->port, "port");
        QTEST(found->storeName, "storeName");
        // The time comes from the injected clock at the probing side.
        QCOMPARE(found->discoveredAt, kNow);
    }
}

void TstDiscoveryScan::probeIsABareGet() {
    HealthServer server(masterAnswer(R"({"app":"velta"})"));
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    // Through the client, which holds a lease the probe must not carry.
    FakePlatform fake = testing::makeFakePlatformServices();
    VeltaSatelliteClient client(fake.services);
    VeltaSatelliteClientTestPeer peer(client);
    // The peer gives write access to the client's lease. Without a lease set, the header checks
    // below would pass even if the probe sent one.
    peer.leaseToken() = QStringLiteral("secret-lease");
    client.setProbePort(server.port());

    QVERIFY(QCoro::waitFor(peer.probeMasterHealth(QStringLiteral("127.0.0.1"))).has_value());

    QCOMPARE(server.requests.size(), 1);
    // Splitting at the line feed leaves the carriage return on each line, hence the `trimmed()` on
    // the request line.
    const QList<QByteArray> lines = server.requests.first().split('\n');
    QCOMPARE(lines.first().trimmed(), QByteArray("GET /api/health HTTP/1.1"));
    // Header names are case-insensitive, so the head is lowered once and searched in lower case.
    const QByteArray head = server.requests.first().toLower();
    QVERIFY(!head.contains("x-velta-"));
    QVERIFY(!head.contains("authorization"));
    QVERIFY(!head.contains("secret-lease"));
}

void TstDiscoveryScan::probeFailures() {
    // Past the time limit: none, while the server still holds the connection open.
    HealthServer silent({200, "application/json", {}, true});
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    // A limit of 100 ms keeps the wait short; the server will not answer, so the limit alone ends
    // this probe.
    Scanner slow(100ms);
    slow.discovery->setProbePort(silent.port());
    QVERIFY(!slow.probe(QStringLiteral("127.0.0.1")).has_value());
    // The probe did reach the server, so the missing result comes from the time limit and not from
    // a failed connection.
    QCOMPARE(silent.connections, 1);

    // Nobody listening.
    const quint16 closedPort = silent.port();
    silent.close();
    Scanner refused;
    refused.discovery->setProbePort(closedPort);
    QVERIFY(!refused.probe(QStringLiteral("127.0.0.1")).has_value());

    // Something that is not an address never becomes part of another URL.
    HealthServer server(masterAnswer(R"({"app":"velta"})"));
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    Scanner odd;
    odd.discovery->setProbePort(server.port());
    // Pasted into a URL, this text would reach the running server at its real path, with the `#`
    // cutting off whatever is appended. The check has to happen before a request is built.
    QVERIFY(!odd.probe(QStringLiteral("127.0.0.1:%1/api/health#").arg(server.port())).has_value());
    // Inside a URL the part before the @ would be read as a user name and the rest as the host,
    // which again would reach the server.
    QVERIFY(!odd.probe(QStringLiteral("user@127.0.0.1")).has_value());
    QCOMPARE(server.requests.size(), 0);

    // A disposed client sends nothing.
    odd.dispose();
    QVERIFY(!odd.probe(QStringLiteral("127.0.0.1")).has_value());
    // Counts for the whole life of this server, so neither the two odd addresses nor the probe
    // after disposal opened even a connection.
    QCOMPARE(server.connections, 0);
}

// With 254 addresses per prefix, seven batches cover .1 to .224 of the first. The eighth therefore
// has 30 addresses left there and takes two from the second prefix, which shows that batches run
// across the boundary.
void TstDiscoveryScan::scanStoresWhatEachBatchFinds() {
    // Batches of 32 consecutive addresses over both prefixes: .3 in the first, .40 and .41 in the
    // second; the eighth holds 127.0.42.225 to .254 and then 127.0.43.1 and .2. Two servers answer but
    // are no master register.
    HealthServer m3(masterAnswer(R"({"app":"Velta POS","store_name":"Zinc"})"));
    HealthServer m40(masterAnswer(R"({"service":"velta_pos_mesh","port":9001,"store_name":"Bistro"})"));
    HealthServer m41(masterAnswer(R"({"protocol":2,"status":"online","ip":"0.0.0.0"})"));
    HealthServer m254(masterAnswer(R"({"app":"corvan","store_name":"Atlas"})"));
    HealthServer m43(masterAnswer(R"({"app":"velta","store_name":"Café"})"));
    HealthServer other(masterAnswer(R"({"app":"nginx"})"));
    HealthServer missing({404, "application/json", R"({"app":"velta"})", false});
    const quint16 port = listenAll({{"127.0.42.3", &m3},
                                    {"127.0.42.40", &m40},
                                    {"127.0.42.41", &m41},
                                    {"127.0.42.254", &m254},
                                    {"127.0.43.1", &m43},
                                    {"127.0.42.7", &other},
                                    {"127.0.42.100", &missing}});
    QVERIFY(port != 0);
    Scanner s;
    s.discovery->setProbePort(port);
    QSignalSpy changed(s.discovery.get(), &MasterDiscovery::changed);
    // The list size is read during each notification, so the growth from batch to batch is
    // visible: 1 after .3, 3 after .40 and .41, 5 after .254 and 127.0.43.1.
    QList<QPair<bool, int>> seen; // (scanning, entries) at each notification
    QObject::connect(s.discovery.get(), &MasterDiscovery::changed, s.discovery.get(), [&] {
        seen.append(
            {s.discovery->isScanningSubnet(), static_cast<int>(s.discovery->discoveredMasters().size())});
    });

    const QList<DiscoveredMasterPos> found = QCoro::waitFor(
        s.discovery->scanSubnetPrefixes({QStringLiteral("127.0.42"), QStringLiteral("127.0.43")}));

    // Results follow the order of the addresses, also within a batch, where the answers may arrive
    // in any order.
    QCOMPARE(addressesOf(found),
             QStringList({"127.0.42.3", "127.0.42.40", "127.0.42.41", "127.0.42.254", "127.0.43.1"}));
    // The announced 9001 is stored although the probe reached this server on another port. The
    // next one announces no port and gets the default.
    QCOMPARE(found.at(1).port, qint64(9001));
    QCOMPARE(found.at(2).port, qint64(8089));
    QCOMPARE(found.at(0).storeName, QStringLiteral("Zinc"));
    // One notification when the scan starts, one per batch that found something, one at the end.
    QCOMPARE(seen, (QList<QPair<bool, int>>{{true, 0}, {true, 1}, {true, 3}, {true, 5}, {false, 5}}));
    QCOMPARE(changed.count(), 5);
    QVERIFY(!s.discovery->isScanningSubnet());
    // Each host is asked once, including the two whose answers are turned down.
    for (HealthServer* server : {&m3, &m40, &m41, &m254, &m43, &other, &missing}) {
        QCOMPARE(server->requests.size(), 1);
    }
    QStringList keys = s.keys();
    keys.sort();
    QCOMPARE(keys, QStringList({"127.0.42.254:8089", "127.0.42.3:8089", "127.0.42.40:9001",
                                "127.0.42.41:8089", "127.0.43.1:8089"}));
    // The list the pairing screen reads is sorted by name.
    QCOMPARE(s.discovery->discoveredMasters().first().storeName, QStringLiteral("Atlas"));

    // A second scan finds the same master registers again and replaces their entries.
    const QList<DiscoveredMasterPos> again =
        QCoro::waitFor(s.discovery->scanSubnetPrefixes({QStringLiteral("127.0.42")}));
    QCOMPARE(again.size(), 4);
    QCOMPARE(s.discovery->discoveredMasters().size(), 5);
}

void TstDiscoveryScan::scanFindsTheSimulator() {
    sim::MasterSimConfig config;
    config.host = QHostAddress(QStringLiteral("127.0.44.9"));
    config.port = 0;
    // Without announcements, the record can only come from the simulator's health answer.
    config.announce = false;
    sim::VeltaMasterSimulator simulator(config);
    QString error;
    QVERIFY2(simulator.start(&error), qPrintable(error));
    Scanner s;
    s.discovery->setProbePort(simulator.port());

    const QList<DiscoveredMasterPos> found =
        QCoro::waitFor(s.discovery->scanSubnetPrefixes({QStringLiteral("127.0.44")}));

    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().ip, QStringLiteral("127.0.44.9"));
    // The simulator has to name its own port in the answer; a missing one would be stored as 8089,
    // since the probed port is not used as a fallback.
    QCOMPARE(found.first().port, qint64(simulator.port()));
    QCOMPARE(found.first().storeName, simulator.config().identity.storeName);
}

void TstDiscoveryScan::secondScanReturnsTheCurrentList() {
    HealthServer silent({200, "application/json", {}, true});
    QVERIFY(silent.listen(QHostAddress(QStringLiteral("127.0.45.5")), 0));
    // The silent host holds the first scan open for 300 ms, and the other calls have to fall
    // within that time.
    Scanner s(300ms);
    s.discovery->setProbePort(silent.port());

    // The task starts running at the call and stops at its first wait, so the scanning flag is
    // already set on the next line without the event loop having run.
    QCoro::Task<QList<DiscoveredMasterPos>> first =
        s.discovery->scanSubnetPrefixes({QStringLiteral("127.0.45")});
    QVERIFY(s.discovery->isScanningSubnet());
    QTRY_COMPARE(silent.connections, 1);
    // An announcement arriving meanwhile is what the second caller gets.
    s.seed();

    // While a scan runs, a further call does not wait for it: the task is finished on return and
    // holds the current list.
    QCoro::Task<QList<DiscoveredMasterPos>> second = s.discovery->scanLocalSubnet();
    QVERIFY(second.isReady());
    QCOMPARE(addressesOf(QCoro::waitFor(second)), QStringList{QStringLiteral("10.0.0.50")});
    // It did not even look at the interfaces.
    QCOMPARE(s.fake.networkInterfaces->listCount, 0);
    // The same guard applies when prefixes are passed directly, so this call must not probe the
    // host a second time.
    QCoro::Task<QList<DiscoveredMasterPos>> third =
        s.discovery->scanSubnetPrefixes({QStringLiteral("127.0.45")});
    QVERIFY(third.isReady());

    // A scan returns only what it found itself. The announced entry is in the shared list but not
    // in this result.
    QVERIFY(QCoro::waitFor(first).isEmpty());
    QVERIFY(!s.discovery->isScanningSubnet());
    QCOMPARE(silent.connections, 1); // one scan probed the host, once

    // With nothing usable on the interfaces, a scan ends at once.
    s.fake.networkInterfaces->interfaces = {{QStringLiteral("lo"), {QStringLiteral("127.0.0.1")}},
                                            {QStringLiteral("eth0"), {QStringLiteral("169.254.3.4")}}};
    QSignalSpy changed(s.discovery.get(), &MasterDiscovery::changed);
    QVERIFY(QCoro::waitFor(s.discovery->scanLocalSubnet()).isEmpty());
    // Start and end are announced even when there is nothing to scan, so a listener sees the flag
    // go up and down.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(s.fake.networkInterfaces->listCount, 1);
}

void TstDiscoveryScan::disposeDuringAScan() {
    // .5 never answers; .6 answers at once, but its batch is not over when the client goes.
    HealthServer silent({200, "application/json", {}, true});
    HealthServer master(masterAnswer(R"({"app":"velta"})"));
    HealthServer nextBatch(masterAnswer(R"({"app":"velta"})"));
    const quint16 port =
        listenAll({{"127.0.46.5", &silent}, {"127.0.46.6", &master}, {"127.0.46.40", &nextBatch}});
    QVERIFY(port != 0);
    // The 30 s limit lies far beyond the test's own waits, so a scan that ends in time was ended
    // by the disposal.
    Scanner s(30s);
    s.discovery->setProbePort(port);
    // Seeded before the spy exists, so this notification is not counted. The entry shows later
    // that disposal keeps what was already known.
    s.seed();
    QSignalSpy changed(s.discovery.get(), &MasterDiscovery::changed);

    QCoro::Task<QList<DiscoveredMasterPos>> scan =
        s.discovery->scanSubnetPrefixes({QStringLiteral("127.0.46")});
    QTRY_COMPARE(silent.connections, 1);
    QTRY_COMPARE(master.requests.size(), 1);
    // Gives the answer of .6 time to arrive. The scan must still be waiting then, because .5 in
    // the same batch has not finished.
    QTest::qWait(30);
    QVERIFY(!scan.isReady());
    const int notifiedBefore = changed.count();

    s.dispose();

    // The waiting probe is cut short, well before its 30 s limit, and the scan ends.
    QTRY_VERIFY_WITH_TIMEOUT(scan.isReady(), 3000);
    // The find of .6 is dropped with its unfinished batch: it is neither returned nor stored.
    QVERIFY(QCoro::waitFor(scan).isEmpty());
    QVERIFY(!s.discovery->isScanningSubnet());
    // After disposal listeners hear nothing more, not even about the end of the scan.
    QCOMPARE(changed.count(), notifiedBefore);
    QCOMPARE(s.keys(), QStringList{seededEntry().key()});
    // No later batch was started.
    QTest::qWait(50);
    // .40 belongs to the second batch, .33 to .64, which must not start once the first has been
    // cut short.
    QCOMPARE(nextBatch.connections, 0);
    QCOMPARE(silent.connections + master.connections, 2);
}

// The discovery goes away (not only disposed) while a probe waits: when the probe's request ends, the
// probe and the scan must end without touching the deleted object (the sanitizer build reports it).
void TstDiscoveryScan::deletedDuringAScan() {
    HealthServer silent({200, "application/json", {}, true});
    QVERIFY(silent.listen(QHostAddress(QStringLiteral("127.0.47.5")), 0));
    Scanner s(30s);
    s.discovery->setProbePort(silent.port());

    QCoro::Task<QList<DiscoveredMasterPos>> scan =
        s.discovery->scanSubnetPrefixes({QStringLiteral("127.0.47")});
    QTRY_COMPARE(silent.connections, 1);
    QVERIFY(!scan.isReady());
    // Deleted without `dispose()` and before the requests are aborted, so the waiting coroutines
    // resume when their object is already gone. The requests survive because the network manager
    // belongs to the scanner.
    s.discovery.reset();
    abortPendingReplies(std::exchange(s.replies, {}));

    // Even without its object the scan has to finish; a task that stayed suspended would leave its
    // caller waiting forever.
    QTRY_VERIFY_WITH_TIMEOUT(scan.isReady(), 3000);
    QVERIFY(QCoro::waitFor(scan).isEmpty());
}

QTEST_GUILESS_MAIN(TstDiscoveryScan)
#include "tst_discovery_scan.moc"
