// The client's identity, settings and lease as `init` loads them from the stores, and the settings it
// writes back.

#include "core/models/json_readers.h"
#include "core/utils/velta_currency.h"
#include "mesh_client/client_keys.h"
#include "mesh_client/velta_satellite_client.h"
#include "support/fake_platform.h"
#include "support/log_capture.h"
#include "support/satellite_client_peer.h"
#include "support_client.h"

#include <QCoroTask>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

using namespace velta;
using velta::testing::FakePlatform;
using namespace velta::testing::stored_keys;

namespace {

const QString kDeviceNameKey = QString::fromLatin1(client_keys::kDeviceName);
const QString kStationKey = QString::fromLatin1(client_keys::kStationFilter);

// The fixed time the clients take as now. It is in local time, but lease times are computed as
// offsets from it, so the time zone of the machine does not matter.
const QDateTime kNow = QDateTime(QDate(2024, 3, 14), QTime(12, 0));

// The validity end is given in absolute milliseconds, so a test passes kNow plus or minus an
// offset to get a valid or an expired lease.
LanLeaseToken sampleLease(qint64 validUntilMs, const QString& clientName = QStringLiteral("Bistro Atlas"),
                          const QString& symbol = QStringLiteral("€")) {
    LanLeaseToken lease;
    lease.deviceId = QStringLiteral("kds-7");
    lease.deviceName = QStringLiteral("Grill");
    lease.clientName = clientName;
    lease.masterIp = QStringLiteral("127.0.0.1");
    lease.currencySymbol = symbol;
    lease.issuedAtMs = kNow.toMSecsSinceEpoch() - 1000;
    lease.validUntilMs = validUntilMs;
    lease.signature = QStringLiteral("sig");
    return lease;
}

// A UDP port nobody else listens on, so that the discovery `init` ends with never meets another test.
int freeUdpPort() {
    QUdpSocket probe;
    // Port 0 lets the system choose a free port. The probe closes when the function returns, which
    // frees the number for the client to use.
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

// The client shares the stores of the fake, so a test can seed them before init, make them fail
// later and inspect what was written. The clock always returns kNow.
std::unique_ptr<VeltaSatelliteClient> makeClient(const FakePlatform& fake) {
    auto client = std::make_unique<VeltaSatelliteClient>(fake.services, VeltaSatelliteClient::Timings{},
                                                         [] { return kNow; });
    // Set before init runs, because init can end by opening discovery on this port.
    client->setDiscoveryPort(freeUdpPort());
    return client;
}

} // namespace

// The usual pattern is to seed the fake stores, run the client's init and compare the fields with
// the stores. Where a test needs a state without a connection, it sets the fields through the test
// peer.
class TstClientState : public QObject {
    Q_OBJECT

private slots:
    void init();
    void firstStartWritesIdentity();
    void storedSettingsAreRead_data();
    void storedSettingsAreRead();
    void overlongStoredIdentity_data();
    void overlongStoredIdentity();
    void identitySurvivesRestart();
    void storedLease_data();
    void storedLease();
    void tokenNeverInLogOrPreferences();
    void storeFailuresKeepWhatWasLoaded();
    void setStationFilter_data();
    void setStationFilter();
    void persistConnectionState();
    void persistFailureIsLogged();
    void clearPersistedLeaseKeepsFields();
    void authHeaders_data();
    void authHeaders();
    void tryDecodeMap_data();
    void tryDecodeMap();
    void storeName_data();
    void storeName();
    void masterBaseUrl_data();
    void masterBaseUrl();
};

// Qt Test calls this slot before each test function and each data row; it is not the client's
// init. The currency symbol is global to the process and loading a lease changes it, so without
// this reset a row expecting "DH" could see the "€" of the row before.
void TstClientState::init() {
    VeltaCurrency::setCurrentSymbol(QStringLiteral("DH"));
}

void TstClientState::firstStartWritesIdentity() {
    FakePlatform fake = testing::makeFakePlatformServices();
    auto client = makeClient(fake);
    QSignalSpy changed(client.get(), &VeltaSatelliteClient::changed);
    // The identity already exists after construction. init has to store this one, not generate
    // another.
    const QString generated = client->deviceId();

    QCoro::waitFor(client->init());

    // The 4 that opens the third group is the UUID version, and 8, 9, a or b at the start of the
    // fourth is the variant. The text must be lowercase and without braces.
    static const QRegularExpression uuid4(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QVERIFY2(uuid4.match(client->deviceId()).hasMatch(), qPrintable(client->deviceId()));
    QCOMPARE(client->deviceId(), generated);
    QCOMPARE(fake.preferences->storedText(kDeviceIdKey), std::optional<QString>(generated));
    QCOMPARE(client->deviceName(), QStringLiteral("Velta KDS"));
    QCOMPARE(fake.preferences->storedText(kDeviceNameKey), std::optional<QString>("Velta KDS"));
    // Nothing else is invented on a first start.
    QVERIFY(!fake.preferences->contains(kStationKey));
    QVERIFY(!fake.preferences->contains(kIpKey));
    QVERIFY(!fake.preferences->contains(kPortKey));
    QVERIFY(fake.credentials->secrets.isEmpty());
    // The default port applies in memory only: the checks above show that no port was stored.
    QCOMPARE(client->masterPort(), 8089);
    QVERIFY(!client->masterIp().has_value());
    QVERIFY(!client->lease().has_value());
    // Without a lease nothing is tried: the display listens for master registers instead.
    QCOMPARE(client->connectionState(), SatelliteConnectionState::discovering);
    QCOMPARE(client->storeName(), QStringLiteral("Velta POS"));
    QCOMPARE(changed.count(), 2); // settings loaded, then discovering
    // Two displays never share an identity.
    auto other = makeClient(testing::makeFakePlatformServices());
    // This client has not run init, so the comparison is between two freshly generated identities.
    QVERIFY(other->deviceId() != client->deviceId());
}

void TstClientState::storedSettingsAreRead_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");   // the field after init; "<none>" for none
    QTest::addColumn<QVariant>("afterInit"); // what the store holds after init

    // The two blank-padded forms differ on purpose: the field shows "abc-123" while the store
    // keeps " abc-123 ". Trimming happens on reading and does not cause a write.
    QTest::newRow("device id trimmed, not rewritten") << kDeviceIdKey << QVariant(" abc-123 ") << "deviceId"
                                                      << "abc-123" << QVariant(" abc-123 ");
    // The one row where init changes the store: a display must have a name, so the default takes
    // the place of the blank one in both places.
    QTest::newRow("blank device name replaced and written back")
        << kDeviceNameKey << QVariant("   ") << "deviceName"
        << "Velta KDS" << QVariant("Velta KDS");
    QTest::newRow("device name trimmed") << kDeviceNameKey << QVariant("  Passe  ") << "deviceName"
                                         << "Passe" << QVariant("  Passe  ");
    QTest::newRow("station filter trimmed") << kStationKey << QVariant(" grill ") << "stationFilter"
                                            << "grill" << QVariant(" grill ");
    // Unlike the device name, a filter has no default, so blank means none and the stored blanks
    // are left alone.
    QTest::newRow("blank station filter is none") << kStationKey << QVariant("  ") << "stationFilter"
                                                  << "<none>" << QVariant("  ");
    QTest::newRow("master ip trimmed") << kIpKey << QVariant(" 10.0.0.5 ") << "masterIp"
                                       << "10.0.0.5" << QVariant(" 10.0.0.5 ");
    QTest::newRow("blank master ip is none") << kIpKey << QVariant("   ") << "masterIp"
                                             << "<none>" << QVariant("   ");
    QTest::newRow("port as integer") << kPortKey << QVariant(9000) << "masterPort"
                                     << "9000" << QVariant(9000);
    // The port is accepted as an integer and as text; both forms must give the same kind of
    // result.
    QTest::newRow("port as text after restart") << kPortKey << QVariant("8090") << "masterPort"
                                                << "8090" << QVariant("8090");
    // Text that is not a number falls back to 8089 without overwriting what is stored.
    QTest::newRow("unreadable port gives default") << kPortKey << QVariant("port") << "masterPort"
                                                   << "8089" << QVariant("port");
}

void TstClientState::storedSettingsAreRead() {
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    QFETCH(QVariant, afterInit);

    FakePlatform fake = testing::makeFakePlatformServices();
    // Written straight into the map behind the fake store, as if an earlier run had left it there.
    fake.preferences->values.insert(key, stored);
    auto client = makeClient(fake);
    QCoro::waitFor(client->init());

    // Turns a missing value into the marker the rows use, since a QString column cannot hold an
    // empty optional.
    const auto text = [](const std::optional<QString>& v) { return v.value_or(QStringLiteral("<none>")); };
    QString actual;
    if (field == QLatin1String("deviceId")) {
        actual = client->deviceId();
    } else if (field == QLatin1String("deviceName")) {
        actual = client->deviceName();
    } else if (field == QLatin1String("stationFilter")) {
        actual = text(client->stationFilter());
    } else if (field == QLatin1String("masterIp")) {
        actual = text(client->masterIp());
    } else {
        // The port is the remaining case, so a misspelt field name in a row would end up here too.
        actual = QString::number(client->masterPort());
    }
    QCOMPARE(actual, expected);
    // Checks the store as well as the field, which is what separates a value trimmed on reading
    // from one written back.
    QCOMPARE(fake.preferences->values.value(key), afterInit);
}

void TstClientState::overlongStoredIdentity_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("kept");
    // The three keys share one limit, tested on both sides: 256 characters is the longest accepted
    // value and 257 the shortest refused one.
    for (const QString& key : {kDeviceIdKey, kDeviceNameKey, kStationKey}) {
        QTest::addRow("%s of 256 characters kept", qPrintable(key)) << key << 256 << true;
        QTest::addRow("%s of 257 characters refused", qPrintable(key)) << key << 257 << false;
        // 1 << 20 is 1,048,576 characters.
        QTest::addRow("%s of 1 MB refused", qPrintable(key)) << key << (1 << 20) << false;
    }
}

// A damaged store must not put a megabyte into the live channel's address: an overlong value counts as
// no value, and what replaces it is what a first start would have written.
void TstClientState::overlongStoredIdentity() {
    QFETCH(QString, key);
    QFETCH(int, length);
    QFETCH(bool, kept);
    const QString stored = QString(length, QLatin1Char('k'));
    FakePlatform fake = testing::makeFakePlatformServices();
    // The blanks show that the length is measured after trimming: the 256 row stores 260
    // characters and must still be kept.
    fake.preferences->values.insert(key, QVariant(QStringLiteral("  ") + stored + QStringLiteral("  ")));
    auto client = makeClient(fake);
    // Taken before init, because a refused stored identity must leave this generated one in place.
    const QString generatedId = client->deviceId();
    QCoro::waitFor(client->init());

    const std::optional<QString> written = fake.preferences->storedText(key);
    if (key == kDeviceIdKey) {
        QCOMPARE(client->deviceId(), kept ? stored : generatedId);
        // The write is checked only for a refused value, where the replacement must overwrite the
        // overlong text so that the next start does not meet it again.
        if (!kept) {
            QCOMPARE(written, std::optional<QString>(generatedId));
        }
    } else if (key == kDeviceNameKey) {
        QCOMPARE(client->deviceName(), kept ? stored : QStringLiteral("Velta KDS"));
        if (!kept) {
            QCOMPARE(written, std::optional<QString>(QStringLiteral("Velta KDS")));
        }
    } else {
        // A refused filter becomes none; there is no default to replace it with.
        QCOMPARE(client->stationFilter(), kept ? std::optional<QString>(stored) : std::nullopt);
    }
}

void TstClientState::identitySurvivesRestart() {
    FakePlatform fake = testing::makeFakePlatformServices();
    auto first = makeClient(fake);
    QCoro::waitFor(first->init());
    const QString id = first->deviceId();
    // The first client ends before the second starts, as in a restart. The stores live in the fake
    // and keep what it wrote.
    first->dispose();

    auto second = makeClient(fake);
    // A new client starts with an identity of its own. The difference proves that the equality
    // after init comes from the store.
    QVERIFY(second->deviceId() != id);
    QCoro::waitFor(second->init());
    QCOMPARE(second->deviceId(), id);
    // One write over two starts: the first stored the generated values, the second read them and
    // wrote nothing.
    QCOMPARE(fake.preferences->writeCount(kDeviceIdKey), 1);
    QCOMPARE(fake.preferences->writeCount(kDeviceNameKey), 1);
}

void TstClientState::storedLease_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("storeName");
    QTest::addColumn<QString>("symbol");

    // One hour in milliseconds, 3,600,000. Added to kNow it gives a valid lease, subtracted an
    // expired one.
    const qint64 hour = 3600 * 1000;
    const qint64 now = kNow.toMSecsSinceEpoch();
    QTest::newRow("valid lease") << sampleLease(now + hour).encodeToken() << true << "Bistro Atlas"
                                 << "€";
    // Expired leases are kept: the master register may renew them at the next connection.
    QTest::newRow("expired lease") << sampleLease(now - hour).encodeToken() << true << "Bistro Atlas"
                                   << "€";
    // The blanks are around the encoded token, whereas the next row has them inside the lease
    // fields.
    QTest::newRow("blanks around the token")
        << QStringLiteral("  ") + sampleLease(now + hour).encodeToken() + QStringLiteral("\n") << true
        << "Bistro Atlas"
        << "€";
    QTest::newRow("client name and symbol trimmed")
        << sampleLease(now + hour, QStringLiteral("  Chez Sam "), QStringLiteral(" $ ")).encodeToken() << true
        << "Chez Sam"
        << "$";
    // An empty name in a loaded lease is taken as it is. The "Velta POS" default belongs to a
    // client without a lease.
    QTest::newRow("empty client name") << sampleLease(now + hour, QString()).encodeToken() << true << ""
                                       << "€";
    // "DH" is the symbol set by the init slot before the row runs: a blank symbol in the lease
    // must not erase it.
    QTest::newRow("blank symbol keeps the current one")
        << sampleLease(now + hour, QStringLiteral("Bistro"), QStringLiteral("  ")).encodeToken() << true
        << "Bistro"
        << "DH";
    QTest::newRow("not base64url") << QStringLiteral("not a token!") << false << "Velta POS"
                                   << "DH";
    // The text decodes without trouble, but the content is a list where a lease needs an object,
    // so the failure comes one step later than in the row above.
    QTest::newRow("base64url of a JSON list")
        << QString::fromLatin1(QByteArray("[1,2]").toBase64(QByteArray::Base64UrlEncoding)) << false
        << "Velta POS"
        << "DH";
    QTest::newRow("blank") << QStringLiteral("   ") << false << "Velta POS"
                           << "DH";
}

void TstClientState::storedLease() {
    QFETCH(QString, stored);
    QFETCH(bool, loaded);
    QFETCH(QString, storeName);
    QFETCH(QString, symbol);

    FakePlatform fake = testing::makeFakePlatformServices();
    fake.credentials->secrets.insert(kTokenKey, stored);
    auto client = makeClient(fake);
    QCoro::waitFor(client->init());

    VeltaSatelliteClientTestPeer peer(*client);
    QCOMPARE(client->lease().has_value(), loaded);
    // The token text and the decoded lease are set together or not at all.
    QCOMPARE(peer.leaseToken().has_value(), loaded);
    if (loaded) {
        // The client keeps the token without its surrounding blanks, since this is the text it
        // later sends and stores.
        QCOMPARE(*peer.leaseToken(), stored.trimmed());
        QCOMPARE(client->lease(), LanLeaseToken::decodeToken(stored));
    }
    QCOMPARE(client->storeName(), storeName);
    QCOMPARE(client->currencySymbol(), symbol);
    // Loading the lease also sets the global symbol, not only the one the client reports.
    QCOMPARE(VeltaCurrency::currentSymbol(), symbol);
    // An unusable token is ignored, not deleted.
    QCOMPARE(fake.credentials->secrets.value(kTokenKey), stored);
    QCOMPARE(fake.credentials->removeCount(kTokenKey), 0);
}

void TstClientState::tokenNeverInLogOrPreferences() {
    // Valid for one minute after kNow, so the clients built with the fixed clock see a current
    // lease.
    const QString token = sampleLease(kNow.toMSecsSinceEpoch() + 60000).encodeToken();
    FakePlatform fake = testing::makeFakePlatformServices();
    fake.credentials->secrets.insert(kTokenKey, token);
    fake.preferences->values.insert(kIpKey, QStringLiteral("127.0.0.1"));
    // Port 1: the automatic connection of `init` is refused at once instead of reaching a real server.
    fake.preferences->values.insert(kPortKey, QStringLiteral("1"));

    // Started before the client is built, so that lines printed during construction are captured
    // too.
    testing::LogCapture log;
    auto client = makeClient(fake);
    QCoro::waitFor(client->init());
    // The client must really hold the token here; otherwise its absence from the log would mean
    // nothing.
    QVERIFY(client->lease().has_value());
    VeltaSatelliteClientTestPeer peer(*client);
    // The successful path first, with a lease loaded, so that the preferences checked below
    // include what a normal save writes.
    QCoro::waitFor(peer.persistConnectionState());
    // The failure paths print their errors: none of them may carry the token.
    fake.credentials->failWrites = true;
    QCoro::waitFor(peer.persistConnectionState());
    // A second client goes through the failing load, while the token is still in the credential
    // store.
    fake.preferences->failReads = true;
    auto again = makeClient(fake);
    QCoro::waitFor(again->init());

    // With an empty log the two checks after it would pass without testing anything.
    QVERIFY(!log.lines().isEmpty());
    QVERIFY2(!log.contains(token), qPrintable(log.text()));
    // The first 24 characters alone must not appear either, which catches a token that was
    // shortened before printing.
    QVERIFY(!log.contains(token.left(24)));
    // Looks at each stored preference under whatever key it was saved. On failure the key is
    // printed, not the value.
    for (auto it = fake.preferences->values.cbegin(); it != fake.preferences->values.cend(); ++it) {
        QVERIFY2(!it.value().toString().contains(token.left(24)), qPrintable(it.key()));
    }
    QVERIFY(!fake.preferences->contains(kTokenKey));
    // The refused write left the earlier token in place.
    QCOMPARE(fake.credentials->secrets.value(kTokenKey), token);
}

void TstClientState::storeFailuresKeepWhatWasLoaded() {
    {
        // Each case has its own scope, so its log capture and client are gone before the next case
        // starts.
        FakePlatform fake = testing::makeFakePlatformServices();
        fake.preferences->values.insert(kDeviceIdKey, QStringLiteral("kds-1"));
        fake.preferences->failReads = true;
        testing::LogCapture log;
        auto client = makeClient(fake);
        QSignalSpy changed(client.get(), &VeltaSatelliteClient::changed);
        const QString generated = client->deviceId();
        QCoro::waitFor(client->init());
        // The stored "kds-1" could not be read, so the client goes on with the identity it
        // generated at construction.
        QCOMPARE(client->deviceId(), generated);
        QCOMPARE(client->deviceName(), QStringLiteral("Velta KDS"));
        // The whole line is compared, so a change to the prefix or to the error text breaks this
        // test.
        QVERIFY(log.lines().contains(QStringLiteral(
            "[VeltaSatelliteClient] Failed loading preferences: preferences store unavailable")));
        QCOMPARE(changed.count(), 2); // what was loaded, then discovering
    }
    {
        // The credential store fails after the settings were read: they stay.
        FakePlatform fake = testing::makeFakePlatformServices();
        fake.preferences->values.insert(kIpKey, QStringLiteral("10.0.0.9"));
        fake.credentials->failReads = true;
        testing::LogCapture log;
        auto client = makeClient(fake);
        QCoro::waitFor(client->init());
        // Settings are read before the credentials, so the address is already in the field when
        // the second store fails and is not rolled back.
        QCOMPARE(client->masterIp(), std::optional<QString>("10.0.0.9"));
        QVERIFY(!client->lease().has_value());
        // The failure is reported once for the whole load, not once per value.
        QCOMPARE(log.linesStartingWith(QStringLiteral("[VeltaSatelliteClient] Failed loading preferences: "))
                     .size(),
                 1);
    }
}

// An empty expected text stands for no filter, both in the field and in the store.
void TstClientState::setStationFilter_data() {
    QTest::addColumn<QVariant>("code"); // invalid = none
    QTest::addColumn<QString>("expected");
    QTest::newRow("code trimmed") << QVariant(" pizza ") << "pizza";
    QTest::newRow("blank removes") << QVariant("   ") << "";
    QTest::newRow("none removes") << QVariant() << "";
}

void TstClientState::setStationFilter() {
    QFETCH(QVariant, code);
    QFETCH(QString, expected);

    FakePlatform fake = testing::makeFakePlatformServices();
    // Starts with a filter in place, so that a removal has something to remove.
    fake.preferences->values.insert(kStationKey, QStringLiteral("grill"));
    auto client = makeClient(fake);
    QCoro::waitFor(client->init());
    // Attached after init, so the notifications of the start are not counted.
    QSignalSpy changed(client.get(), &VeltaSatelliteClient::changed);

    const std::optional<QString> arg =
        code.isValid() ? std::optional<QString>(code.toString()) : std::nullopt;
    QCoro::waitFor(client->setStationFilter(arg));
    QCOMPARE(changed.count(), 1);
    if (expected.isEmpty()) {
        QVERIFY(!client->stationFilter().has_value());
        // Removing the filter deletes the key; it does not store an empty text.
        QVERIFY(!fake.preferences->contains(kStationKey));
    } else {
        QCOMPARE(client->stationFilter(), std::optional<QString>(expected));
        QCOMPARE(fake.preferences->storedText(kStationKey), std::optional<QString>(expected));
    }

    // A store that refuses the write does not keep the filter from applying.
    fake.preferences->failWrites = true;
    QCoro::waitFor(client->setStationFilter(QStringLiteral("bar")));
    QCOMPARE(client->stationFilter(), std::optional<QString>("bar"));
    // One more notification than before: the failed write does not suppress it.
    QCOMPARE(changed.count(), 2);
}

void TstClientState::persistConnectionState() {
    FakePlatform fake = testing::makeFakePlatformServices();
    fake.preferences->values.insert(kStationKey, QStringLiteral("grill"));
    auto client = makeClient(fake);
    QCoro::waitFor(client->init());
    VeltaSatelliteClientTestPeer peer(*client);

    // Without an address or a token, only the identity is written; no key is ever removed.
    QCoro::waitFor(client->setStationFilter(std::nullopt));
    // Put into the map after init, so the client does not know this address. Direct inserts are
    // not counted as writes, hence the expected count of 0 below.
    fake.preferences->values.insert(kIpKey, QStringLiteral("10.0.0.1"));
    QCoro::waitFor(peer.persistConnectionState());
    // One write by init on a first start and one by this save. The identity is written each time,
    // even when unchanged.
    QCOMPARE(fake.preferences->writeCount(kDeviceIdKey), 2);
    QCOMPARE(fake.preferences->writeCount(kDeviceNameKey), 2);
    QCOMPARE(fake.preferences->writeCount(kIpKey), 0);
    QCOMPARE(fake.preferences->writeCount(kPortKey), 0);
    // The client has no address, yet the stored one survives: a missing field means leave the key
    // alone, not delete it.
    QVERIFY(fake.preferences->contains(kIpKey));
    QVERIFY(fake.credentials->secrets.isEmpty());

    // The peer hands out references to the client's own fields, so these assignments set up a
    // connected state without a master register.
    peer.masterIp() = QStringLiteral("10.0.0.5");
    peer.masterPort() = 9000;
    peer.leaseToken() = QStringLiteral("token-text");
    peer.stationFilter() = QStringLiteral("bar");
    QCoro::waitFor(peer.persistConnectionState());
    QCOMPARE(fake.preferences->storedText(kIpKey), std::optional<QString>("10.0.0.5"));
    // Read back as an integer, the form in which the client writes the port.
    QCOMPARE(fake.preferences->getInt(kPortKey), std::optional<qint64>(9000));
    QCOMPARE(fake.preferences->storedText(kStationKey), std::optional<QString>("bar"));
    QCOMPARE(fake.credentials->secrets.value(kTokenKey), QStringLiteral("token-text"));
    // The token goes to the credential store alone and must leave no copy in the preferences.
    QVERIFY(!fake.preferences->contains(kTokenKey));
}

void TstClientState::persistFailureIsLogged() {
    FakePlatform fake = testing::makeFakePlatformServices();
    auto client = makeClient(fake);
    VeltaSatelliteClientTestPeer peer(*client);
    // init is not run here: the fields are set directly, so the save below is the first thing to
    // touch the stores.
    peer.masterIp() = QStringLiteral("10.0.0.5");
    peer.leaseToken() = QStringLiteral("token-text");
    peer.stationFilter() = QStringLiteral("bar");
    fake.credentials->failWrites = true;

    testing::LogCapture log;
    QCoro::waitFor(peer.persistConnectionState());
    // Compares the whole log, so the failure must give exactly one line and nothing else may be
    // printed.
    QCOMPARE(log.lines(),
             QStringList{QStringLiteral(
                 "[VeltaSatelliteClient] Failed persisting lease: credential store unavailable")});
    // The failure ended the step: the filter after the token was not written.
    QVERIFY(fake.preferences->contains(kIpKey));
    QVERIFY(!fake.preferences->contains(kStationKey));
}

void TstClientState::clearPersistedLeaseKeepsFields() {
    const QString token = sampleLease(kNow.toMSecsSinceEpoch() + 60000).encodeToken();
    FakePlatform fake = testing::makeFakePlatformServices();
    fake.credentials->secrets.insert(kTokenKey, token);
    auto client = makeClient(fake);
    QCoro::waitFor(client->init());
    VeltaSatelliteClientTestPeer peer(*client);

    QCoro::waitFor(peer.clearPersistedLease());
    QVERIFY(!fake.credentials->secrets.contains(kTokenKey));
    // Only the stored copy is gone. The running client keeps its lease and token and can go on
    // using them.
    QVERIFY(client->lease().has_value());
    QCOMPARE(peer.leaseToken(), std::optional<QString>(token));

    fake.credentials->failWrites = true;
    // Started only now, so lines printed during init cannot disturb the check for an empty log.
    testing::LogCapture log;
    QCoro::waitFor(peer.clearPersistedLease()); // swallowed silently
    QVERIFY(log.lines().isEmpty());
}

// The lists are compared element by element, so the rows fix the order of the headers as well as
// their content.
void TstClientState::authHeaders_data() {
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("withContentType");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("all four") << "tok" << true
                              << QStringList{"Content-Type: application/json", "X-Velta-Device-Id: dev-1",
                                             "X-Velta-App-Type: kds", "Authorization: Bearer tok"};
    QTest::newRow("without content type")
        << "tok" << false
        << QStringList{"X-Velta-Device-Id: dev-1", "X-Velta-App-Type: kds", "Authorization: Bearer tok"};
    // Without a token the Authorization header is left out, but the device still identifies
    // itself.
    QTest::newRow("no lease") << "<none>" << true
                              << QStringList{"Content-Type: application/json", "X-Velta-Device-Id: dev-1",
                                             "X-Velta-App-Type: kds"};
    // An empty token is a present value with no text. It must be treated like none, not sent as a
    // bare "Bearer ".
    QTest::newRow("empty token") << "" << false
                                 << QStringList{"X-Velta-Device-Id: dev-1", "X-Velta-App-Type: kds"};
}

void TstClientState::authHeaders() {
    QFETCH(QString, token);
    QFETCH(bool, withContentType);
    QFETCH(QStringList, expected);

    FakePlatform fake = testing::makeFakePlatformServices();
    // A known identity in place of the generated one, so that the expected header can be written
    // out in the row.
    fake.preferences->values.insert(kDeviceIdKey, QStringLiteral("dev-1"));
    auto client = makeClient(fake);
    QCoro::waitFor(client->init());
    VeltaSatelliteClientTestPeer peer(*client);
    // Overrides the field after init, which keeps the case of no token apart from that of an empty
    // one.
    peer.leaseToken() = token == QLatin1String("<none>") ? std::nullopt : std::optional<QString>(token);

    QStringList actual;
    for (const auto& [name, value] : peer.authHeaders(withContentType)) {
        actual.append(QString::fromUtf8(name + ": " + value));
    }
    QCOMPARE(actual, expected);
}

// The rule behind the rows is that only a complete JSON object is returned; other input gives an
// empty object and no error.
void TstClientState::tryDecodeMap_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // compact JSON of the result
    QTest::newRow("empty") << ""
                           << "{}";
    QTest::newRow("blanks") << " \n\t"
                            << "{}";
    QTest::newRow("object") << R"( {"a":1,"b":"x"} )"
                            << R"({"a":1,"b":"x"})";
    QTest::newRow("nested") << R"({"lease":{"device_id":"d"}})"
                            << R"({"lease":{"device_id":"d"}})";
    // Valid JSON, as in the three rows after it, but not an object, so there is nothing a caller
    // could read by name.
    QTest::newRow("list") << "[1,2]"
                          << "{}";
    QTest::newRow("number") << "12"
                            << "{}";
    QTest::newRow("text") << R"("hello")"
                          << "{}";
    QTest::newRow("null") << "null"
                          << "{}";
    // Stands for an error page received where a JSON answer was expected.
    QTest::newRow("not JSON") << "<html>502</html>"
                              << "{}";
    QTest::newRow("cut short") << R"({"a":)"
                               << "{}";
    // The leading object is complete, but the text after it makes the whole input invalid; the
    // part that parsed is not returned.
    QTest::newRow("trailing garbage") << R"({"a":1} x)"
                                      << "{}";
}

void TstClientState::tryDecodeMap() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // Needs neither a client nor a fake platform, since the parser is a free function working on
    // the text alone.
    const boost::json::object map = json_readers::parseObject(text);
    // Serialized without spaces and in the order the members were read, which is why the expected
    // texts can be compared as plain strings.
    QCOMPARE(QString::fromStdString(boost::json::serialize(map)), expected);
}

// The rows give the precedence: the announced name, then the client name of the lease, then "Velta
// POS". An empty announced name counts as not announced.
void TstClientState::storeName_data() {
    QTest::addColumn<QString>("announced");
    QTest::addColumn<QString>("leaseClient"); // "<none>": no lease
    QTest::addColumn<QString>("expected");
    QTest::newRow("nothing received") << ""
                                      << "<none>"
                                      << "Velta POS";
    QTest::newRow("announced wins") << "Dar Zitoun"
                                    << "Bistro"
                                    << "Dar Zitoun";
    QTest::newRow("lease client name") << ""
                                       << "Bistro"
                                       << "Bistro";
    // With a lease present its name is used even when empty, so the default does not come back.
    QTest::newRow("lease with empty client name") << ""
                                                  << ""
                                                  << "";
}

void TstClientState::storeName() {
    QFETCH(QString, announced);
    QFETCH(QString, leaseClient);
    QFETCH(QString, expected);
    FakePlatform fake = testing::makeFakePlatformServices();
    auto client = makeClient(fake);
    VeltaSatelliteClientTestPeer peer(*client);
    peer.setStoreName(announced);
    if (leaseClient != QLatin1String("<none>")) {
        // A validity end of 0 is 1970, long past at kNow: the name is taken from the lease whether
        // or not it is still valid.
        peer.lease() = sampleLease(0, leaseClient);
    }
    QCOMPARE(client->storeName(), expected);
}

void TstClientState::masterBaseUrl_data() {
    QTest::addColumn<QString>("ip"); // "<none>": none
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << "<none>" << 8089 << "<none>";
    // Blank counts as no address, so callers get no URL instead of one without a host.
    QTest::newRow("blank") << "   " << 8089 << "<none>";
    QTest::newRow("address trimmed") << " 10.0.0.5 " << 9000 << "http://10.0.0.5:9000";
    // Names are accepted as well as numeric addresses; the text is put into the URL without being
    // resolved.
    QTest::newRow("host name") << "caisse.local" << 8089 << "http://caisse.local:8089";
}

void TstClientState::masterBaseUrl() {
    QFETCH(QString, ip);
    QFETCH(int, port);
    QFETCH(QString, expected);
    FakePlatform fake = testing::makeFakePlatformServices();
    auto client = makeClient(fake);
    VeltaSatelliteClientTestPeer peer(*client);
    // Set through the peer without running init, so the blanks reach the field untouched. The
    // trimming seen in the result is done by masterBaseUrl itself.
    peer.masterIp() = ip == QLatin1String("<none>") ? std::nullopt : std::optional<QString>(ip);
    peer.masterPort() = port;
    QCOMPARE(client->masterBaseUrl().value_or(QStringLiteral("<none>")), expected);
}

// Runs the tests under a QCoreApplication, which provides the event loop that waitFor, the sockets
// and the queued work depend on.
QTEST_GUILESS_MAIN(TstClientState)
#include "tst_client_state.moc"
