#pragma once

// Point-of-sale categories and the kinds of line discount.

#include <boost/json.hpp>

#include <QString>
#include <QtGlobal>

namespace velta {

struct PosCategory {
    QString name;
    qint64 displayOrder = 0;

    // Never fails; an order that is not a JSON number (even the text "3") counts as 0.
    static PosCategory fromMap(const boost::json::object& map);

    bool operator==(const PosCategory&) const = default;
};

enum class DiscountType { percentage, amount };

// Canonical text: "percentage" or "amount".
QString name(DiscountType type);
// "DiscountType.percentage".
QString diagnosticText(DiscountType type);

} // namespace velta
