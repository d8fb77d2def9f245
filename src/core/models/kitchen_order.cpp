/*
 * Converts kitchen tickets and their lines between JSON objects and records, and maps status,
 * station and course words to enumerations. The ticket's fromMap reads its own keys and hands each
 * object in the items array to the line's fromMap; toMap goes the other way with the same key
 * constants. Input words match in any letter case and several spellings, while output uses the
 * single spelling given by name. Unknown words and unreadable modifiers fall back quietly, but a
 * non-number in a numeric field throws, and from a line that ends the reading of the whole ticket.
 * The copyWith methods return changed copies and leave the original alone.
 */
#include "core/models/kitchen_order.h"

#include "core/models/json_readers.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace velta {

namespace jr = json_readers;
namespace bj = boost::json;

namespace {

// Wire keys of a line.
constexpr std::string_view kItemId = "id";
constexpr std::string_view kItemKitchenOrderId = "kitchen_order_id";
constexpr std::string_view kItemProductId = "product_id";
constexpr std::string_view kItemProductRef = "product_ref";
constexpr std::string_view kItemProductLabel = "product_label";
constexpr std::string_view kItemQuantity = "quantity";
constexpr std::string_view kItemCourse = "course";
constexpr std::string_view kItemStatus = "status";
// The value is a string that itself contains JSON, not a nested array; readModifiers and
// modifiersJsonText are its two ends.
constexpr std::string_view kItemModifiers = "modifiers_json";
constexpr std::string_view kItemNotes = "notes";
constexpr std::string_view kItemStation = "station";
constexpr std::string_view kItemPreparedAt = "prepared_at";

// Wire keys of a ticket.
constexpr std::string_view kId = "id";
constexpr std::string_view kOrderNumber = "order_number";
constexpr std::string_view kOrderType = "order_type";
constexpr std::string_view kTableId = "table_id";
constexpr std::string_view kTableName = "table_name";
constexpr std::string_view kFloorName = "floor_name";
constexpr std::string_view kServerName = "server_name";
constexpr std::string_view kCreatedAt = "created_at";
constexpr std::string_view kStatus = "status";
// A real JSON array of line objects, unlike the modifiers of a line.
constexpr std::string_view kItems = "items";
constexpr std::string_view kTentNumber = "tent_number";
constexpr std::string_view kGeneralNotes = "general_notes";
constexpr std::string_view kGuestCount = "guest_count";
constexpr std::string_view kStation = "station";
constexpr std::string_view kIsVoidNotice = "is_void_notice";
constexpr std::string_view kVoidReason = "void_reason";
constexpr std::string_view kIsPaid = "is_paid";
constexpr std::string_view kSaleId = "sale_id";
constexpr std::string_view kDailyCallNumber = "daily_call_number";
constexpr std::string_view kShowOnTv = "show_on_tv";

// One accepted spelling and the member it stands for. Only the input is lowered before comparing,
// so a row containing a capital letter could not match anything.
template <typename E> struct Word {
    std::u16string_view text; // lower case, ASCII
    E member;
};

// Empty text counts as ASCII; it then equals no word and gives the caller's fallback.
bool isAscii(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Expects ASCII text, since only A to Z are folded: "PRET" equals "pret". The length test comes
// first and also keeps the indexing below within the text.
bool equalsLowered(QStringView asciiText, std::u16string_view word) {
    if (static_cast<std::size_t>(asciiText.size()) != word.size()) {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        char16_t c = asciiText[static_cast<qsizetype>(i)].unicode();
        if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c - u'A' + u'a');
        }
        if (c != word[i]) {
            return false;
        }
    }
    return true;
}

// The words match in any letter case. Every ticket and line reads three of them, so ASCII text is
// compared in place; other text goes through the full lower-casing, whose result may still be ASCII.
template <typename E, std::size_t N> E lookUp(const Word<E> (&words)[N], QStringView text, E fallback) {
    if (isAscii(text)) {
        for (const auto& word : words) {
            if (equalsLowered(text, word.text)) {
                return word.member;
            }
        }
        return fallback;
    }
    // Lowering keeps accents, so "Prêt" becomes "prêt" and does not equal the row "pret". The
    // table is still searched because a few non-ASCII characters lower to ASCII ones, such as the
    // Kelvin sign to "k".
    const QString lowered = text.toString().toLower();
    for (const auto& word : words) {
        if (QStringView(lowered) == QStringView(word.text.data(), static_cast<qsizetype>(word.text.size()))) {
            return word.member;
        }
    }
    return fallback;
}

// There is no row for pending: the word "pending" reaches that member through the fallback, just
// like an unknown word. Any other word that name writes needs a row here, or a saved status would
// read back as pending.
constexpr Word<KitchenStatus> kStatusWords[] = {
    {u"held", KitchenStatus::held},
    {u"on_hold", KitchenStatus::held},
    {u"suite", KitchenStatus::held},
    {u"preparing", KitchenStatus::preparing},
    {u"en_preparation", KitchenStatus::preparing},
    {u"preparation", KitchenStatus::preparing},
    {u"ready", KitchenStatus::ready},
    {u"pret", KitchenStatus::ready},
    {u"served", KitchenStatus::served},
    {u"servi", KitchenStatus::served},
    {u"cancelled", KitchenStatus::cancelled},
    {u"annule", KitchenStatus::cancelled},
};

// The rows "hotkitchen" and "coldkitchen" are what the written names "hotKitchen" and
// "coldKitchen" become once lowered; without the cold one, a saved cold station would read back as
// hotKitchen.
constexpr Word<KitchenStation> kStationWords[] = {
    {u"all", KitchenStation::all},
    {u"toutes", KitchenStation::all},
    {u"toutes stations", KitchenStation::all},
    {u"hot", KitchenStation::hotKitchen},
    {u"hotkitchen", KitchenStation::hotKitchen},
    {u"hot_kitchen", KitchenStation::hotKitchen},
    {u"chaud", KitchenStation::hotKitchen},
    {u"kitchen", KitchenStation::hotKitchen},
    {u"cuisine", KitchenStation::hotKitchen},
    {u"cold", KitchenStation::coldKitchen},
    {u"coldkitchen", KitchenStation::coldKitchen},
    {u"cold_kitchen", KitchenStation::coldKitchen},
    {u"froid", KitchenStation::coldKitchen},
    {u"garde-manger", KitchenStation::coldKitchen},
    {u"bar", KitchenStation::bar},
    {u"boissons", KitchenStation::bar},
    {u"drinks", KitchenStation::bar},
    {u"pizza", KitchenStation::pizza},
    {u"four", KitchenStation::pizza},
    {u"grill", KitchenStation::grill},
    {u"rotisserie", KitchenStation::grill},
    {u"dessert", KitchenStation::dessert},
    {u"desserts", KitchenStation::dessert},
    {u"patisserie", KitchenStation::dessert},
    {u"pastry", KitchenStation::dessert},
};

// main has no row and is reached through the fallback, so an unknown course also counts as a main.
constexpr Word<CourseType> kCourseWords[] = {
    {u"drinks", CourseType::drinks},       {u"boissons", CourseType::drinks},
    {u"starter", CourseType::starter},     {u"entree", CourseType::starter},
    {u"dessert", CourseType::dessert},     {u"side", CourseType::side},
    {u"accompagnement", CourseType::side},
};

// The modifiers travel as JSON text holding an array; anything else gives no modifiers.
QStringList readModifiers(const bj::object& map) {
    const bj::value* value = jr::find(map, kItemModifiers);
    if (jr::isAbsent(value)) {
        return {};
    }
    // A line's modifiers are a few words: their parse fits a buffer on the stack.
    unsigned char buffer[1024];
    // The arena uses the stack buffer first and turns to the heap only when that is full. It is
    // declared before the decoded value because that value's memory lives in it and locals are
    // destroyed in reverse order.
    bj::monotonic_resource arena(buffer, sizeof buffer);
    std::optional<bj::value> decoded;
    // The usual case: the UTF-8 bytes are parsed directly, without a detour through QString.
    if (const bj::string* text = value->if_string()) {
        decoded = jr::parseJson(std::string_view(text->data(), text->size()), &arena);
    } else {
        // Any other kind is parsed from its text form. A real array ["a"] becomes [a], which is
        // not JSON, and gives no modifiers, whereas [1, 2] happens to stay valid and gives "1" and
        // "2".
        decoded = jr::parseJson(jr::textForm(*value));
    }
    // Covers both text that does not parse and valid JSON of another kind, such as a bare 12.
    if (!decoded || !decoded->is_array()) {
        return {};
    }
    QStringList modifiers;
    modifiers.reserve(static_cast<qsizetype>(decoded->get_array().size()));
    for (const bj::value& element : decoded->get_array()) {
        // The text form is a QString with its own memory, so the list can outlive the arena.
        // Elements need not be strings: 2 becomes "2" and null becomes "null".
        modifiers.append(jr::textForm(element));
    }
    return modifiers;
}

// The inverse of readModifiers. Each entry is written as a JSON string, with the serializer
// escaping quotes, and an empty list gives "[]", which reads back as no modifiers.
QString modifiersJsonText(const QStringList& modifiers) {
    bj::array array;
    array.reserve(static_cast<std::size_t>(modifiers.size()));
    for (const QString& modifier : modifiers) {
        array.emplace_back(jr::toJsonString(modifier));
    }
    return jr::toJsonText(bj::value(std::move(array)));
}

// Keeps the order of the array and skips elements that are not objects. A missing, null or
// non-array value gives no lines, but an exception from a line is passed on.
QList<KitchenOrderItem> readItems(const bj::object& map) {
    const bj::value* value = jr::find(map, kItems);
    if (value == nullptr || !value->is_array()) {
        return {};
    }
    QList<KitchenOrderItem> items;
    for (const bj::value& element : value->get_array()) {
        if (element.is_object()) {
            items.append(KitchenOrderItem::fromMap(element.get_object()));
        }
    }
    return items;
}

// Keeps "no station" apart from a station: absent or blank text gives none, which lets
// resolvedStation look at the lines, while an unknown word still becomes hotKitchen.
std::optional<KitchenStation> readTicketStation(const bj::object& map) {
    const std::optional<QString> text = jr::readOptionalText(map, kStation);
    if (!text || text->trimmed().isEmpty()) {
        return std::nullopt;
    }
    return kitchenStationFromString(*text);
}

bj::value optionalDateTimeValue(const std::optional<QDateTime>& time) {
    // An invalid time would come out as empty text, so it is written as null, the same as no time.
    if (!time || !time->isValid()) {
        return nullptr;
    }
    return jr::toJsonValue(jr::isoDateTimeText(*time));
}

template <typename T> bj::value optionalIntegerValue(const std::optional<T>& number) {
    return number ? bj::value(static_cast<std::int64_t>(*number)) : bj::value(nullptr);
}

} // namespace

// ---- enumerations ----

KitchenStatus kitchenStatusFromString(const std::optional<QString>& text) {
    // The text is not trimmed, so " ready" matches no row and gives pending.
    return text ? lookUp(kStatusWords, QStringView(*text), KitchenStatus::pending) : KitchenStatus::pending;
}

// Gives the word that toMap writes; kitchenStatusFromString has to map each one back to the same
// member. The switch has no default so that compilers can warn about a member without a case; the
// return after it serves only values outside the enumeration.
QString name(KitchenStatus status) {
    switch (status) {
    case KitchenStatus::held:
        return QStringLiteral("held");
    case KitchenStatus::pending:
        return QStringLiteral("pending");
    case KitchenStatus::preparing:
        return QStringLiteral("preparing");
    case KitchenStatus::ready:
        return QStringLiteral("ready");
    case KitchenStatus::served:
        return QStringLiteral("served");
    case KitchenStatus::cancelled:
        return QStringLiteral("cancelled");
    }
    return QStringLiteral("pending");
}

// Puts the type in front of the member, as in "KitchenStatus.ready", so that equal words of
// different enumerations can be told apart.
QString diagnosticText(KitchenStatus status) {
    return QStringLiteral("KitchenStatus.") + name(status);
}

KitchenStation kitchenStationFromString(const std::optional<QString>& text) {
    if (!text) {
        return KitchenStation::hotKitchen;
    }
    // Stations are trimmed before the lookup, unlike statuses and courses: " Bar " gives bar.
    // Blank and unknown text both give hotKitchen.
    return lookUp(kStationWords, QStringView(*text).trimmed(), KitchenStation::hotKitchen);
}

// Differs from kitchenStationFromString only for absent or blank text, which means all here and
// hotKitchen there. An unknown word still gives hotKitchen, and "froid" gives coldKitchen.
KitchenStation kitchenStationFromDefaultSetting(const std::optional<QString>& text) {
    if (!text || text->trimmed().isEmpty()) {
        return KitchenStation::all;
    }
    return kitchenStationFromString(text);
}

// These names are in mixed case and read back only because the lookup ignores letter case.
QString name(KitchenStation station) {
    switch (station) {
    case KitchenStation::all:
        return QStringLiteral("all");
    case KitchenStation::hotKitchen:
        return QStringLiteral("hotKitchen");
    case KitchenStation::coldKitchen:
        return QStringLiteral("coldKitchen");
    case KitchenStation::bar:
        return QStringLiteral("bar");
    case KitchenStation::pizza:
        return QStringLiteral("pizza");
    case KitchenStation::grill:
        return QStringLiteral("grill");
    case KitchenStation::dessert:
        return QStringLiteral("dessert");
    }
    return QStringLiteral("hotKitchen");
}

QString diagnosticText(KitchenStation station) {
    return QStringLiteral("KitchenStation.") + name(station);
}

// Absent, blank and unknown text all count as a main course; the text is not trimmed.
CourseType courseTypeFromString(const std::optional<QString>& text) {
    return text ? lookUp(kCourseWords, QStringView(*text), CourseType::main) : CourseType::main;
}

QString name(CourseType course) {
    switch (course) {
    case CourseType::drinks:
        return QStringLiteral("drinks");
    case CourseType::starter:
        return QStringLiteral("starter");
    case CourseType::main:
        return QStringLiteral("main");
    case CourseType::dessert:
        return QStringLiteral("dessert");
    case CourseType::side:
        return QStringLiteral("side");
    }
    return QStringLiteral("main");
}

QString diagnosticText(CourseType course) {
    return QStringLiteral("CourseType.") + name(course);
}

// ---- KitchenOrderItem ----

KitchenOrderItem KitchenOrderItem::fromMap(const bj::object& map) {
    // Words and texts fall back quietly, but the product id and the quantity are strict: the text
    // "12" in either one throws.
    KitchenOrderItem item;
    item.id = jr::readText(map, kItemId);
    item.kitchenOrderId = jr::readText(map, kItemKitchenOrderId);
    item.productId = jr::readIntegerNumber(map, kItemProductId, 0);
    item.productRef = jr::readText(map, kItemProductRef);
    item.productLabel = jr::readText(map, kItemProductLabel);
    // The quantity stays a real, so 0.5 is kept; a missing or null one counts as 1.
    item.quantity = jr::readNumber(map, kItemQuantity, 1.0);
    item.course = courseTypeFromString(jr::readOptionalText(map, kItemCourse));
    item.status = kitchenStatusFromString(jr::readOptionalText(map, kItemStatus));
    item.modifiers = readModifiers(map);
    item.notes = jr::readOptionalText(map, kItemNotes);
    // A line always ends up with a station, hotKitchen when none is given, whereas a ticket may
    // have none.
    item.station = kitchenStationFromString(jr::readOptionalText(map, kItemStation));
    item.preparedAt = jr::readDateTime(map, kItemPreparedAt);
    return item;
}

// Enumerations go out as their names and absent optionals as null, so every key is present and
// fromMap can read the result back.
bj::object KitchenOrderItem::toMap() const {
    bj::object map;
    map[kItemId] = jr::toJsonValue(id);
    map[kItemKitchenOrderId] = jr::toJsonValue(kitchenOrderId);
    map[kItemProductId] = static_cast<std::int64_t>(productId);
    map[kItemProductRef] = jr::toJsonValue(productRef);
    map[kItemProductLabel] = jr::toJsonValue(productLabel);
    map[kItemQuantity] = quantity;
    map[kItemCourse] = jr::toJsonValue(name(course));
    map[kItemStatus] = jr::toJsonValue(name(status));
    map[kItemModifiers] = jr::toJsonValue(modifiersJsonText(modifiers));
    map[kItemNotes] = jr::toJsonValue(notes);
    map[kItemStation] = jr::toJsonValue(name(station));
    map[kItemPreparedAt] = optionalDateTimeValue(preparedAt);
    return map;
}

// Without a new time the old one is kept, so this method can replace the preparation time but not
// clear it. A line set back to preparing keeps the time it had.
KitchenOrderItem KitchenOrderItem::copyWith(KitchenStatus newStatus,
                                            std::optional<QDateTime> newPreparedAt) const {
    KitchenOrderItem copy = *this;
    copy.status = newStatus;
    if (newPreparedAt) {
        copy.preparedAt = std::move(newPreparedAt);
    }
    return copy;
}

// ---- KitchenOrder ----

KitchenOrder KitchenOrder::fromMap(const bj::object& map) {
    // The current local time stands in for a missing creation time; the other overload takes it as
    // an argument, so its result depends on its inputs alone.
    return fromMap(map, QDateTime::currentDateTime());
}

KitchenOrder KitchenOrder::fromMap(const bj::object& map, const QDateTime& now) {
    KitchenOrder order;
    order.id = jr::readText(map, kId);
    // The member's own initial value is passed as the fallback, so the default is defined once, in
    // the struct. The order type and the server name work the same way.
    order.orderNumber = jr::readText(map, kOrderNumber, order.orderNumber);
    order.orderType = jr::readText(map, kOrderType, order.orderType);
    order.tableId = jr::readOptionalText(map, kTableId);
    order.tableName = jr::readOptionalText(map, kTableName);
    order.floorName = jr::readOptionalText(map, kFloorName);
    order.serverName = jr::readText(map, kServerName, order.serverName);
    // An unparseable creation time counts as absent and also becomes now.
    order.createdAt = jr::readDateTime(map, kCreatedAt).value_or(now);
    order.status = kitchenStatusFromString(jr::readOptionalText(map, kStatus));
    order.items = readItems(map);
    order.tentNumber = jr::readOptionalText(map, kTentNumber);
    order.generalNotes = jr::readOptionalText(map, kGeneralNotes);
    order.guestCount = jr::readIntegerNumber(map, kGuestCount, 0);
    order.station = readTicketStation(map);
    // Only true and the number 1 set the flag, so the text "true" leaves it off. The paid and TV
    // flags follow the same rule.
    order.isVoidNotice = jr::readTruth(map, kIsVoidNotice);
    order.voidReason = jr::readOptionalText(map, kVoidReason);
    order.isPaid = jr::readTruth(map, kIsPaid);
    order.saleId = jr::readOptionalText(map, kSaleId);
    // None stays distinct from 0 here, unlike the guest count, where an absent value becomes 0.
    // Both are strict and cut a fraction.
    order.dailyCallNumber = jr::readOptionalIntegerNumber(map, kDailyCallNumber);
    order.showOnTv = jr::readTruth(map, kShowOnTv);
    return order;
}

// Mirrors fromMap key by key, converting the lines first through their own toMap and keeping their
// order.
bj::object KitchenOrder::toMap() const {
    bj::array itemMaps;
    itemMaps.reserve(static_cast<std::size_t>(items.size()));
    for (const KitchenOrderItem& item : items) {
        itemMaps.emplace_back(item.toMap());
    }
    bj::object map;
    map[kId] = jr::toJsonValue(id);
    map[kOrderNumber] = jr::toJsonValue(orderNumber);
    map[kOrderType] = jr::toJsonValue(orderType);
    map[kTableId] = jr::toJsonValue(tableId);
    map[kTableName] = jr::toJsonValue(tableName);
    map[kFloorName] = jr::toJsonValue(floorName);
    map[kServerName] = jr::toJsonValue(serverName);
    map[kCreatedAt] = optionalDateTimeValue(createdAt);
    map[kStatus] = jr::toJsonValue(name(status));
    // Moving the array avoids copying every line; itemMaps must not be used after this point.
    map[kItems] = std::move(itemMaps);
    map[kTentNumber] = jr::toJsonValue(tentNumber);
    map[kGeneralNotes] = jr::toJsonValue(generalNotes);
    map[kGuestCount] = static_cast<std::int64_t>(guestCount);
    // A missing station goes out as null rather than "all", so it reads back as missing.
    map[kStation] = station ? jr::toJsonValue(name(*station)) : bj::value(nullptr);
    map[kIsVoidNotice] = isVoidNotice;
    map[kVoidReason] = jr::toJsonValue(voidReason);
    map[kIsPaid] = isPaid;
    map[kSaleId] = jr::toJsonValue(saleId);
    map[kDailyCallNumber] = optionalIntegerValue(dailyCallNumber);
    map[kShowOnTv] = showOnTv;
    return map;
}

// An empty optional keeps the current value, while an optional holding an empty list removes all
// lines. A new ticket status does not touch the statuses of the lines.
KitchenOrder KitchenOrder::copyWith(std::optional<KitchenStatus> newStatus,
                                    std::optional<QList<KitchenOrderItem>> newItems) const {
    KitchenOrder copy = *this;
    if (newStatus) {
        copy.status = *newStatus;
    }
    if (newItems) {
        copy.items = std::move(*newItems);
    }
    return copy;
}

KitchenStation KitchenOrder::resolvedStation() const {
    // A specific station on the ticket wins over its lines; all says no more than none, so both
    // leave the decision to the lines.
    if (station && *station != KitchenStation::all) {
        return *station;
    }
    if (items.isEmpty()) {
        return KitchenStation::all;
    }
    // The check above guarantees a first line. Its station stands for the ticket only if every
    // line shares it: two bar lines give bar, a bar and a grill line give all.
    const KitchenStation first = items.first().station;
    for (const KitchenOrderItem& item : items) {
        if (item.station != first) {
            return KitchenStation::all;
        }
    }
    return first;
}

bool KitchenOrder::isDineIn() const {
    // The comparison is exact and case-sensitive, so "dinein" does not count as dine-in.
    return orderType == QStringLiteral("dineIn") || orderType == QStringLiteral("table");
}

// A dine-in ticket without a table: a table id that is missing, empty or only blanks counts as
// none. The table name is not considered.
bool KitchenOrder::isDineInCounter() const {
    return isDineIn() && (!tableId || tableId->trimmed().isEmpty());
}

} // namespace velta
