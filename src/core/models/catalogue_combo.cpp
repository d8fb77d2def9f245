/*
 * Builds combo menus, their slots and pricing rules from the register's JSON objects. Slots and
 * weekdays can each arrive as JSON text or as a plain array; ComboMenu::fromMap and
 * PricingRule::fromMap choose the source, with non-blank text taking precedence, and the helpers
 * turn it into a list. List elements that do not fit are dropped one by one, while a
 * RecordParseError raised inside a slot is caught for the text form alone.
 */
#include "core/models/catalogue_combo.h"

#include "core/models/catalogue_readings.h"
#include "core/models/json_readers.h"
#include "core/models/record_parse_error.h"

#include <string_view>

namespace velta {

namespace jr = json_readers;
namespace bj = boost::json;

namespace {

namespace key {
constexpr std::string_view id = "id";
constexpr std::string_view name = "name";
constexpr std::string_view category = "category";
constexpr std::string_view imagePath = "image_path";
constexpr std::string_view colorHex = "color_hex";
constexpr std::string_view description = "description";
constexpr std::string_view priceTtc = "price_ttc";
constexpr std::string_view vatRate = "vat_rate";
constexpr std::string_view isActive = "is_active";
constexpr std::string_view slotsJson = "slots_json";
// The C++ name differs from the key because Qt defines slots as a macro where its keywords are
// enabled, and an identifier spelled that way would vanish.
constexpr std::string_view slotArray = "slots";
constexpr std::string_view allowedCategory = "allowed_category";
constexpr std::string_view allowedProductIds = "allowed_product_ids";
constexpr std::string_view quantity = "quantity";
constexpr std::string_view isRequired = "is_required";
constexpr std::string_view daysJson = "days_json";
constexpr std::string_view daysOfWeek = "days_of_week";
constexpr std::string_view discountType = "discount_type";
constexpr std::string_view discountValue = "discount_value";
constexpr std::string_view targetScope = "target_scope";
constexpr std::string_view targetCategory = "target_category";
constexpr std::string_view targetProductId = "target_product_id";
constexpr std::string_view startTime = "start_time";
constexpr std::string_view endTime = "end_time";
constexpr std::string_view priority = "priority";
} // namespace key

// Off only for the boolean false or a zero number; anything else, also absence, leaves it on.
bool readOnUnlessZero(const bj::object& map, std::string_view k) {
    const bj::value* v = jr::find(map, k);
    if (v == nullptr) {
        return true;
    }
    if (v->is_bool()) {
        return v->get_bool();
    }
    // The text "0" is not a JSON number, so it leaves the flag on, whereas 0 and 0.0 turn it off.
    return !(v->is_number() && jr::flexibleReal(v) == 0.0);
}

// A text value holding JSON, when it is a non-blank text; none otherwise.
std::optional<bj::value> decodeJsonText(const bj::object& map, std::string_view k) {
    const bj::value* v = jr::find(map, k);
    if (v == nullptr || !v->is_string()) {
        return std::nullopt;
    }
    const QString text = jr::textForm(*v);
    if (text.trimmed().isEmpty()) {
        return std::nullopt;
    }
    return jr::parseJson(text);
}

bool hasNonBlankText(const bj::object& map, std::string_view k) {
    const bj::value* v = jr::find(map, k);
    return v != nullptr && v->is_string() && !jr::textForm(*v).trimmed().isEmpty();
}

// Elements that are not objects are skipped, but a RecordParseError from ComboSlot::fromMap passes
// through to the caller, which decides what a faulty slot means.
QList<ComboSlot> parseSlots(const bj::array& array) {
    QList<ComboSlot> result;
    for (const bj::value& element : array) {
        if (element.is_object()) {
            result.append(ComboSlot::fromMap(element.get_object()));
        }
    }
    return result;
}

// The register's text copy of the slots is advisory: any fault in it just leaves no slots.
QList<ComboSlot> parseSlotsText(const bj::object& map) {
    const auto decoded = decodeJsonText(map, key::slotsJson);
    if (!decoded || !decoded->is_array()) {
        return {};
    }
    try {
        // The error ends the whole list, so slots read before the faulty one are lost too and no
        // partial menu is shown.
        return parseSlots(decoded->get_array());
    } catch (const RecordParseError&) {
        return {};
    }
}

QList<qint64> readPositiveIds(const bj::value* raw) {
    QList<qint64> ids;
    if (raw == nullptr || !raw->is_array()) {
        return ids;
    }
    for (const bj::value& element : raw->get_array()) {
        // An element that cannot be read as an integer becomes 0, which the test below drops along
        // with negative ids. Order and repeats are kept.
        const qint64 id = element.is_number() ? catalogue_readings::truncatedNumber(element)
                                              : jr::flexibleInteger(&element).value_or(0);
        if (id > 0) {
            ids.append(id);
        }
    }
    return ids;
}

QList<int> readWeekdays(const bj::value* raw) {
    QList<int> days;
    if (raw == nullptr || !raw->is_array()) {
        return days;
    }
    for (const bj::value& element : raw->get_array()) {
        // Unreadable entries become 0 and so fall outside the range: [0, 1, 7, 8] gives [1, 7].
        // The range test also makes the narrowing to int lossless.
        const qint64 day = jr::flexibleInteger(&element).value_or(0);
        if (day >= 1 && day <= 7) {
            days.append(static_cast<int>(day));
        }
    }
    return days;
}

} // namespace

ComboSlot ComboSlot::fromMap(const bj::object& map) {
    ComboSlot s;
    s.name = jr::readText(map, key::name, QString());
    s.allowedCategory = jr::readOptionalText(map, key::allowedCategory);
    s.allowedProductIds = readPositiveIds(jr::find(map, key::allowedProductIds));
    // A slot that states no quantity stands for one item.
    s.quantity = jr::readIntegerNumber(map, key::quantity, 1);
    s.isRequired = readOnUnlessZero(map, key::isRequired);
    return s;
}

ComboMenu ComboMenu::fromMap(const bj::object& map) {
    ComboMenu c;
    c.id = jr::readText(map, key::id, QString());
    c.name = jr::readText(map, key::name, QString());
    c.category = jr::readOptionalText(map, key::category);
    c.imagePath = jr::readOptionalText(map, key::imagePath);
    c.colorHex = jr::readOptionalText(map, key::colorHex);
    c.description = jr::readOptionalText(map, key::description);
    c.priceTtc = jr::readNumber(map, key::priceTtc, 0);
    c.vatRate = jr::readNumber(map, key::vatRate, 20);
    c.isActive = readOnUnlessZero(map, key::isActive);
    // The choice depends on whether the text is blank, not on whether it can be read: broken text
    // leaves the menu without slots even if a good array is present. Missing or blank text lets
    // the array be used.
    if (hasNonBlankText(map, key::slotsJson)) {
        c.comboSlots = parseSlotsText(map);
    } else if (const bj::value* array = jr::find(map, key::slotArray);
               array != nullptr && array->is_array()) {
        // Unlike the text form, a RecordParseError from a slot in this array is not caught here
        // and fails the whole menu.
        c.comboSlots = parseSlots(array->get_array());
    }
    return c;
}

PricingRule PricingRule::fromMap(const bj::object& map) {
    PricingRule r;
    r.id = jr::readText(map, key::id, QString());
    r.name = jr::readText(map, key::name, QString());
    // The same precedence as for combo slots: non-blank text that cannot be decoded gives an empty
    // list, and days_of_week is not consulted.
    if (hasNonBlankText(map, key::daysJson)) {
        const auto decoded = decodeJsonText(map, key::daysJson);
        // readWeekdays gets a pointer into decoded, which stays alive until the list has been
        // built; it also accepts a value that is not an array and returns no days.
        r.daysOfWeek = decoded ? readWeekdays(&*decoded) : QList<int>();
    } else {
        r.daysOfWeek = readWeekdays(jr::find(map, key::daysOfWeek));
    }
    // Kept as the register's text and not converted to DiscountType, so a kind unknown to that
    // enum is preserved instead of becoming a percentage.
    r.discountType = jr::readText(map, key::discountType, QString());
    r.discountValue = jr::readNumber(map, key::discountValue, 0);
    r.targetScope = jr::readText(map, key::targetScope, QString());
    r.targetCategory = jr::readOptionalText(map, key::targetCategory);
    r.targetProductId = jr::readOptionalFlexibleInteger(map, key::targetProductId);
    // The times are carried as text, with no check of their format or of their order at this
    // point.
    r.startTime = jr::readOptionalText(map, key::startTime);
    r.endTime = jr::readOptionalText(map, key::endTime);
    r.isActive = readOnUnlessZero(map, key::isActive);
    r.priority = jr::readIntegerNumber(map, key::priority, 0);
    return r;
}

} // namespace velta
