// Listening for master register announcements: what is listed, replaced, ignored and pruned, how the
// listener starts and stops, and the order of the found list. Every test listens on a free port of its
// own and sends to 127.0.0.1 only. The listener is driven directly; the client only where its own
// connection state is at stake.

#include "mesh_client/discovery/master_discovery.h"
#include "mesh_client/velta_satellite_client.h"
#include "support/fake_platform.h"
#include "support/log_capture.h"
#include "velta_master_simulator.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <memory>

using namespace velta;
using namespace std::chrono_literals;
using velta::testing::FakePlatform;
using velta::testing::LogCapture;

namespace {

// A fixed start for the test clock. Ages are produced by moving the clock from here, not by
// waiting.
const QDateTime kStart(QDate(2024, 3, 9), QTime(19, 0), Qt::LocalTime);

// A port nobody uses right now, for the client to listen on.
int freeUdpPort() {
    QUdpSocket probe;
    // Binding to port 0 lets the system choose a free port. The probe closes when the function
    // returns, which leaves the port to the listener; -1 tells that no port could be had.
    if (!probe.bind(QHostAddress::AnyIPv4, 0)) {
        return -1;
    }
    return probe.localPort();
}

// Builds the datagram as text: ("Zinc", 9001) gives
// {"service":"velta_pos_mesh","port":9001,"store_name":"Zinc"}. Nothing is escaped, so a name must
// not contain a quote or a backslash. An empty ip leaves the key out, which makes the listener use
// the sender's address.
QByteArray announcement(const QString& storeName, int port, const QString& ip = QString()) {
    QString json =
        QStringLiteral(R"({"service":"velta_pos_mesh","port":%1,"store_name":"%2")").arg(port).arg(storeName);
    if (!ip.isEmpty()) {
        json += QStringLiteral(R"(,"ip":"%1")").arg(ip);
    }
    return (json + QLatin1Char('}')).toUtf8();
}

// A listener whose clock the test moves, pruning every 40 ms; not yet listening.
struct Listener {
    Listener()
        : fake(testing::makeFakePlatformServices())
        , clock(std::make_shared<QDateTime>(kStart)) {
        // The clock function holds its own pointer to the shared date, so assigning to *clock in a
        // test changes the time the listener reads next.
        discovery = std::make_unique<MasterDiscovery>(
            fake.services.networkInterfaces, &http, [](QNetworkReply*) {}, [c = clock] { return *c; });
        MasterDiscovery::Timings timings;
        timings.pruneInterval = 40ms;
        discovery->setTimings(timings);
        port = freeUdpPort();
        // The port is set before any start(), since that is when the socket is bound.
        discovery->setDiscoveryPort(port);
    }

    // Sends from a short-lived socket of its own. UDP needs no receiver, so this also works while
    // the listener is stopped; the datagram is then simply lost.
    void send(const QByteArray& datagram) {
        QUdpSocket sender;
        sender.writeDatagram(datagram, QHostAddress::LocalHost, static_cast<quint16>(port));
    }

    // The "address:port" keys in the order of the found list, so comparing them checks the sorting
    // too.
    QStringList keys() const {
        QStringList result;
        for (const DiscoveredMasterPos& m : discovery->discoveredMasters()) {
            result.append(m.key());
        }
        return result;
    }

    FakePlatform fake;
    std::shared_ptr<QDateTime> clock;
    // Declared before discovery, which is given its address: members are destroyed in reverse
    // order, so the manager outlives the object that uses it.
    QNetworkAccessManager http;
    std::unique_ptr<MasterDiscovery> discovery;
    int port = -1;
};

// A client listening on a free port of its own, for what discovery does to its connection state.
struct ClientListener {
    // Unlike Listener, this one keeps the client's own clock and timings, so it suits checks of
    // state and not of age.
    ClientListener()
        : fake(testing::makeFakePlatformServices())
        , client(std::make_unique<VeltaSatelliteClient>(fake.services)) {
        port = freeUdpPort();
        client->setDiscoveryPort(port);
    }
    void send(const QByteArray& datagram) {
        QUdpSocket sender;
        sender.writeDatagram(datagram, QHostAddress::LocalHost, static_cast<quint16>(port));
    }

    FakePlatform fake;
    std::unique_ptr<VeltaSatelliteClient> client;
    int port = -1;
};

} // namespace

class TstDiscoveryListener : public QObject {
    Q_OBJECT

private slots:
    void announcementsAreListedAndReplacedByKey();
    void badDatagramsDoNotStopListening();
    void datagrams_data();
    void datagrams();
    void entriesOlderThanTheLimitArePruned();
    void startMovesOnlyAnIdleState_data();
    void startMovesOnlyAnIdleState();
    void startAndStopAreSafeAnyNumberOfTimes();
    void bindFailureIsReported();
    void disposeEndsListening();
    void simulatorAnnouncementsAreListed();
    void ordering_data();
    void ordering();
};

void TstDiscoveryListener::announcementsAreListedAndReplacedByKey() {
    Listener l;
    QVERIFY(l.port > 0);
    l.discovery->start();
    // Watching begins after start(), so the counts below come from announcements alone.
    QSignalSpy changed(l.discovery.get(), &MasterDiscovery::changed);

    // Without "ip" the sender's address is the one to connect to.
    l.send(announcement(QStringLiteral("Bistro"), 9001));
    // Datagrams arrive through the event loop. QTRY_COMPARE keeps it running until the value
    // matches or the time is up; a plain comparison here would be too early.
    QTRY_COMPARE(l.keys(), QStringList{QStringLiteral("127.0.0.1:9001")});
    QCOMPARE(changed.count(), 1);
    QCOMPARE(l.discovery->discoveredMasters().first().discoveredAt, kStart);

    // The same address and port again: the latest announcement replaces the earlier one.
    *l.clock = kStart.addSecs(3);
    l.send(announcement(QStringLiteral("Bistro Atlas"), 9001));
    // Waits for the count, because the list of keys looks the same before and after the
    // replacement.
    QTRY_COMPARE(changed.count(), 2);
    QCOMPARE(l.keys(), QStringList{QStringLiteral("127.0.0.1:9001")});
    QCOMPARE(l.discovery->discoveredMasters().first().storeName, QStringLiteral("Bistro Atlas"));
    QCOMPARE(l.discovery->discoveredMasters().first().discoveredAt, kStart.addSecs(3));

    // Another port on the same address, and an announced address, are other master registers.
    l.send(announcement(QStringLiteral("Bistro Atlas"), 9002));
    l.send(announcement(QStringLiteral("Bistro Atlas"), 9001, QStringLiteral("10.0.0.9")));
    QTRY_COMPARE(l.keys(), QStringList({"10.0.0.9:9001", "127.0.0.1:9001", "127.0.0.1:9002"}));
    // Datagrams read in the same loop turn are announced in one notification.
    QVERIFY(changed.count() == 3 || changed.count() == 4);
}

void TstDiscoveryListener::badDatagramsDoNotStopListening() {
    Listener l;
    l.discovery->start();
    QSignalSpy changed(l.discovery.get(), &MasterDiscovery::changed);
    LogCapture log;

    // The length is given because the data begins with a zero byte, at which a plain C string
    // would end: 3 bytes and the 7 letters of "garbage" make 10.
    l.send(QByteArray("\x00\x01\x02garbage", 10));
    // Well-formed JSON around two bytes that cannot occur in UTF-8.
    l.send(QByteArray(R"({"service":"velta_pos_mesh","store_name":")") + "\xff\xfe" + "\"}");
    l.send(QByteArray(R"([{"service":"velta_pos_mesh"}])"));
    l.send(QByteArray(R"({"service":"velta_pos_mesh","port":)"));
    l.send(QByteArray(R"({"service":"printer","port":9100})"));
    l.send(QByteArray());
    // The one valid announcement goes last, so its entry shows that the listener went on reading
    // after the bad ones.
    l.send(announcement(QStringLiteral("Zinc"), 9003));

    QTRY_COMPARE(l.keys(), QStringList{QStringLiteral("127.0.0.1:9003")});
    // Leaves time for a late notification to turn up before the count is checked.
    QTest::qWait(30);
    QCOMPARE(changed.count(), 1);
    // Dropped silently.
    QVERIFY(log.linesStartingWith(QStringLiteral("[VeltaSatelliteClient] ")).isEmpty());
}

void TstDiscoveryListener::datagrams_data() {
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("expectedKey"); // empty: ignored

    // The address comes from the sender and 8089 is the port used when the announcement gives
    // none.
    const QString sender = QStringLiteral("192.168.1.40:8089");
    QTest::newRow("plain") << QByteArray(R"({"service":"velta_pos_mesh"})") << sender;
    // The service name is compared without regard to case and after trimming, which this row and
    // the next one check from both ends.
    QTest::newRow("upper case, trailing space") << QByteArray(R"({"service":"VELTA_POS_MESH "})") << sender;
    QTest::newRow("older product name") << QByteArray(R"({"service":" Corvan_POS_Mesh"})") << sender;
    QTest::newRow("master service") << QByteArray(R"({"service":"velta_pos_master"})") << sender;
    QTest::newRow("announced address wins")
        << QByteArray(R"({"service":"velta_pos_mesh","ip":" 10.1.2.3 ","port":"9100"})")
        << QStringLiteral("10.1.2.3:9100");
    QTest::newRow("blank address: sender")
        << QByteArray(R"({"service":"velta_pos_mesh","ip":"  "})") << sender;
    // The service name must match as a whole: this one is too short, and the next has the right
    // beginning but goes on.
    QTest::newRow("other service") << QByteArray(R"({"service":"velta_pos"})") << QString();
    QTest::newRow("longer service name") << QByteArray(R"({"service":"velta_pos_mesh_v2"})") << QString();
    QTest::newRow("no service") << QByteArray(R"({"store_name":"Zinc"})") << QString();
    QTest::newRow("null service") << QByteArray(R"({"service":null})") << QString();
    QTest::newRow("numeric service") << QByteArray(R"({"service":2})") << QString();
    QTest::newRow("array") << QByteArray(R"(["velta_pos_mesh"])") << QString();
    QTest::newRow("text") << QByteArray(R"("velta_pos_mesh")") << QString();
    QTest::newRow("truncated") << QByteArray(R"({"service":"velta_pos_mesh")") << QString();
    // The byte E9 is "é" in Latin-1 but not valid UTF-8 on its own. The whole datagram is dropped,
    // not listed with a damaged name.
    QTest::newRow("invalid UTF-8") << QByteArray(
                                          "{\"service\":\"velta_pos_mesh\",\"store_name\":\"Caf\xe9\"}")
                                   << QString();
    QTest::newRow("empty") << QByteArray() << QString();
}

void TstDiscoveryListener::datagrams() {
    QFETCH(QByteArray, datagram);
    QFETCH(QString, expectedKey);
    Listener l;
    QSignalSpy changed(l.discovery.get(), &MasterDiscovery::changed);
    // Handing the datagram over directly needs no socket and no start(), and the result is there
    // on return, so nothing has to be waited for.
    l.discovery->handleUdpDatagram(datagram, QStringLiteral("192.168.1.40"));
    QCOMPARE(l.keys(), expectedKey.isEmpty() ? QStringList() : QStringList{expectedKey});
    QCOMPARE(changed.count(), expectedKey.isEmpty() ? 0 : 1);
}

void TstDiscoveryListener::entriesOlderThanTheLimitArePruned() {
    Listener l;
    l.discovery->start();
    QSignalSpy changed(l.discovery.get(), &MasterDiscovery::changed);
    // Direct calls make the arrival times exact: "Old" at 0 s and "New" at 10 s. The port is the
    // same, so the different addresses keep them apart.
    l.discovery->handleUdpDatagram(announcement(QStringLiteral("Old"), 9001), QStringLiteral("10.0.0.1"));
    *l.clock = kStart.addSecs(10);
    l.discovery->handleUdpDatagram(announcement(QStringLiteral("New"), 9001), QStringLiteral("10.0.0.2"));
    QCOMPARE(changed.count(), 2);

    // Exactly 25 s old is not yet too old.
    *l.clock = kStart.addSecs(25);
    // Several pruning ticks of 40 ms fit into this wait, so the entry has been looked at and kept.
    QTest::qWait(150);
    QCOMPARE(l.keys().size(), 2);
    QCOMPARE(changed.count(), 2);

    *l.clock = kStart.addSecs(25).addMSecs(1);
    // One millisecond more makes "Old" 25.001 s old and removes it, while "New" is at 15.001 s and
    // stays. The limit itself still counts as fresh.
    QTRY_COMPARE(l.keys(), QStringList{QStringLiteral("10.0.0.2:9001")});
    QCOMPARE(changed.count(), 3);
    // Ticks that remove nothing notify nobody.
    QTest::qWait(150);
    QCOMPARE(changed.count(), 3);

    // Without listening there is no pruning: the entry stays however old it gets.
    l.discovery->stop();
    *l.clock = kStart.addSecs(600);
    // "New" is now 590 s old, far past the limit, but stop() has also ended the pruning.
    QTest::qWait(150);
    QCOMPARE(l.keys(), QStringList{QStringLiteral("10.0.0.2:9001")});
}

void TstDiscoveryListener::startMovesOnlyAnIdleState_data() {
    QTest::addColumn<QString>("before"); // state names
    QTest::addColumn<QString>("after");
    // The one row in which the state changes. Moving any of the others would hide a running or
    // finished connection behind a search.
    QTest::newRow("disconnected") << "disconnected"
                                  << "discovering";
    QTest::newRow("discovering") << "discovering"
                                 << "discovering";
    QTest::newRow("authenticating") << "authenticating"
                                    << "authenticating";
    QTest::newRow("pairingRequired") << "pairingRequired"
                                     << "pairingRequired";
    QTest::newRow("connected") << "connected"
                               << "connected";
    QTest::newRow("revoked") << "revoked"
                             << "revoked";
}

void TstDiscoveryListener::startMovesOnlyAnIdleState() {
    QFETCH(QString, before);
    const std::optional<SatelliteConnectionState> state = satelliteConnectionStateFromName(before);
    // A misspelt state name in a row fails here and not later as a puzzling mismatch.
    QVERIFY(state.has_value());
    ClientListener c;
    // Sets the state directly, so no master register is needed to reach "connected" or "revoked".
    c.client->setConnectionState(*state);
    QCoro::waitFor(c.client->startDiscovery());
    QTEST(name(c.client->connectionState()), "after");
    // Listening starts in every state.
    c.send(announcement(QStringLiteral("Zinc"), 9001));
    // The found list fills even when the state did not move, so starting to listen and changing
    // state are separate effects of startDiscovery().
    QTRY_COMPARE(c.client->discoveredMasters().size(), 1);
}

void TstDiscoveryListener::startAndStopAreSafeAnyNumberOfTimes() {
    // The client's state: a stop before any start leaves it alone, a stop after one keeps "discovering".
    {
        ClientListener c;
        QCoro::waitFor(c.client->stopDiscovery());
        QCOMPARE(c.client->connectionState(), SatelliteConnectionState::disconnected);
        QCoro::waitFor(c.client->startDiscovery());
        QCoro::waitFor(c.client->stopDiscovery());
        QCoro::waitFor(c.client->stopDiscovery());
        QCOMPARE(c.client->connectionState(), SatelliteConnectionState::discovering);
    }

    Listener l;
    l.discovery->stop();
    QVERIFY(l.discovery->udpSocket() == nullptr);

    l.discovery->start();
    // Kept for comparison alone; it must not be used after the second start(), which replaces the
    // socket.
    QUdpSocket* first = l.discovery->udpSocket();
    l.discovery->start();
    QVERIFY(l.discovery->udpSocket() != nullptr);
    QVERIFY(l.discovery->udpSocket() != first);
    // The restarted listener hears announcements, each once.
    QSignalSpy changed(l.discovery.get(), &MasterDiscovery::changed);
    l.send(announcement(QStringLiteral("Zinc"), 9001));
    QTRY_COMPARE(l.keys().size(), 1);
    // If the first socket were still listening, the announcement could be handled a second time.
    // The wait gives that a chance to show in the count.
    QTest::qWait(30);
    QCOMPARE(changed.count(), 1);

    // Stopping keeps the found entries and the state, and hears nothing more.
    l.discovery->stop();
    l.discovery->stop();
    QVERIFY(l.discovery->udpSocket() == nullptr);
    QVERIFY(l.discovery->pruneTimer() == nullptr);
    l.send(announcement(QStringLiteral("Bistro"), 9002));
    // Nothing signals that a datagram was not heard, so the test can do no more than wait a while
    // and look at the list.
    QTest::qWait(60);
    QCOMPARE(l.keys(), QStringList{QStringLiteral("127.0.0.1:9001")});

    l.discovery->start();
    // Sent again because the one sent while stopped is gone. Together with the entry kept from
    // before, that makes two.
    l.send(announcement(QStringLiteral("Bistro"), 9002));
    QTRY_COMPARE(l.keys().size(), 2);
}

void TstDiscoveryListener::bindFailureIsReported() {
    // Another program holds the port without allowing anyone to share it.
    QUdpSocket holder;
    // DontShareAddress is what makes a second bind to this port fail, even if the listener is
    // willing to share.
    QVERIFY(holder.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress));
    Listener l;
    // Takes the place of the free port that the fixture chose.
    l.discovery->setDiscoveryPort(holder.localPort());
    LogCapture log;

    l.discovery->start();

    const QString expected =
        QStringLiteral("[VeltaSatelliteClient] Unable to bind UDP :%1: ").arg(holder.localPort());
    const QStringList lines = log.linesStartingWith(expected);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().size() > expected.size(), qPrintable(lines.first())); // the reason follows
    // A failed bind leaves the listener as if it had not been started, with neither socket nor
    // pruning timer, and the stop() below must cope with that.
    QVERIFY(l.discovery->udpSocket() == nullptr);
    QVERIFY(l.discovery->pruneTimer() == nullptr);
    l.discovery->stop();

    // The client still moves to "discovering": the scan and manual entry remain, a later start tries again.
    log.clear();
    ClientListener c;
    c.client->setDiscoveryPort(holder.localPort());
    QCoro::waitFor(c.client->startDiscovery());
    // The log was cleared before, so this one line belongs to the client's own attempt.
    QCOMPARE(log.linesStartingWith(expected).size(), 1);
    QCOMPARE(c.client->connectionState(), SatelliteConnectionState::discovering);
    QCoro::waitFor(c.client->stopDiscovery());
}

void TstDiscoveryListener::disposeEndsListening() {
    Listener l;
    l.discovery->start();
    l.send(announcement(QStringLiteral("Zinc"), 9001));
    QTRY_COMPARE(l.keys().size(), 1);
    QSignalSpy changed(l.discovery.get(), &MasterDiscovery::changed);

    l.discovery->dispose();
    QVERIFY(l.discovery->udpSocket() == nullptr);
    QVERIFY(l.discovery->pruneTimer() == nullptr);
    l.send(announcement(QStringLiteral("Bistro"), 9002));
    // From here the ways into the listener are tried one after another: a datagram handed over
    // directly, a start, a stop, and a pruning run with the clock far past the limit. None may
    // alter the list or notify anyone.
    l.discovery->handleUdpDatagram(announcement(QStringLiteral("Café"), 9003), QStringLiteral("10.0.0.3"));
    l.discovery->start();
    l.discovery->stop();
    *l.clock = kStart.addSecs(600);
    l.discovery->pruneDiscoveredMasters();
    QTest::qWait(60);

    QVERIFY(l.discovery->udpSocket() == nullptr);
    // The entry is 600 s old and would have been pruned, yet it is still there: disposing freezes
    // the list and does not empty it.
    QCOMPARE(l.keys().size(), 1);
    QCOMPARE(changed.count(), 0);

    // A disposed client neither listens again nor changes its state.
    ClientListener c;
    // Started once before the disposal, so that there is a state to keep: "discovering" must still
    // be reported at the end.
    QCoro::waitFor(c.client->startDiscovery());
    c.client->dispose();
    QCoro::waitFor(c.client->startDiscovery());
    QCoro::waitFor(c.client->stopDiscovery());
    c.send(announcement(QStringLiteral("Bistro"), 9002));
    QTest::qWait(60);
    QVERIFY(c.client->discoveredMasters().isEmpty());
    QCOMPARE(c.client->connectionState(), SatelliteConnectionState::discovering);
}

void TstDiscoveryListener::simulatorAnnouncementsAreListed() {
    Listener l;
    l.discovery->start();
    sim::MasterSimConfig config;
    // Port 0 lets the system choose, so the real port is known after start() and is read from the
    // simulator below.
    config.port = 0;
    config.announcePort = static_cast<quint16>(l.port);
    // A short interval, so the first announcement arrives well within the time QTRY_COMPARE
    // allows.
    config.announceInterval = 50ms;
    sim::VeltaMasterSimulator simulator(config);
    QString error;
    QVERIFY2(simulator.start(&error), qPrintable(error));

    // The simulator repeats itself, but the repeats have the same key and replace the entry, so
    // the list stays at one.
    QTRY_COMPARE(l.keys().size(), 1);
    // A copy, so the checks below all look at the same entry even if a later announcement replaces
    // it in the list.
    const DiscoveredMasterPos found = l.discovery->discoveredMasters().first();
    QCOMPARE(found.ip, QStringLiteral("127.0.0.1"));
    // QCOMPARE wants the same type on both sides, hence the conversion of the simulator's port.
    QCOMPARE(found.port, qint64(simulator.port()));
    QCOMPARE(found.storeName, simulator.config().identity.storeName);
    QCOMPARE(found.masterHwid, simulator.config().identity.masterHwid);
    QCOMPARE(found.pairingCodeRequired, false);
}

void TstDiscoveryListener::ordering_data() {
    QTest::addColumn<QStringList>("entries"); // "store name|address", in arrival order
    QTest::addColumn<QStringList>("expected");

    // Comparing character codes would put "café" last, because lower-case letters come after 'Z'.
    // Without regard to case it belongs between "Bistro" and "Zinc".
    QTest::newRow("names without regard to case")
        << QStringList({"Zinc|10.0.0.1", "café|10.0.0.2", "Bistro|10.0.0.3"})
        << QStringList({"Bistro|10.0.0.3", "café|10.0.0.2", "Zinc|10.0.0.1"});
    QTest::newRow("lower case before upper is not a rule")
        << QStringList({"bistro|10.0.0.1", "Atlas|10.0.0.2"})
        << QStringList({"Atlas|10.0.0.2", "bistro|10.0.0.1"});
    QTest::newRow("equal names by address text") << QStringList({"Zinc|10.0.0.9", "Zinc|10.0.0.12"})
                                                 << QStringList({"Zinc|10.0.0.12", "Zinc|10.0.0.9"});
    // The names count as equal, so the address decides. A comparison by case would have put "ZINC"
    // first.
    QTest::newRow("names equal but for case by address")
        << QStringList({"ZINC|10.0.0.2", "zinc|10.0.0.1"}) << QStringList({"zinc|10.0.0.1", "ZINC|10.0.0.2"});
}

void TstDiscoveryListener::ordering() {
    QFETCH(QStringList, entries);
    Listener l;
    // std::as_const keeps the loop from detaching the shared list, as a loop over a non-const Qt
    // container may do.
    for (const QString& entry : std::as_const(entries)) {
        const QStringList parts = entry.split(QLatin1Char('|'));
        // No port is given, so all entries get the same default and differ by address, which keeps
        // them from replacing one another.
        const QString json =
            QStringLiteral(R"({"service":"velta_pos_mesh","store_name":"%1"})").arg(parts[0]);
        l.discovery->handleUdpDatagram(json.toUtf8(), parts[1]);
    }
    QStringList listed;
    for (const DiscoveredMasterPos& m : l.discovery->discoveredMasters()) {
        listed.append(m.storeName + QLatin1Char('|') + m.ip);
    }
    QTEST(listed, "expected");
}

// The sockets and timers in these tests need an event loop but no display, so a core application
// will do.
QTEST_GUILESS_MAIN(TstDiscoveryListener)
#include "tst_discovery_listener.moc"
