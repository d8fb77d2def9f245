/*
 * Reads a category from JSON and gives the discount kinds their text. CartItem stores the text
 * from name() and compares it on reading, so respelling "amount" would turn stored amount
 * discounts into percentages.
 */
#include "core/models/catalogue_category.h"

#include "core/models/catalogue_readings.h"
#include "core/models/json_readers.h"

#include <string_view>

namespace velta {

namespace jr = json_readers;

namespace {
constexpr std::string_view kName = "name";
constexpr std::string_view kDisplayOrder = "display_order";
} // namespace

PosCategory PosCategory::fromMap(const boost::json::object& map) {
    PosCategory c;
    c.name = jr::readText(map, kName, QString());
    const boost::json::value* order = jr::find(map, kDisplayOrder);
    c.displayOrder = order != nullptr && order->is_number() ? catalogue_readings::truncatedNumber(*order) : 0;
    return c;
}

QString name(DiscountType type) {
    switch (type) {
    case DiscountType::percentage:
        return QStringLiteral("percentage");
    case DiscountType::amount:
        return QStringLiteral("amount");
    }
    // Reached for a value outside the enumerators, such as one made by a cast; it falls back to
    // percentage.
    return QStringLiteral("percentage");
}

QString diagnosticText(DiscountType type) {
    return QStringLiteral("DiscountType.") + name(type);
}

} // namespace velta
