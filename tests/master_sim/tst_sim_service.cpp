// The rest of the service: UDP announcements and health, the opening restaurant, generated tickets,
// the program's options and the control API.

#include "sim_admin_server.h"
#include "sim_command_line.h"
#include "sim_test_helpers.h"

#include <QNetworkDatagram>
#include <QTest>
#include <QUdpSocket>

using namespace velta::sim;
using namespace velta::sim::testing;

namespace {

// Checks the simulator through what it sends out: datagrams, HTTP replies, snapshots and socket
// events. Most servers and listeners here use port 0, so the system picks a free one and the tests
// read it back before building a URL. Announcements and generated tickets arrive at intervals, so
// those checks poll with QTRY_VERIFY instead of reading once. Pruning is tested on a bare
// restaurant with a fixed clock, and the option tests only parse arguments without starting a
// simulator.
QSet<QString> valuesOf(const bj::array& orders, std::string_view key) {
    QSet<QString> out;
    for (const auto& o : orders) {
        out.insert(trimmedString(o.as_object(), key));
    }
    return out;
}

} // namespace

class TstSimService : public QObject {
    Q_OBJECT

    HttpClient _http;

private Q_SLOTS:
    void announcesOnUdpAndAnswersHealth() {
        QUdpSocket listener;
        // The listener is bound before the simulator is configured, because the port it receives
        // becomes the announcement target.
        QVERIFY(listener.bind(QHostAddress::LocalHost, 0));
        MasterSimConfig config;
        config.port = 0;
        config.announceHost = QHostAddress::LocalHost;
        config.announcePort = listener.localPort();
        // At 50 ms, many announcements fit into the default five-second limit of QTRY_VERIFY.
        config.announceInterval = std::chrono::milliseconds(50);
        config.pairingCode = QStringLiteral("123456");
        VeltaMasterSimulator sim(config);
        QVERIFY(sim.start());
        QTRY_VERIFY(listener.hasPendingDatagrams());
        const auto datagram = parseObject(listener.receiveDatagram().data());
        QVERIFY(datagram);
        QCOMPARE(trimmedString(*datagram, "service"), QStringLiteral("velta_pos_mesh"));
        // The configured port was 0, so the datagram must carry the port actually opened.
        QCOMPARE(integerMember(*datagram, "port"), std::optional<std::int64_t>(sim.port()));
        QCOMPARE(trimmedString(*datagram, "ip"), QStringLiteral("127.0.0.1"));
        QCOMPARE(boolMember(*datagram, "pairing_code_required"), std::optional<bool>(true));
        QCOMPARE(trimmedString(*datagram, "currency_symbol"), QStringLiteral("DH"));
        QVERIFY(!trimmedString(*datagram, "store_name").isEmpty());
        QVERIFY(!trimmedString(*datagram, "version").isEmpty());
        // Announcements keep coming, and follow a change of the pairing setting.
        sim.setPairingCode(std::nullopt);
        // Lives outside the lambda so that a poll that finds no datagram keeps the last answer
        // seen.
        std::optional<bool> required;
        // Datagrams queued before the change still say that a code is required. Each poll
        // therefore empties the queue and judges only the newest one. One that cannot be parsed
        // becomes an empty object, which has no such member and so does not count as "no code".
        const auto latestSaysNoCode = [&] {
            while (listener.hasPendingDatagrams()) {
                required = boolMember(parseObject(listener.receiveDatagram().data()).value_or(bj::object{}),
                                      "pairing_code_required");
            }
            return required == std::optional<bool>(false);
        };
        QTRY_VERIFY(latestSaysNoCode());

        const auto health = _http.get(sim.baseUrl() + QStringLiteral("/api/health"));
        QCOMPARE(health.status, 200);
        QCOMPARE(trimmedString(health.json, "service"), QStringLiteral("velta_pos_mesh"));
        QCOMPARE(integerMember(health.json, "protocol"), std::optional<std::int64_t>(2));
        QCOMPARE(trimmedString(health.json, "status"), QStringLiteral("online"));
        QCOMPARE(integerMember(health.json, "port"), std::optional<std::int64_t>(sim.port()));
    }

    void openingRestaurantHasEveryStage() {
        auto sim = startSimulator();
        QVERIFY(sim);
        const bj::object snapshot = sim->snapshot();
        const bj::array& orders = snapshot.at("kitchen_orders").as_array();
        const QSet<QString> statuses = valuesOf(orders, "status");
        for (const char* s : {"pending", "preparing", "ready", "held", "served"}) {
            QVERIFY2(statuses.contains(QLatin1String(s)), s);
        }
        // These flags gather over the whole snapshot: one matching ticket or line is enough for
        // each.
        bool voidNotice = false, modifiers = false, allergy = false;
        QSet<QString> stations;
        for (const auto& o : orders) {
            // A ticket without the member counts as an ordinary one.
            voidNotice |= boolMember(o.as_object(), "is_void_notice").value_or(false);
            for (const auto& line : o.as_object().at("items").as_array()) {
                const bj::object& l = line.as_object();
                stations.insert(trimmedString(l, "station"));
                // The member is a string that itself holds JSON, so it is parsed a second time.
                // The result is used without a check, so each line must carry the text of an
                // array, even if that array is empty.
                modifiers |= parseJson(trimmedString(l, "modifiers_json").toUtf8())->as_array().size() > 0;
                allergy |= trimmedString(l, "notes").startsWith(QStringLiteral("Allergie"));
            }
        }
        QVERIFY(voidNotice && modifiers && allergy);
        // Set equality fails on an unknown or misspelled station as well as on a missing one.
        QCOMPARE(stations, QSet<QString>({"hotKitchen", "coldKitchen", "bar", "pizza", "grill", "dessert"}));
        // Lower bounds leave room for the menu and the floor plan to grow without a change here.
        QVERIFY(snapshot.at("products").as_array().size() >= 12);
        QVERIFY(snapshot.at("tables").as_array().size() >= 3);
        QVERIFY(snapshot.at("categories").as_array().size() >= 3);
    }

    void generatedTicketsLookLikeAService() {
        MasterSimConfig config;
        config.seed = 7;
        // Ten tickets at 20 ms apart take about 200 ms, well inside the polling limit below.
        config.ticketInterval = std::chrono::milliseconds(20);
        auto sim = startSimulator(config);
        QVERIFY(sim);
        const int before = int(sim->snapshot().at("kitchen_orders").as_array().size());
        QTRY_VERIFY(int(sim->snapshot().at("kitchen_orders").as_array().size()) >= before + 10);
        // Taken once after the wait, because the service keeps adding tickets and the count and
        // the contents must belong together.
        const bj::object snapshot = sim->snapshot();
        const bj::array& orders = snapshot.at("kitchen_orders").as_array();
        QSet<QString> ids;
        // Relies on new tickets being appended: with N opening tickets, the generated ones start
        // at index N.
        for (std::size_t i = std::size_t(before); i < orders.size(); ++i) {
            const bj::object& o = orders[i].as_object();
            ids.insert(trimmedString(o, "id"));
            QVERIFY(!o.at("items").as_array().empty());
            for (const auto& line : o.at("items").as_array()) {
                const QString status = trimmedString(line.as_object(), "status");
                // statusFromWire and stationFromWire give a testable result, so wire text they do
                // not recognise fails here.
                QVERIFY(SimRestaurant::statusFromWire(status));
                QVERIFY(SimRestaurant::stationFromWire(trimmedString(line.as_object(), "station")));
            }
        }
        // A repeated id would collapse in the set and leave it smaller than the number of
        // generated tickets.
        QCOMPARE(ids.size(), int(orders.size()) - before);
    }

    void finishedTicketsArePrunedBeyondTheCap() {
        // The clock always returns the same instant, so the outcome does not depend on when the
        // test runs.
        SimRestaurant restaurant([] { return qint64(1'700'000'000'000); });
        restaurant.reset(SimStoreIdentity{});
        const int seeded = int(restaurant.snapshot().at("kitchen_orders").as_array().size());
        // The cap equals the opening count, so adding one ticket puts the list exactly one over
        // and a single removal brings it back.
        restaurant.setMaxOrders(seeded);
        QRandomGenerator random(1);
        const auto events = restaurant.addOrder(restaurant.randomOrder(random));
        // The one served ticket (KO-1007) goes, announced as a deletion.
        QCOMPARE(int(events.size()), 2);
        // The deletion comes second in the returned list and reuses the bump event. Its payload is
        // compared as a whole, so it may hold nothing but the deleted id.
        QCOMPARE(events[1].event, QStringLiteral("KITCHEN_ORDER_BUMPED"));
        QCOMPARE(events[1].payload.as_object(), (bj::object{{"deleted_order_id", "KO-1007"}}));
        QVERIFY(!restaurant.findOrder(QStringLiteral("KO-1007")));
    }

    // Each row has a single fault and must end with exit code 2. For instance, 70000 is above
    // 65535, the highest port, and "12345" is one digit short of the six-digit codes used
    // elsewhere in these tests.
    void commandLine_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("bad port") << QStringList{"--port", "70000"} << 2;
        QTest::newRow("short pairing code") << QStringList{"--pairing-code", "12345"} << 2;
        QTest::newRow("letters in pairing code") << QStringList{"--pairing-code", "12a456"} << 2;
        QTest::newRow("announce without port") << QStringList{"--announce-to", "127.0.0.1"} << 2;
        QTest::newRow("host name instead of address") << QStringList{"--host", "example.com"} << 2;
        QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 2;
        QTest::newRow("bad update mode") << QStringList{"--update-mode", "zip"} << 2;
        QTest::newRow("stray argument") << QStringList{"extra"} << 2;
    }
    void commandLine() {
        QFETCH(QStringList, args);
        // Starts at -1 so that the check below proves the parser set the code. The program name is
        // put first because the parser expects a full argument list.
        int exitCode = -1;
        QVERIFY(!parseCommandLine(QStringList{"velta_master_sim"} + args, exitCode));
        QTEST(exitCode, "exitCode");
    }

    void commandLineDefaultsStayOnLoopback() {
        int exitCode = -1;
        const auto defaults = parseCommandLine({"velta_master_sim"}, exitCode);
        QVERIFY(defaults);
        QCOMPARE(defaults->config.host, QHostAddress(QHostAddress::LocalHost));
        QCOMPARE(defaults->config.port, quint16(8089));
        QCOMPARE(defaults->config.announceHost, QHostAddress(QHostAddress::LocalHost));
        QCOMPARE(defaults->config.announcePort, quint16(8090));
        // The default code is checked by its form and not against a fixed value. The test for
        // presence comes first because the optional is dereferenced after it.
        QVERIFY(defaults->config.pairingCode &&
                SimLeaseAuthority::isValidPairingCode(*defaults->config.pairingCode));
        // The control API stays off unless a port is given. An explicit 0, as in the second call,
        // is a real value and differs from no port at all.
        QVERIFY(!defaults->adminPort);

        // Port 0 is accepted here, and the address and port after --announce-to are split at the
        // colon. Both durations are given in seconds and stored in milliseconds: 2.5 becomes 2500
        // and 60 becomes 60000.
        const auto set = parseCommandLine({"velta_master_sim", "--port", "0", "--no-pairing", "--announce-to",
                                           "127.0.0.9:9100", "--ticket-every", "2.5", "--update-mode",
                                           "no-length", "--admin-port", "0", "--lease-seconds", "60"},
                                          exitCode);
        QVERIFY(set);
        QVERIFY(!set->config.pairingCode);
        QCOMPARE(set->config.announceHost, QHostAddress(QStringLiteral("127.0.0.9")));
        QCOMPARE(set->config.announcePort, quint16(9100));
        QCOMPARE(set->config.ticketInterval, std::optional(std::chrono::milliseconds(2500)));
        QCOMPARE(set->config.downloadMode, SimDownloadMode::NoContentLength);
        QCOMPARE(set->config.leaseValidity, std::chrono::milliseconds(60000));
        QCOMPARE(set->adminPort, std::optional<quint16>(0));
    }

    void controlApiMasksLeaseTokens() {
        auto sim = startSimulator();
        QVERIFY(sim);
        // The control server works on the simulator it is given by reference. It is declared later
        // and so destroyed first, which keeps the simulator alive for as long as it is used.
        SimAdminServer admin(*sim);
        QVERIFY(admin.listen(0));
        // Built only after listen(), since port() must give the port that was really opened.
        const QString adminUrl = QStringLiteral("http://127.0.0.1:%1/admin/").arg(admin.port());
        const QString token = sim->issueLease(QStringLiteral("kds-1")).token;
        // The token is sent in three different places: in the headers here, in the body of the
        // next request and in the WebSocket URL after that. The log has to mask each of them.
        _http.get(sim->baseUrl() + QStringLiteral("/api/snapshot"),
                  authHeaders(token, QStringLiteral("kds-1")));
        _http.post(sim->baseUrl() + QStringLiteral("/api/mesh/auth"),
                   authBody(QStringLiteral("kds-1"), std::nullopt, token));
        WsClient ws;
        QVERIFY(ws.open(wsUrl(*sim, token, QStringLiteral("kds-1"))));

        const auto log = _http.get(adminUrl + QStringLiteral("requests"));
        QCOMPARE(log.status, 200);
        // Three entries are the snapshot, the auth request and the socket's opening request.
        // Issuing the lease in-process and calling the control API add none.
        QCOMPARE(log.json.at("requests").as_array().size(), std::size_t(3));
        QVERIFY(!log.body.contains(token.toLatin1()));
        // In a URL some characters are percent-encoded, so a token left in the socket's address
        // could escape the plain search above.
        QVERIFY(!log.body.contains(QUrl::toPercentEncoding(token)));
        // The library's own log keeps everything for the display's tests.
        QCOMPARE(sim->requests().first().header("Authorization"), "Bearer " + token.toLatin1());

        // A single failure is armed, and the recall just below uses it up. The control API's own
        // posts still answer 200 while it is pending.
        QCOMPARE(_http.post(adminUrl + QStringLiteral("faults"), R"({"write_status":503,"write_failures":1})")
                     .status,
                 200);
        const auto failed = _http.post(sim->baseUrl() + QStringLiteral("/api/kds/orders/KO-1001/recall"),
                                       "{}", authHeaders(token, QStringLiteral("kds-1")));
        QCOMPARE(failed.status, 503);
        // Sent while the socket is still open and the lease valid; it has to come before the
        // revocation below.
        QCOMPARE(_http.post(adminUrl + QStringLiteral("events"), R"({"event":"PING_TEST","payload":{"a":1}})")
                     .status,
                 200);
        QVERIFY(ws.waitForEvent(QStringLiteral("PING_TEST")));
        QCOMPARE(_http.post(adminUrl + QStringLiteral("revoke"), R"({"device_id":"kds-1"})").status, 200);
        QVERIFY(ws.waitForEvent(QStringLiteral("SESSION_REVOKED")));
        // A malformed code is refused with 400, then a valid one is accepted and read back from
        // the simulator itself, which shows that the reply reflects a real change.
        QCOMPARE(_http.post(adminUrl + QStringLiteral("pairing"), R"({"code":"12"})").status, 400);
        QCOMPARE(_http.post(adminUrl + QStringLiteral("pairing"), R"({"code":"654321"})").status, 200);
        QCOMPARE(sim->pairingCode(), std::optional<QString>(QStringLiteral("654321")));
        QCOMPARE(_http.post(adminUrl + QStringLiteral("faults"), "not json").status, 400);
        QCOMPARE(_http.get(adminUrl + QStringLiteral("nothing")).status, 404);
        const auto state = _http.get(adminUrl + QStringLiteral("state"));
        // The state gives the simulator's port, which is not the control server's port used in
        // this URL.
        QCOMPARE(integerMember(state.json, "port"), std::optional<std::int64_t>(sim->port()));
    }
};

// Provides a QCoreApplication, whose event loop the polling checks above run while they wait.
QTEST_GUILESS_MAIN(TstSimService)
#include "tst_sim_service.moc"
