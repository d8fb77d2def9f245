/*
 * Checks how the table access and waiter pay settings are read from JSON maps, written back,
 * compared, hashed and merged. Both settings types are small enough to enumerate, so the
 * round-trip and hash tests walk through all combinations of the modes and flags built by the
 * helpers. The reading tests build on one tolerant truth rule, which falls back to a default for
 * values it cannot interpret and does not throw. The merge test relies on toMap writing a full set
 * of keys and on fromMap giving defaults for nulls.
 */
#include "core/models/floor_settings.h"
#include "core/models/json_readers.h"

#include <QSet>
#include <QtTest>

#include <unordered_set>

using namespace velta;
namespace bj = boost::json;

namespace {

// The cast is needed because QByteArray sizes are signed while string_view takes an unsigned
// length.
bj::object objectOf(const QByteArray& json) {
    return bj::parse(std::string_view(json.constData(), static_cast<std::size_t>(json.size()))).as_object();
}

// A Boost.JSON object iterates in insertion order, so the list shows the order in which toMap
// wrote its keys.
QStringList keysOf(const bj::object& map) {
    QStringList keys;
    for (const auto& entry : map) {
        keys.append(json_readers::toQString(std::string_view(entry.key())));
    }
    return keys;
}

// The eight waiter-pay flags from the bits of `bits`, in field order.
WaiterPayConfig payConfigFromBits(int bits) {
    // The shift binds tighter than the mask, so this is (bits >> i) & 1. With bits = 65, positions
    // 0 and 6 are set.
    const auto bit = [bits](int i) { return (bits >> i & 1) != 0; };
    return {bit(0), bit(1), bit(2), bit(3), bit(4), bit(5), bit(6), bit(7)};
}

// Builds 4 modes times 8 flag patterns, 32 distinct records. Pattern 5, for example, gives true,
// false, true for the three flags. A fifth mode would need the loop bound here and the expected
// size in equalityAndHash raised.
QList<TableAccessConfig> everyAccessConfig() {
    QList<TableAccessConfig> all;
    for (int mode = 0; mode < 4; ++mode) {
        for (int bits = 0; bits < 8; ++bits) {
            all.append({static_cast<WaiterTableAccessMode>(mode), (bits & 1) != 0, (bits & 2) != 0,
                        (bits & 4) != 0});
        }
    }
    return all;
}

// The snapshot's merge: the current record as a map, overlaid with the keys received, read back.
template <typename Config> Config merged(const Config& current, const bj::object& received) {
    // Starting from the full map of the current record is what keeps the values of keys that were
    // not received.
    bj::object map = current.toMap();
    for (const auto& entry : received) {
        // An existing key is overwritten, also by null. A received null therefore replaces the
        // current value, and fromMap then sees a null and takes the default.
        map[entry.key()] = entry.value();
    }
    return Config::fromMap(map);
}

} // namespace

// The tests are independent of each other, and the expected records are built in place with
// braces, so the field order of both settings types matters here.
class TestFloorSettings : public QObject {
    Q_OBJECT

private slots:
    void settingTruthValue_data();
    void settingTruthValue();

    void accessConfigFromMap_data();
    void accessConfigFromMap();
    void payConfigDefaults();
    void payConfigTips_data();
    void payConfigTips();

    void toMapKeyOrder();
    void everyConfigRoundTrips();
    void equalityAndHash();
    void snapshotMergeKeepsMissingKeys();
};

void TestFloorSettings::settingTruthValue_data() {
    QTest::addColumn<QByteArray>("value"); // empty = key missing
    QTest::addColumn<int>("expected");     // -1 = the default

    QTest::newRow("TRUE") << QByteArray(R"("TRUE")") << 1;
    QTest::newRow("1 with blanks") << QByteArray(R"(" 1 ")") << 1;
    QTest::newRow("boolean true") << QByteArray("true") << 1;
    QTest::newRow("number 2") << QByteArray("2") << 1;
    QTest::newRow("negative number") << QByteArray("-1") << 1;
    QTest::newRow("real 0.5") << QByteArray("0.5") << 1;
    QTest::newRow("boolean false") << QByteArray("false") << 0;
    QTest::newRow("number 0") << QByteArray("0") << 0;
    QTest::newRow("real 0.0") << QByteArray("0.0") << 0;
    QTest::newRow("False text") << QByteArray(R"(" False")") << 0;
    QTest::newRow("0 text") << QByteArray(R"("0")") << 0;
    QTest::newRow("yes") << QByteArray(R"("yes")") << -1;
    QTest::newRow("empty text") << QByteArray(R"("")") << -1;
    QTest::newRow("null") << QByteArray("null") << -1;
    QTest::newRow("object") << QByteArray("{}") << -1;
    QTest::newRow("array") << QByteArray("[1]") << -1;
    QTest::newRow("missing") << QByteArray() << -1;
}

void TestFloorSettings::settingTruthValue() {
    QFETCH(QByteArray, value);
    QFETCH(int, expected);
    const bj::object map = value.isEmpty() ? bj::object() : objectOf("{\"k\": " + value + "}");
    // Running both fallbacks exposes a value that was really read. The text "yes" must follow the
    // fallback each time, while "0" must stay false even when the fallback is true.
    for (bool fallback : {false, true}) {
        QCOMPARE(readSettingTruth(map, "k", fallback), expected < 0 ? fallback : expected == 1);
    }
}

void TestFloorSettings::accessConfigFromMap_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("openUnassigned");
    QTest::addColumn<bool>("hideAmounts");
    QTest::addColumn<bool>("managerOverride");

    QTest::newRow("defaults") << QByteArray("{}") << 0 << true << true << true;
    QTest::newRow("mixed-case mode") << QByteArray(R"({"waiter_table_access_mode": "Assigned_Only_Hidden"})")
                                     << int(WaiterTableAccessMode::hideOthers) << true << true << true;
    QTest::newRow("null mode") << QByteArray(R"({"waiter_table_access_mode": null})") << 0 << true << true
                               << true;
    // The number 0 and the text "false" both switch a flag off, while "maybe" cannot be read and
    // leaves the default true.
    QTest::newRow("flags as register writes them")
        << QByteArray(R"({"allow_open_unassigned_tables": 0, "hide_other_waiters_amounts": "false",
                          "allow_manager_override_locked_table": "maybe"})")
        << 0 << false << false << true;
}

void TestFloorSettings::accessConfigFromMap() {
    QFETCH(QByteArray, json);
    QFETCH(int, mode);
    QFETCH(bool, openUnassigned);
    QFETCH(bool, hideAmounts);
    QFETCH(bool, managerOverride);
    const TableAccessConfig c = TableAccessConfig::fromMap(objectOf(json));
    // The parentheses keep the preprocessor from splitting the macro's arguments at the commas
    // inside the braces.
    QCOMPARE(c, (TableAccessConfig{static_cast<WaiterTableAccessMode>(mode), openUnassigned, hideAmounts,
                                   managerOverride}));
}

void TestFloorSettings::payConfigDefaults() {
    const WaiterPayConfig c = WaiterPayConfig::fromMap(bj::object());
    // Ties the defaults of fromMap to those of the struct; the lines after it pin the values
    // themselves, so changing both together is still noticed.
    QCOMPARE(c, WaiterPayConfig{});
    QVERIFY(!c.waiterPayEnabled && !c.waiterPayEnableTips && !c.waiterPayAllowAllWaiters);
    QVERIFY(c.waiterPayAllowCash && c.waiterPayAllowCard && c.waiterPayAllowMixed);
    QVERIFY(c.waiterPayAutoPrintReceipt && c.waiterPayRequireOpenShift);
    QVERIFY(WaiterPayConfig::fromMap(objectOf(R"({"waiter_pay_enabled": "TRUE"})")).waiterPayEnabled);
    QVERIFY(WaiterPayConfig::fromMap(objectOf(R"({"waiter_pay_enabled": 2})")).waiterPayEnabled);
    // This word is not recognised, so the flag ends at its default, which is false.
    QVERIFY(!WaiterPayConfig::fromMap(objectOf(R"({"waiter_pay_enabled": "oui"})")).waiterPayEnabled);
}

// The tips flag has two keys. The current one decides whenever it can be read, even as false; when
// it is missing, null or unreadable, enable_tips is tried, and after that the result is false.
void TestFloorSettings::payConfigTips_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("tips");

    QTest::newRow("older key alone") << QByteArray(R"({"enable_tips": 1})") << true;
    QTest::newRow("current key wins")
        << QByteArray(R"({"waiter_pay_enable_tips": false, "enable_tips": 1})") << false;
    QTest::newRow("unreadable current key falls back")
        << QByteArray(R"({"waiter_pay_enable_tips": "x", "enable_tips": "true"})") << true;
    QTest::newRow("null current key falls back")
        << QByteArray(R"({"waiter_pay_enable_tips": null, "enable_tips": 1})") << true;
    QTest::newRow("neither") << QByteArray("{}") << false;
}

void TestFloorSettings::payConfigTips() {
    QFETCH(QByteArray, json);
    QFETCH(bool, tips);
    QCOMPARE(WaiterPayConfig::fromMap(objectOf(json)).waiterPayEnableTips, tips);
}

// The written form is fixed in names, order and types, so adding or moving a key has to be matched
// here.
void TestFloorSettings::toMapKeyOrder() {
    const bj::object access = TableAccessConfig{WaiterTableAccessMode::ownOrdersOnly}.toMap();
    QCOMPARE(keysOf(access),
             (QStringList{"waiter_table_access_mode", "allow_open_unassigned_tables",
                          "hide_other_waiters_amounts", "allow_manager_override_locked_table"}));
    // The mode is written as the member's name and not as its number, so the stored text does not
    // depend on the order of the enumerators.
    QCOMPARE(json_readers::textForm(access.at("waiter_table_access_mode")), QStringLiteral("ownOrdersOnly"));
    // Flags are written as real JSON booleans, although the reader also accepts 0, 1 and their
    // texts.
    QVERIFY(access.at("allow_open_unassigned_tables").is_bool());

    const bj::object pay = WaiterPayConfig{}.toMap();
    QCOMPARE(keysOf(pay), (QStringList{"waiter_pay_enabled", "waiter_pay_allow_cash", "waiter_pay_allow_card",
                                       "waiter_pay_allow_mixed", "waiter_pay_auto_print_receipt",
                                       "waiter_pay_require_open_shift", "waiter_pay_enable_tips",
                                       "waiter_pay_allow_all_waiters"}));
    for (const auto& entry : pay) {
        QVERIFY(entry.value().is_bool());
    }
}

// Going through all 32 access records and all 256 pay records catches two flags swapped between
// toMap and fromMap, which a single sample could miss.
void TestFloorSettings::everyConfigRoundTrips() {
    for (const TableAccessConfig& c : everyAccessConfig()) {
        QCOMPARE(TableAccessConfig::fromMap(c.toMap()), c);
    }
    for (int bits = 0; bits < 256; ++bits) {
        const WaiterPayConfig c = payConfigFromBits(bits);
        QCOMPARE(WaiterPayConfig::fromMap(c.toMap()), c);
    }
}

void TestFloorSettings::equalityAndHash() {
    // Every distinct record is unequal to every other, and equal values hash alike.
    QSet<TableAccessConfig> accessSet;
    std::unordered_set<TableAccessConfig> accessStd;
    for (const TableAccessConfig& c : everyAccessConfig()) {
        // The copy comes back through a map, so equality and hash are tested on a separately built
        // object.
        const TableAccessConfig copy = TableAccessConfig::fromMap(c.toMap());
        QCOMPARE(qHash(copy), qHash(c));
        // With the same seed, equal values must hash alike too; QSet depends on this because it
        // passes its own seed.
        QCOMPARE(qHash(copy, 42), qHash(c, 42));
        accessSet.insert(c);
        // The copy must be recognised as already present, otherwise the set would grow past 32.
        accessSet.insert(copy);
        // This set uses std::hash, so it covers that specialisation beside the qHash overload used
        // by QSet.
        accessStd.insert(copy);
    }
    QCOMPARE(accessSet.size(), 32);
    QCOMPARE(accessStd.size(), std::size_t(32));

    QSet<WaiterPayConfig> paySet;
    QSet<size_t> payHashes;
    for (int bits = 0; bits < 256; ++bits) {
        paySet.insert(payConfigFromBits(bits));
        paySet.insert(payConfigFromBits(bits));
        payHashes.insert(qHash(payConfigFromBits(bits)));
    }
    QCOMPARE(paySet.size(), 256);
    // A few collisions among the 256 values are tolerated. If one flag were left out of the hash,
    // at most 128 distinct values could remain, well below the limit.
    QVERIFY(payHashes.size() > 200); // every field takes part in the hash
    // These two records differ in the first and the last flag, the two ends of the field list.
    QVERIFY(payConfigFromBits(1) != payConfigFromBits(128));
}

void TestFloorSettings::snapshotMergeKeepsMissingKeys() {
    const TableAccessConfig current{WaiterTableAccessMode::visibleLocked, false, false, false};
    // Only the received flag changes, and its text "1" is read by the same tolerant rule as a
    // stored value.
    QCOMPARE(merged(current, objectOf(R"({"hide_other_waiters_amounts": "1"})")),
             (TableAccessConfig{WaiterTableAccessMode::visibleLocked, false, true, false}));
    // A key sent as null goes back to its default, the others keep their values.
    QCOMPARE(merged(current,
                    objectOf(R"({"waiter_table_access_mode": null, "allow_open_unassigned_tables": null})")),
             (TableAccessConfig{WaiterTableAccessMode::allAccess, true, false, false}));

    // Bit 0 is the enabled flag and bit 6 the tips flag; the other flags are off, also those whose
    // default is on.
    const WaiterPayConfig pay = payConfigFromBits(0b01000001); // enabled and tips
    const WaiterPayConfig afterMerge = merged(pay, objectOf(R"({"waiter_pay_allow_cash": 1})"));
    QVERIFY(afterMerge.waiterPayEnabled && afterMerge.waiterPayEnableTips && afterMerge.waiterPayAllowCash);
    // Card payment defaults to true, so false here proves that the merge began with the current
    // record and not with a fresh one.
    QVERIFY(!afterMerge.waiterPayAllowCard);
}

// Runs without an application object, since the settings are plain values and need no event loop.
QTEST_APPLESS_MAIN(TestFloorSettings)
#include "tst_floor_settings.moc"
