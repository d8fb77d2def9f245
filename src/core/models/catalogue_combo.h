#pragma once

// Combo menus, their slots and pricing rules. The display parses them out of the snapshot only to
// accept or reject the register's data; the client keeps none of them, so their defaults are ours.

#include <boost/json.hpp>

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace velta {

struct ComboSlot {
    QString name;
    std::optional<QString> allowedCategory;
    QList<qint64> allowedProductIds; // only ids above 0
    qint64 quantity = 1;
    bool isRequired = true;

    // Fails when "quantity" is not a number.
    static ComboSlot fromMap(const boost::json::object& map);

    bool operator==(const ComboSlot&) const = default;
};

struct ComboMenu {
    QString id;
    QString name;
    std::optional<QString> category;
    std::optional<QString> imagePath;
    std::optional<QString> colorHex;
    std::optional<QString> description;
    double priceTtc = 0;
    double vatRate = 20;
    bool isActive = true;
    QList<ComboSlot> comboSlots; // "slots" is a Qt keyword

    // Fails when "price_ttc" or "vat_rate" is not a number, or a slot of the "slots" array fails.
    // Slots sent as JSON text in "slots_json" are best effort: a bad text or slot gives no slots.
    static ComboMenu fromMap(const boost::json::object& map);

    bool operator==(const ComboMenu&) const = default;
};

struct PricingRule {
    QString id;
    QString name;
    QList<int> daysOfWeek; // 1 to 7
    QString discountType;
    double discountValue = 0;
    QString targetScope;
    std::optional<QString> targetCategory;
    std::optional<qint64> targetProductId;
    std::optional<QString> startTime;
    std::optional<QString> endTime;
    bool isActive = true;
    qint64 priority = 0;

    // Fails when "discount_value" or "priority" is not a number.
    static PricingRule fromMap(const boost::json::object& map);

    bool operator==(const PricingRule&) const = default;
};

} // namespace velta
