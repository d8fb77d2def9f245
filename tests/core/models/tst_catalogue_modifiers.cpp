/*
 * Checks the readers for product modifiers, modifier groups and categories, and the texts of
 * DiscountType. Modifiers and groups are strict about their numbers and raise RecordParseError on
 * a wrong type, while a category's display order falls back to 0. Product ids have a reader of
 * their own, parseProductIds, which takes text, arrays or single numbers and skips what it cannot
 * read. JSON text from the table rows passes through valueOf or objectOf before it reaches the
 * reader under test.
 */
#include "core/models/catalogue_category.h"
#include "core/models/catalogue_modifiers.h"
#include "core/models/json_readers.h"
#include "core/models/record_parse_error.h"

#include <QtTest>

using namespace velta;
namespace bj = boost::json;

namespace {

// Kept apart from objectOf because parseProductIds is also tested on bare texts, numbers, arrays
// and null.
bj::value valueOf(const QByteArray& json) {
    return bj::parse(std::string_view(json.constData(), static_cast<std::size_t>(json.size())));
}

bj::object objectOf(const QByteArray& json) {
    return valueOf(json).as_object();
}

// A boost::json object iterates in insertion order, so the list shows the order in which toMap
// wrote its keys.
QStringList keysOf(const bj::object& map) {
    QStringList keys;
    for (const auto& entry : map) {
        keys.append(json_readers::toQString(std::string_view(entry.key())));
    }
    return keys;
}

} // namespace

class TestCatalogueModifiers : public QObject {
    Q_OBJECT

private slots:
    void modifierFromMap_data();
    void modifierFromMap();
    void modifierToMap();

    void groupFromMap_data();
    void groupFromMap();
    void groupKeepsGivenModifiers();

    void parseProductIds_data();
    void parseProductIds();

    void categoryFromMap_data();
    void categoryFromMap();
    void discountTypeTexts();
};

// Rows with fails set carry fillers in the remaining columns, which the test does not fetch.
void TestCatalogueModifiers::modifierFromMap_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<bool>("isDefault");
    QTest::addColumn<double>("priceDelta");
    QTest::addColumn<qint64>("maxQty");

    QTest::newRow("empty: default modifier") << QByteArray("{}") << false << true << 0.0 << qint64(1);
    // is_default must be an integer or null: 0 means off, 5 means on, and null or a missing key
    // gives the default, on. A boolean, a text or a real such as 1.0 raises an error.
    QTest::newRow("is_default 0") << QByteArray(R"({"is_default": 0})") << false << false << 0.0 << qint64(1);
    QTest::newRow("is_default 5") << QByteArray(R"({"is_default": 5})") << false << true << 0.0 << qint64(1);
    QTest::newRow("is_default null") << QByteArray(R"({"is_default": null})") << false << true << 0.0
                                     << qint64(1);
    // max_qty accepts a real and cuts it, so 3.9 becomes 3, while price_delta keeps its fraction.
    QTest::newRow("numbers") << QByteArray(R"({"price_delta": 2.5, "max_qty": 3.9})") << false << true << 2.5
                             << qint64(3);
    QTest::newRow("null numbers take defaults")
        << QByteArray(R"({"price_delta": null, "max_qty": null})") << false << true << 0.0 << qint64(1);
    QTest::newRow("boolean is_default fails")
        << QByteArray(R"({"is_default": false})") << true << false << 0.0 << qint64(0);
    QTest::newRow("text is_default fails")
        << QByteArray(R"({"is_default": "1"})") << true << false << 0.0 << qint64(0);
    QTest::newRow("real is_default fails")
        << QByteArray(R"({"is_default": 1.0})") << true << false << 0.0 << qint64(0);
    QTest::newRow("text price fails")
        << QByteArray(R"({"price_delta": "2"})") << true << false << 0.0 << qint64(0);
    QTest::newRow("text max fails") << QByteArray(R"({"max_qty": "2"})") << true << false << 0.0 << qint64(0);
}

void TestCatalogueModifiers::modifierFromMap() {
    QFETCH(QByteArray, json);
    QFETCH(bool, fails);
    // Checked first because a failing row has no modifier to compare.
    if (fails) {
        QVERIFY_THROWS_EXCEPTION(RecordParseError, ProductModifier::fromMap(objectOf(json)));
        return;
    }
    QFETCH(bool, isDefault);
    QFETCH(double, priceDelta);
    QFETCH(qint64, maxQty);
    const ProductModifier m = ProductModifier::fromMap(objectOf(json));
    QCOMPARE(m.isDefault, isDefault);
    QCOMPARE(m.priceDelta, priceDelta);
    QCOMPARE(m.maxQty, maxQty);
}

void TestCatalogueModifiers::modifierToMap() {
    // The input keys are deliberately in another order than the expected output, so a toMap that
    // merely echoed its source would be caught.
    const ProductModifier m = ProductModifier::fromMap(objectOf(
        R"({"max_qty": 2, "name": "Cheddar", "id": 9, "group_id": "g1", "price_delta": 5, "is_default": 0})"));
    QCOMPARE(m.id, QStringLiteral("9"));
    const bj::object map = m.toMap();
    // The extra parentheses keep the commas of the braced list from being read as macro arguments.
    QCOMPARE(keysOf(map), (QStringList{"id", "group_id", "name", "price_delta", "is_default", "max_qty"}));
    // price_delta came in as the integer 5 but must go out as a real, so its JSON type does not
    // depend on the value.
    QVERIFY(map.at("price_delta").is_double());
    // The type is tested first because get_bool requires the value to be a boolean.
    QVERIFY(map.at("is_default").is_bool() && !map.at("is_default").get_bool());
    QVERIFY(map.at("max_qty").is_int64());
    QCOMPARE(map.at("max_qty").get_int64(), 2);
}

// categoryFilter uses a null QString for "no filter", which an empty text could not express
// without ambiguity.
void TestCatalogueModifiers::groupFromMap_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<bool>("isRequired");
    QTest::addColumn<qint64>("minSelections");
    QTest::addColumn<qint64>("maxSelections");
    QTest::addColumn<QString>("categoryFilter"); // null = none
    QTest::addColumn<QList<qint64>>("productIds");

    // An empty object gives a required group with a minimum of 0 and a maximum of 1, no filter and
    // no products.
    QTest::newRow("defaults") << QByteArray("{}") << false << true << qint64(0) << qint64(1) << QString()
                              << QList<qint64>();
    QTest::newRow("not required") << QByteArray(
                                         R"({"is_required": 0, "min_selections": 1, "max_selections": 3})")
                                  << false << false << qint64(1) << qint64(3) << QString() << QList<qint64>();
    QTest::newRow("blank filter is none") << QByteArray(R"({"category_filter": "   "})") << false << true
                                          << qint64(0) << qint64(1) << QString() << QList<qint64>();
    QTest::newRow("filter trimmed") << QByteArray(R"({"category_filter": " Pizzas "})") << false << true
                                    << qint64(0) << qint64(1) << "Pizzas" << QList<qint64>();
    // A null product_ids counts as missing, so productIds is read, and its order 4, 2 is kept
    // rather than sorted.
    QTest::newRow("camel key when snake key null")
        << QByteArray(R"({"product_ids": null, "productIds": [4, 2]})") << false << true << qint64(0)
        << qint64(1) << QString() << QList<qint64>{4, 2};
    // An empty text is still a present value: it yields no ids and stops the fallback to
    // productIds.
    QTest::newRow("camel key ignored when snake key present")
        << QByteArray(R"({"product_ids": "", "productIds": [4, 2]})") << false << true << qint64(0)
        << qint64(1) << QString() << QList<qint64>();
    // The group flag is as strict as is_default; ComboSlot, by contrast, accepts a boolean
    // is_required.
    QTest::newRow("boolean is_required fails") << QByteArray(R"({"is_required": true})") << true << false
                                               << qint64(0) << qint64(0) << QString() << QList<qint64>();
    QTest::newRow("text min fails") << QByteArray(R"({"min_selections": "1"})") << true << false << qint64(0)
                                    << qint64(0) << QString() << QList<qint64>();
    QTest::newRow("text max fails") << QByteArray(R"({"max_selections": "2"})") << true << false << qint64(0)
                                    << qint64(0) << QString() << QList<qint64>();
}

void TestCatalogueModifiers::groupFromMap() {
    QFETCH(QByteArray, json);
    QFETCH(bool, fails);
    if (fails) {
        // The second argument is the list of modifiers, left empty because these rows concern the
        // group's own fields.
        QVERIFY_THROWS_EXCEPTION(RecordParseError, ModifierGroup::fromMap(objectOf(json), {}));
        return;
    }
    QFETCH(bool, isRequired);
    QFETCH(qint64, minSelections);
    QFETCH(qint64, maxSelections);
    QFETCH(QString, categoryFilter);
    QFETCH(QList<qint64>, productIds);
    const ModifierGroup g = ModifierGroup::fromMap(objectOf(json), {});
    QCOMPARE(g.isRequired, isRequired);
    QCOMPARE(g.minSelections, minSelections);
    QCOMPARE(g.maxSelections, maxSelections);
    // Turns the column's null QString into an empty optional, so that "no filter" and a filter
    // text are compared as different states.
    QCOMPARE(g.categoryFilter,
             categoryFilter.isNull() ? std::nullopt : std::optional<QString>(categoryFilter));
    QCOMPARE(g.productIds, productIds);
}

void TestCatalogueModifiers::groupKeepsGivenModifiers() {
    // The group's own "modifiers" array is the caller's business; only the given list is kept.
    const QList<ProductModifier> modifiers = {ProductModifier::fromMap(objectOf(R"({"id": "m1"})")),
                                              ProductModifier::fromMap(objectOf(R"({"id": "m2"})"))};
    const ModifierGroup g = ModifierGroup::fromMap(
        objectOf(R"({"id": 3, "name": "Cuisson", "modifiers": [{"id": "ignored"}]})"), modifiers);
    QCOMPARE(g.id, QStringLiteral("3"));
    QCOMPARE(g.name, QStringLiteral("Cuisson"));
    // Compares content and order, so m1 must stay ahead of m2.
    QCOMPARE(g.modifiers, modifiers);
}

void TestCatalogueModifiers::parseProductIds_data() {
    QTest::addColumn<QByteArray>("json"); // empty = no value at all
    QTest::addColumn<QList<qint64>>("expected");

    // The outer brackets are removed and the rest is split at commas, semicolons, bars and blanks,
    // giving 3, 5, 5, 7; the second 5 is then dropped.
    QTest::newRow("bracketed text with mixed separators")
        << QByteArray(R"("[3, 5;5 | 7]")") << QList<qint64>{3, 5, 7};
    QTest::newRow("array of number, texts and null")
        << QByteArray(R"([3, "4", "x", null])") << QList<qint64>{3, 4};
    QTest::newRow("single real") << QByteArray("9.8") << QList<qint64>{9};
    QTest::newRow("empty text") << QByteArray(R"("")") << QList<qint64>();
    // Blanks around the brackets do not hide them, and what remains inside holds no ids.
    QTest::newRow("empty brackets with blanks") << QByteArray(R"(" [ ] ")") << QList<qint64>();
    QTest::newRow("null") << QByteArray("null") << QList<qint64>();
    QTest::newRow("no value") << QByteArray() << QList<qint64>();
    // Duplicates are judged after conversion: 2.9 is cut to 2 and " 1 " is read as 1, so both
    // repeat earlier ids.
    QTest::newRow("duplicates in array, first kept")
        << QByteArray(R"([2, 1, 2.9, " 1 "])") << QList<qint64>{2, 1};
    // The raw string passes \t and \n on to the JSON parser, which turns them into a real tab and
    // newline. A run of separators yields no empty ids.
    QTest::newRow("runs of separators") << QByteArray(R"("4,,;;\t\n5||6")") << QList<qint64>{4, 5, 6};
    // A piece of text must be a whole integer, so "2.5" is skipped, whereas the JSON number 2.9
    // above is cut to 2.
    QTest::newRow("unparseable pieces skipped") << QByteArray(R"("1,a,2.5,3")") << QList<qint64>{1, 3};
    // Negative ids are kept here, although ComboSlot drops them from allowed_product_ids.
    QTest::newRow("signed") << QByteArray(R"("-3 +4")") << QList<qint64>{-3, 4};
    QTest::newRow("boolean") << QByteArray("true") << QList<qint64>();
    // The inner array is skipped as one element, not flattened, so 1 and 2 do not appear.
    QTest::newRow("nested array element skipped") << QByteArray("[[1, 2], 3]") << QList<qint64>{3};
    QTest::newRow("object") << QByteArray(R"({"a": 1})") << QList<qint64>();
    // Brackets are removed just as a pair. The unmatched one stays attached to its piece, so "[1"
    // is not a number and 2 alone is left.
    QTest::newRow("only one bracket kept as text") << QByteArray(R"("[1, 2")") << QList<qint64>{2};
}

void TestCatalogueModifiers::parseProductIds() {
    QFETCH(QByteArray, json);
    QFETCH(QList<qint64>, expected);
    // An empty byte array is not valid JSON, so it stands for a missing key and is tested as a
    // null pointer.
    if (json.isEmpty()) {
        QCOMPARE(ModifierGroup::parseProductIds(nullptr), expected);
        return;
    }
    // Held in a named variable because parseProductIds takes a pointer, and the value must live
    // through the call.
    const bj::value v = valueOf(json);
    QCOMPARE(ModifierGroup::parseProductIds(&v), expected);
}

void TestCatalogueModifiers::categoryFromMap_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("displayOrder");

    QTest::newRow("empty") << QByteArray("{}") << "" << qint64(0);
    QTest::newRow("number") << QByteArray(R"({"name": "Desserts", "display_order": 3})") << "Desserts"
                            << qint64(3);
    QTest::newRow("real truncated") << QByteArray(R"({"display_order": 2.9})") << "" << qint64(2);
    // Rounding down would give -3; the cut goes toward zero and gives -2.
    QTest::newRow("negative real truncated toward zero")
        << QByteArray(R"({"display_order": -2.9})") << "" << qint64(-2);
    // Text is not converted for display_order, so "3" becomes 0 and not 3, and no error is raised.
    QTest::newRow("text order is 0") << QByteArray(R"({"display_order": "3"})") << "" << qint64(0);
    QTest::newRow("boolean order is 0") << QByteArray(R"({"display_order": true})") << "" << qint64(0);
    // Numbers are accepted as names and turned into their text form.
    QTest::newRow("numeric name") << QByteArray(R"({"name": 5})") << "5" << qint64(0);
}

void TestCatalogueModifiers::categoryFromMap() {
    QFETCH(QByteArray, json);
    QFETCH(QString, name);
    QFETCH(qint64, displayOrder);
    const PosCategory c = PosCategory::fromMap(objectOf(json));
    QCOMPARE(c.name, name);
    QCOMPARE(c.displayOrder, displayOrder);
}

// name gives the bare text, the form pricing rules use in discount_type, while diagnosticText puts
// the type name in front.
void TestCatalogueModifiers::discountTypeTexts() {
    QCOMPARE(name(DiscountType::percentage), QStringLiteral("percentage"));
    QCOMPARE(name(DiscountType::amount), QStringLiteral("amount"));
    QCOMPARE(diagnosticText(DiscountType::amount), QStringLiteral("DiscountType.amount"));
}

QTEST_APPLESS_MAIN(TestCatalogueModifiers)
#include "tst_catalogue_modifiers.moc"
