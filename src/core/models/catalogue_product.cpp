/*
 * Reads a catalogue article from a JSON object, applies partial changes to it and writes it back
 * as JSON. fromMap cleans values on the way in: barcodes that mean "none" and image paths the
 * display cannot use become unset, and several alternative keys feed one field. toMap then writes
 * the cleaned values under one key per field, so its output can differ from the object that was
 * read. copyWith leaves the original untouched and returns a changed copy, and toJson is the text
 * form of toMap.
 */
#include "core/models/catalogue_product.h"

#include "core/models/json_readers.h"

#include <string_view>

namespace velta {

namespace jr = json_readers;
namespace bj = boost::json;

namespace {

namespace key {
constexpr std::string_view id = "id";
constexpr std::string_view ref = "ref";
constexpr std::string_view label = "label";
constexpr std::string_view barcode = "barcode";
constexpr std::string_view priceTtc = "price_ttc";
constexpr std::string_view priceHt = "price_ht";
constexpr std::string_view price = "price";
constexpr std::string_view vatRate = "vat_rate";
constexpr std::string_view tvaTx = "tva_tx";
constexpr std::string_view costPriceHt = "cost_price_ht";
constexpr std::string_view costPrice = "cost_price";
constexpr std::string_view pmp = "pmp";
constexpr std::string_view stockReel = "stock_reel";
constexpr std::string_view isService = "is_service";
constexpr std::string_view fkProductType = "fk_product_type";
constexpr std::string_view type = "type";
constexpr std::string_view category = "category";
constexpr std::string_view subcategory = "subcategory";
constexpr std::string_view subsubcategory = "subsubcategory";
constexpr std::string_view colorHex = "color_hex";
constexpr std::string_view imagePath = "image_path";
constexpr std::string_view supplierId = "supplier_id";
constexpr std::string_view supplierName = "supplier_name";
constexpr std::string_view warehouseId = "warehouse_id";
constexpr std::string_view kitchenStation = "kitchen_station";
constexpr std::string_view defaultCourse = "default_course";
constexpr std::string_view is86 = "is_86";
constexpr std::string_view minStockAlert = "min_stock_alert";
constexpr std::string_view priceWholesale = "price_wholesale";
constexpr std::string_view packBarcode = "pack_barcode";
constexpr std::string_view packQty = "pack_qty";
constexpr std::string_view packPriceTtc = "pack_price_ttc";
constexpr std::string_view trackImei = "track_imei";
constexpr std::string_view trackLots = "track_lots";
constexpr std::string_view hasVariants = "has_variants";
} // namespace key

// Images packaged with the register itself; the display has no copy of them.
constexpr QStringView kPackagedAssetPrefix = u"assets/images/products/";

// Registers write a missing barcode as "", blanks or the word null.
std::optional<QString> readBarcode(const bj::object& map, std::string_view k) {
    const auto text = jr::readOptionalText(map, k);
    if (!text) {
        return std::nullopt;
    }
    const QString trimmed = text->trimmed();
    // Trimming comes first so that " NULL " is recognised as missing too. Without this test the
    // word null would be kept as if it were a real barcode.
    if (trimmed.isEmpty() || trimmed.compare(QStringLiteral("null"), Qt::CaseInsensitive) == 0) {
        return std::nullopt;
    }
    return trimmed;
}

// The type keys mark a service with 1, written either as a number or as the text "1".
bool isServiceType(const bj::value* v) {
    if (v == nullptr) {
        return false;
    }
    // Text must be exactly "1": it is not trimmed or converted, so "1.0" does not mark a service.
    // A number is compared by value, so both 1 and 1.0 do.
    if (v->is_string()) {
        return jr::textForm(*v) == QStringLiteral("1");
    }
    return v->is_number() && jr::flexibleReal(v) == 1.0;
}

// A numeric "is_service" decides alone, even when it is 0: with "is_service" 0 and "type" 1 the
// result is 0. When it is absent or of another kind, a boolean included, the two type keys are
// asked instead, and one of them saying service is enough for 1.
qint64 readIsService(const bj::object& map) {
    const bj::value* v = jr::find(map, key::isService);
    // The kind is checked before the strict integer reader is called, because that reader fails on
    // a value that is not a number and fromMap must not fail.
    if (v != nullptr && v->is_number()) {
        return jr::readIntegerNumber(map, key::isService, 0);
    }
    return isServiceType(jr::find(map, key::fkProductType)) || isServiceType(jr::find(map, key::type)) ? 1
                                                                                                       : 0;
}

// An unset id is written as null and not as 0, which keeps "no supplier" or "no warehouse" apart
// from an id of 0.
bj::value optionalInteger(const std::optional<qint64>& v) {
    return v ? bj::value(static_cast<std::int64_t>(*v)) : bj::value(nullptr);
}

} // namespace

std::optional<QString> Product::resolveImagePath(const std::optional<QString>& path) {
    if (!path) {
        return std::nullopt;
    }
    const QString trimmed = path->trimmed();
    // The prefix is tested on the trimmed text, so leading blanks do not hide it. "
    // assets/images/products/tea.png" gives none, while " /media/tea.png " gives "/media/tea.png".
    // The comparison is case sensitive.
    if (trimmed.isEmpty() || trimmed.startsWith(kPackagedAssetPrefix)) {
        return std::nullopt;
    }
    return trimmed;
}

// The defaults given to the readers repeat the member initialisers in the header, such as 20 for
// the VAT rate and "Général" for the category. Change both together, or an empty JSON object and a
// default-built product will no longer be equal.
Product Product::fromMap(const bj::object& map) {
    Product p;
    p.id = jr::readFlexibleInteger(map, key::id, 0);
    p.ref = jr::readText(map, key::ref, QString());
    p.label = jr::readText(map, key::label, QString());
    p.barcode = readBarcode(map, key::barcode);
    p.priceTtc = jr::readFlexibleReal(map, key::priceTtc, 0);
    // The keys in braces are alternative names for one value. A plain "price" feeds the price
    // before tax only; priceTtc is read from "price_ttc" alone and stays 0 without it, as nothing
    // here computes one price from the other.
    p.priceHt = jr::readFlexibleReal(map, {key::priceHt, key::price}, 0);
    p.vatRate = jr::readFlexibleReal(map, {key::vatRate, key::tvaTx}, 20);
    p.costPriceHt = jr::readFlexibleReal(map, {key::costPriceHt, key::costPrice, key::pmp}, 0);
    p.stockReel = jr::readFlexibleReal(map, key::stockReel, 0);
    p.isService = readIsService(map);
    p.category = jr::readText(map, key::category, QStringLiteral("Général"));
    p.subcategory = jr::readOptionalText(map, key::subcategory);
    p.subsubcategory = jr::readOptionalText(map, key::subsubcategory);
    p.colorHex = jr::readOptionalText(map, key::colorHex);
    // The path is resolved while reading, so imagePath never holds a packaged asset or a blank
    // after fromMap, and toMap does not repeat the test.
    p.imagePath = resolveImagePath(jr::readOptionalText(map, key::imagePath));
    p.supplierId = jr::readOptionalFlexibleInteger(map, key::supplierId);
    p.supplierName = jr::readOptionalText(map, key::supplierName);
    p.warehouseId = jr::readOptionalFlexibleInteger(map, key::warehouseId);
    p.kitchenStation = jr::readOptionalText(map, key::kitchenStation);
    p.defaultCourse = jr::readOptionalText(map, key::defaultCourse);
    p.is86 = jr::readTruth(map, key::is86);
    p.minStockAlert = jr::readFlexibleReal(map, key::minStockAlert, 0);
    p.priceWholesale = jr::readFlexibleReal(map, key::priceWholesale, 0);
    // Same cleaning as the main barcode, so a pack without a code is unset and cannot match on the
    // word "null".
    p.packBarcode = readBarcode(map, key::packBarcode);
    p.packQty = jr::readFlexibleReal(map, key::packQty, 0);
    p.packPriceTtc = jr::readFlexibleReal(map, key::packPriceTtc, 0);
    p.trackImei = jr::readTruth(map, key::trackImei);
    p.trackLots = jr::readTruth(map, key::trackLots);
    p.hasVariants = jr::readTruth(map, key::hasVariants);
    return p;
}

// Starts from a full copy, so fields that ProductChanges does not list, such as the barcodes and
// the tracking flags, carry over. A field added to ProductChanges also needs its own line here to
// take effect.
Product Product::copyWith(const ProductChanges& changes) const {
    Product p = *this;
    p.is86 = changes.is86.value_or(is86);
    p.label = changes.label.value_or(label);
    p.priceHt = changes.priceHt.value_or(priceHt);
    p.priceTtc = changes.priceTtc.value_or(priceTtc);
    // What counts is whether the member is set, not its value: a change to 0 empties the stock,
    // and an unset change keeps the old figure. The same holds for false in is86.
    p.stockReel = changes.stockReel.value_or(stockReel);
    p.vatRate = changes.vatRate.value_or(vatRate);
    return p;
}

// Where fromMap accepts several names, the first of them is written here, for example "vat_rate"
// and not "tva_tx". A field added to the struct has to be added in both methods to survive a round
// trip.
bj::object Product::toMap() const {
    bj::object m;
    m[key::id] = static_cast<std::int64_t>(id);
    m[key::ref] = jr::toJsonValue(ref);
    m[key::label] = jr::toJsonValue(label);
    m[key::barcode] = jr::toJsonValue(barcode);
    m[key::priceTtc] = priceTtc;
    m[key::priceHt] = priceHt;
    m[key::vatRate] = vatRate;
    m[key::costPriceHt] = costPriceHt;
    m[key::stockReel] = stockReel;
    // Kept as a number so that readIsService takes its numeric branch when this output is read
    // again; the type keys are not written.
    m[key::isService] = static_cast<std::int64_t>(isService);
    m[key::category] = jr::toJsonValue(category);
    m[key::subcategory] = jr::toJsonValue(subcategory);
    m[key::subsubcategory] = jr::toJsonValue(subsubcategory);
    m[key::colorHex] = jr::toJsonValue(colorHex);
    m[key::imagePath] = jr::toJsonValue(imagePath);
    m[key::supplierId] = optionalInteger(supplierId);
    m[key::supplierName] = jr::toJsonValue(supplierName);
    m[key::warehouseId] = optionalInteger(warehouseId);
    m[key::kitchenStation] = jr::toJsonValue(kitchenStation);
    m[key::defaultCourse] = jr::toJsonValue(defaultCourse);
    m[key::is86] = is86;
    m[key::minStockAlert] = minStockAlert;
    m[key::priceWholesale] = priceWholesale;
    m[key::packBarcode] = jr::toJsonValue(packBarcode);
    m[key::packQty] = packQty;
    m[key::packPriceTtc] = packPriceTtc;
    m[key::trackImei] = trackImei;
    m[key::trackLots] = trackLots;
    m[key::hasVariants] = hasVariants;
    return m;
}

// Boost.JSON objects keep insertion order, so the keys are laid out in the order toMap assigns
// them.
QString Product::toJson() const {
    return jr::toJsonText(toMap());
}

} // namespace velta
