/*
 * Pins down how a lease for a LAN device is read, written, encoded and judged valid, and how the
 * code text of an app type maps to the enum. Where a case table is used, a slot ending in _data
 * fills the rows and Qt Test runs the slot of the same name once per row. The JSON tests go
 * through fromJson and toJson directly, while the token tests wrap the same JSON in base64url and
 * expect std::nullopt for anything unreadable. Tests share no state: each builds its own lease, so
 * they can run alone or in any order.
 */
#include "core/models/json_readers.h"
#include "core/models/lan_lease_token.h"
#include "core/models/satellite_app_type.h"

#include <QtTest>

using namespace velta;
namespace bj = boost::json;

// Lets the case tables carry the enum as a column. It stands outside namespace velta because the
// macro specialises a Qt template.
Q_DECLARE_METATYPE(velta::SatelliteAppType)

namespace velta {
// QCOMPARE finds these overloads by argument-dependent lookup, so they must live in velta beside
// the types they print. Qt Test releases the returned text with delete[], which is why it has to
// come from qstrdup.
char* toString(SatelliteAppType v) {
    return qstrdup(qPrintable(diagnosticText(v)));
}
// Tests only: a lease is a credential and has no printable form in the product.
char* toString(const LanLeaseToken& lease) {
    return qstrdup(qPrintable(json_readers::toJsonText(lease.toJson())));
}
} // namespace velta

namespace {

// Throws when the text is not valid JSON or its top level is not an object, so a mistyped fixture
// fails the test instead of yielding an empty object.
bj::object objectOf(const QByteArray& json) {
    return bj::parse(std::string_view(json.constData(), static_cast<std::size_t>(json.size()))).as_object();
}

// Builds tokens with Qt's own encoder rather than encodeToken, so the decoding tests do not depend
// on the code they check.
QString base64Url(const QByteArray& bytes, bool padded) {
    const QByteArray::Base64Options options =
        padded ? QByteArray::Base64UrlEncoding
               : QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
    return QString::fromLatin1(bytes.toBase64(options));
}

// A lease whose values differ from the defaults, except for the app type, so that a field lost on
// the way shows up in a comparison. The accented letters and the euro sign exercise UTF-8, and the
// signature holds characters that JSON must carry unchanged. The validity span is 86,400,000 ms,
// one day.
LanLeaseToken sampleLease() {
    LanLeaseToken lease;
    lease.deviceId = QStringLiteral("2f1c0b7e-9d4a-4c1e-8f3b-6a2d5e7c9b10");
    lease.deviceName = QStringLiteral("Écran grill");
    lease.appType = SatelliteAppType::kds;
    lease.clientName = QStringLiteral("Café Atlas");
    lease.tenantSlug = QStringLiteral("atlas");
    lease.masterHwid = QStringLiteral("HW-77");
    lease.masterIp = QStringLiteral("192.168.1.20");
    lease.masterPort = 9000;
    lease.tier = QStringLiteral("enterprise");
    lease.currencySymbol = QStringLiteral("€");
    lease.issuedAtMs = 1704457800000;
    lease.validUntilMs = 1704544200000;
    lease.signature = QStringLiteral("c2lnbmF0dXJl+/=");
    return lease;
}

} // namespace

// Qt Test finds the cases through the private slots, so a new test has to be declared there to
// run, and a table must be named after its test plus _data.
class TestLanLeaseToken : public QObject {
    Q_OBJECT

private slots:
    void appTypeFromCode_data();
    void appTypeFromCode();
    void appTypeCodes();

    void fromJsonDefaults();
    void leaseIntegers_data();
    void leaseIntegers();
    void textFieldsTakeTheTextForm();
    void toJsonKeysAndValues();

    void encodeDecodeRoundTrip();
    void decodeLeniently_data();
    void decodeLeniently();
    void decodeFailures_data();
    void decodeFailures();

    void validity_data();
    void validity();
    void validNow();
};

// ---- SatelliteAppType ----

void TestLanLeaseToken::appTypeFromCode_data() {
    QTest::addColumn<QString>("text");
    // Separates a missing code from an empty one, since a QString column cannot hold std::nullopt.
    QTest::addColumn<bool>("none");
    QTest::addColumn<SatelliteAppType>("expected");

    // Upper and lower case and surrounding blanks do not matter, and aliases are accepted. Unknown
    // text falls back to kds: "caisse" does, and so does "tvBrowser", which is the enumerator's
    // name and not its code "tv_browser". That row also shows that a leading "tv" is not enough to
    // match.
    const struct {
        const char* text;
        SatelliteAppType expected;
    } cases[] = {
        {"kds", SatelliteAppType::kds},
        {"KdsCuisine", SatelliteAppType::kds},
        {"cuisine", SatelliteAppType::kds},
        {"kiosk", SatelliteAppType::kiosk},
        {" KioskClient ", SatelliteAppType::kiosk},
        {"borne", SatelliteAppType::kiosk},
        {"tv", SatelliteAppType::tv},
        {"OrderCallingScreen", SatelliteAppType::tv},
        {"calling", SatelliteAppType::tv},
        {"tv_browser", SatelliteAppType::tvBrowser},
        {"SMART_TV", SatelliteAppType::tvBrowser},
        {"web_tv", SatelliteAppType::tvBrowser},
        {"tvBrowser", SatelliteAppType::kds},
        {"waiter", SatelliteAppType::waiter},
        {"WaiterTablet", SatelliteAppType::waiter},
        {"serveur\n", SatelliteAppType::waiter},
        {"caisse", SatelliteAppType::kds},
        {"", SatelliteAppType::kds},
    };
    for (const auto& c : cases) {
        QTest::newRow(c.text[0] ? c.text : "(empty)") << QString::fromUtf8(c.text) << false << c.expected;
    }
    QTest::newRow("(none)") << QString() << true << SatelliteAppType::kds;
}

void TestLanLeaseToken::appTypeFromCode() {
    QFETCH(QString, text);
    QFETCH(bool, none);
    QFETCH(SatelliteAppType, expected);
    // The explicit optional gives both branches of the conditional a common type.
    QCOMPARE(satelliteAppTypeFromCode(none ? std::nullopt : std::optional<QString>(text)), expected);
}

void TestLanLeaseToken::appTypeCodes() {
    // Each code must read back as its own enumerator. The list is written by hand, so a new
    // enumerator is untested until it is added here.
    for (auto t : {SatelliteAppType::kds, SatelliteAppType::kiosk, SatelliteAppType::tv,
                   SatelliteAppType::tvBrowser, SatelliteAppType::waiter}) {
        QCOMPARE(satelliteAppTypeFromCode(code(t)), t);
    }
    QCOMPARE(code(SatelliteAppType::tvBrowser), QStringLiteral("tv_browser"));
    QCOMPARE(name(SatelliteAppType::tvBrowser), QStringLiteral("tvBrowser"));
    QCOMPARE(diagnosticText(SatelliteAppType::kds), QStringLiteral("SatelliteAppType.kds"));
}

// ---- JSON form ----

void TestLanLeaseToken::fromJsonDefaults() {
    const LanLeaseToken lease = LanLeaseToken::fromJson(objectOf("{}"));
    // Equality with a default lease alone would still hold if a default changed on both sides, so
    // the literal values are checked one by one below.
    QCOMPARE(lease, LanLeaseToken{});
    QCOMPARE(lease.deviceId, QString());
    QCOMPARE(lease.deviceName, QStringLiteral("Terminal"));
    QCOMPARE(lease.appType, SatelliteAppType::kds);
    QCOMPARE(lease.tenantSlug, QStringLiteral("default"));
    QCOMPARE(lease.masterPort, 8089);
    QCOMPARE(lease.tier, QStringLiteral("pro"));
    QCOMPARE(lease.currencySymbol, QStringLiteral("DH"));
    QCOMPARE(lease.issuedAtMs, 0);
    QCOMPARE(lease.validUntilMs, 0);

    // Null reads like absent.
    const LanLeaseToken nulls = LanLeaseToken::fromJson(objectOf(
        R"({"device_id": null, "device_name": null, "app_type": null, "tenant_slug": null, "master_port": null,
            "tier": null, "currency_symbol": null, "issued_at_ms": null, "valid_until_ms": null})"));
    QCOMPARE(nulls, LanLeaseToken{});
}

void TestLanLeaseToken::leaseIntegers_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<qint64>("expectedPort");

    QTest::newRow("integer") << QByteArray("9000") << qint64(9000);
    QTest::newRow("text") << QByteArray(R"("9000")") << qint64(9000);
    QTest::newRow("text with blanks") << QByteArray(R"(" 9000 ")") << qint64(9000);
    QTest::newRow("real, even whole, gives the default") << QByteArray("8089.0") << qint64(8089);
    // The port cannot tell 8089.0 read as a number from the default, but 9000.0 can: it must come
    // back as 8089.
    QTest::newRow("real 9000.0 gives the default") << QByteArray("9000.0") << qint64(8089);
    QTest::newRow("word gives the default") << QByteArray(R"("port")") << qint64(8089);
    QTest::newRow("boolean gives the default") << QByteArray("true") << qint64(8089);
    QTest::newRow("array gives the default") << QByteArray("[9000]") << qint64(8089);
}

void TestLanLeaseToken::leaseIntegers() {
    QFETCH(QByteArray, value);
    QFETCH(qint64, expectedPort);
    // The same reading for all three integers; their defaults are 8089, 0 and 0.
    const LanLeaseToken lease =
        LanLeaseToken::fromJson(objectOf("{\"master_port\": " + value + ", \"issued_at_ms\": " + value +
                                         ", \"valid_until_ms\": " + value + "}"));
    QCOMPARE(lease.masterPort, expectedPort);
    // A port of 8089 is taken as the sign that the default was used, and then the two times must
    // be 0. A row with a plain integer 8089 would break this, because the times would really read
    // 8089.
    const qint64 expectedOther = expectedPort == 8089 ? 0 : expectedPort;
    QCOMPARE(lease.issuedAtMs, expectedOther);
    QCOMPARE(lease.validUntilMs, expectedOther);
}

void TestLanLeaseToken::textFieldsTakeTheTextForm() {
    // Numbers and booleans in text fields become their text. Blanks are kept in the device name,
    // while the app type ignores them.
    const LanLeaseToken lease = LanLeaseToken::fromJson(
        objectOf(R"({"device_id": 42, "device_name": "  Écran  ", "client_name": 1.5, "tier": false,
                     "app_type": " Borne ", "issued_at_ms": 1704457800000})"));
    QCOMPARE(lease.deviceId, QStringLiteral("42"));
    QCOMPARE(lease.deviceName, QStringLiteral("  Écran  "));
    QCOMPARE(lease.clientName, QStringLiteral("1.5"));
    QCOMPARE(lease.tier, QStringLiteral("false"));
    QCOMPARE(lease.appType, SatelliteAppType::kiosk);
    QCOMPARE(lease.issuedAtMs, 1704457800000);
}

void TestLanLeaseToken::toJsonKeysAndValues() {
    LanLeaseToken lease = sampleLease();
    lease.appType = SatelliteAppType::tvBrowser;
    const bj::object json = lease.toJson();
    QStringList keys;
    for (const auto& entry : json) {
        keys.append(QString::fromUtf8(entry.key().data(), static_cast<qsizetype>(entry.key().size())));
    }
    // Order counts here as well as content: boost::json::object keeps insertion order, and the
    // encoded token is the serialized form of this object.
    QCOMPARE(keys, QStringList({"device_id", "device_name", "app_type", "client_name", "tenant_slug",
                                "master_hwid", "master_ip", "master_port", "tier", "currency_symbol",
                                "issued_at_ms", "valid_until_ms", "signature"}));
    QCOMPARE(json.at("app_type"), bj::value("tv_browser"));
    // A port written as a real would be read back as the default, so the number kind matters and
    // not just its value.
    QVERIFY(json.at("master_port").is_int64());
    QCOMPARE(json.at("valid_until_ms"), bj::value(1704544200000));
    QCOMPARE(LanLeaseToken::fromJson(json), lease);
}

// ---- encoded form ----

void TestLanLeaseToken::encodeDecodeRoundTrip() {
    const LanLeaseToken lease = sampleLease();
    const QString token = lease.encodeToken();
    // base64url with padding: no '+', '/' or blanks, and a length that is a multiple of four.
    QVERIFY(!token.contains(u'+') && !token.contains(u'/') && !token.contains(u' '));
    QCOMPARE(token.size() % 4, 0);
    // Decoded with Qt alone, the token must give exactly the serialized JSON, so an error made
    // alike in encodeToken and decodeToken cannot cancel out.
    const QByteArray json = QByteArray::fromBase64(token.toLatin1(), QByteArray::Base64UrlEncoding);
    QCOMPARE(json, QByteArray::fromStdString(bj::serialize(lease.toJson())));
    QCOMPARE(LanLeaseToken::decodeToken(token), std::optional<LanLeaseToken>(lease));

    // Lengths that need one, two and no padding characters.
    for (const QString& name : {QStringLiteral("a"), QStringLiteral("ab"), QStringLiteral("abc")}) {
        // Each added letter lengthens the JSON by one byte, so three lengths in a row cover every
        // remainder modulo three.
        LanLeaseToken shorter;
        shorter.deviceId = name;
        const QString t = shorter.encodeToken();
        QCOMPARE(t.size() % 4, 0);
        QCOMPARE(LanLeaseToken::decodeToken(t), std::optional<LanLeaseToken>(shorter));
    }
}

void TestLanLeaseToken::decodeLeniently_data() {
    QTest::addColumn<QString>("token");

    const QByteArray json = R"({"device_id":"d-1","valid_until_ms":5})";
    QTest::newRow("padded") << base64Url(json, true);
    QTest::newRow("unpadded") << base64Url(json, false);
    QTest::newRow("surrounded by blanks") << "  \n" + base64Url(json, true) + "\t ";
    QTest::newRow("standard alphabet") << QString::fromLatin1(json.toBase64());
}

void TestLanLeaseToken::decodeLeniently() {
    QFETCH(QString, token);
    const std::optional<LanLeaseToken> lease = LanLeaseToken::decodeToken(token);
    QVERIFY(lease.has_value());
    QCOMPARE(lease->deviceId, QStringLiteral("d-1"));
    // An end of 5 ms after the epoch is long past, yet the token decodes. Decoding does not judge
    // expiry; callers must ask isValidAt or isValidNow.
    QCOMPARE(lease->validUntilMs, 5);
    // A key missing from the token takes the same default as in fromJson.
    QCOMPARE(lease->deviceName, QStringLiteral("Terminal"));
}

void TestLanLeaseToken::decodeFailures_data() {
    QTest::addColumn<QString>("token");

    QTest::newRow("empty") << QString();
    QTest::newRow("blank") << "   ";
    QTest::newRow("not base64") << "eyJ!!!";
    // The blank falls between two groups of four, so a decoder that skips foreign characters would
    // still recover valid JSON. Blanks are tolerated only around the token.
    QTest::newRow("blank inside") << base64Url(R"({"device_id":"d"})", true).insert(4, u' ');
    // 18 bytes fill whole groups; a lone extra character cannot carry a byte.
    QTest::newRow("lone character after whole groups") << base64Url(R"({"device_id":"dd"})", false) + u'A';
    QTest::newRow("non-Latin-1 character") << QStringLiteral("eyJhIjoxfQ€");
    QTest::newRow("not JSON") << base64Url("lease", true);
    // This and the next row are valid JSON, but their top level is not an object.
    QTest::newRow("JSON array") << base64Url(R"([{"device_id":"d"}])", true);
    QTest::newRow("JSON text") << base64Url(R"("d")", true);
    QTest::newRow("truncated JSON") << base64Url(R"({"device_id":"d")", true);
    QTest::newRow("invalid UTF-8 inside JSON") << base64Url("{\"device_id\":\"\xff\"}", true);
    // The nesting is far deeper than Boost.JSON's default limit of 32, and must end in
    // std::nullopt like other bad input.
    QTest::newRow("deeply nested") << base64Url("{\"a\":" + QByteArray(5000, '['), true);
}

void TestLanLeaseToken::decodeFailures() {
    QFETCH(QString, token);
    QCOMPARE(LanLeaseToken::decodeToken(token), std::nullopt);
}

// ---- validity ----

void TestLanLeaseToken::validity_data() {
    QTest::addColumn<qint64>("validUntilMs");
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<bool>("valid");

    // The odd 123 ms make sure that the comparison works to the millisecond and not to the second.
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(1704457800123, Qt::UTC);
    QTest::newRow("one millisecond before the end") << qint64(1704457800124) << t << true;
    // The end is exclusive: with an end of ...123, a time of ...122 is still valid and ...123 is
    // not.
    QTest::newRow("the very millisecond of the end") << qint64(1704457800123) << t << false;
    QTest::newRow("after the end") << qint64(1704457800000) << t << false;
    // toLocalTime changes the representation but not the instant, so the result must not depend on
    // the machine's time zone.
    QTest::newRow("same instant in local time") << qint64(1704457800123) << t.toLocalTime() << false;
    QTest::newRow("never granted") << qint64(0) << t << false;
    // The end is the one accepted in the first row, so the refusal can only come from the invalid
    // time.
    QTest::newRow("invalid time") << qint64(1704457800124) << QDateTime() << false;
}

void TestLanLeaseToken::validity() {
    QFETCH(qint64, validUntilMs);
    QFETCH(QDateTime, time);
    QFETCH(bool, valid);
    LanLeaseToken lease;
    lease.validUntilMs = validUntilMs;
    QCOMPARE(lease.isValidAt(time), valid);
}

void TestLanLeaseToken::validNow() {
    LanLeaseToken lease;
    // A default lease ends at 0, so it is never valid now until an end is set.
    QVERIFY(!lease.isValidNow());
    // One minute of slack keeps a slow run from passing the end before the check.
    lease.validUntilMs = QDateTime::currentMSecsSinceEpoch() + 60'000;
    QVERIFY(lease.isValidNow());
    lease.validUntilMs = QDateTime::currentMSecsSinceEpoch() - 1;
    QVERIFY(!lease.isValidNow());
}

// Runs under a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestLanLeaseToken)
#include "tst_lan_lease_token.moc"
