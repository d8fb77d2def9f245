#pragma once

// One article of the master register's catalogue, as the snapshot and the stock events carry it.

#include <boost/json.hpp>

#include <QString>
#include <QtGlobal>

#include <optional>

namespace velta {

struct ProductChanges;

struct Product {
    qint64 id = 0;
    QString ref;
    QString label;
    std::optional<QString> barcode;
    double priceTtc = 0;
    double priceHt = 0;
    double vatRate = 20;
    double costPriceHt = 0;
    double stockReel = 0;
    qint64 isService = 0;
    QString category = QStringLiteral("Général");
    std::optional<QString> subcategory;
    std::optional<QString> subsubcategory;
    std::optional<QString> colorHex;
    std::optional<QString> imagePath;
    std::optional<qint64> supplierId;
    std::optional<QString> supplierName;
    std::optional<qint64> warehouseId;
    // A station word as the master register writes it; not converted to a KitchenStation here.
    std::optional<QString> kitchenStation;
    std::optional<QString> defaultCourse;
    bool is86 = false;
    double minStockAlert = 0;
    double priceWholesale = 0;
    std::optional<QString> packBarcode;
    double packQty = 0;
    double packPriceTtc = 0;
    bool trackImei = false;
    bool trackLots = false;
    bool hasVariants = false;

    // Never fails: every field has a lenient reading and a default.
    static Product fromMap(const boost::json::object& map);
    // Trimmed path; none when blank or when it names an asset packaged with the register itself.
    static std::optional<QString> resolveImagePath(const std::optional<QString>& path);

    Product copyWith(const ProductChanges& changes) const;
    boost::json::object toMap() const;
    QString toJson() const;

    bool operator==(const Product&) const = default;
};

// The fields a stock or price event may change; unset members keep the product's value.
struct ProductChanges {
    std::optional<bool> is86;
    std::optional<QString> label;
    std::optional<double> priceHt;
    std::optional<double> priceTtc;
    std::optional<double> stockReel;
    std::optional<double> vatRate;
};

} // namespace velta
