/*
 * Checks how ComboMenu, ComboSlot and PricingRule are read from JSON objects by their fromMap
 * functions: which input raises RecordParseError, which is quietly ignored and which defaults
 * apply. Qt Test runs a slot once per row of the _data slot that shares its name, so the cases
 * live in tables and the test bodies fetch, read and compare. Combo slots and weekdays can arrive
 * as JSON text or as a real array, and several rows pin down which of the two is used.
 */
#include "core/models/catalogue_combo.h"
#include "core/models/record_parse_error.h"

#include <QtTest>

using namespace velta;
namespace bj = boost::json;

namespace {

// The view borrows the bytes just for the parse, and the cast is needed because QByteArray sizes
// are signed. The top-level value must be an object.
bj::object objectOf(const QByteArray& json) {
    return bj::parse(std::string_view(json.constData(), static_cast<std::size_t>(json.size()))).as_object();
}

} // namespace

class TestCatalogueCombo : public QObject {
    Q_OBJECT

private slots:
    void comboMenuAcceptsOrRejects_data();
    void comboMenuAcceptsOrRejects();
    void comboMenuReadings();
    void slotProductIds_data();
    void slotProductIds();
    void flagsOffOnlyForFalseOrZero_data();
    void flagsOffOnlyForFalseOrZero();

    void pricingRuleAcceptsOrRejects_data();
    void pricingRuleAcceptsOrRejects();
    void pricingRuleWeekdays_data();
    void pricingRuleWeekdays();
};

// In a failing row slotCount is a filler, since the test returns before comparing it.
void TestCatalogueCombo::comboMenuAcceptsOrRejects_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<int>("slotCount");

    QTest::newRow("empty") << QByteArray("{}") << false << 0;
    QTest::newRow("text price") << QByteArray(R"({"price_ttc": "12"})") << true << 0;
    QTest::newRow("text vat") << QByteArray(R"({"vat_rate": "10"})") << true << 0;
    QTest::newRow("null numbers") << QByteArray(R"({"price_ttc": null, "vat_rate": null})") << false << 0;
    // A text quantity inside the real array fails the whole menu instead of dropping the one slot.
    QTest::newRow("bad slot in array fails") << QByteArray(R"({"slots": [{"quantity": "2"}]})") << true << 0;
    QTest::newRow("non-object slots skipped")
        << QByteArray(R"({"slots": [1, "x", {"name": "Boisson"}]})") << false << 1;
    // The same bad slot inside slots_json gives no slots and no error. The backslashes are JSON
    // escapes, so the field holds the text of an array.
    QTest::newRow("bad slot in text ignored")
        << QByteArray(R"({"slots_json": "[{\"quantity\": \"2\"}]"})") << false << 0;
    QTest::newRow("text that is not JSON ignored") << QByteArray(R"({"slots_json": "[{"})") << false << 0;
    QTest::newRow("text that is not an array ignored") << QByteArray(R"({"slots_json": "{}"})") << false << 0;
    // The array's text quantity would throw if it were read, so success proves the array is
    // skipped. The count of 2 also shows that an empty object makes a slot.
    QTest::newRow("text wins over array")
        << QByteArray(R"({"slots_json": "[{\"quantity\": 1}, {}]", "slots": [{"quantity": "x"}]})") << false
        << 2;
    // The exception is the proof here: it comes from the array's bad quantity, so the blank text
    // did not win.
    QTest::newRow("blank text falls back to array")
        << QByteArray(R"({"slots_json": "   ", "slots": [{"quantity": "x"}]})") << true << 0;
    QTest::newRow("non-text slots_json falls back to array")
        << QByteArray(R"({"slots_json": 5, "slots": [{"quantity": 2}]})") << false << 1;
}

void TestCatalogueCombo::comboMenuAcceptsOrRejects() {
    QFETCH(QByteArray, json);
    QFETCH(bool, fails);
    QFETCH(int, slotCount);
    if (fails) {
        QVERIFY_THROWS_EXCEPTION(RecordParseError, ComboMenu::fromMap(objectOf(json)));
        return;
    }
    QCOMPARE(ComboMenu::fromMap(objectOf(json)).comboSlots.size(), slotCount);
}

void TestCatalogueCombo::comboMenuReadings() {
    // The numeric id becomes the text "4", quantity 2.7 is cut to 2, and the integers 1 and 0
    // serve as flags.
    const ComboMenu c = ComboMenu::fromMap(objectOf(R"({
        "id": 4, "name": "Menu Maxi", "category": "Menus", "price_ttc": 79, "vat_rate": 10, "is_active": 1,
        "slots_json": "[{\"name\": \"Plat\", \"allowed_category\": \"Burgers\", \"quantity\": 2.7, \"is_required\": 0}]"
    })"));
    QCOMPARE(c.id, QStringLiteral("4"));
    QCOMPARE(c.name, QStringLiteral("Menu Maxi"));
    QCOMPARE(c.category, QStringLiteral("Menus"));
    QCOMPARE(c.priceTtc, 79.0);
    QCOMPARE(c.vatRate, 10.0);
    QVERIFY(c.isActive);
    // Must precede first(), which needs a non-empty list; a failed QCOMPARE returns from the test.
    QCOMPARE(c.comboSlots.size(), 1);
    const ComboSlot& s = c.comboSlots.first();
    QCOMPARE(s.name, QStringLiteral("Plat"));
    QCOMPARE(s.allowedCategory, QStringLiteral("Burgers"));
    QCOMPARE(s.quantity, 2);
    QVERIFY(!s.isRequired);
}

void TestCatalogueCombo::slotProductIds_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QList<qint64>>("expected");

    // 3 is kept, "5" is read as 5 and 2.7 is cut to 2, in input order; 0, -2, "x" and null are
    // dropped without an error.
    QTest::newRow("only positive ids")
        << QByteArray(R"({"allowed_product_ids": [3, 0, -2, "5", "x", 2.7, null]})")
        << QList<qint64>{3, 5, 2};
    QTest::newRow("null") << QByteArray(R"({"allowed_product_ids": null})") << QList<qint64>();
    QTest::newRow("not an array") << QByteArray(R"({"allowed_product_ids": "3,4"})") << QList<qint64>();
}

void TestCatalogueCombo::slotProductIds() {
    QFETCH(QByteArray, json);
    QFETCH(QList<qint64>, expected);
    QCOMPARE(ComboSlot::fromMap(objectOf(json)).allowedProductIds, expected);
}

void TestCatalogueCombo::flagsOffOnlyForFalseOrZero_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("expected");

    QTest::newRow("false") << QByteArray("false") << false;
    QTest::newRow("0") << QByteArray("0") << false;
    QTest::newRow("0.0") << QByteArray("0.0") << false;
    // Text is not taken as a number for flags, so even "0" leaves the flag on, as null does.
    QTest::newRow("text 0") << QByteArray(R"("0")") << true;
    QTest::newRow("null") << QByteArray("null") << true;
    QTest::newRow("true") << QByteArray("true") << true;
    QTest::newRow("2") << QByteArray("2") << true;
}

void TestCatalogueCombo::flagsOffOnlyForFalseOrZero() {
    QFETCH(QByteArray, value);
    QFETCH(bool, expected);
    // The value is spliced in as it stands, so a row must hold valid JSON, with its own quotes for
    // text. The three types must agree on one rule.
    QCOMPARE(ComboMenu::fromMap(objectOf("{\"is_active\": " + value + "}")).isActive, expected);
    QCOMPARE(ComboSlot::fromMap(objectOf("{\"is_required\": " + value + "}")).isRequired, expected);
    QCOMPARE(PricingRule::fromMap(objectOf("{\"is_active\": " + value + "}")).isActive, expected);
}

void TestCatalogueCombo::pricingRuleAcceptsOrRejects_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("fails");

    QTest::newRow("empty") << QByteArray("{}") << false;
    QTest::newRow("full") << QByteArray(R"({"id": "r1", "name": "Happy hour", "discount_type": "percentage",
        "discount_value": 20, "target_scope": "category", "target_category": "Boissons",
        "target_product_id": "12", "start_time": "17:00", "end_time": "19:00", "priority": 2})")
                          << false;
    QTest::newRow("text value") << QByteArray(R"({"discount_value": "20"})") << true;
    QTest::newRow("text priority") << QByteArray(R"({"priority": "1"})") << true;
    // The product id does not follow the strict rule of discount_value and priority, where text
    // raises an error.
    QTest::newRow("unreadable product id is lenient") << QByteArray(R"({"target_product_id": "x"})") << false;
    QTest::newRow("bad days text ignored") << QByteArray(R"({"days_json": "[1,"})") << false;
}

void TestCatalogueCombo::pricingRuleAcceptsOrRejects() {
    QFETCH(QByteArray, json);
    QFETCH(bool, fails);
    if (fails) {
        QVERIFY_THROWS_EXCEPTION(RecordParseError, PricingRule::fromMap(objectOf(json)));
    } else {
        // Passing means not throwing, so the result is dropped.
        PricingRule::fromMap(objectOf(json));
    }
}

void TestCatalogueCombo::pricingRuleWeekdays_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QList<int>>("expected");

    // Days must lie in 1 to 7, which drops 9 and 0. Text "2" counts, but the real 3.0 is dropped
    // although its value is in range.
    QTest::newRow("text of an array")
        << QByteArray(R"({"days_json": "[1, \"2\", 9, 0, \"x\", 7, 3.0]"})") << QList<int>{1, 2, 7};
    // Non-blank text settles the matter even when it cannot be parsed, so the valid day 1 in the
    // array is not used.
    QTest::newRow("bad text gives none, no fallback")
        << QByteArray(R"({"days_json": "nope", "days_of_week": [1]})") << QList<int>();
    QTest::newRow("blank text falls back to array")
        << QByteArray(R"({"days_json": " ", "days_of_week": [3, "4", 8]})") << QList<int>{3, 4};
    QTest::newRow("array") << QByteArray(R"({"days_of_week": [" 5 ", -1, null]})") << QList<int>{5};
    QTest::newRow("neither") << QByteArray("{}") << QList<int>();
}

void TestCatalogueCombo::pricingRuleWeekdays() {
    QFETCH(QByteArray, json);
    QFETCH(QList<int>, expected);
    QCOMPARE(PricingRule::fromMap(objectOf(json)).daysOfWeek, expected);
}

// Supplies a main() without an application object, which these tests do not need. The .moc include
// is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_APPLESS_MAIN(TestCatalogueCombo)
#include "tst_catalogue_combo.moc"
