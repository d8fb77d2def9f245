#pragma once

// Modifier groups and their modifiers (cooking degrees, supplements) offered with some products.

#include <boost/json.hpp>

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace velta {

struct ProductModifier {
    QString id;
    QString groupId;
    QString name;
    double priceDelta = 0;
    bool isDefault = true;
    qint64 maxQty = 1;

    // Fails (RecordParseError) when "price_delta" or "max_qty" is not a number, or "is_default" is not
    // an integer: the register writes that flag as 0/1, and callers convert booleans first.
    static ProductModifier fromMap(const boost::json::object& map);
    boost::json::object toMap() const;

    bool operator==(const ProductModifier&) const = default;
};

struct ModifierGroup {
    QString id;
    QString name;
    std::optional<QString> categoryFilter;
    QList<qint64> productIds;
    bool isRequired = true;
    qint64 minSelections = 0;
    qint64 maxSelections = 1;
    QList<ProductModifier> modifiers;

    // The modifiers come parsed by the caller from the group's own "modifiers" array.
    static ModifierGroup fromMap(const boost::json::object& map, const QList<ProductModifier>& modifiers);
    // Product ids arrive as an array, a single number, or a text such as "[3, 5;5 | 7]". Gives the
    // distinct ids in order of first appearance; nullptr or null gives an empty list.
    static QList<qint64> parseProductIds(const boost::json::value* raw);

    bool operator==(const ModifierGroup&) const = default;
};

} // namespace velta
