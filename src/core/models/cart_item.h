#pragma once

// One line of a sale as the master register keeps it (the lines of the open tabs). The line computes
// its discounted unit price and its totals; nothing is rounded here, callers round for display.

#include "core/models/catalogue_category.h"
#include "core/models/catalogue_modifiers.h"
#include "core/models/catalogue_product.h"
#include "core/models/kitchen_order.h"

#include <boost/json.hpp>

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace velta {

// The optional values of a line; members left unset take the defaults shown.
struct CartItemOptions {
    std::optional<double> customUnitPriceTtc; // else the product's priceTtc
    double discountPercent = 0;
    double discountAmount = 0;
    DiscountType discountType = DiscountType::percentage;
    std::optional<QString> serialNumber;
    std::optional<QStringList> serialNumbers;
    std::optional<qint64> variantId;
    std::optional<QString> variantLabel;
    std::optional<qint64> lotId;
    std::optional<QString> lotNumber;
    std::optional<QString> note;
    std::optional<QList<ProductModifier>> selectedModifiers;
    double sentToKitchenQty = 0;
    bool isHeld = false;
    std::optional<qint64> seatNumber;
    std::optional<double> vatRateOverride;
    bool isComp = false;
    std::optional<QString> compReason;
    std::optional<QString> lineId;
};

class CartItem {
public:
    // Normalises the serial numbers and reconciles the two discount fields, which describe the same
    // discount: the one given is used to fill in the other.
    CartItem(Product product, double quantity, CourseType course, const CartItemOptions& options = {});

    // Reads a line object of the register for `product`. Fails (RecordParseError) when "quantity" or
    // "unit_price_ttc" is absent or not a number, or a number key holds a non-number. A line VAT that
    // differs from the product's makes the line use a copy of the product at that rate.
    static CartItem fromMap(const boost::json::object& map, const Product& product);
    boost::json::object toMap() const;
    QString toJson() const;

    // Trimmed texts without blanks or repeats (first kept, order kept), with the single serial number
    // in front when it is not blank and not already listed.
    static QStringList _normalizeSerialNumbers(const std::optional<QStringList>& serialNumbers,
                                               const std::optional<QString>& serialNumber);

    double unitPriceDiscountedTtc() const;
    double totalTtc() const;
    double totalHt() const;
    double totalVat() const;
    // The override when set, else the product's rate.
    double effectiveVatRate() const;
    std::optional<QString> serialNumber() const;
    QStringList effectiveSerialNumbers() const;

    Product product;
    double quantity = 1;
    double unitPriceTtc = 0;
    double discountPercent = 0;
    double discountAmount = 0;
    DiscountType discountType = DiscountType::percentage;
    QStringList serialNumbers;
    std::optional<qint64> variantId;
    std::optional<QString> variantLabel;
    std::optional<qint64> lotId;
    std::optional<QString> lotNumber;
    std::optional<QString> note;
    QList<ProductModifier> selectedModifiers;
    CourseType course = CourseType::main;
    double sentToKitchenQty = 0;
    bool isHeld = false;
    std::optional<qint64> seatNumber;
    std::optional<double> vatRateOverride;
    bool isComp = false;
    std::optional<QString> compReason;
    std::optional<QString> lineId;

    // Field by field, except that the single serial number counts through serialNumber(): it only
    // shows there, and a line read back from its own JSON gets the list's first number in its place.
    bool operator==(const CartItem& other) const;

private:
    std::optional<QString> _serialNumber; // the single serial number given, trimmed
};

} // namespace velta
