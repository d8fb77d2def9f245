// Authentication with the master register: the request the display sends, every answer it can get
// (success, rejection, unexpected status, silence, refusal), the pairing payloads, and the automatic
// connection at start.

#include "core/models/json_readers.h"
#include "core/utils/velta_currency.h"
#include "mesh_client/velta_satellite_client.h"
#include "support/fake_platform.h"
#include "support/log_capture.h"
#include "support/satellite_client_peer.h"
#include "support_client.h"
#include "support_json.h"
#include "support_live_servers.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using namespace velta;
using namespace std::chrono_literals;
using velta::testing::FakePlatform;
namespace live = velta::testing::live;
namespace jr = velta::json_readers;
using namespace velta::testing::stored_keys;
using velta::testing::parseObject;
using velta::testing::live::makeClient;

namespace {

// The decoded value of a query parameter of a recorded request.
QString queryValue(const QString& query, const QString& key) {
    // A missing parameter reads as an empty string, which lets a test compare it with an empty
    // expected token.
    return QUrlQuery(query).queryItemValue(key, QUrl::FullyDecoded);
}

// Goes through the lease's own toJson, so the fixtures follow the model's field names.
QString leaseJsonText(const LanLeaseToken& lease) {
    return jr::toJsonText(lease.toJson());
}

// A scripted master that grants `body` with `status` on "/api/mesh/auth" and accepts the live channel.
void answerAuth(live::ScriptedMaster& master, int status, QByteArray body,
                QByteArray contentType = "application/json") {
    // Captured by value, because this function returns long before the first request arrives.
    // "/ws" has a route of its own and does not come through here.
    master.handler = [status, body, contentType](const live::ScriptedRequest& r) {
        if (r.path == QLatin1String("/api/mesh/auth")) {
            live::ScriptedReply reply = live::ScriptedReply::json(status, body);
            reply.contentType = contentType;
            return reply;
        }
        return live::ScriptedReply::json(404, "{}");
    };
}

} // namespace

// Qt Test calls the private slots in declaration order and runs a test once for each row of its
// "_data" slot. Client and master share one thread, so a test must wait through QCoro::waitFor,
// QTRY macros or qWait: these turn the event loop that lets the master answer.
class TstAuth : public QObject {
    Q_OBJECT

private slots:
    // The symbol is process-wide and successAnswers changes it. Resetting it before each row makes
    // "DH" a reliable sign that an answer left the currency alone.
    void init() { VeltaCurrency::setCurrentSymbol(QStringLiteral("DH")); }

    void parsePairingPayload_data();
    void parsePairingPayload();
    void invalidPairingPayload();
    void pairingPayloadReachesTheMaster();
    void blankAddress();
    void blankAddressLeavesTheAttemptUnderWay();
    void requestBodyAndHeaders();
    void successAnswers_data();
    void successAnswers();
    void rejections_data();
    void rejections();
    void failures_data();
    void failures();
    void snapshotThatFailsToParseStillConnects();
    void startConnectsOrDiscovers_data();
    void startConnectsOrDiscovers();
    void disposedClientIgnoresLateAnswer();
};

// Rows that must not parse still fill every column, but the values after "parses" are placeholders
// that the test does not read.
void TstAuth::parsePairingPayload_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("parses");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("code");  // empty: none
    QTest::addColumn<QString>("store"); // empty: none

    QTest::newRow("empty") << "" << false << "" << 0 << ""
                           << "";
    QTest::newRow("blank") << "  \n " << false << "" << 0 << ""
                           << "";

    // A port given as text is read like a number, and "pin" is another name for the pairing code.
    QTest::newRow("json host, port as text, pin")
        << R"({"host": "10.0.0.5", "port": "8090", "pin": "123456"})" << true << "10.0.0.5" << 8090
        << "123456"
        << "";
    // When both names are present, "ip" beats "host". The blanks around address, code and store
    // are dropped, so " 42 " becomes "42".
    QTest::newRow("json ip before host, trimmed parts")
        << R"({"ip": " 10.0.0.7 ", "host": "10.0.0.5", "port": 9000, "pairing_code": " 42 ",
              "store_name": " Chez Ali "})"
        << true << "10.0.0.7" << 9000 << "42"
        << "Chez Ali";
    // A null counts as absent, so the search goes on to "host". With no port given, 8089 is used.
    QTest::newRow("json null ip falls back to host")
        << R"({"ip": null, "host": "master.local", "store": "Atlas"})" << true << "master.local" << 8089 << ""
        << "Atlas";
    // In JSON a port that cannot be read falls back to 8089; the same text in a link turns the
    // whole payload down, as a later row shows.
    QTest::newRow("json unreadable port is the default")
        << R"({"ip": "10.0.0.5", "port": "abc"})" << true << "10.0.0.5" << 8089 << ""
        << "";
    // 8090.0 is a floating-point number in JSON and is not taken as a port, so the result is 8089
    // and not 8090.
    QTest::newRow("json real port is the default")
        << R"({"ip": "10.0.0.5", "port": 8090.0})" << true << "10.0.0.5" << 8089 << ""
        << "";
    // A blank code or store must come out as no value, not as an empty string.
    QTest::newRow("json blank code and store are none")
        << R"({"ip": "10.0.0.5", "pin": "  ", "store": ""})" << true << "10.0.0.5" << 8089 << ""
        << "";
    // A port that can be read but lies outside the valid range is an error, not a reason to use
    // the default.
    QTest::newRow("json port 0") << R"({"ip": "10.0.0.5", "port": 0})" << false << "" << 0 << ""
                                 << "";
    QTest::newRow("json port 70000") << R"({"ip": "10.0.0.5", "port": 70000})" << false << "" << 0 << ""
                                     << "";
    // This is 2^64 - 1, too large for a signed 64-bit integer. It must be turned down like 70000,
    // neither wrapped into range nor replaced by 8089.
    QTest::newRow("json huge port") << R"({"ip": "10.0.0.5", "port": 18446744073709551615})" << false << ""
                                    << 0 << ""
                                    << "";
    // The address is judged after trimming, so two blanks count as no address even though the port
    // is good.
    QTest::newRow("json blank ip") << R"({"ip": "  ", "port": 8089})" << false << "" << 0 << ""
                                   << "";
    // Text that fails as JSON must not be accepted as a bare host name either.
    QTest::newRow("json not valid") << R"({ip: 10.0.0.5})" << false << "" << 0 << ""
                                    << "";

    QTest::newRow("velta link with pin")
        << "velta://pair?ip=10.0.0.5&pin=654321" << true << "10.0.0.5" << 8089 << "654321"
        << "";
    // The query is form-encoded: "+" becomes a blank and "%20%26%20" becomes " & ". The encoded
    // ampersand must not end the store parameter.
    QTest::newRow("velta link with host, port and form-encoded store")
        << "velta://pair?host=10.0.0.6&port=9100&store=Chez+Ali%20%26%20Fils&pairing_code=1" << true
        << "10.0.0.6" << 9100 << "1"
        << "Chez Ali & Fils";
    // Typed or copied as plain text: a raw blank or a stray "%" does not turn the address down.
    QTest::newRow("velta link with raw blanks in the store")
        << "velta://pair?ip=10.0.0.5&store=Le Zinc, Paris 11e&pin=12" << true << "10.0.0.5" << 8089 << "12"
        << "Le Zinc, Paris 11e";
    // The percent sign is followed by "&p", which is no hex escape, so it stays as typed and the
    // pin after it is still found.
    QTest::newRow("velta link with a stray percent sign")
        << "velta://pair?ip=10.0.0.5&port=9100&store=Bio 100%&pin=7" << true << "10.0.0.5" << 9100 << "7"
        << "Bio 100%";
    // An http link takes address and port from its authority part; the query adds the code and the
    // store.
    QTest::newRow("http link with raw blanks in the store")
        << "http://10.0.0.5:9000/pair?store=Café du Port&pin=34" << true << "10.0.0.5" << 9000 << "34"
        << "Café du Port";
    // In a velta link the part after the slashes is not an address. Without an "ip" or "host"
    // parameter there is nothing to connect to.
    QTest::newRow("velta link without ip") << "velta://10.0.0.5" << false << "" << 0 << ""
                                           << "";
    QTest::newRow("velta link with unreadable port")
        << "velta://pair?ip=10.0.0.5&port=abc" << false << "" << 0 << ""
        << "";
    QTest::newRow("velta link with port 0") << "velta://pair?ip=10.0.0.5&port=0" << false << "" << 0 << ""
                                            << "";
    // The path of an http link has no meaning here and is ignored.
    QTest::newRow("http link") << "http://10.0.0.5:9000/x" << true << "10.0.0.5" << 9000 << ""
                               << "";
    // The scheme is matched without regard to case. A link without a port gets 8089, not the 443
    // usual for https.
    QTest::newRow("https link in capitals, default port")
        << "HTTPS://10.0.0.5/pair?pin=777" << true << "10.0.0.5" << 8089 << "777"
        << "";
    QTest::newRow("http link whose ip parameter wins")
        << "http://10.0.0.5:9000/?ip=10.0.0.8" << true << "10.0.0.8" << 9000 << ""
        << "";

    QTest::newRow("bare address and port") << "10.0.0.5:8089" << true << "10.0.0.5" << 8089 << ""
                                           << "";
    QTest::newRow("bare, surrounding blanks") << "  10.0.0.5:8090 \n"
                                              << true << "10.0.0.5" << 8090 << ""
                                              << "";
    // Underscore, hyphen and dot are all allowed in a bare host name.
    QTest::newRow("bare host name") << "kds-master_1.local" << true << "kds-master_1.local" << 8089 << ""
                                    << "";
    // A colon promises a port, so an empty one is an error rather than a request for the default.
    QTest::newRow("bare trailing colon") << "10.0.0.5:" << false << "" << 0 << ""
                                         << "";
    QTest::newRow("bare leading colon") << ":8089" << false << "" << 0 << ""
                                        << "";
    QTest::newRow("bare port 70000") << "10.0.0.5:70000" << false << "" << 0 << ""
                                     << "";
    // The whole port text must be a number: "80a" is not cut down to 80.
    QTest::newRow("bare unreadable port") << "10.0.0.5:80a" << false << "" << 0 << ""
                                          << "";
    // A blank inside a bare address turns it down, so ordinary sentences do not pass as host
    // names.
    QTest::newRow("bare address and port split by a space") << "10.0.0.5 8089" << false << "" << 0 << ""
                                                            << "";
    QTest::newRow("bare with a path") << "10.0.0.5/x" << false << "" << 0 << ""
                                      << "";
}

void TstAuth::parsePairingPayload() {
    QFETCH(QString, text);
    QFETCH(bool, parses);
    const std::optional<PairingPayload> payload = VeltaSatelliteClient::parsePairingPayload(text);
    // Checked before anything is dereferenced: on a mismatch QCOMPARE leaves the function, and
    // rows expecting no payload return just below.
    QCOMPARE(payload.has_value(), parses);
    if (!parses) {
        return;
    }
    QFETCH(QString, ip);
    QFETCH(int, port);
    QFETCH(QString, code);
    QFETCH(QString, store);
    QCOMPARE(payload->ip, ip);
    QCOMPARE(payload->port, port);
    // An empty column stands for no value, so a parser returning an empty string instead of
    // nullopt fails here.
    QCOMPARE(payload->pairingCode, code.isEmpty() ? std::nullopt : std::optional<QString>(code));
    QCOMPARE(payload->storeName, store.isEmpty() ? std::nullopt : std::optional<QString>(store));
}

void TstAuth::invalidPairingPayload() {
    FakePlatform fake = testing::makeFakePlatformServices();
    auto client = makeClient(fake);
    VeltaSatelliteClientTestPeer peer(*client);
    // A state the client would not have by itself at this point, so the check further down proves
    // that a bad payload leaves the state alone.
    peer.connectionStateField() = SatelliteConnectionState::pairingRequired;
    QSignalSpy changed(client.get(), &VeltaSatelliteClient::changed);

    // Plain words with blanks match none of the accepted forms, so the call fails before any
    // address is stored.
    QVERIFY(!QCoro::waitFor(client->connectFromPairingPayload(QStringLiteral("pas une adresse"))));
    QCOMPARE(client->lastErrorCode(), std::optional<QString>("INVALID_PAIRING_PAYLOAD"));
    QCOMPARE(
        client->lastErrorMessage(),
        std::optional<QString>("Code de jumelage invalide. Collez le code JSON Velta, un lien velta://pair "
                               "ou une adresse IP:Port."));
    QCOMPARE(client->connectionState(), SatelliteConnectionState::pairingRequired);
    // The new error is announced once; a second signal would mean that a connection attempt had
    // also begun.
    QCOMPARE(changed.count(), 1);
    QVERIFY(!client->masterIp().has_value());
}

void TstAuth::pairingPayloadReachesTheMaster() {
    sim::MasterSimConfig config;
    // The simulator now demands this code, so reaching the connected state proves that it was
    // taken from the payload and sent.
    config.pairingCode = QStringLiteral("482913");
    auto master = live::startSimulator(config);
    QVERIFY(master);
    FakePlatform fake = testing::makeFakePlatformServices();
    auto client = makeClient(fake);

    // The code is padded with blanks on purpose; the request body checked below must hold the
    // trimmed "482913".
    const QString payload =
        QStringLiteral(R"({"ip": "127.0.0.1", "port": %1, "pin": " 482913 ", "store": "Bistro"})")
            .arg(master->port());
    QVERIFY(QCoro::waitFor(client->connectFromPairingPayload(payload)));
    QCOMPARE(client->connectionState(), SatelliteConnectionState::connected);
    QCOMPARE(client->masterPort(), int(master->port()));

    const auto auth = master->requestsTo(QStringLiteral("/api/mesh/auth"));
    QCOMPARE(auth.size(), 1);
    QCOMPARE(jr::readText(parseObject(auth.first().body), "pairing_code"), QStringLiteral("482913"));
    // The code is sent once and kept nowhere.
    for (auto it = fake.preferences->values.cbegin(); it != fake.preferences->values.cend(); ++it) {
        QVERIFY2(!it.value().toString().contains(QStringLiteral("482913")), qPrintable(it.key()));
    }
    for (const QString& secret : std::as_const(fake.credentials->secrets)) {
        QVERIFY(!secret.contains(QStringLiteral("482913")));
    }
}

void TstAuth::blankAddress() {
    FakePlatform fake = testing::makeFakePlatformServices();
    auto client = makeClient(fake);
    VeltaSatelliteClientTestPeer peer(*client);
    // A remembered address is put in place first, to show that a blank one does not overwrite it.
    peer.masterIp() = QStringLiteral("127.0.0.1");
    QSignalSpy changed(client.get(), &VeltaSatelliteClient::changed);

    // Three blanks must count as empty, so the address is trimmed before it is tested.
    QVERIFY(!QCoro::waitFor(client->connectToMaster(QStringLiteral("   "), 8089)));
    QCOMPARE(client->connectionState(), SatelliteConnectionState::disconnected);
    QCOMPARE(client->lastErrorCode(), std::optional<QString>("INVALID_IP"));
    QCOMPARE(client->lastErrorMessage(),
             std::optional<QString>("Veuillez saisir une adresse IP valide pour la caisse principale."));
    QCOMPARE(changed.count(), 1);
    // Nothing was tried: the remembered master register and the settings stay.
    QCOMPARE(client->masterIp(), std::optional<QString>("127.0.0.1"));
    // Counts every write to the preferences, so storing even an unchanged value would fail here.
    QCOMPARE(fake.preferences->totalWrites(), 0);
}

// A blank address typed while an attempt waits for the master register's answer is turned down on its
// own: the attempt under way goes on and connects.
void TstAuth::blankAddressLeavesTheAttemptUnderWay() {
    live::ScriptedMaster master;
    QVERIFY(master.start());
    master.handler = [](const live::ScriptedRequest& r) {
        if (r.path != QLatin1String("/api/mesh/auth")) {
            return live::ScriptedReply::json(404, "{}");
        }
        // The delay holds the first attempt open long enough for the second call to be made and
        // turned down while it waits.
        live::ScriptedReply reply = live::ScriptedReply::json(200, R"({"lease_token": "scripted-token"})");
        reply.delay = 500ms;
        return reply;
    };
    FakePlatform fake = testing::makeFakePlatformServices();
    auto client = makeClient(fake);

    // A QCoro task runs at once up to its first suspension and goes on whenever the loop turns.
    // Keeping it in a variable lets the test await the result later.
    QCoro::Task<bool> attempt = client->connectToMaster(QStringLiteral("127.0.0.1"), master.port());
    // Only once the master has seen the request is the first attempt known to be waiting for its
    // answer.
    QTRY_COMPARE(master.requestsTo(QStringLiteral("/api/mesh/auth")).size(), 1);
    QVERIFY(!QCoro::waitFor(client->connectToMaster(QStringLiteral("  "), master.port())));
    QCOMPARE(client->lastErrorCode(), std::optional<QString>("INVALID_IP"));

    QVERIFY(QCoro::waitFor(attempt));
    QCOMPARE(client->connectionState(), SatelliteConnectionState::connected);
    // The success clears the INVALID_IP error left behind by the second call.
    QVERIFY(!client->lastErrorCode().has_value());
    QCOMPARE(client->masterIp(), std::optional<QString>("127.0.0.1"));
    // A single request on the live channel shows that the blank address neither restarted the
    // attempt nor opened a second channel.
    QCOMPARE(master.requestsTo(QStringLiteral("/ws")).size(), 1);
}

void TstAuth::requestBodyAndHeaders() {
    auto master = live::startSimulator();
    QVERIFY(master);
    FakePlatform fake = testing::makeFakePlatformServices();
    auto client = makeClient(fake);
    VeltaSatelliteClientTestPeer peer(*client);
    // Neither value is a default, so the body is seen to carry the client's own fields.
    peer.deviceName() = QStringLiteral("Cuisine chaude");
    peer.stationFilter() = QStringLiteral("grill");
    const int port = master->port();

    // Three connections follow one another: without a code, with a blank code, and with a real
    // one. The blanks around this address must be trimmed for it to work at all.
    QVERIFY(QCoro::waitFor(client->connectToMaster(QStringLiteral(" 127.0.0.1 "), port)));
    QVERIFY(
        QCoro::waitFor(client->connectToMaster(QStringLiteral("127.0.0.1"), port, QStringLiteral("   "))));
    // Read between the second and third call, since an answer may replace the lease. This is the
    // token the third request has to offer.
    const QString heldToken = peer.leaseToken().value_or(QString());
    QVERIFY(!heldToken.isEmpty());
    // The code is text, so its leading zeros must survive the trimming: "0042", not 42.
    QVERIFY(
        QCoro::waitFor(client->connectToMaster(QStringLiteral("127.0.0.1"), port, QStringLiteral(" 0042 "))));

    const auto auth = master->requestsTo(QStringLiteral("/api/mesh/auth"));
    // One request for each call, so the indexes used below match the order of the calls.
    QCOMPARE(auth.size(), 3);
    for (const sim::SimRequestRecord& r : auth) {
        QCOMPARE(r.method, QStringLiteral("POST"));
        QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
        // The lease travels in the body here, never as a header.
        QVERIFY(!r.hasHeader("Authorization"));
        QVERIFY(!r.hasHeader("X-Velta-Device-Id"));
        QVERIFY(!r.hasHeader("X-Velta-App-Type"));
    }

    const QStringList baseKeys{"device_id", "device_name", "app_type", "pairing_code", "station_filter"};
    // The list is compared in order, so a moved or extra key fails as well as a missing one. It
    // also proves that the keys looked up next exist.
    QCOMPARE(live::jsonKeys(auth.at(0).body), baseKeys);
    const boost::json::object first = parseObject(auth.at(0).body);
    QCOMPARE(jr::readText(first, "device_id"), client->deviceId());
    QCOMPARE(jr::readText(first, "device_name"), QStringLiteral("Cuisine chaude"));
    QCOMPARE(jr::readText(first, "app_type"), QStringLiteral("kds"));
    // The key is present and holds null; find returns a pointer, and the key comparison above has
    // ruled out a missing key.
    QVERIFY(jr::find(first, "pairing_code")->is_null());
    QCOMPARE(jr::readText(first, "station_filter"), QStringLiteral("grill"));

    // From the second request on, the display holds a lease and offers it.
    QCOMPARE(live::jsonKeys(auth.at(1).body), baseKeys + QStringList{"existing_lease_token"});
    const boost::json::object second = parseObject(auth.at(1).body);
    // Three blanks as a code are sent as null, exactly like no code.
    QVERIFY(jr::find(second, "pairing_code")->is_null());
    QVERIFY(!jr::readText(second, "existing_lease_token").isEmpty());
    const boost::json::object third = parseObject(auth.at(2).body);
    QCOMPARE(jr::readText(third, "pairing_code"), QStringLiteral("0042"));
    // The offered lease is the one held just before this call, not the one its answer brought.
    QCOMPARE(jr::readText(third, "existing_lease_token"), heldToken);

    // Without a station filter the key stays, as null.
    peer.stationFilter().reset();
    // A fourth request is needed, because the three recorded ones were all sent with the filter
    // set.
    QVERIFY(QCoro::waitFor(client->connectToMaster(QStringLiteral("127.0.0.1"), port)));
    const boost::json::object fourth =
        parseObject(master->requestsTo(QStringLiteral("/api/mesh/auth")).last().body);
    QVERIFY(jr::find(fourth, "station_filter")->is_null());
}

// Each row is a master's answer followed by what the client must hold after it. An empty token
// column means that the client ends up without one.
void TstAuth::successAnswers_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("token"); // empty: none
    QTest::addColumn<bool>("hasLease");
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("currency");

    // One hour ahead, so the leases stay valid for the whole run.
    const qint64 later = QDateTime::currentMSecsSinceEpoch() + 3600 * 1000;
    LanLeaseToken lease = live::sampleLease(QStringLiteral("kds-1"), later);
    lease.clientName = QStringLiteral(" Bistro Atlas ");
    // Differs from the lease object in its client name alone, so the answer contains a token and a
    // lease that do not match each other.
    LanLeaseToken other = lease;
    other.clientName = QStringLiteral("Autre");
    const QString otherToken = other.encodeToken();

    // Token, store and currency are all padded with blanks, and the rows expect them trimmed.
    // Passing both texts to one arg call fills the two places together, so a percent sign in the
    // first cannot be taken for a place marker.
    const QByteArray full =
        QStringLiteral(R"({"lease_token": " %1 ", "lease": %2, "store_name": "  Chez Ali ",
                                               "currency_symbol": " € "})")
            .arg(otherToken, leaseJsonText(lease))
            .toUtf8();
    QTest::newRow("200: the lease object wins, the token is sent as given")
        << 200 << full << QByteArray("application/json") << otherToken << true << "Chez Ali"
        << "€";
    QTest::newRow("201 counts as success")
        << 201 << full << QByteArray("application/json; charset=utf-8") << otherToken << true << "Chez Ali"
        << "€";
    // Without a token in the answer the client encodes the lease itself. Store and currency are
    // missing too, so they come from the lease: " Bistro Atlas " trimmed, and "MAD".
    QTest::newRow("lease object only: token encoded locally, names from the lease")
        << 200 << QStringLiteral(R"({"lease": %1})").arg(leaseJsonText(lease)).toUtf8()
        << QByteArray("application/json") << lease.encodeToken() << true << "Bistro Atlas"
        << "MAD";
    // The token need not be readable to be used: it is trimmed and kept, there is no lease, and
    // store name and currency stay as they were.
    QTest::newRow("token that does not decode is still the bearer")
        << 200 << QByteArray(R"({"lease_token": " not-a-lease "})") << QByteArray("application/json")
        << "not-a-lease" << false << "Ancien nom"
        << "DH";
    // An empty object is still a success: the client connects, but without a token or a lease.
    QTest::newRow("neither lease nor token clears both")
        << 200 << QByteArray("{}") << QByteArray("application/json") << "" << false << "Ancien nom"
        << "DH";
    // The status decides about success, so a body that cannot be read gives the same result as
    // "{}".
    QTest::newRow("body that is not JSON reads as an empty object")
        << 200 << QByteArray("OK") << QByteArray("text/plain") << "" << false << "Ancien nom"
        << "DH";
}

void TstAuth::successAnswers() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, token);
    QFETCH(bool, hasLease);
    QFETCH(QString, store);
    QFETCH(QString, currency);

    live::ScriptedMaster master;
    QVERIFY(master.start());
    answerAuth(master, status, body, contentType);
    FakePlatform fake = testing::makeFakePlatformServices();
    // The old token is placed both in the store and, below, in the client, because an answer
    // without a token treats the two differently.
    fake.credentials->secrets.insert(kTokenKey, QStringLiteral("previous-token"));
    auto client = makeClient(fake);
    VeltaSatelliteClientTestPeer peer(*client);
    peer.leaseToken() = QStringLiteral("previous-token");
    // A known earlier name, so that rows expecting "Ancien nom" prove it was left alone.
    peer.setStoreName(QStringLiteral("Ancien nom"));

    QVERIFY(QCoro::waitFor(client->connectToMaster(QStringLiteral("127.0.0.1"), master.port())));
    QCOMPARE(client->connectionState(), SatelliteConnectionState::connected);
    QVERIFY(!client->lastErrorCode().has_value());
    // The held token is replaced or cleared, never left at "previous-token".
    QCOMPARE(peer.leaseToken(), token.isEmpty() ? std::nullopt : std::optional<QString>(token));
    QCOMPARE(client->lease().has_value(), hasLease);
    QCOMPARE(client->storeName(), store);
    QCOMPARE(client->currencySymbol(), currency);
    // The client's symbol must also reach the process-wide one used for display.
    QCOMPARE(VeltaCurrency::currentSymbol(), currency);

    // What a restart needs; an answer without a lease leaves the stored token until it is replaced.
    QCOMPARE(fake.preferences->storedText(kIpKey), std::optional<QString>("127.0.0.1"));
    QCOMPARE(fake.preferences->storedText(kPortKey), std::optional<QString>(QString::number(master.port())));
    QCOMPARE(fake.credentials->secrets.value(kTokenKey),
             token.isEmpty() ? QStringLiteral("previous-token") : token);

    // The live channel carries the same token, and so do later requests.
    const auto ws = master.requestsTo(QStringLiteral("/ws"));
    QCOMPARE(ws.size(), 1);
    // For the rows without a token this expects an empty value, which a missing parameter gives as
    // well.
    QCOMPARE(queryValue(ws.first().query, QStringLiteral("token")), token);
    const HttpHeaders headers = peer.authHeaders();
    // The exact header is searched for. For an empty token that is "Bearer " with nothing behind
    // it, which must not be sent.
    const bool bearer = std::any_of(headers.cbegin(), headers.cend(), [&](const auto& h) {
        return h.first == "Authorization" && h.second == "Bearer " + token.toUtf8();
    });
    QCOMPARE(bearer, !token.isEmpty());
}

// The error code, not the HTTP status, picks the state: 401 appears below with both
// pairingRequired and disconnected.
void TstAuth::rejections_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<SatelliteConnectionState>("state");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");

    const QString pairing =
        QStringLiteral("Code d'appairage requis par la caisse principale. Saisissez le code à 6 "
                       "chiffres affiché dans Velta POS.");
    const QString wrongCode = QStringLiteral(
        "Code d'appairage incorrect ou expiré. Vérifiez le code affiché sur la caisse principale.");
    const QString revoked = QStringLiteral(
        "Cet appareil a été révoqué par la caisse principale. Demandez une réautorisation dans Velta POS.");

    QTest::newRow("pairing required")
        << 401 << QByteArray(R"({"error_code": "PAIRING_REQUIRED"})")
        << SatelliteConnectionState::pairingRequired << "PAIRING_REQUIRED" << pairing;
    // The code may come under "error", is trimmed and is put in capitals, so " pairing_required "
    // gives the same result as the row above.
    QTest::newRow("lower-case code under error")
        << 401 << QByteArray(R"({"error": " pairing_required "})")
        << SatelliteConnectionState::pairingRequired << "PAIRING_REQUIRED" << pairing;
    // A null under the first name does not end the search; the next name is tried.
    QTest::newRow("null error_code falls through to code")
        << 401 << QByteArray(R"({"error_code": null, "code": "invalid_pairing_code"})")
        << SatelliteConnectionState::pairingRequired << "INVALID_PAIRING_CODE" << wrongCode;
    QTest::newRow("the master register's own message wins")
        << 401 << QByteArray(R"({"code": "INVALID_PAIRING_CODE", "message": "  Code faux.  "})")
        << SatelliteConnectionState::pairingRequired << "INVALID_PAIRING_CODE"
        << "Code faux.";
    QTest::newRow("device revoked") << 403 << QByteArray(R"({"error_code": "DEVICE_REVOKED"})")
                                    << SatelliteConnectionState::revoked << "DEVICE_REVOKED" << revoked;
    // A code without special treatment is passed on with the master's text and leaves the client
    // merely disconnected.
    QTest::newRow("other code with error_message")
        << 401 << QByteArray(R"({"error_code": "LEASE_EXPIRED", "error_message": "Bail expiré"})")
        << SatelliteConnectionState::disconnected << "LEASE_EXPIRED"
        << "Bail expiré";
    // With no code in the body, one is made from the status: 403 gives "HTTP_403".
    QTest::newRow("403 with an empty body")
        << 403 << QByteArray() << SatelliteConnectionState::disconnected << "HTTP_403"
        << "Accès refusé par la caisse principale (HTTP 403).";
    QTest::newRow("401 with a body that is not JSON")
        << 401 << QByteArray("<html>denied</html>") << SatelliteConnectionState::disconnected << "HTTP_401"
        << "Accès refusé par la caisse principale (HTTP 401).";
    // A blank message counts as none, so the built-in text is used. It differs from the one for
    // 401 and 403, which speaks of refused access.
    QTest::newRow("500 whose message is blank")
        << 500 << QByteArray(R"({"message": "   "})") << SatelliteConnectionState::disconnected << "HTTP_500"
        << "Réponse inattendue de la caisse principale (HTTP 500).";
    QTest::newRow("503 with a message") << 503 << QByteArray(R"({"message": " Maintenance "})")
                                        << SatelliteConnectionState::disconnected << "HTTP_503"
                                        << "Maintenance";
    QTest::newRow("404 without a body")
        << 404 << QByteArray() << SatelliteConnectionState::disconnected << "HTTP_404"
        << "Réponse inattendue de la caisse principale (HTTP 404).";
}

void TstAuth::rejections() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(SatelliteConnectionState, state);
    QFETCH(QString, code);
    QFETCH(QString, message);

    live::ScriptedMaster master;
    QVERIFY(master.start());
    answerAuth(master, status, body);
    FakePlatform fake = testing::makeFakePlatformServices();
    fake.credentials->secrets.insert(kTokenKey, QStringLiteral("held-token"));
    auto client = makeClient(fake);
    VeltaSatelliteClientTestPeer peer(*client);
    // Token in memory and token in the store start out equal, so the checks at the end can tell
    // which of them a revocation removes.
    peer.leaseToken() = QStringLiteral("held-token");
    // Created before the call, so a signal sent during the attempt is counted too.
    QSignalSpy revokedSpy(client.get(), &VeltaSatelliteClient::sessionRevoked);

    QVERIFY(!QCoro::waitFor(client->connectToMaster(QStringLiteral("127.0.0.1"), master.port())));
    QCOMPARE(client->connectionState(), state);
    QCOMPARE(client->lastErrorCode(), std::optional<QString>(code));
    QCOMPARE(client->lastErrorMessage(), std::optional<QString>(message));
    // A rejected display must not go on to open the live channel.
    QVERIFY(master.requestsTo(QStringLiteral("/ws")).isEmpty());
    // There must be no timer at all: asking again would bring the same rejection until somebody
    // acts.
    QVERIFY(peer.reconnectTimer() == nullptr);

    const bool isRevocation = state == SatelliteConnectionState::revoked;
    // A revocation deletes the stored token, so a restart cannot offer it again; the other
    // rejections keep it.
    QCOMPARE(fake.credentials->secrets.contains(kTokenKey), !isRevocation);
    // Turns the loop a little longer, so that a late or repeated signal would show in the count.
    QTest::qWait(20);
    QCOMPARE(revokedSpy.count(), isRevocation ? 1 : 0);
    if (isRevocation) {
        // The signal carries the same text as lastErrorMessage, here the built-in one because the
        // master sent none.
        QCOMPARE(revokedSpy.at(0).at(0).toString(), message);
    }
    // Only the stored token goes with a revocation; the fields stay for the caller to decide.
    QCOMPARE(peer.leaseToken(), std::optional<QString>("held-token"));
}

// "mode" selects how the test sets up the master. "%1" in a message or log prefix is filled in
// with address and port once the port is known.
void TstAuth::failures_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message"); // %1: address:port
    QTest::addColumn<QString>("logPrefix");
    QTest::addColumn<bool>("reconnects");

    // An empty log prefix means that the log is not checked for this row.
    QTest::newRow("no answer in time")
        << "silent"
        << "TIMEOUT"
        << "Délai dépassé en contactant la caisse principale (%1). Vérifiez que Velta POS est ouvert."
        << "" << false;
    QTest::newRow("connection refused")
        << "refused"
        << "NETWORK_ERROR"
        << "Impossible de joindre la caisse principale (%1). Vérifiez le réseau local Wi-Fi / Ethernet."
        << "[VeltaSatelliteClient] Auth connection error (%1): " << false;
    QTest::newRow("connection cut before the answer")
        << "cut"
        << "NETWORK_ERROR"
        << "Impossible de joindre la caisse principale (%1). Vérifiez le réseau local Wi-Fi / Ethernet."
        << "[VeltaSatelliteClient] Auth connection error (%1): " << false;
    // The one row in which authentication succeeds; the failure comes from the 503 on "/ws", and
    // the client retries by itself.
    QTest::newRow("lease granted, live channel refused")
        << "wsRefused"
        << "WS_CONNECT_FAILED"
        << "Authentification réussie mais impossible d'ouvrir la liaison temps réel WebSocket (%1)."
        << "[VeltaSatelliteClient] WebSocket connect failed: " << true;
}

void TstAuth::failures() {
    QFETCH(QString, mode);
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(QString, logPrefix);
    QFETCH(bool, reconnects);

    live::ScriptedMaster master;
    QVERIFY(master.start());
    quint16 port = master.port();
    if (mode == QLatin1String("silent")) {
        master.handler = [](const live::ScriptedRequest&) { return live::ScriptedReply::silence(); };
    } else if (mode == QLatin1String("cut")) {
        master.handler = [](const live::ScriptedRequest&) { return live::ScriptedReply::cutConnection(); };
    } else if (mode == QLatin1String("refused")) {
        // The scripted master keeps running but is bypassed; the client is sent to a port without
        // a listener.
        port = live::refusedPort();
    } else {
        // A real token is granted, so the client gets as far as the live channel, which is then
        // refused.
        answerAuth(master, 200, R"({"lease_token": "tok"})");
        master.acceptWebSockets = false;
    }
    FakePlatform fake = testing::makeFakePlatformServices();
    VeltaSatelliteClient::Timings timings = live::fastTimings();
    // The silent row has to wait for this timeout in full, so it is cut from 2000 ms to 250 ms.
    timings.requestTimeout = 250ms;
    auto client = makeClient(fake, timings);
    VeltaSatelliteClientTestPeer peer(*client);
    // Must exist before the attempt, because the line looked for is written while it runs.
    testing::LogCapture log;

    QVERIFY(!QCoro::waitFor(client->connectToMaster(QStringLiteral("127.0.0.1"), port)));
    const QString endpoint = QStringLiteral("127.0.0.1:%1").arg(port);
    QCOMPARE(client->connectionState(), SatelliteConnectionState::disconnected);
    QCOMPARE(client->lastErrorCode(), std::optional<QString>(code));
    QCOMPARE(client->lastErrorMessage(), std::optional<QString>(message.arg(endpoint)));
    // Unlike a blank address, an address that was really tried stays set after the failure, so a
    // later attempt can use it.
    QCOMPARE(client->masterIp(), std::optional<QString>("127.0.0.1"));
    QCOMPARE(client->masterPort(), int(port));
    if (!logPrefix.isEmpty()) {
        // Exactly one line: the failure must be logged, and not twice.
        QCOMPARE(log.linesStartingWith(logPrefix.arg(endpoint)).size(), 1);
    }
    // Only a refused live channel reconnects by itself; the other failures leave it to the caller.
    QCOMPARE(peer.reconnectTimer() != nullptr && peer.reconnectTimer()->isActive(), reconnects);
    // The first retry has been planned but has not fired, since fastTimings puts its step at one
    // hour.
    QCOMPARE(peer.reconnectAttempt(), reconnects ? 1 : 0);
    // No half-open channel may be left behind, not even when the opening was refused.
    QVERIFY(peer.ws() == nullptr);
}

void TstAuth::snapshotThatFailsToParseStillConnects() {
    auto master = live::startSimulator();
    QVERIFY(master);
    // The warning threshold as a text fails the snapshot at that step, after the store name.
    master->replaceSnapshot(boost::json::object{
        {"store_name", "Chez Snapshot"}, {"kds_warning_minutes", "10"}, {"kitchen_orders", {}}});
    FakePlatform fake = testing::makeFakePlatformServices();
    auto client = makeClient(fake);
    testing::LogCapture log;

    QVERIFY(QCoro::waitFor(client->connectToMaster(QStringLiteral("127.0.0.1"), master->port())));
    QCOMPARE(client->connectionState(), SatelliteConnectionState::connected);
    QVERIFY(!client->lastErrorCode().has_value());
    // The lease was stored independently of the snapshot, so the failure does not cost the display
    // its session.
    QVERIFY(client->lease().has_value());
    QCOMPARE(client->storeName(), QStringLiteral("Chez Snapshot"));
    QCOMPARE(client->kdsWarningMinutes(), 8);
    QCOMPARE(log
                 .linesStartingWith(QStringLiteral(
                     "[VeltaSatelliteClient] Failed applying the snapshot of the authentication answer: "))
                 .size(),
             1);
    // Seen from the master, the channel is open as well, and there is just one.
    QCOMPARE(master->connectedSocketCount(), 1);
}

// "authRequests" counts what the simulator received, and "discovering" tells whether the client
// opened its UDP socket.
void TstAuth::startConnectsOrDiscovers_data() {
    QTest::addColumn<QString>("situation");
    QTest::addColumn<SatelliteConnectionState>("state");
    QTest::addColumn<int>("authRequests");
    QTest::addColumn<bool>("discovering");

    QTest::newRow("valid lease and address") << "valid" << SatelliteConnectionState::connected << 1 << false;
    // An expired lease is not even offered: no request is sent and discovery starts at once.
    QTest::newRow("expired lease") << "expired" << SatelliteConnectionState::discovering << 0 << true;
    QTest::newRow("no address") << "noAddress" << SatelliteConnectionState::discovering << 0 << true;
    // The master did answer, so searching the network for another one would not help; the client
    // waits for a code instead.
    QTest::newRow("master asks for pairing")
        << "pairing" << SatelliteConnectionState::pairingRequired << 1 << false;
    QTest::newRow("master revoked the display")
        << "revoked" << SatelliteConnectionState::revoked << 1 << false;
    // An attempt is made, but at a port without a listener, so the simulator counts 0 requests.
    // Discovery follows because the master may have moved.
    QTest::newRow("master does not answer")
        << "refused" << SatelliteConnectionState::discovering << 0 << true;
}

void TstAuth::startConnectsOrDiscovers() {
    QFETCH(QString, situation);
    QFETCH(SatelliteConnectionState, state);
    QFETCH(int, authRequests);
    QFETCH(bool, discovering);

    auto master = live::startSimulator();
    QVERIFY(master);
    const QString deviceId = QStringLiteral("kds-start-1");
    FakePlatform fake = testing::makeFakePlatformServices();
    // Stored before the client exists, so it takes this id and the lease issued below belongs to
    // it.
    fake.preferences->values.insert(kDeviceIdKey, deviceId);
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    // Issued by the simulator itself, so it will be recognised when offered; some situations below
    // replace it.
    QString token = master->issueLease(deviceId).token;
    quint16 port = master->port();
    if (situation == QLatin1String("expired")) {
        // It ended one second ago, so the client can tell from its own clock that the lease is of
        // no use.
        token = live::sampleLease(deviceId, nowMs - 1000).encodeToken();
    } else if (situation == QLatin1String("pairing")) {
        master->setPairingCode(QStringLiteral("111222"));
        token = live::sampleLease(deviceId, nowMs + 3600 * 1000).encodeToken(); // not signed by this master
    } else if (situation == QLatin1String("revoked")) {
        // Revoked after the lease was issued: the token is still within its time, and only the
        // master knows better.
        master->revokeDevice(deviceId);
    } else if (situation == QLatin1String("refused")) {
        port = live::refusedPort();
    }
    fake.credentials->secrets.insert(kTokenKey, token);
    // The port is left out together with the address, leaving a client that has a valid lease but
    // no place to offer it.
    if (situation != QLatin1String("noAddress")) {
        fake.preferences->values.insert(kIpKey, QStringLiteral("127.0.0.1"));
        fake.preferences->values.insert(kPortKey, QString::number(port));
    }
    auto client = makeClient(fake);
    VeltaSatelliteClientTestPeer peer(*client);

    // Waits for the whole start, including the automatic attempt and, where that fails, the switch
    // to discovery.
    QCoro::waitFor(client->init());
    QCOMPARE(client->connectionState(), state);
    QCOMPARE(master->requestsTo(QStringLiteral("/api/mesh/auth")).size(), authRequests);
    QCOMPARE(peer.udpSocket() != nullptr, discovering);
    if (situation == QLatin1String("refused")) {
        // The failed attempt leaves its error readable even though the state has already moved on
        // to discovering.
        QCOMPARE(client->lastErrorCode(), std::optional<QString>("NETWORK_ERROR"));
    }
}

void TstAuth::disposedClientIgnoresLateAnswer() {
    live::ScriptedMaster master;
    QVERIFY(master.start());
    master.handler = [](const live::ScriptedRequest&) {
        live::ScriptedReply reply = live::ScriptedReply::json(200, R"({"lease_token": "late-token"})");
        // Far enough that "at once" below cannot be mistaken for the answer, even on a busy machine.
        reply.delay = 3000ms;
        return reply;
    };
    FakePlatform fake = testing::makeFakePlatformServices();
    auto client = makeClient(fake);
    VeltaSatelliteClientTestPeer peer(*client);

    auto attempt = client->connectToMaster(QStringLiteral("127.0.0.1"), master.port());
    // Disposal has to hit a request that is really under way, so the test waits until the master
    // has received it.
    QTRY_COMPARE(master.requestsTo(QStringLiteral("/api/mesh/auth")).size(), 1);
    // Created after the attempt has begun, so the change to authenticating is not counted and the
    // expected number is 0.
    QSignalSpy changed(client.get(), &VeltaSatelliteClient::changed);
    QElapsedTimer clock;
    clock.start();
    // The client object stays alive after this call, which is why its fields can still be read
    // below.
    client->dispose();
    // The waiting attempt resumes at once (its request is aborted), not when the answer would come.
    QTRY_VERIFY_WITH_TIMEOUT(attempt.isReady(), 2000);
    QVERIFY(clock.elapsed() < 2500);
    // An aborted attempt ends normally with false; it neither throws nor hangs.
    QVERIFY(!QCoro::waitFor(attempt));

    // The clock started after the request had arrived, so the answer was due before it reached
    // 3000 ms. With 100 ms gone this waits another 3100; the check above keeps the result
    // positive.
    QTest::qWait(3200 - int(clock.elapsed())); // past the time the answer was due
    QCOMPARE(changed.count(), 0);
    // Neither memory nor store may hold the late token, and no change was announced.
    QVERIFY(!peer.leaseToken().has_value());
    QVERIFY(!fake.credentials->secrets.contains(kTokenKey));
    // The state stays where disposal found it, because a disposed client no longer updates itself.
    QCOMPARE(client->connectionState(), SatelliteConnectionState::authenticating);
    QVERIFY(master.requestsTo(QStringLiteral("/ws")).isEmpty());
}

// The guiless main creates a QCoreApplication, which provides the event loop these tests wait on
// without needing a display.
QTEST_GUILESS_MAIN(TstAuth)
#include "tst_auth.moc"
