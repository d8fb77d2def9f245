/*
 * Checks how a cart line settles its discount, VAT and serial numbers, what it charges, and how it
 * survives being written to JSON and read back. Lines are built in two ways: directly from a
 * product plus an options aggregate, or with CartItem::fromMap from a JSON object and the
 * catalogue product. Paired slots are table-driven: the _data slot fills rows, and Qt Test runs
 * the slot of the same name once per row. The small helpers build the product and the JSON text,
 * and the slots share no state, so any one can run alone. The round trip at the end relies on the
 * rules the earlier slots check one by one.
 */
#include "core/models/cart_item.h"
#include "core/models/json_readers.h"
#include "core/models/record_parse_error.h"

#include <QtTest>

using namespace velta;
namespace bj = boost::json;

namespace {

// The view passes an explicit length, so parsing does not depend on a terminating zero. Malformed
// text makes boost::json::parse throw, so a typo in a row shows up as an exception here and not as
// a CartItem result.
bj::object objectOf(const QByteArray& json) {
    return bj::parse(std::string_view(json.constData(), static_cast<std::size_t>(json.size()))).as_object();
}

// A boost::json::object iterates in insertion order while nothing is erased, so comparing this
// list checks the order of the keys as well as their presence.
QStringList keysOf(const bj::object& map) {
    QStringList keys;
    for (const auto& entry : map) {
        keys.append(json_readers::toQString(std::string_view(entry.key())));
    }
    return keys;
}

// The price before tax is derived from the price with tax: 12 at 20 % gives 12 / 1.2 = 10. A rate
// of -100 would divide by zero here, which is why that case enters through the line's JSON and not
// through this helper.
Product productAt(double priceTtc, double vatRate = 20) {
    return Product{.id = 7,
                   .ref = QStringLiteral("BRG"),
                   .label = QStringLiteral("Burger"),
                   .priceTtc = priceTtc,
                   .priceHt = priceTtc / (1 + vatRate / 100),
                   .vatRate = vatRate,
                   .category = QStringLiteral("Burgers")};
}

// A line object as the register sends it, with the two required numbers.
QByteArray lineWith(const QByteArray& extra) {
    // The extra text is pasted in raw, so it must be complete "key": value pairs without a leading
    // comma. The comma is added only when there is something to add, because a trailing one would
    // not be valid JSON. The line alone is worth 2 x 11 = 22.
    return "{\"quantity\": 2, \"unit_price_ttc\": 11" + (extra.isEmpty() ? QByteArray() : ", " + extra) + "}";
}

// A null pointer gives an empty optional, while "" gives an optional holding an empty string; the
// two do not compare equal.
std::optional<QString> opt(const char* text) {
    return text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
}

} // namespace

// Qt Test finds the slots through the meta-object and pairs X_data with X by name. Renaming one
// without the other leaves the test without its rows, and QFETCH then fails.
class TestCartItem : public QObject {
    Q_OBJECT

private slots:
    void discountReconciliation_data();
    void discountReconciliation();
    void offeredLineCostsNothing();

    void totals_data();
    void totals();

    void serialNumbers_data();
    void serialNumbers();

    void fromMapFailures_data();
    void fromMapFailures();
    void fromMapReconcilesVatWithProduct_data();
    void fromMapReconcilesVatWithProduct();
    void fromMapReadings();
    void fromMapSerialNumbers_data();
    void fromMapSerialNumbers();
    void fromMapModifiers_data();
    void fromMapModifiers();

    void toMapKeys();
    void roundTrip_data();
    void roundTrip();
};

// Rows give the percent and the amount as passed in, then as the line must hold them. A figure
// left at 0 is derived from the other one, a figure given is kept even if the two disagree, and
// the discount type decides which one sets the charged price.
void TestCartItem::discountReconciliation_data() {
    QTest::addColumn<double>("unitPrice");
    QTest::addColumn<bool>("byAmount");
    QTest::addColumn<double>("percent");
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("expectedPercent");
    QTest::addColumn<double>("expectedAmount");
    QTest::addColumn<double>("discounted");

    // The percent is derived as 3 / 10 x 100 = 30 and the charge is 10 - 3 = 7.
    QTest::newRow("amount 3 on 10") << 10.0 << true << 0.0 << 3.0 << 30.0 << 3.0 << 7.0;
    // 15 on 10 would be 150 %, so the percent stops at 100 and the charge at 0, while the amount
    // itself stays at 15.
    QTest::newRow("amount above price clamps") << 10.0 << true << 0.0 << 15.0 << 100.0 << 15.0 << 0.0;
    // The type is amount, so the charge is 10 - 3 = 7; the given 20 % would have made it 8.
    QTest::newRow("amount with percent given keeps both")
        << 10.0 << true << 20.0 << 3.0 << 20.0 << 3.0 << 7.0;
    // With a price of 0 there is nothing to divide by, so the percent stays at 0 and does not
    // become infinite or NaN.
    QTest::newRow("amount on free item") << 0.0 << true << 0.0 << 3.0 << 0.0 << 3.0 << 0.0;
    // For a price below zero no percent is derived and the charge stays at -5, not -5 - 2 = -7.
    QTest::newRow("negative price ignores amount") << -5.0 << true << 0.0 << 2.0 << 0.0 << 2.0 << -5.0;
    QTest::newRow("percent 15 on 10") << 10.0 << false << 15.0 << 0.0 << 15.0 << 1.5 << 8.5;
    // The percentage path has no cap, unlike the amount path: 10 - 12 = -2 is the expected charge.
    QTest::newRow("percent above 100 goes negative")
        << 10.0 << false << 120.0 << 0.0 << 120.0 << 12.0 << -2.0;
    QTest::newRow("percent with amount given keeps both")
        << 10.0 << false << 15.0 << 2.0 << 15.0 << 2.0 << 8.5;
    // The amount is still derived, 10 % of -5 = -0.5, but the charge leaves it out and stays at
    // -5.
    QTest::newRow("negative price ignores percent") << -5.0 << false << 10.0 << 0.0 << 10.0 << -0.5 << -5.0;
    QTest::newRow("no discount") << 10.0 << false << 0.0 << 0.0 << 0.0 << 0.0 << 10.0;
}

void TestCartItem::discountReconciliation() {
    QFETCH(double, unitPrice);
    QFETCH(bool, byAmount);
    QFETCH(double, percent);
    QFETCH(double, amount);
    QFETCH(double, expectedPercent);
    QFETCH(double, expectedAmount);
    QFETCH(double, discounted);
    // The product costs 99, a price no row uses, so a line that ignored the custom price would
    // show at once. In the free item row this also proves that a custom price of 0 counts as given
    // and does not fall back to the product's.
    const CartItem line(productAt(99), 1, CourseType::main,
                        {.customUnitPriceTtc = unitPrice,
                         .discountPercent = percent,
                         .discountAmount = amount,
                         .discountType = byAmount ? DiscountType::amount : DiscountType::percentage});
    QCOMPARE(line.unitPriceTtc, unitPrice);
    QCOMPARE(line.discountPercent, expectedPercent);
    QCOMPARE(line.discountAmount, expectedAmount);
    QCOMPARE(line.unitPriceDiscountedTtc(), discounted);
}

void TestCartItem::offeredLineCostsNothing() {
    // Quantity and discount are set so that the zeros can only come from the offer: without it the
    // line would cost 3 x 12 x 0.9 = 32.4.
    const CartItem line(productAt(12), 3, CourseType::main, {.discountPercent = 10, .isComp = true});
    QCOMPARE(line.unitPriceTtc, 12.0); // the price stays known, only the charge is zero
    QCOMPARE(line.unitPriceDiscountedTtc(), 0.0);
    QCOMPARE(line.totalTtc(), 0.0);
    QCOMPARE(line.totalHt(), 0.0);
    QCOMPARE(line.totalVat(), 0.0);
}

void TestCartItem::totals_data() {
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("productVat");
    QTest::addColumn<double>("override"); // NaN = none
    QTest::addColumn<double>("ttc");
    QTest::addColumn<double>("ht");
    QTest::addColumn<double>("vat");

    // The column holds plain doubles, and 0 is a real override, so NaN marks its absence.
    const double none = qQNaN();
    // 3 x 12 = 36 with tax, 36 / 1.2 = 30 before tax, and the 6 between them is the tax.
    QTest::newRow("3 at 12 with 20%") << 3.0 << 12.0 << 20.0 << none << 36.0 << 30.0 << 6.0;
    // An override of 0 must win over the product's 20 %. Treating 0 as unset would give 30 before
    // tax.
    QTest::newRow("override 0") << 3.0 << 12.0 << 20.0 << 0.0 << 36.0 << 36.0 << 0.0;
    QTest::newRow("override 10") << 1.0 << 11.0 << 20.0 << 10.0 << 11.0 << 10.0 << 1.0;
    QTest::newRow("product at 0%") << 2.0 << 5.0 << 0.0 << none << 10.0 << 10.0 << 0.0;
    // The helper gives this product a price before tax of 5 / 0.95, about 5.26, yet the line
    // expects 2 x 5 = 10, so a rate below zero must not be divided out.
    QTest::newRow("negative rate has no tax") << 2.0 << 5.0 << -5.0 << none << 10.0 << 10.0 << 0.0;
    QTest::newRow("fractional quantity") << 0.5 << 12.0 << 20.0 << none << 6.0 << 5.0 << 1.0;
}

void TestCartItem::totals() {
    QFETCH(double, quantity);
    QFETCH(double, price);
    QFETCH(double, productVat);
    // The word override is only special after a member function's declarator, so it is a legal
    // variable name here, and it must match the column name for QFETCH.
    QFETCH(double, override);
    QFETCH(double, ttc);
    QFETCH(double, ht);
    QFETCH(double, vat);
    // NaN compares unequal to everything, itself included, so the marker has to be tested with
    // qIsNaN.
    const CartItem line(
        productAt(price, productVat), quantity, CourseType::main,
        {.vatRateOverride = qIsNaN(override) ? std::nullopt : std::optional<double>(override)});
    QCOMPARE(line.totalTtc(), ttc);
    QCOMPARE(line.totalHt(), ht);
    QCOMPARE(line.totalVat(), vat);
}

// Serials are trimmed, blanks and repeats are dropped, and the single serial goes to the front
// unless the list already has it. The line's serialNumber() is then the first entry of the result.
void TestCartItem::serialNumbers_data() {
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<bool>("hasList");
    QTest::addColumn<QString>("single"); // null = none
    QTest::addColumn<QStringList>("normalised");
    QTest::addColumn<QString>("serialNumber"); // null = none
    QTest::addColumn<QStringList>("effective");

    // " A " trims to A, the second A is a repeat and the empty entry goes, leaving A, B; C is not
    // among them, so it is put in front.
    QTest::newRow("duplicates, blanks and a different single")
        << QStringList{" A ", "A", "", "B"} << true << "C" << QStringList{"C", "A", "B"} << "C"
        << QStringList{"C", "A", "B"};
    // " B " trims to B, which is already listed, so the order is kept and serialNumber() answers
    // A, not the single that was passed in.
    QTest::newRow("single already listed stays in place")
        << QStringList{"A", "B"} << true << " B " << QStringList{"A", "B"} << "A" << QStringList{"A", "B"};
    QTest::newRow("single only") << QStringList() << false << " X " << QStringList{"X"} << "X"
                                 << QStringList{"X"};
    QTest::newRow("blank single") << QStringList() << false << "   " << QStringList() << QString()
                                  << QStringList();
    // QString() is null and means no single serial was passed, unlike the row above, which passes
    // one that is blank.
    QTest::newRow("nothing") << QStringList() << false << QString() << QStringList() << QString()
                             << QStringList();
    QTest::newRow("case matters") << QStringList{"a", "A"} << true << QString() << QStringList{"a", "A"}
                                  << "a" << QStringList{"a", "A"};
}

void TestCartItem::serialNumbers() {
    QFETCH(QStringList, list);
    QFETCH(bool, hasList);
    QFETCH(QString, single);
    QFETCH(QStringList, normalised);
    QFETCH(QString, serialNumber);
    QFETCH(QStringList, effective);
    // isNull, not isEmpty, decides whether a single serial is passed. The hasList flag likewise
    // separates no list at all from an empty one, which the QStringList column cannot express.
    const CartItem line(productAt(10), 1, CourseType::main,
                        {.serialNumber = single.isNull() ? std::nullopt : std::optional<QString>(single),
                         .serialNumbers = hasList ? std::optional<QStringList>(list) : std::nullopt});
    QCOMPARE(line.serialNumbers, normalised);
    QCOMPARE(line.serialNumber(),
             serialNumber.isNull() ? std::nullopt : std::optional<QString>(serialNumber));
    QCOMPARE(line.effectiveSerialNumbers(), effective);
}

// Separates strict fields from lenient ones. Quantity and price must be present as JSON numbers,
// and the rates, discount, seat and sent quantity must not be text, even text that looks like a
// number.
void TestCartItem::fromMapFailures_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("fails");

    QTest::newRow("both required numbers") << lineWith("") << false;
    QTest::newRow("no quantity") << QByteArray(R"({"unit_price_ttc": 10})") << true;
    QTest::newRow("null quantity") << QByteArray(R"({"quantity": null, "unit_price_ttc": 10})") << true;
    QTest::newRow("text quantity") << QByteArray(R"({"quantity": "1", "unit_price_ttc": 10})") << true;
    QTest::newRow("no price") << QByteArray(R"({"quantity": 1})") << true;
    QTest::newRow("text price") << QByteArray(R"({"quantity": 1, "unit_price_ttc": "10"})") << true;
    QTest::newRow("text vat") << lineWith(R"("vat_rate": "10")") << true;
    QTest::newRow("text override") << lineWith(R"("vat_rate_override": "0")") << true;
    QTest::newRow("text discount") << lineWith(R"("discount_percent": "5")") << true;
    QTest::newRow("text seat") << lineWith(R"("seat_number": "2")") << true;
    QTest::newRow("text sent quantity") << lineWith(R"("sent_to_kitchen_qty": "1")") << true;
    // Each of these fields has the wrong type or unreadable content, yet the line must still be
    // read. Making one of them strict would lose a whole line over a secondary detail.
    QTest::newRow("unreadable lenient fields") << lineWith(R"("variant_id": "x", "lot_id": [], "is_held": "1",
        "modifiers_json": "{", "serial_numbers": 5, "course": 3, "discount_type": null)")
                                               << false;
}

void TestCartItem::fromMapFailures() {
    QFETCH(QByteArray, json);
    QFETCH(bool, fails);
    if (fails) {
        // The macro also fails on another exception type, so a raw JSON library error escaping
        // fromMap would not pass.
        QVERIFY_THROWS_EXCEPTION(RecordParseError, CartItem::fromMap(objectOf(json), productAt(11)));
    } else {
        // The result is dropped on purpose: this branch only asks that reading does not throw,
        // since an exception leaving the slot fails the test.
        CartItem::fromMap(objectOf(json), productAt(11));
    }
}

void TestCartItem::fromMapReconcilesVatWithProduct_data() {
    QTest::addColumn<QByteArray>("vat"); // the line's "vat_rate"
    QTest::addColumn<double>("vatRate");
    QTest::addColumn<double>("priceHt");

    // The catalogue's price before tax, about 9.17; rows that keep the product's rate must keep
    // this figure too.
    const double catalogueHt = 11 / 1.2;
    // A line at 10 % gets its own price before tax, 11 / 1.1 = 10, in place of the catalogue's
    // 9.17.
    QTest::newRow("different rate") << QByteArray("10") << 10.0 << 10.0;
    QTest::newRow("same rate") << QByteArray("20") << 20.0 << catalogueHt;
    // A difference of 0.0005 counts as the same rate, so the line takes exactly 20. With the next
    // row this places the tolerance between 0.0005 and 0.002.
    QTest::newRow("within tolerance") << QByteArray("20.0005") << 20.0 << catalogueHt;
    QTest::newRow("just beyond tolerance") << QByteArray("20.002") << 20.002 << 11 / 1.20002;
    QTest::newRow("zero rate") << QByteArray("0") << 0.0 << 11.0;
    // A JSON null means the line states no rate, so the product's stands; text in the same place
    // would throw.
    QTest::newRow("no rate") << QByteArray("null") << 20.0 << catalogueHt;
    // -100 % would divide by zero; a rate without tax to take out keeps the price as it is.
    QTest::newRow("rate of -100") << QByteArray("-100") << -100.0 << 11.0;
}

void TestCartItem::fromMapReconcilesVatWithProduct() {
    QFETCH(QByteArray, vat);
    QFETCH(double, vatRate);
    QFETCH(double, priceHt);
    const Product catalogue = productAt(11, 20);
    const CartItem line = CartItem::fromMap(objectOf(lineWith("\"vat_rate\": " + vat)), catalogue);
    QCOMPARE(line.product.vatRate, vatRate);
    QCOMPARE(line.product.priceHt, priceHt);
    // Guards the -100 row in particular, where dividing by 1 + rate / 100 would give an infinite
    // total.
    QVERIFY(qIsFinite(line.totalHt()));
    // Only the two VAT fields of the line's copy differ from the catalogue's product.
    QCOMPARE(line.product.copyWith({.priceHt = catalogue.priceHt, .vatRate = catalogue.vatRate}), catalogue);
}

void TestCartItem::fromMapReadings() {
    // The object mixes spellings, types and blanks to show which name wins and how each value is
    // converted. Its price of 10 differs from the product's 11, so the source of the price is
    // visible.
    const CartItem line = CartItem::fromMap(objectOf(R"({
        "quantity": 3, "unit_price_ttc": 10, "discount_type": "amount", "discount_amount": 2,
        "line_id": null, "lineId": " L-9 ", "variant_id": "12", "variantId": 99, "variant_label": "  ",
        "lot_id": 4.0, "lotId": 5, "lot_number": " LOT1 ", "note": "Sans oignon", "course": "ENTREE",
        "sent_to_kitchen_qty": 1, "is_held": 1, "seat_number": 2.7, "is_comp": true, "comp_reason": 5
    })"),
                                            productAt(11));
    QCOMPARE(line.quantity, 3.0);
    QCOMPARE(line.unitPriceTtc, 10.0);
    QCOMPARE(line.discountType, DiscountType::amount);
    QCOMPARE(line.discountPercent, 20.0);                // reconciled from the amount
    QCOMPARE(line.lineId, opt("L-9"));                   // second name because the first is null
    QCOMPARE(line.variantId, std::optional<qint64>(12)); // first name present, read from its text
    QCOMPARE(line.variantLabel, std::nullopt);
    QCOMPARE(line.lotId, std::nullopt); // 4.0 is not an integer, and the second name is not consulted
    QCOMPARE(line.lotNumber, opt("LOT1"));
    QCOMPARE(line.note, opt("Sans oignon"));
    // An upper-case French word is accepted for the course, whereas the discount type below must
    // match in case.
    QCOMPARE(line.course, CourseType::starter);
    QCOMPARE(line.sentToKitchenQty, 1.0);
    QVERIFY(line.isHeld);
    // The fraction is cut off, not rounded: 2.7 gives seat 2. The lot id above is stricter and
    // refuses even 4.0.
    QCOMPARE(line.seatNumber, std::optional<qint64>(2));
    QVERIFY(line.isComp);
    // A number given as the reason is turned into its text and not rejected.
    QCOMPARE(line.compReason, opt("5"));

    // "AMOUNT" is not recognised, so the type falls back to percentage without an error.
    const CartItem capitals =
        CartItem::fromMap(objectOf(lineWith(R"("discount_type": "AMOUNT")")), productAt(1));
    QCOMPARE(capitals.discountType, DiscountType::percentage);
    const CartItem bare = CartItem::fromMap(objectOf(lineWith("")), productAt(1));
    QCOMPARE(bare.course, CourseType::main);
    QCOMPARE(bare.note, std::nullopt);
    QCOMPARE(bare.lineId, std::nullopt);
    QCOMPARE(bare.unitPriceTtc, 11.0); // the line's price, not the product's
}

void TestCartItem::fromMapSerialNumbers_data() {
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<QStringList>("serials");
    QTest::addColumn<QString>("serialNumber");

    // " a " trims to a, the second a is a repeat, null and "" are dropped, and the number 5
    // becomes text.
    QTest::newRow("array") << QByteArray(R"("serial_numbers": [" a ", "a", null, "", 5])")
                           << QStringList{"a", "5"} << "a";
    // The value is a string whose content is itself a JSON array, so it has to be parsed a second
    // time.
    QTest::newRow("text of an array")
        << QByteArray(R"("serial_numbers": "[\"x\", \" y \"]")") << QStringList{"x", "y"} << "x";
    // There is no splitting on commas: text that does not parse as JSON gives no serials at all.
    QTest::newRow("text that is not JSON")
        << QByteArray(R"("serial_numbers": "x, y")") << QStringList() << QString();
    QTest::newRow("camel name when snake absent")
        << QByteArray(R"("serialNumbers": ["k"])") << QStringList{"k"} << "k";
    QTest::newRow("single joins the list in front")
        << QByteArray(R"("serial_number": " s1 ", "serial_numbers": ["s2"])") << QStringList{"s1", "s2"}
        << "s1";
    QTest::newRow("blank single") << QByteArray(R"("serial_number": "  ")") << QStringList() << QString();
}

void TestCartItem::fromMapSerialNumbers() {
    QFETCH(QByteArray, extra);
    QFETCH(QStringList, serials);
    QFETCH(QString, serialNumber);
    const CartItem line = CartItem::fromMap(objectOf(lineWith(extra)), productAt(1));
    QCOMPARE(line.serialNumbers, serials);
    QCOMPARE(line.serialNumber(),
             serialNumber.isNull() ? std::nullopt : std::optional<QString>(serialNumber));
}

// "modifiers_json" carries an array as text inside a string, hence the escaped quotes in the rows.
// Flags may be integers or booleans, and text that cannot be read in full gives an empty list, not
// a partial one.
void TestCartItem::fromMapModifiers_data() {
    QTest::addColumn<QByteArray>("modifiers"); // the value of "modifiers_json"
    QTest::addColumn<QStringList>("names");

    QTest::newRow("register's integer flags")
        << QByteArray(
               R"("[{\"name\": \"Saignant\", \"is_default\": 1}, {\"name\": \"Cheddar\", \"is_default\": 0}]")")
        << QStringList{"Saignant", "Cheddar"};
    QTest::newRow("boolean flags as written by toMap")
        << QByteArray(R"("[{\"name\": \"Saignant\", \"is_default\": true}]")") << QStringList{"Saignant"};
    // The price_delta of B is text, and that also discards the valid A, so a line does not show
    // only some of its modifiers.
    QTest::newRow("one bad element drops all")
        << QByteArray(R"("[{\"name\": \"A\"}, {\"name\": \"B\", \"price_delta\": \"x\"}]")") << QStringList();
    QTest::newRow("non-object element drops all")
        << QByteArray(R"("[{\"name\": \"A\"}, 3]")") << QStringList();
    QTest::newRow("not JSON") << QByteArray(R"("[{")") << QStringList();
    QTest::newRow("not an array") << QByteArray(R"("{\"name\": \"A\"}")") << QStringList();
    QTest::newRow("null") << QByteArray("null") << QStringList();
}

void TestCartItem::fromMapModifiers() {
    QFETCH(QByteArray, modifiers);
    QFETCH(QStringList, names);
    const CartItem line =
        CartItem::fromMap(objectOf(lineWith("\"modifiers_json\": " + modifiers)), productAt(1));
    QStringList got;
    for (const ProductModifier& m : line.selectedModifiers) {
        got.append(m.name);
    }
    QCOMPARE(got, names);
}

// Pins the exact keys and their order, so adding, removing or moving a key in toMap means changing
// both lists here.
void TestCartItem::toMapKeys() {
    const CartItem bare(productAt(12), 1, CourseType::main);
    // Without values, line_id, serial_numbers and the variant and lot keys are left out, while
    // keys such as serial_number, note and seat_number are still written.
    QCOMPARE(keysOf(bare.toMap()), (QStringList{"product_id",
                                                "product_ref",
                                                "product_label",
                                                "product_category",
                                                "quantity",
                                                "unit_price_ttc",
                                                "discount_percent",
                                                "discount_amount",
                                                "discount_type",
                                                "total_ttc",
                                                "total_ht",
                                                "total_vat",
                                                "vat_rate",
                                                "is_service",
                                                "serial_number",
                                                "note",
                                                "course",
                                                "sent_to_kitchen_qty",
                                                "is_held",
                                                "seat_number",
                                                "vat_rate_override",
                                                "is_comp",
                                                "comp_reason",
                                                "modifiers_json"}));

    // Only the single serial is passed, yet serial_numbers must appear in the output as well,
    // because the single one joins the list.
    const CartItem full(productAt(12), 2, CourseType::dessert,
                        {.serialNumber = QStringLiteral("S1"),
                         .variantId = 3,
                         .variantLabel = QStringLiteral(" XL "),
                         .lotId = 4,
                         .lotNumber = QStringLiteral("L4"),
                         .lineId = QStringLiteral(" line-1 ")});
    const bj::object m = full.toMap();
    QCOMPARE(keysOf(m), (QStringList{"line_id",        "product_id",       "product_ref",
                                     "product_label",  "product_category", "quantity",
                                     "unit_price_ttc", "discount_percent", "discount_amount",
                                     "discount_type",  "total_ttc",        "total_ht",
                                     "total_vat",      "vat_rate",         "is_service",
                                     "serial_number",  "serial_numbers",   "variant_id",
                                     "lot_id",         "variant_label",    "lot_number",
                                     "note",           "course",           "sent_to_kitchen_qty",
                                     "is_held",        "seat_number",      "vat_rate_override",
                                     "is_comp",        "comp_reason",      "modifiers_json"}));
    QCOMPARE(json_readers::textForm(m.at("line_id")), QStringLiteral("line-1"));
    QCOMPARE(json_readers::textForm(m.at("variant_label")), QStringLiteral("XL"));
    QCOMPARE(json_readers::textForm(m.at("course")), QStringLiteral("dessert"));
    QCOMPARE(json_readers::textForm(m.at("discount_type")), QStringLiteral("percentage"));
    // The constructor calls pass whole numbers, but quantities must be written as doubles;
    // identifiers and the service flag must be integers, not doubles or booleans.
    QVERIFY(m.at("quantity").is_double() && m.at("sent_to_kitchen_qty").is_double());
    QVERIFY(m.at("product_id").is_int64() && m.at("is_service").is_int64());
    // Unset values are written as explicit nulls, so the keys stay present for the reader.
    QVERIFY(m.at("seat_number").is_null() && m.at("vat_rate_override").is_null() && m.at("note").is_null());
    QVERIFY(m.at("modifiers_json").is_string());
    QCOMPARE(json_readers::textForm(m.at("modifiers_json")), QStringLiteral("[]"));
    // 2 x 12 = 24, and the ".0" in the text form shows that the total is kept as a double.
    QCOMPARE(json_readers::textForm(m.at("total_ttc")), QStringLiteral("24.0"));
}

void TestCartItem::roundTrip_data() {
    QTest::addColumn<QByteArray>("json");

    QTest::newRow("bare") << lineWith("");
    // The amount of 3 on 12 becomes 25 % on the first read. The written line then carries both
    // figures, and the second read must keep them unchanged. The modifiers start with integer
    // flags and must come back equal after toMap has written them its own way.
    QTest::newRow("amount discount, serials, modifiers") << QByteArray(R"({
        "line_id": "L1", "quantity": 2.5, "unit_price_ttc": 12, "discount_type": "amount",
        "discount_amount": 3, "serial_numbers": ["A", "B"], "variant_id": 8, "variant_label": "Maxi",
        "lot_id": 2, "lot_number": "LOT-2", "note": "Bien cuit", "course": "dessert",
        "sent_to_kitchen_qty": 1, "is_held": true, "seat_number": 3, "vat_rate": 20,
        "modifiers_json": "[{\"id\": \"m1\", \"name\": \"Saignant\", \"price_delta\": 0, \"is_default\": 1, \"max_qty\": 1}, {\"id\": \"m2\", \"name\": \"Bacon\", \"price_delta\": 5, \"is_default\": 0, \"max_qty\": 2}]"
    })");
    // 15 % of 11 gives an amount of 1.65, which is written next to the percent and must not be
    // applied a second time.
    QTest::newRow("percent discount, offered") << lineWith(R"("discount_percent": 15, "is_comp": 1,
        "comp_reason": "Anniversaire", "course": "drinks")");
    // The first read changes the line's copy of the product to 10 %, so the second read, starting
    // again from the 20 % catalogue product, has to reach the same rate and price before tax.
    QTest::newRow("line at another VAT rate") << lineWith(R"("vat_rate": 10)");
}

void TestCartItem::roundTrip() {
    QFETCH(QByteArray, json);
    const Product catalogue = productAt(11, 20);
    const CartItem original = CartItem::fromMap(objectOf(json), catalogue);
    // The register's side reads the line against its catalogue product again.
    QCOMPARE(CartItem::fromMap(original.toMap(), catalogue), original);
    // This second pass goes through real text, so it also covers number formatting and string
    // escaping, which the map alone does not.
    const auto reparsed = json_readers::parseJson(original.toJson());
    // Checked first because the next line dereferences the result; QVERIFY leaves the slot when it
    // fails.
    QVERIFY(reparsed && reparsed->is_object());
    QCOMPARE(CartItem::fromMap(reparsed->as_object(), catalogue), original);
}

// The slots run without a QCoreApplication, so nothing tested here may need an event loop. The
// .moc include after it is needed because the Q_OBJECT class is declared in a source file.
QTEST_APPLESS_MAIN(TestCartItem)
#include "tst_cart_item.moc"
