/*
 * Converts one sale line between the register's JSON and a CartItem, and computes its prices.
 * fromMap gathers the optional values into CartItemOptions, adjusts the product to the line's VAT
 * rate and hands both to the constructor, which cleans the serial numbers and completes the
 * discount pair. The price methods build on one another: unitPriceDiscountedTtc feeds totalTtc,
 * which feeds totalHt and totalVat. They work from the public fields at each call, so a changed
 * quantity shows at once, whereas the discount pair is completed in the constructor alone.
 */
#include "core/models/cart_item.h"

#include "core/models/json_readers.h"
#include "core/models/record_parse_error.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

namespace velta {

namespace jr = json_readers;
namespace bj = boost::json;

namespace {

namespace key {
// The names ending in Camel are a fallback that fromMap reads through pick; toMap writes the
// snake_case spellings. Respelling a value here would stop lines stored under the old key from
// being read back in full.
constexpr std::string_view discountType = "discount_type";
constexpr std::string_view vatRate = "vat_rate";
constexpr std::string_view vatRateOverride = "vat_rate_override";
constexpr std::string_view modifiersJson = "modifiers_json";
constexpr std::string_view lineId = "line_id";
constexpr std::string_view lineIdCamel = "lineId";
constexpr std::string_view serialNumber = "serial_number";
constexpr std::string_view serialNumberCamel = "serialNumber";
constexpr std::string_view serialNumbers = "serial_numbers";
constexpr std::string_view serialNumbersCamel = "serialNumbers";
constexpr std::string_view variantId = "variant_id";
constexpr std::string_view variantIdCamel = "variantId";
constexpr std::string_view variantLabel = "variant_label";
constexpr std::string_view variantLabelCamel = "variantLabel";
constexpr std::string_view lotId = "lot_id";
constexpr std::string_view lotIdCamel = "lotId";
constexpr std::string_view lotNumber = "lot_number";
constexpr std::string_view lotNumberCamel = "lotNumber";
constexpr std::string_view quantity = "quantity";
constexpr std::string_view unitPriceTtc = "unit_price_ttc";
constexpr std::string_view discountPercent = "discount_percent";
constexpr std::string_view discountAmount = "discount_amount";
constexpr std::string_view note = "note";
constexpr std::string_view course = "course";
constexpr std::string_view sentToKitchenQty = "sent_to_kitchen_qty";
constexpr std::string_view isHeld = "is_held";
constexpr std::string_view seatNumber = "seat_number";
constexpr std::string_view isComp = "is_comp";
constexpr std::string_view compReason = "comp_reason";
constexpr std::string_view productId = "product_id";
constexpr std::string_view productRef = "product_ref";
constexpr std::string_view productLabel = "product_label";
constexpr std::string_view productCategory = "product_category";
constexpr std::string_view totalTtc = "total_ttc";
constexpr std::string_view totalHt = "total_ht";
constexpr std::string_view totalVat = "total_vat";
constexpr std::string_view isService = "is_service";
constexpr std::string_view isDefault = "is_default";
} // namespace key

// VAT rates closer than this are the same rate written with float noise.
constexpr double kVatTolerance = 0.001;

// Folds missing and blank text into one "none", so callers need a single test and a stored value
// is never an empty string.
std::optional<QString> nonBlankTrimmed(const std::optional<QString>& text) {
    if (!text) {
        return std::nullopt;
    }
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// The value under `first`, or under `second` when `first` is absent or null.
const bj::value* pick(const bj::object& map, std::string_view first, std::string_view second) {
    const bj::value* v = jr::find(map, first);
    return jr::isAbsent(v) ? jr::find(map, second) : v;
}

std::optional<QString> trimmedText(const bj::value* v) {
    return jr::isAbsent(v) ? std::nullopt : nonBlankTrimmed(jr::textForm(*v));
}

// For values that have no sensible default: a line without a quantity or price fails to read
// instead of counting as 0.
double requiredNumber(const bj::object& map, std::string_view k) {
    const auto value = jr::readOptionalNumber(map, k);
    if (!value) {
        throw RecordParseError("value of \"" + std::string(k) + "\" is missing");
    }
    return *value;
}

// A JSON array of serial numbers, sent either as an array or as JSON text.
std::optional<QStringList> readSerialNumbers(const bj::value* v) {
    if (jr::isAbsent(v)) {
        return std::nullopt;
    }
    std::optional<bj::value> decoded;
    // Blank text is not handed to the parser and ends as no serial numbers, like a missing key.
    if (v->is_string() && !jr::textForm(*v).trimmed().isEmpty()) {
        decoded = jr::parseJson(jr::textForm(*v));
    }
    // The pointer leads either into the caller's value or into decoded, so decoded has to outlive
    // the loop below. Text that parses to something other than an array, such as {"a":1}, gives
    // none.
    const bj::value* array = v->is_array() ? v : (decoded ? &*decoded : nullptr);
    if (array == nullptr || !array->is_array()) {
        return std::nullopt;
    }
    QStringList serials;
    for (const bj::value& element : array->get_array()) {
        // Null and blank entries are skipped and repeats are compared after trimming, so ["A1", "
        // A1 ", null, ""] gives just "A1".
        const auto serial = element.is_null() ? std::nullopt : nonBlankTrimmed(jr::textForm(element));
        if (serial && !serials.contains(*serial)) {
            serials.append(*serial);
        }
    }
    return serials.isEmpty() ? std::nullopt : std::optional<QStringList>(serials);
}

// The register writes a modifier's "is_default" as 0/1, but toMap (through ProductModifier::toMap)
// writes a boolean; both are accepted so that a line read back from its own JSON keeps its modifiers.
bj::object withIntegerDefaultFlag(bj::object modifier) {
    // The object was taken by value, so the flag changes in this copy and not in the decoded array
    // it came from.
    if (auto* flag = modifier.if_contains(key::isDefault); flag != nullptr && flag->is_bool()) {
        *flag = flag->get_bool() ? 1 : 0;
    }
    return modifier;
}

// All or nothing: one bad modifier drops them all rather than showing a partial list.
QList<ProductModifier> readModifiers(const bj::object& map) {
    const auto text = jr::readOptionalText(map, key::modifiersJson);
    const auto decoded = text ? jr::parseJson(*text) : std::nullopt;
    // Missing text, unreadable JSON and JSON that is not an array end alike, as a line without
    // modifiers.
    if (!decoded || !decoded->is_array()) {
        return {};
    }
    QList<ProductModifier> modifiers;
    for (const bj::value& element : decoded->get_array()) {
        if (!element.is_object()) {
            return {};
        }
        try {
            modifiers.append(ProductModifier::fromMap(withIntegerDefaultFlag(element.get_object())));
        } catch (const RecordParseError&) {
            return {};
        }
    }
    return modifiers;
}

// A line sold at another VAT rate than the catalogue's carries its own copy of the product.
Product reconcileVat(const Product& product, const std::optional<double>& lineVat) {
    // With a catalogue rate of 20, a line rate of 20.0004 keeps the product as it is, and so does
    // a line without a rate; a line rate of 10 goes on to the copy.
    if (!lineVat || std::abs(*lineVat - product.vatRate) <= kVatTolerance) {
        return product;
    }
    const double rate = *lineVat;
    // A rate of 0 or below has no tax to take out (and -100 would divide by zero).
    const double priceHt = rate > 0 ? product.priceTtc / (1 + rate / 100) : product.priceTtc;
    // The price with tax stays and the price without it is worked out again: 11 at 10% gives 11 /
    // 1.1 = 10.
    return product.copyWith({.priceHt = priceHt, .vatRate = rate});
}

// Both branches are built as bj::value because the conditional operator needs one common type; an
// unset value becomes JSON null, so the key is still present in the output.
bj::value optionalInteger(const std::optional<qint64>& v) {
    return v ? bj::value(static_cast<std::int64_t>(*v)) : bj::value(nullptr);
}

bj::value optionalReal(const std::optional<double>& v) {
    return v ? bj::value(*v) : bj::value(nullptr);
}

} // namespace

QStringList CartItem::_normalizeSerialNumbers(const std::optional<QStringList>& serialNumbers,
                                              const std::optional<QString>& serialNumber) {
    QStringList result;
    for (const QString& serial : serialNumbers.value_or(QStringList())) {
        const QString trimmed = serial.trimmed();
        if (!trimmed.isEmpty() && !result.contains(trimmed)) {
            result.append(trimmed);
        }
    }
    // The single number goes in after the list so that it can be checked against it. List ["B",
    // "A"] with single "C" gives ["C", "B", "A"]; with single "A" the list keeps its order, and
    // serialNumber() then returns "B".
    const auto single = nonBlankTrimmed(serialNumber);
    if (single && !result.contains(*single)) {
        result.prepend(*single);
    }
    return result;
}

CartItem::CartItem(Product product_, double quantity_, CourseType course_, const CartItemOptions& o)
    : product(std::move(product_))
    , quantity(quantity_)
    , discountPercent(o.discountPercent)
    , discountAmount(o.discountAmount)
    , discountType(o.discountType)
    , serialNumbers(_normalizeSerialNumbers(o.serialNumbers, o.serialNumber))
    , variantId(o.variantId)
    , variantLabel(o.variantLabel)
    , lotId(o.lotId)
    , lotNumber(o.lotNumber)
    , note(o.note)
    , selectedModifiers(o.selectedModifiers.value_or(QList<ProductModifier>()))
    , course(course_)
    , sentToKitchenQty(o.sentToKitchenQty)
    , isHeld(o.isHeld)
    , seatNumber(o.seatNumber)
    , vatRateOverride(o.vatRateOverride)
    , isComp(o.isComp)
    , compReason(o.compReason)
    , lineId(o.lineId)
    , _serialNumber(nonBlankTrimmed(o.serialNumber)) {
    // This reads the member product, since the parameter product_ was moved from in the
    // initialiser list. A custom price of 0 counts as given and is kept; the catalogue price is
    // used when none is set.
    unitPriceTtc = o.customUnitPriceTtc.value_or(product.priceTtc);
    if (discountType == DiscountType::amount) {
        // An amount of 3 on a price of 12 gives 25 percent. An amount of 15 gives 100 by the
        // clamp, while discountAmount itself stays 15. The price test keeps the division away from
        // zero, and a percentage already given is not overwritten.
        if (discountAmount > 0 && discountPercent == 0 && unitPriceTtc > 0) {
            discountPercent = std::clamp(discountAmount / unitPriceTtc * 100, 0.0, 100.0);
        }
    } else if (discountPercent > 0 && discountAmount == 0) {
        // The reverse case: 25 percent on a price of 12 gives an amount of 3, per unit and not for
        // the whole quantity.
        discountAmount = unitPriceTtc * discountPercent / 100;
    }
}

CartItem CartItem::fromMap(const bj::object& map, const Product& product) {
    CartItemOptions o;
    o.discountType = jr::readText(map, key::discountType) == QStringLiteral("amount")
                         ? DiscountType::amount
                         : DiscountType::percentage;
    // This rate does not go into the options: it reaches the line through the product copy made by
    // reconcileVat, whereas vat_rate_override is kept as a field of its own and wins in
    // effectiveVatRate.
    const auto lineVat = jr::readOptionalNumber(map, key::vatRate);
    o.vatRateOverride = jr::readOptionalNumber(map, key::vatRateOverride);
    o.selectedModifiers = readModifiers(map);
    o.lineId = trimmedText(pick(map, key::lineId, key::lineIdCamel));
    o.serialNumber = trimmedText(pick(map, key::serialNumber, key::serialNumberCamel));
    o.serialNumbers = readSerialNumbers(pick(map, key::serialNumbers, key::serialNumbersCamel));
    o.variantId = jr::flexibleInteger(pick(map, key::variantId, key::variantIdCamel));
    o.variantLabel = trimmedText(pick(map, key::variantLabel, key::variantLabelCamel));
    o.lotId = jr::flexibleInteger(pick(map, key::lotId, key::lotIdCamel));
    o.lotNumber = trimmedText(pick(map, key::lotNumber, key::lotNumberCamel));
    const double quantity = requiredNumber(map, key::quantity);
    // The price stored with the line is used, so a later change of the catalogue price does not
    // alter a line already taken.
    o.customUnitPriceTtc = requiredNumber(map, key::unitPriceTtc);
    o.discountPercent = jr::readNumber(map, key::discountPercent, 0);
    o.discountAmount = jr::readNumber(map, key::discountAmount, 0);
    o.note = jr::readOptionalText(map, key::note);
    const CourseType course = courseTypeFromString(jr::readOptionalText(map, key::course));
    o.sentToKitchenQty = jr::readNumber(map, key::sentToKitchenQty, 0);
    o.isHeld = jr::readTruth(map, key::isHeld);
    o.seatNumber = jr::readOptionalIntegerNumber(map, key::seatNumber);
    o.isComp = jr::readTruth(map, key::isComp);
    o.compReason = jr::readOptionalText(map, key::compReason);
    // When both discount values were stored as non-zero, the constructor leaves them as they are;
    // it fills in one that was read as 0 from the other, according to discountType.
    return CartItem(reconcileVat(product, lineVat), quantity, course, o);
}

double CartItem::unitPriceDiscountedTtc() const {
    // Tested before the price, so a complimentary line costs 0 even when its unit price is
    // negative.
    if (isComp) {
        return 0;
    }
    // A negative price is returned without a discount. It also has to leave before the clamp
    // below, because std::clamp is undefined when its upper bound is under its lower one.
    if (unitPriceTtc < 0) {
        return unitPriceTtc;
    }
    if (discountType == DiscountType::amount) {
        // The result stays between 0 and the full price: on a price of 12, an amount of 15 gives
        // 0, and an amount of -2 gives 12, not 14.
        return std::clamp(unitPriceTtc - discountAmount, 0.0, unitPriceTtc);
    }
    return unitPriceTtc * (1 - discountPercent / 100);
}

double CartItem::totalTtc() const {
    return unitPriceDiscountedTtc() * quantity;
}

double CartItem::effectiveVatRate() const {
    return vatRateOverride.value_or(product.vatRate);
}

double CartItem::totalHt() const {
    const double rate = effectiveVatRate();
    // A total of 24 at a rate of 20 gives 24 / 1.2 = 20. At a rate of 0 or below, the total is
    // returned unchanged, which makes totalVat 0.
    return rate > 0 ? totalTtc() / (1 + rate / 100) : totalTtc();
}

double CartItem::totalVat() const {
    // Taken as the difference, not from the rate, so that the two parts add up to the total apart
    // from float rounding.
    return totalTtc() - totalHt();
}

std::optional<QString> CartItem::serialNumber() const {
    // The constructor puts a non-blank single number into the list as well, so _serialNumber
    // matters here after the public list has been emptied.
    return serialNumbers.isEmpty() ? _serialNumber : std::optional<QString>(serialNumbers.first());
}

QStringList CartItem::effectiveSerialNumbers() const {
    // The list is public and may have been changed since the constructor cleaned it, so entries
    // are trimmed and blanks dropped again; repeats are not removed here.
    if (!serialNumbers.isEmpty()) {
        QStringList result;
        for (const QString& serial : serialNumbers) {
            if (!serial.trimmed().isEmpty()) {
                result.append(serial.trimmed());
            }
        }
        return result;
    }
    const auto single = nonBlankTrimmed(_serialNumber);
    return single ? QStringList{*single} : QStringList();
}

bool CartItem::operator==(const CartItem& o) const {
    // Numbers are compared exactly, without the tolerance used for VAT rates, so two prices that
    // differ by float noise make the lines unequal.
    return product == o.product && quantity == o.quantity && unitPriceTtc == o.unitPriceTtc &&
           discountPercent == o.discountPercent && discountAmount == o.discountAmount &&
           discountType == o.discountType && serialNumber() == o.serialNumber() &&
           serialNumbers == o.serialNumbers && variantId == o.variantId && variantLabel == o.variantLabel &&
           lotId == o.lotId && lotNumber == o.lotNumber && note == o.note &&
           selectedModifiers == o.selectedModifiers && course == o.course &&
           sentToKitchenQty == o.sentToKitchenQty && isHeld == o.isHeld && seatNumber == o.seatNumber &&
           vatRateOverride == o.vatRateOverride && isComp == o.isComp && compReason == o.compReason &&
           lineId == o.lineId;
}

bj::object CartItem::toMap() const {
    bj::object m;
    // The line id, serial number list, variant and lot keys are left out when they have nothing to
    // hold; the seat number and VAT override are written as null instead. fromMap takes either
    // form as unset.
    if (const auto id = nonBlankTrimmed(lineId)) {
        m[key::lineId] = jr::toJsonValue(*id);
    }
    m[key::productId] = static_cast<std::int64_t>(product.id);
    m[key::productRef] = jr::toJsonValue(product.ref);
    m[key::productLabel] = jr::toJsonValue(product.label);
    m[key::productCategory] = jr::toJsonValue(product.category);
    m[key::quantity] = quantity;
    m[key::unitPriceTtc] = unitPriceTtc;
    m[key::discountPercent] = discountPercent;
    m[key::discountAmount] = discountAmount;
    m[key::discountType] = jr::toJsonValue(name(discountType));
    // The three totals are for readers of the JSON: fromMap ignores them and the line computes
    // them afresh, so they cannot drift from the price and quantity.
    m[key::totalTtc] = totalTtc();
    m[key::totalHt] = totalHt();
    m[key::totalVat] = totalVat();
    // This is the rate in force, override included. A line with an override of 10 on a product at
    // 20 therefore reads back with a product copy at 10, next to the override itself.
    m[key::vatRate] = effectiveVatRate();
    m[key::isService] = static_cast<std::int64_t>(product.isService);
    m[key::serialNumber] = jr::toJsonValue(serialNumber());
    if (const QStringList serials = effectiveSerialNumbers(); !serials.isEmpty()) {
        bj::array a;
        for (const QString& serial : serials) {
            a.emplace_back(jr::toJsonValue(serial));
        }
        m[key::serialNumbers] = std::move(a);
    }
    if (variantId) {
        m[key::variantId] = static_cast<std::int64_t>(*variantId);
    }
    if (lotId) {
        m[key::lotId] = static_cast<std::int64_t>(*lotId);
    }
    if (const auto label = nonBlankTrimmed(variantLabel)) {
        m[key::variantLabel] = jr::toJsonValue(*label);
    }
    if (const auto lot = nonBlankTrimmed(lotNumber)) {
        m[key::lotNumber] = jr::toJsonValue(*lot);
    }
    m[key::note] = jr::toJsonValue(note);
    m[key::course] = jr::toJsonValue(name(course));
    m[key::sentToKitchenQty] = sentToKitchenQty;
    m[key::isHeld] = isHeld;
    m[key::seatNumber] = optionalInteger(seatNumber);
    m[key::vatRateOverride] = optionalReal(vatRateOverride);
    m[key::isComp] = isComp;
    m[key::compReason] = jr::toJsonValue(compReason);
    bj::array modifiers;
    for (const ProductModifier& modifier : selectedModifiers) {
        modifiers.emplace_back(modifier.toMap());
    }
    // The modifiers are stored as JSON text inside the JSON object, the form readModifiers
    // decodes. A line without modifiers gets the text of an empty array.
    m[key::modifiersJson] = jr::toJsonValue(jr::toJsonText(bj::value(std::move(modifiers))));
    return m;
}

QString CartItem::toJson() const {
    return jr::toJsonText(toMap());
}

} // namespace velta
