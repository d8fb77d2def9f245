/*
 * Checks the reading of Product from JSON, its copyWith and its writing back through toMap and
 * toJson. Reading is lenient: in these tests a missing or unreadable value yields a default or an
 * empty optional. Some fields accept several keys, and the tables fix which key wins when they
 * disagree. The rows name the product field to inspect as text, which realField or a local table
 * turns into the actual member. The last test closes the circle by reading back what the product
 * wrote, both as a map and as text.
 */
#include "core/models/catalogue_product.h"
#include "core/models/json_readers.h"

#include <QtTest>

#include <functional>

using namespace velta;
namespace bj = boost::json;

namespace {

// Rows must hold a JSON object at the top level; the bytes need to live just until the parse ends.
bj::object objectOf(const QByteArray& json) {
    return bj::parse(std::string_view(json.constData(), static_cast<std::size_t>(json.size()))).as_object();
}

// Relies on boost::json objects iterating in insertion order, which lets the toMap test check the
// order of the keys and not merely their presence.
QStringList keysOf(const bj::object& map) {
    QStringList keys;
    for (const auto& entry : map) {
        keys.append(json_readers::toQString(std::string_view(entry.key())));
    }
    return keys;
}

using RealField = std::function<double(const Product&)>;

// Lets a data row pick a member by name, so one test body serves the various real fields.
RealField realField(const QString& name) {
    static const QHash<QString, RealField> fields = {
        {QStringLiteral("priceTtc"), [](const Product& p) { return p.priceTtc; }},
        {QStringLiteral("priceHt"), [](const Product& p) { return p.priceHt; }},
        {QStringLiteral("vatRate"), [](const Product& p) { return p.vatRate; }},
        {QStringLiteral("costPriceHt"), [](const Product& p) { return p.costPriceHt; }},
        {QStringLiteral("minStockAlert"), [](const Product& p) { return p.minStockAlert; }},
    };
    // An unknown name gives an empty function, and calling that throws std::bad_function_call, so
    // a misspelt row cannot pass by accident.
    return fields.value(name);
}

// A product with every field away from its default, so that a lost or swapped field shows.
const char* kFullProduct = R"({
    "id": 42, "ref": "BRG-01", "label": "Smash Burger", "barcode": " 6111234567890 ",
    "price_ttc": 89.5, "price_ht": 81.36, "vat_rate": 10, "cost_price_ht": 31.2, "stock_reel": 12.5,
    "is_service": 0, "category": "Burgers", "subcategory": "Boeuf", "subsubcategory": "Double",
    "color_hex": "#FF0000", "image_path": " /media/burger.png ", "supplier_id": "7",
    "supplier_name": "Atlas Viandes", "warehouse_id": 3, "kitchen_station": "grill",
    "default_course": "main", "is_86": 1, "min_stock_alert": "5", "price_wholesale": 70,
    "pack_barcode": "PK-1", "pack_qty": 6, "pack_price_ttc": 500, "track_imei": true,
    "track_lots": 1.0, "has_variants": true
})";

} // namespace

class TestCatalogueProduct : public QObject {
    Q_OBJECT

private slots:
    void onlyIdGivesDefaults();

    void realReadings_data();
    void realReadings();

    void optionalTexts_data();
    void optionalTexts();

    void isService_data();
    void isService();

    void integerReadings_data();
    void integerReadings();

    void copyWithReplacesOnlyGivenFields();
    void toMapWritesKeysInOrderWithTypes();

    void roundTrip_data();
    void roundTrip();
};

// The id arrives as text here and must still be read as 17. Two defaults are not zero or empty: a
// VAT rate of 20 and the category "Général".
void TestCatalogueProduct::onlyIdGivesDefaults() {
    const Product p = Product::fromMap(objectOf(R"({"id": "17"})"));
    QCOMPARE(p.id, 17);
    QCOMPARE(p.ref, QString());
    QCOMPARE(p.label, QString());
    QCOMPARE(p.vatRate, 20.0);
    QCOMPARE(p.category, QStringLiteral("Général"));
    QCOMPARE(p.priceTtc, 0.0);
    QCOMPARE(p.priceHt, 0.0);
    QCOMPARE(p.costPriceHt, 0.0);
    QCOMPARE(p.stockReel, 0.0);
    QCOMPARE(p.packQty, 0.0);
    QCOMPARE(p.isService, 0);
    QVERIFY(!p.is86 && !p.trackImei && !p.trackLots && !p.hasVariants);
    // These fields are optionals, so a missing key stays distinct from an empty text or a zero.
    QVERIFY(!p.barcode && !p.imagePath && !p.supplierId && !p.warehouseId && !p.kitchenStation);
    // Apart from the id, an empty object is the default product.
    QCOMPARE(p.copyWith({}), (Product{.id = 17}));
    // Even the id may be missing: no error is raised and the default id is kept.
    QCOMPARE(Product::fromMap(objectOf("{}")), Product{});

    // A real id is read from its text form "17.0", which is not an integer.
    QCOMPARE(Product::fromMap(objectOf(R"({"id": 17.0})")).id, 0);
}

// Where a field has several keys, a JSON number under one of them beats text under another,
// whatever their order. Without a number, the first key that is not null is read as text, and if
// that fails the field's default applies.
void TestCatalogueProduct::realReadings_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("expected");

    // The number must match as a whole with a decimal point; "12,5" gives 0 and not 12.
    QTest::newRow("decimal comma does not parse")
        << QByteArray(R"({"price_ht": "12,5"})") << "priceHt" << 0.0;
    QTest::newRow("text with blanks") << QByteArray(R"({"price_ht": " 12.5 "})") << "priceHt" << 12.5;
    QTest::newRow("second key when first absent") << QByteArray(R"({"price": 10})") << "priceHt" << 10.0;
    // price_ht comes first but holds text, so the number in price is taken.
    QTest::newRow("numeric second key beats textual first")
        << QByteArray(R"({"price_ht": "12", "price": 10})") << "priceHt" << 10.0;
    QTest::newRow("textual first key when none numeric")
        << QByteArray(R"({"price_ht": "12", "price": "10"})") << "priceHt" << 12.0;
    // The search ends at price_ht although its text is unreadable, so the 10 in price is not used.
    QTest::newRow("unparseable first present key gives default, not the next key")
        << QByteArray(R"({"price_ht": "x", "price": "10"})") << "priceHt" << 0.0;
    QTest::newRow("text only") << QByteArray(R"({"price_ht": "12"})") << "priceHt" << 12.0;
    // Null counts as missing, so tva_tx is read as text and its 5.5 replaces the default of 20.
    QTest::newRow("null first key falls through")
        << QByteArray(R"({"vat_rate": null, "tva_tx": "5.5"})") << "vatRate" << 5.5;
    QTest::newRow("both vat keys absent") << QByteArray("{}") << "vatRate" << 20.0;
    // Zero is a real rate and must not be mistaken for a missing one, which would give 20.
    QTest::newRow("vat zero is kept") << QByteArray(R"({"vat_rate": 0})") << "vatRate" << 0.0;
    // The number is in the last of three keys and still wins over "3" and the unreadable "x".
    QTest::newRow("third cost key numeric wins")
        << QByteArray(R"({"cost_price_ht": "3", "cost_price": "x", "pmp": 4})") << "costPriceHt" << 4.0;
    QTest::newRow("first present cost text")
        << QByteArray(R"({"cost_price": "3", "pmp": "4"})") << "costPriceHt" << 3.0;
    QTest::newRow("exponent") << QByteArray(R"({"price_ttc": "1e2"})") << "priceTtc" << 100.0;
    QTest::newRow("boolean is not a price") << QByteArray(R"({"price_ttc": true})") << "priceTtc" << 0.0;
    QTest::newRow("stock alert text") << QByteArray(R"({"min_stock_alert": "5"})") << "minStockAlert" << 5.0;
    QTest::newRow("stock alert garbage")
        << QByteArray(R"({"min_stock_alert": "x"})") << "minStockAlert" << 0.0;
}

void TestCatalogueProduct::realReadings() {
    QFETCH(QByteArray, json);
    QFETCH(QString, field);
    QFETCH(double, expected);
    // realField returns the accessor, which is then called on the freshly read product.
    QCOMPARE(realField(field)(Product::fromMap(objectOf(json))), expected);
}

// Barcodes are trimmed, and blank text or the word null in upper or lower case means none. Image
// paths are trimmed too, but those that start with the packaged assets folder are dropped. The
// kitchen station keeps its blanks.
void TestCatalogueProduct::optionalTexts_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected"); // null QString = none

    QTest::newRow("barcode NULL") << QByteArray(R"({"barcode": "NULL"})") << "barcode" << QString();
    // Trimming and ignoring case must both happen before the comparison with "null" for this row
    // to give none.
    QTest::newRow("barcode nUlL with blanks")
        << QByteArray(R"({"barcode": " nUlL "})") << "barcode" << QString();
    QTest::newRow("barcode blanks") << QByteArray(R"({"barcode": "   "})") << "barcode" << QString();
    QTest::newRow("barcode trimmed") << QByteArray(R"({"barcode": " 123 "})") << "barcode"
                                     << "123";
    QTest::newRow("barcode number") << QByteArray(R"({"barcode": 6111})") << "barcode"
                                    << "6111";
    QTest::newRow("pack barcode same rule")
        << QByteArray(R"({"pack_barcode": "null"})") << "packBarcode" << QString();
    QTest::newRow("packaged asset") << QByteArray(R"({"image_path": "assets/images/products/a.png"})")
                                    << "imagePath" << QString();
    // The prefix is tested after trimming; tested before, the leading blanks would let this path
    // through.
    QTest::newRow("packaged asset after blanks")
        << QByteArray(R"({"image_path": "  assets/images/products/a.png"})") << "imagePath" << QString();
    QTest::newRow("media path trimmed")
        << QByteArray(R"({"image_path": "  /media/burger.png  "})") << "imagePath"
        << "/media/burger.png";
    QTest::newRow("empty path") << QByteArray(R"({"image_path": ""})") << "imagePath" << QString();
    QTest::newRow("station kept as written")
        << QByteArray(R"({"kitchen_station": " Grill "})") << "kitchenStation"
        << " Grill ";
    QTest::newRow("subcategory null") << QByteArray(R"({"subcategory": null})") << "subcategory" << QString();
}

void TestCatalogueProduct::optionalTexts() {
    QFETCH(QByteArray, json);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    const Product p = Product::fromMap(objectOf(json));
    // Built from the product of this row, so it holds values rather than accessors.
    const QHash<QString, std::optional<QString>> values = {
        {QStringLiteral("barcode"), p.barcode},         {QStringLiteral("packBarcode"), p.packBarcode},
        {QStringLiteral("imagePath"), p.imagePath},     {QStringLiteral("kitchenStation"), p.kitchenStation},
        {QStringLiteral("subcategory"), p.subcategory},
    };
    // Without this check a misspelt field would give an empty optional and pass in the rows that
    // expect none.
    QVERIFY(values.contains(field));
    const std::optional<QString> wanted = expected.isNull() ? std::nullopt : std::optional<QString>(expected);
    QCOMPARE(values.value(field), wanted);
}

// A JSON number in is_service decides alone. Otherwise the product is a service when type or
// fk_product_type equals 1.
void TestCatalogueProduct::isService_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("expected");

    // The 0 is an answer and not a gap, so the type of 1 is not consulted.
    QTest::newRow("numeric is_service decides") << QByteArray(R"({"is_service": 0, "type": 1})") << qint64(0);
    // The number is cut but not reduced to 0 or 1, which is why the field is an integer and the
    // result is 2.
    QTest::newRow("real is_service truncated") << QByteArray(R"({"is_service": 2.7})") << qint64(2);
    QTest::newRow("text is_service falls back, no type") << QByteArray(R"({"is_service": "1"})") << qint64(0);
    // Text in is_service is passed over even though it reads "1"; the result comes from type.
    QTest::newRow("text is_service falls back to type")
        << QByteArray(R"({"is_service": "1", "type": 1})") << qint64(1);
    QTest::newRow("fk_product_type text 1") << QByteArray(R"({"fk_product_type": "1"})") << qint64(1);
    QTest::newRow("type real 1.0") << QByteArray(R"({"type": 1.0})") << qint64(1);
    // The text must be exactly "1" here, without the trimming that prices and ids receive.
    QTest::newRow("type text with blank is not 1") << QByteArray(R"({"type": "1 "})") << qint64(0);
    // A type of 0 does not end the search; fk_product_type can still make the product a service.
    QTest::newRow("type 0, fk 1") << QByteArray(R"({"type": 0, "fk_product_type": 1})") << qint64(1);
    QTest::newRow("type 2") << QByteArray(R"({"type": 2})") << qint64(0);
    QTest::newRow("nothing") << QByteArray("{}") << qint64(0);
}

void TestCatalogueProduct::isService() {
    QFETCH(QByteArray, json);
    QFETCH(qint64, expected);
    QCOMPARE(Product::fromMap(objectOf(json)).isService, expected);
}

void TestCatalogueProduct::integerReadings_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<int>("supplierId"); // -1 = none

    QTest::newRow("texts") << QByteArray(R"({"id": " 17 ", "supplier_id": "7"})") << qint64(17) << 7;
    // The id and the supplier are read from their text form, and "7.0" is not an integer, so there
    // is no supplier.
    QTest::newRow("real supplier is none")
        << QByteArray(R"({"id": 3, "supplier_id": 7.0})") << qint64(3) << -1;
    QTest::newRow("signed text") << QByteArray(R"({"id": "-4", "supplier_id": "+8"})") << qint64(-4) << 8;
    // The two fields fail differently: an unreadable id becomes 0, an unreadable supplier becomes
    // none.
    QTest::newRow("garbage") << QByteArray(R"({"id": "x", "supplier_id": "7a"})") << qint64(0) << -1;
    // The value is the largest unsigned 64-bit number. A plain cast to signed would turn it into
    // -1; it must stop at the signed maximum instead.
    QTest::newRow("huge id does not wrap")
        << QByteArray(R"({"id": 18446744073709551615})") << qint64(std::numeric_limits<qint64>::max()) << -1;
}

void TestCatalogueProduct::integerReadings() {
    QFETCH(QByteArray, json);
    QFETCH(qint64, id);
    QFETCH(int, supplierId);
    const Product p = Product::fromMap(objectOf(json));
    QCOMPARE(p.id, id);
    // Negative column values are taken as none, so this table cannot express a negative supplier
    // id.
    QCOMPARE(p.supplierId, supplierId < 0 ? std::nullopt : std::optional<qint64>(supplierId));
}

// Starts from the product with all fields set, since a field that copyWith lost would go unnoticed
// if it were at its default.
void TestCatalogueProduct::copyWithReplacesOnlyGivenFields() {
    const Product original = Product::fromMap(objectOf(kFullProduct));
    // Designated initializers must follow the declaration order of the members, which dictates the
    // order here. The false matters: it is a given value and must replace the true read from
    // is_86, not count as "not given".
    const Product changed = original.copyWith({.is86 = false,
                                               .label = QStringLiteral("Burger"),
                                               .priceHt = 1,
                                               .priceTtc = 2,
                                               .stockReel = 3,
                                               .vatRate = 4});
    QCOMPARE(changed.is86, false);
    QCOMPARE(changed.label, QStringLiteral("Burger"));
    QCOMPARE(changed.priceHt, 1.0);
    QCOMPARE(changed.priceTtc, 2.0);
    QCOMPARE(changed.stockReel, 3.0);
    QCOMPARE(changed.vatRate, 4.0);
    // Putting the six changed fields back and comparing whole products proves that the others were
    // carried over, without naming them.
    Product restored = changed;
    restored.is86 = original.is86;
    restored.label = original.label;
    restored.priceHt = original.priceHt;
    restored.priceTtc = original.priceTtc;
    restored.stockReel = original.stockReel;
    restored.vatRate = original.vatRate;
    QCOMPARE(restored, original);

    // Giving a different field must leave the label alone.
    QCOMPARE(original.copyWith({.stockReel = 0}).label, original.label);
    QVERIFY(original.is86); // the original is untouched
}

void TestCatalogueProduct::toMapWritesKeysInOrderWithTypes() {
    // Few fields are set, so the result also shows how unset ones are written: their keys are
    // present with null or default values.
    const bj::object m = Product::fromMap(objectOf(R"({"id": 5, "price_ttc": 12, "is_86": 1})")).toMap();
    // The order is part of the check, so a key that is added, removed or moved in toMap needs the
    // same change here.
    const QStringList expected = {"id",
                                  "ref",
                                  "label",
                                  "barcode",
                                  "price_ttc",
                                  "price_ht",
                                  "vat_rate",
                                  "cost_price_ht",
                                  "stock_reel",
                                  "is_service",
                                  "category",
                                  "subcategory",
                                  "subsubcategory",
                                  "color_hex",
                                  "image_path",
                                  "supplier_id",
                                  "supplier_name",
                                  "warehouse_id",
                                  "kitchen_station",
                                  "default_course",
                                  "is_86",
                                  "min_stock_alert",
                                  "price_wholesale",
                                  "pack_barcode",
                                  "pack_qty",
                                  "pack_price_ttc",
                                  "track_imei",
                                  "track_lots",
                                  "has_variants"};
    QCOMPARE(keysOf(m), expected);
    // Integers and reals are separate kinds in boost::json, and is_int64 would be false for 5.0.
    QVERIFY(m.at("id").is_int64());
    QVERIFY(m.at("is_service").is_int64());
    QVERIFY(m.at("price_ttc").is_double()); // 12 is written as the real 12.0
    QVERIFY(m.at("vat_rate").is_double());
    // An empty optional is written as null rather than left out, which keeps the set of keys
    // constant.
    QVERIFY(m.at("barcode").is_null());
    QVERIFY(m.at("supplier_id").is_null());
    QVERIFY(m.at("is_86").is_bool() && m.at("is_86").get_bool());
    QVERIFY(m.at("track_imei").is_bool() && !m.at("track_imei").get_bool());
    // The default category contains accented letters, so this also covers the conversion to UTF-8
    // and back.
    QCOMPARE(json_readers::textForm(m.at("category")), QStringLiteral("Général"));
}

// The expected result is the product from the first read, so a row needs no expected column.
void TestCatalogueProduct::roundTrip_data() {
    QTest::addColumn<QByteArray>("json");
    // Has a value away from the default in every field, so a key that toMap and fromMap treat
    // differently shows up.
    QTest::newRow("every field set") << QByteArray(kFullProduct);
    QTest::newRow("defaults") << QByteArray("{}");
    // Covers values that could be confused with missing ones: the word null, empty texts and a
    // negative supplier.
    QTest::newRow("texts that look like null")
        << QByteArray(R"({"subcategory": "null", "label": "", "category": "", "supplier_id": -3})");
    // 0.30000000000000004 needs 17 significant digits; written with fewer, it would come back as
    // 0.3, a different double.
    QTest::newRow("service and fractions")
        << QByteArray(R"({"is_service": 1, "price_ttc": 0.1, "price_ht": 0.30000000000000004})");
}

void TestCatalogueProduct::roundTrip() {
    QFETCH(QByteArray, json);
    const Product original = Product::fromMap(objectOf(json));
    // This first check stays within JSON values, so a failure here points to the keys or types and
    // not to the text form.
    QCOMPARE(Product::fromMap(original.toMap()), original);
    // Through the JSON text as well, as when the product is stored or sent.
    const auto reparsed = json_readers::parseJson(original.toJson());
    // Both conditions must hold before as_object below; on failure QVERIFY leaves the test at
    // once.
    QVERIFY(reparsed && reparsed->is_object());
    QCOMPARE(Product::fromMap(reparsed->as_object()), original);
}

// No application object is created, as the product code under test is run without one. The
// generated .moc file must be included here for the Q_OBJECT class above.
QTEST_APPLESS_MAIN(TestCatalogueProduct)
#include "tst_catalogue_product.moc"
