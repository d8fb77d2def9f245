// The display's identity, remembered master register and lease, driven without a client: what a load
// takes from the stores, what a store writes back, the headers and authentication body built from it,
// and how the register's answers (a grant, a refusal) are read.

#include "core/models/json_readers.h"
#include "mesh_client/client_keys.h"
#include "mesh_client/session/device_session.h"
#include "support/fake_platform.h"
#include "support/log_capture.h"
#include "support_client.h"

#include <QCoroTask>
#include <QTest>

#include <algorithm>

using namespace velta;
using velta::testing::FakePlatform;
using namespace velta::testing::stored_keys;
namespace jr = velta::json_readers;

namespace {

const QString kStationKey = QString::fromLatin1(client_keys::kStationFilter);

// Builds a lease whose fields are fixed except for the two names. Equal arguments give an equal
// lease, so a test can call this again, or encode the result again, and compare it with an earlier
// one.
LanLeaseToken sampleLease(const QString& clientName = QStringLiteral("Bistro Atlas"),
                          const QString& symbol = QStringLiteral("€")) {
    LanLeaseToken lease;
    lease.deviceId = QStringLiteral("kds-7");
    lease.clientName = clientName;
    lease.currencySymbol = symbol;
    lease.validUntilMs = 4102444800000; // 2100
    lease.signature = QStringLiteral("sig");
    return lease;
}

// One session on its own fake stores, not yet loaded. The order of the members matters: they are
// initialised as declared, and session reads the stores out of fake, so fake has to come first.
struct SessionFixture {
    FakePlatform fake = testing::makeFakePlatformServices();
    DeviceSession session{fake.preferences, fake.credentials};
};

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data is not a test but fills the rows
// for the slot it is named after. The tests build their own stores, so none depends on what
// another left behind.
class TstDeviceSession : public QObject {
    Q_OBJECT

private slots:
    void loadTakesTheStoredLease_data();
    void loadTakesTheStoredLease();
    void loadWithoutStoresKeepsTheFreshIdentity();
    void disposedDuringLoadTakesNoLease();
    void persistRoundTripsThroughALoad();
    void clearStoredMasterAndLeaseKeepsMemory();
    void authRequestBody_data();
    void authRequestBody();
    void acceptAuthAnswer_data();
    void acceptAuthAnswer();
    void readRejection_data();
    void readRejection();
};

void TstDeviceSession::loadTakesTheStoredLease_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("taken");
    // The leading blank is part of the stored text. The load has to trim it, while the store keeps
    // it, which is why the test compares leaseToken() with the trimmed text and the store with the
    // untrimmed one.
    QTest::newRow("valid token, blanks around") << QStringLiteral(" ") + sampleLease().encodeToken() << true;
    QTest::newRow("not a token") << QStringLiteral("not a token!") << false;
    QTest::newRow("blank") << QStringLiteral("  ") << false;
}

// The answer of a load tells the client whether the store's names now come from a stored lease.
void TstDeviceSession::loadTakesTheStoredLease() {
    QFETCH(QString, stored);
    QFETCH(bool, taken);
    SessionFixture f;
    // The stores are filled before load(), since the session takes its values from them there.
    f.fake.credentials->secrets.insert(kTokenKey, stored);
    // Blanks around the address and a port stored as text: the base URL further down shows that
    // the first is trimmed and the second is read as the number 9000.
    f.fake.preferences->values.insert(kIpKey, QStringLiteral(" 10.0.0.5 "));
    f.fake.preferences->values.insert(kPortKey, QStringLiteral("9000"));

    QCOMPARE(QCoro::waitFor(f.session.load()), taken);
    // Lease and token go together here: text that cannot be decoded leaves both empty, so no
    // undecodable token is kept in memory to be presented later.
    QCOMPARE(f.session.lease().has_value(), taken);
    QCOMPARE(f.session.leaseToken(), taken ? std::optional<QString>(stored.trimmed()) : std::nullopt);
    // The master register is remembered apart from the lease, so the address is expected in all
    // three rows, also when load() answers false.
    QCOMPARE(f.session.masterBaseUrl(), std::optional<QString>("http://10.0.0.5:9000"));
    // A token that is not used is not removed either.
    QCOMPARE(f.fake.credentials->secrets.value(kTokenKey), stored);
}

// With no stores at all, load() does not fail its caller: it answers false, logs the reason and
// leaves the id made at construction, the default name and the default port in place.
void TstDeviceSession::loadWithoutStoresKeepsTheFreshIdentity() {
    DeviceSession session(nullptr, nullptr);
    const QString generated = session.deviceId();
    // The capture has to exist before the load, or the line would be written before anyone
    // collects it.
    testing::LogCapture log;
    QCOMPARE(QCoro::waitFor(session.load()), false);
    QCOMPARE(session.deviceId(), generated);
    QCOMPARE(session.deviceName(), QStringLiteral("Velta KDS"));
    QCOMPARE(session.masterPort(), DeviceSession::kDefaultMasterPort);
    QCOMPARE(
        log.linesStartingWith(QStringLiteral("[VeltaSatelliteClient] Failed loading preferences: ")).size(),
        1);
}

// A lease read back after the display was let go must not come back into a disposed session.
void TstDeviceSession::disposedDuringLoadTakesNoLease() {
    FakePlatform fake = testing::makeFakePlatformServices();
    // The test keeps its own pointer to the store, because it has to let the held read go after
    // the session has been given the same store.
    auto keyring = std::make_shared<testing::HoldingCredentialStore>();
    keyring->secrets.insert(kTokenKey, sampleLease().encodeToken());
    // While hold is set, a read of the store does not finish until release(), which stops load()
    // halfway.
    keyring->hold = true;
    DeviceSession session(fake.preferences, keyring);
    QCoro::Task<bool> loading = session.load();
    // One held read proves that load() has already reached the credential store and is waiting
    // there. Without this check the disposal could come before the read and the test would cover
    // another case.
    QCOMPARE(keyring->heldCount(), 1);
    session.dispose();
    keyring->release();
    // The task still has to finish after the disposal. It answers false although the token in the
    // store is a valid one.
    QCOMPARE(QCoro::waitFor(std::move(loading)), false);
    QVERIFY(!session.lease().has_value());
    QVERIFY(!session.leaseToken().has_value());
}

void TstDeviceSession::persistRoundTripsThroughALoad() {
    SessionFixture f;
    QCoro::waitFor(f.session.load());
    const QString token = sampleLease().encodeToken();
    f.session.setMaster(QStringLiteral("10.0.0.7"), 9100);
    f.session.setLease(LanLeaseToken::decodeToken(token), token);
    // The blanks are there to be lost: the second session must report "grill". The test does not
    // say whether the setter, the store or the load trims them.
    f.session.setStationFilter(QStringLiteral(" grill "));
    QCoro::waitFor(f.session.persist());
    // The token belongs in the credential store, so the plain preferences must hold nothing under
    // its key.
    QVERIFY(!f.fake.preferences->contains(kTokenKey));

    // The second session shares the stores with the first but none of its memory, so whatever it
    // reports below has been through a store. That includes the device id, which would otherwise
    // be a newly made one.
    DeviceSession next(f.fake.preferences, f.fake.credentials);
    QCOMPARE(QCoro::waitFor(next.load()), true);
    QCOMPARE(next.deviceId(), f.session.deviceId());
    QCOMPARE(next.masterIp(), std::optional<QString>("10.0.0.7"));
    QCOMPARE(next.masterPort(), 9100);
    QCOMPARE(next.stationFilter(), std::optional<QString>("grill"));
    QCOMPARE(next.leaseToken(), std::optional<QString>(token));
    QCOMPARE(next.lease(), LanLeaseToken::decodeToken(token));
}

void TstDeviceSession::clearStoredMasterAndLeaseKeepsMemory() {
    SessionFixture f;
    const QString token = sampleLease().encodeToken();
    f.fake.credentials->secrets.insert(kTokenKey, token);
    f.fake.preferences->values.insert(kIpKey, QStringLiteral("10.0.0.5"));
    f.fake.preferences->values.insert(kPortKey, 9000);
    // After this load memory and stores hold the same values, so the checks below can tell which
    // of the two was cleared.
    QCoro::waitFor(f.session.load());

    QCoro::waitFor(f.session.clearStoredMasterAndLease());
    QVERIFY(!f.fake.preferences->contains(kIpKey));
    QVERIFY(!f.fake.preferences->contains(kPortKey));
    QVERIFY(!f.fake.credentials->secrets.contains(kTokenKey));
    // Memory is the caller's to clear: a revocation and a disconnection clear it at different times.
    QCOMPARE(f.session.masterIp(), std::optional<QString>("10.0.0.5"));
    QCOMPARE(f.session.leaseToken(), std::optional<QString>(token));
    f.session.forgetMaster();
    f.session.forgetLease();
    QVERIFY(!f.session.masterBaseUrl().has_value());
    // Forgetting the master register also takes the port back to its default; 9000 must not be
    // left over for the next address.
    QCOMPARE(f.session.masterPort(), DeviceSession::kDefaultMasterPort);
    QVERIFY(!f.session.lease().has_value());
}

void TstDeviceSession::authRequestBody_data() {
    // A QVariant can tell "no code" from "a blank code". Both must end up as null in the body, and
    // a plain string column could not hold the two apart.
    QTest::addColumn<QVariant>("pairingCode"); // invalid: none
    QTest::addColumn<QString>("token");        // empty: no lease
    QTest::addColumn<QString>("station");      // empty: all stations
    QTest::addColumn<QString>("expected");
    QTest::newRow("first pairing with a code")
        << QVariant(" 123456 ") << ""
        << ""
        << R"({"device_id":"dev-1","device_name":"Passe","app_type":"kds","pairing_code":"123456","station_filter":null})";
    QTest::newRow("blank code is null")
        << QVariant("   ") << ""
        << "grill"
        << R"({"device_id":"dev-1","device_name":"Passe","app_type":"kds","pairing_code":null,"station_filter":"grill"})";
    // The keys differ in how they show a missing value: pairing_code and station_filter stay in
    // the body as null, while existing_lease_token is left out when there is no token, as in the
    // two rows above.
    QTest::newRow("reconnection presents the lease")
        << QVariant() << "tok"
        << ""
        << R"({"device_id":"dev-1","device_name":"Passe","app_type":"kds","pairing_code":null,"station_filter":null,"existing_lease_token":"tok"})";
}

void TstDeviceSession::authRequestBody() {
    QFETCH(QVariant, pairingCode);
    QFETCH(QString, token);
    QFETCH(QString, station);
    QFETCH(QString, expected);
    SessionFixture f;
    // The id is put in the store before the load, so that it takes the place of the generated one
    // and the expected text can be fixed.
    f.fake.preferences->values.insert(kDeviceIdKey, QStringLiteral("dev-1"));
    f.fake.preferences->values.insert(QString::fromLatin1(client_keys::kDeviceName), QStringLiteral("Passe"));
    QCoro::waitFor(f.session.load());
    f.session.setStationFilter(station);
    if (!token.isEmpty()) {
        // The token is set without a decoded lease: the body needs the token text alone.
        f.session.setLease(std::nullopt, token);
    }
    const std::optional<QString> code =
        pairingCode.isValid() ? std::optional<QString>(pairingCode.toString()) : std::nullopt;
    // The body is compared as text, so the order of the keys counts as well as their values.
    QCOMPARE(jr::toJsonText(f.session.authRequestBody(code)), expected);
}

void TstDeviceSession::acceptAuthAnswer_data() {
    const QString token = sampleLease().encodeToken();
    // The names differ from the defaults of sampleLease(), so a row shows whether a name came from
    // the lease object or from the token.
    const QString leaseJson =
        jr::toJsonText(sampleLease(QStringLiteral("Chez Sam"), QStringLiteral("$")).toJson());
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("expectedToken"); // "<none>": none
    QTest::addColumn<QString>("storeName");
    QTest::addColumn<QString>("symbol");
    QTest::newRow("token only: the lease is decoded from it")
        << QStringLiteral(R"({"lease_token":" %1 "})").arg(token) << token << "Bistro Atlas"
        << "€";
    QTest::newRow("lease object without token: the token is encoded from it")
        << QStringLiteral(R"({"lease":%1})").arg(leaseJson)
        << sampleLease(QStringLiteral("Chez Sam"), QStringLiteral("$")).encodeToken() << "Chez Sam"
        << "$";
    // Three sources rank here: the token carries "Bistro Atlas" and "€", but the names beside it
    // in the answer are used, after trimming.
    QTest::newRow("the answer's names win over the lease's")
        << QStringLiteral(R"({"lease_token":"%1","store_name":" Dar Zitoun ","currency_symbol":"DH"})")
               .arg(token)
        << token << "Dar Zitoun"
        << "DH";
    QTest::newRow("no lease at all forgets the old token") << QStringLiteral("{}") << "<none>"
                                                           << ""
                                                           << "";
}

void TstDeviceSession::acceptAuthAnswer() {
    QFETCH(QString, answer);
    QFETCH(QString, expectedToken);
    QFETCH(QString, storeName);
    QFETCH(QString, symbol);
    SessionFixture f;
    // An earlier token is in place in every row, so that one surviving an answer would show up in
    // the comparison below.
    f.session.setLease(std::nullopt, QStringLiteral("old-token"));

    const DeviceSession::Grant grant = f.session.acceptAuthAnswer(jr::parseJson(answer)->as_object());
    QCOMPARE(f.session.leaseToken().value_or(QStringLiteral("<none>")), expectedToken);
    QCOMPARE(f.session.lease().has_value(), expectedToken != QLatin1String("<none>"));
    QCOMPARE(grant.storeName, storeName);
    QCOMPARE(grant.currencySymbol, symbol);
    // The bearer header follows the new token.
    const HttpHeaders headers = f.session.authHeaders(false);
    const bool bearer = std::any_of(headers.cbegin(), headers.cend(), [&](const auto& header) {
        return header.first == "Authorization" && header.second == "Bearer " + expectedToken.toUtf8();
    });
    QCOMPARE(bearer, expectedToken != QLatin1String("<none>"));
}

void TstDeviceSession::readRejection_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<SatelliteConnectionState>("state");
    QTest::addColumn<QString>("code");
    // Just the start of the message is compared, so the text may go on with advice to the user.
    QTest::addColumn<QString>("messageStart");
    QTest::addColumn<bool>("revoked");
    QTest::newRow("pairing required") << R"({"error_code":"PAIRING_REQUIRED"})" << 401
                                      << SatelliteConnectionState::pairingRequired << "PAIRING_REQUIRED"
                                      << "Code d'appairage requis" << false;
    // The code is found under "code" as well as "error_code", and "error" in the next row. It is
    // compared and reported in upper case: "invalid_pairing_code" becomes "INVALID_PAIRING_CODE".
    QTest::newRow("wrong code, lower case under another key")
        << R"({"code":"invalid_pairing_code"})" << 403 << SatelliteConnectionState::pairingRequired
        << "INVALID_PAIRING_CODE"
        << "Code d'appairage incorrect" << false;
    QTest::newRow("revoked with the register's message")
        << R"({"error":"DEVICE_REVOKED","message":" Retiré par le gérant "})" << 403
        << SatelliteConnectionState::revoked << "DEVICE_REVOKED"
        << "Retiré par le gérant" << true;
    // Without a code one is made from the HTTP status, 401 giving "HTTP_401", so errorCode is not
    // empty even for an empty answer.
    QTest::newRow("no code") << "{}" << 401 << SatelliteConnectionState::disconnected << "HTTP_401"
                             << "Accès refusé par la caisse principale (HTTP 401)." << false;
    // An unknown code is passed on as it came, but state and message fall back to those of a plain
    // refusal, here with status 403 in the text.
    QTest::newRow("unknown code keeps its text")
        << R"({"error_code":"INVALID_LEASE"})" << 403 << SatelliteConnectionState::disconnected
        << "INVALID_LEASE"
        << "Accès refusé par la caisse principale (HTTP 403)." << false;
}

void TstDeviceSession::readRejection() {
    QFETCH(QString, body);
    QFETCH(int, status);
    QFETCH(SatelliteConnectionState, state);
    QFETCH(QString, code);
    QFETCH(QString, messageStart);
    QFETCH(bool, revoked);
    // readRejection() is static: it turns an answer into a value and has no session to change.
    // Acting on revoked is left to whoever called it.
    const DeviceSession::Rejection rejection =
        DeviceSession::readRejection(jr::parseJson(body)->as_object(), status);
    QCOMPARE(rejection.state, state);
    QCOMPARE(rejection.errorCode, code);
    QVERIFY2(rejection.message.startsWith(messageStart), qPrintable(rejection.message));
    QCOMPARE(rejection.revoked, revoked);
}

// Runs the tests under a QCoreApplication, which gives QCoro::waitFor an event loop without
// needing a display. The moc file is included below because the Q_OBJECT class is declared in this
// source file.
QTEST_GUILESS_MAIN(TstDeviceSession)
#include "tst_device_session.moc"
