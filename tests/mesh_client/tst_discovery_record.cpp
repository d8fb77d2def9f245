// The found-master record: lenient reading of announcements and health answers, and its written form.

#include "core/models/discovered_master_pos.h"
#include "core/models/json_readers.h"

#include <QTest>

using namespace velta;
namespace bj = boost::json;
namespace jr = velta::json_readers;

namespace {

// Stands for the address an announcement or answer came from. `fromJson` uses it when `ip` is
// absent, null or blank, so rows expecting it test the fallback.
const QString kSender = QStringLiteral("192.168.1.77");

// Malformed JSON or a top level that is not an object throws here, so a mistyped row fails loudly
// instead of testing defaults. The object is returned by value and outlives the parsed temporary.
bj::object parseObject(const char* json) {
    return bj::parse(json).as_object();
}

// The 250 ms are there on purpose: a written form that drops milliseconds would fail the round
// trip in `writesTheNineKeysInOrder`. Each call gives an equal value, so tests may call it
// repeatedly.
QDateTime fixedNow() {
    return QDateTime(QDate(2024, 3, 9), QTime(19, 45, 12, 250), Qt::LocalTime);
}

} // namespace

// Checks the record through `fromJson`, `key` and `toJson` alone. Qt Test runs each `_data` slot
// first and then the slot of the same name once per row, so the two names must stay paired.
class TstDiscoveryRecord : public QObject {
    Q_OBJECT

private slots:
    void readsFields_data();
    void readsFields();
    void readsTheDefaultsFromAnEmptyObject();
    void pairingCodeOnlyForTheLiteralTrue_data();
    void pairingCodeOnlyForTheLiteralTrue();
    void writesTheNineKeysInOrder();
};

// A row must stream its values in column order and with the exact column type, hence the
// `qint64(...)` around ports. Plain literals work for the text columns because Qt Test turns them
// into `QString`.
void TstDiscoveryRecord::readsFields_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<qint64>("port");
    QTest::addColumn<QString>("storeName");
    QTest::addColumn<QString>("masterHwid");
    QTest::addColumn<QString>("tenantSlug");
    QTest::addColumn<QString>("currencySymbol");
    QTest::addColumn<QString>("version");

    const QString name = QStringLiteral("Velta POS (Caisse Principale)");
    QTest::newRow("every key")
        << R"({"ip":"10.0.0.5","port":9001,"store_name":"Café Atlas","master_hwid":"HW-1",
        "tenant_slug":"atlas","currency_symbol":"€","version":"2.0.1"})"
        << "10.0.0.5" << qint64(9001) << "Café Atlas"
        << "HW-1"
        << "atlas"
        << "€"
        << "2.0.1";
    // In the raw string `\t` is a JSON escape, so the parser delivers a real tab and trimming has
    // to remove it together with the spaces.
    QTest::newRow("address and name trimmed") << R"({"ip":"  10.0.0.6 ","store_name":"  Zinc \t"})"
                                              << "10.0.0.6" << qint64(8089) << "Zinc"
                                              << ""
                                              << "default"
                                              << "DH"
                                              << "1.1.0";
    QTest::newRow("blank address and name fall back")
        << R"({"ip":"   ","store_name":" "})" << kSender << qint64(8089) << name << ""
        << "default"
        << "DH"
        << "1.1.0";
    // A null counts as absent; it must not turn into the text "null".
    QTest::newRow("null address falls back") << R"({"ip":null})" << kSender << qint64(8089) << name << ""
                                             << "default"
                                             << "DH"
                                             << "1.1.0";
    // The address is not checked for its form at this stage: the number 17 simply becomes "17".
    QTest::newRow("numeric address as text") << R"({"ip":17})"
                                             << "17" << qint64(8089) << name << ""
                                             << "default"
                                             << "DH"
                                             << "1.1.0";
    // Text ports are trimmed before they are read, so " 9100 " gives 9100.
    QTest::newRow("port as text") << R"({"port":" 9100 "})" << kSender << qint64(9100) << name << ""
                                  << "default"
                                  << "DH"
                                  << "1.1.0";
    QTest::newRow("port unreadable") << R"({"port":"http"})" << kSender << qint64(8089) << name << ""
                                     << "default"
                                     << "DH"
                                     << "1.1.0";
    // A real is read from its text form, "9100.0", which is no integer.
    QTest::newRow("port as real") << R"({"port":9100.0})" << kSender << qint64(8089) << name << ""
                                  << "default"
                                  << "DH"
                                  << "1.1.0";
    // Only address and store name are trimmed. Here " HW " and " DH " keep their blanks, while 7
    // becomes "7" and 2.5 becomes "2.5".
    QTest::newRow("other texts kept as sent, numbers as text")
        << R"({"master_hwid":" HW ","tenant_slug":7,"currency_symbol":" DH ","version":2.5})" << kSender
        << qint64(8089) << name << " HW "
        << "7"
        << " DH "
        << "2.5";
    QTest::newRow("null texts take the defaults")
        << R"({"master_hwid":null,"tenant_slug":null,"currency_symbol":null,"version":null})" << kSender
        << qint64(8089) << name << ""
        << "default"
        << "DH"
        << "1.1.0";
}

void TstDiscoveryRecord::readsFields() {
    QFETCH(QString, json);
    // The temporary from `toUtf8()` lives until the end of this statement, which is long enough
    // for the parse; keeping the pointer for later would leave it dangling.
    const bj::object map = parseObject(json.toUtf8().constData());
    const DiscoveredMasterPos record = DiscoveredMasterPos::fromJson(map, kSender, fixedNow());
    QTEST(record.ip, "ip");
    QTEST(record.port, "port");
    QTEST(record.storeName, "storeName");
    QTEST(record.masterHwid, "masterHwid");
    QTEST(record.tenantSlug, "tenantSlug");
    QTEST(record.currencySymbol, "currencySymbol");
    QTEST(record.version, "version");
    QFETCH(QString, ip);
    QFETCH(qint64, port);
    QCOMPARE(record.key(), ip + QLatin1Char(':') + QString::number(port));
}

void TstDiscoveryRecord::readsTheDefaultsFromAnEmptyObject() {
    // The time sent along is never read: the entry is as fresh as the moment it was heard.
    const bj::object map = parseObject(R"({"discovered_at":"2001-01-01T00:00:00Z"})");
    const DiscoveredMasterPos record = DiscoveredMasterPos::fromJson(map, kSender, fixedNow());
    QCOMPARE(record.ip, kSender);
    QCOMPARE(record.port, qint64(8089));
    QCOMPARE(record.storeName, QStringLiteral("Velta POS (Caisse Principale)"));
    // Qt compares null and empty strings as equal, so this asks for no hardware id, not for a null
    // string.
    QCOMPARE(record.masterHwid, QString());
    QCOMPARE(record.tenantSlug, QStringLiteral("default"));
    QCOMPARE(record.pairingCodeRequired, false);
    QCOMPARE(record.currencySymbol, QStringLiteral("DH"));
    QCOMPARE(record.version, QStringLiteral("1.1.0"));
    QCOMPARE(record.discoveredAt, fixedNow());
}

// The flag needs a JSON boolean. The text "true" and the number 1 count as false, although other
// fields are read leniently.
void TstDiscoveryRecord::pairingCodeOnlyForTheLiteralTrue_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("required");
    QTest::newRow("true") << "true" << true;
    QTest::newRow("false") << "false" << false;
    QTest::newRow("text true") << R"("true")" << false;
    QTest::newRow("one") << "1" << false;
    QTest::newRow("null") << "null" << false;
}

void TstDiscoveryRecord::pairingCodeOnlyForTheLiteralTrue() {
    QFETCH(QString, value);
    // The value goes in without added quotes, so each row picks its own JSON type: `1` stays a
    // number, while the "text true" row brings its quotes along.
    const QString json = QStringLiteral(R"({"pairing_code_required":%1})").arg(value);
    const DiscoveredMasterPos record =
        DiscoveredMasterPos::fromJson(parseObject(json.toUtf8().constData()), kSender, fixedNow());
    QTEST(record.pairingCodeRequired, "required");
}

// The input has the port as text and an extra `service` key; the output must have the port as an
// integer and no `service`. The closing comparison passes an empty sender, so the address has to
// come from the written `ip`.
void TstDiscoveryRecord::writesTheNineKeysInOrder() {
    const bj::object map = parseObject(R"({"ip":"10.0.0.5","port":"9001","store_name":"Café Atlas",
        "master_hwid":"HW-1","tenant_slug":"atlas","pairing_code_required":true,"currency_symbol":"€",
        "version":"2.0.1","service":"velta_pos_mesh"})");
    const DiscoveredMasterPos record = DiscoveredMasterPos::fromJson(map, kSender, fixedNow());
    const bj::object written = record.toJson();

    QStringList keys;
    // A Boost.JSON object iterates in insertion order, so comparing the collected list checks the
    // order of the keys as well as their names.
    for (const auto& entry : written) {
        // The key is a view with its own length and is converted by that length, not up to a
        // terminating zero.
        keys.append(QString::fromUtf8(entry.key().data(), static_cast<qsizetype>(entry.key().size())));
    }
    QCOMPARE(keys, QStringList({"ip", "port", "store_name", "master_hwid", "tenant_slug",
                                "pairing_code_required", "currency_symbol", "version", "discovered_at"}));
    // The kind is checked first because `as_int64` throws on another kind, which would hide the
    // plain failure message.
    QVERIFY(written.at("port").is_int64());
    QCOMPARE(written.at("port").as_int64(), 9001);
    QVERIFY(written.at("pairing_code_required").is_bool());
    QCOMPARE(jr::textForm(written.at("store_name")), QStringLiteral("Café Atlas"));
    QCOMPARE(jr::textForm(written.at("currency_symbol")), QStringLiteral("€"));

    // The written time reads back to the same instant, milliseconds included.
    const std::optional<QDateTime> at = jr::parseIsoDateTime(jr::textForm(written.at("discovered_at")));
    QVERIFY(at.has_value());
    QCOMPARE(at->toMSecsSinceEpoch(), fixedNow().toMSecsSinceEpoch());

    // Read back, the record is the same (the time aside, which is always "now").
    QCOMPARE(DiscoveredMasterPos::fromJson(written, QString(), fixedNow()), record);
}

// Starts a `QCoreApplication` only, so the test runs without a display. The moc include below is
// needed because the `Q_OBJECT` class is defined in this source file.
QTEST_GUILESS_MAIN(TstDiscoveryRecord)
#include "tst_discovery_record.moc"
