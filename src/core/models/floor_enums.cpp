/*
 * Converts the floor, billiard and waiter-access enums to and from text. Reading goes through
 * lookUp, with one table of accepted spellings for each enum, and does not fail: absent or unknown
 * text gives that enum's fallback. Writing goes through nameIn, which uses the numeric value of
 * the enum as an index into an array of names. The names it produces are read back to the same
 * value by the matching reader, either through a table entry or through the fallback.
 */
#include "core/models/floor_enums.h"

#include <QHash>

#include <array>
#include <cstddef>

namespace velta {

namespace {

template <typename E> using Spellings = QHash<QString, E>;

// The text is lowercased before the search, so table keys must be written in lower case; a key
// with a capital would never match. With trim set, " PS5 " becomes "ps5" and finds its entry.
// Without it, surrounding blanks make the search miss and give the fallback.
template <typename E>
E lookUp(const Spellings<E>& spellings, const std::optional<QString>& text, bool trim, E fallback) {
    if (!text) {
        return fallback;
    }
    const QString key = (trim ? text->trimmed() : *text).toLower();
    return spellings.value(key, fallback);
}

// A value outside the array gives the first name instead of reading past the end. A negative value
// is covered too, because the cast to size_t turns it into a huge index.
template <typename E, std::size_t N> QString nameIn(const std::array<const char*, N>& names, E value) {
    const auto index = static_cast<std::size_t>(value);
    return index < N ? QString::fromLatin1(names[index]) : QString::fromLatin1(names[0]);
}

// Each array must list its names in the numeric order of its enum, starting at 0, since nameIn
// indexes by value. Reordering the enumerators without the array would silently give wrong names.
// A first entry is also the name of the value its reader falls back to.
constexpr std::array<const char*, 4> kTableKindNames = {"dining", "billiardPool", "snooker", "consoleVip"};
constexpr std::array<const char*, 5> kTableStatusNames = {"free", "occupied", "kitchenSent", "billRequested",
                                                          "paidCleaning"};
constexpr std::array<const char*, 4> kTableShapeNames = {"square", "round", "rectangle", "booth"};
constexpr std::array<const char*, 3> kBillingModeNames = {"hourly", "perGame", "prepaid"};
constexpr std::array<const char*, 4> kSessionStatusNames = {"active", "paused", "billed", "cancelled"};
constexpr std::array<const char*, 4> kRelayTypeNames = {"none", "shellyHttp", "modbusTcp", "customHttp"};
constexpr std::array<const char*, 2> kTriggerModeNames = {"lampOnOff", "coinPulse"};
constexpr std::array<const char*, 4> kAccessModeNames = {"allAccess", "visibleLocked", "hideOthers",
                                                         "ownOrdersOnly"};

} // namespace

// "dining" has no entry: it gives TableKind::dining through the fallback, as does any word not
// listed. The table is static, so it is built on the first call and shared by later ones. Text is
// trimmed first.
TableKind tableKindFromString(const std::optional<QString>& text) {
    static const Spellings<TableKind> spellings = {
        {QStringLiteral("billiardpool"), TableKind::billiardPool},
        {QStringLiteral("billiard_pool"), TableKind::billiardPool},
        {QStringLiteral("billiard"), TableKind::billiardPool},
        {QStringLiteral("billard"), TableKind::billiardPool},
        {QStringLiteral("pool"), TableKind::billiardPool},
        {QStringLiteral("snooker"), TableKind::snooker},
        {QStringLiteral("consolevip"), TableKind::consoleVip},
        {QStringLiteral("console_vip"), TableKind::consoleVip},
        {QStringLiteral("ps5"), TableKind::consoleVip},
        {QStringLiteral("vip"), TableKind::consoleVip},
        {QStringLiteral("console"), TableKind::consoleVip},
    };
    return lookUp(spellings, text, true, TableKind::dining);
}

// Text is not trimmed here, so "Occupied" is recognised but " occupied" gives free. French and
// English words share the table, as with "addition" and "bill_requested", and several spellings
// may lead to one status.
TableStatus tableStatusFromString(const std::optional<QString>& text) {
    static const Spellings<TableStatus> spellings = {
        {QStringLiteral("occupied"), TableStatus::occupied},
        {QStringLiteral("occupee"), TableStatus::occupied},
        {QStringLiteral("kitchensent"), TableStatus::kitchenSent},
        {QStringLiteral("kitchen_sent"), TableStatus::kitchenSent},
        {QStringLiteral("encuisine"), TableStatus::kitchenSent},
        {QStringLiteral("billrequested"), TableStatus::billRequested},
        {QStringLiteral("bill_requested"), TableStatus::billRequested},
        {QStringLiteral("addition"), TableStatus::billRequested},
        {QStringLiteral("paidcleaning"), TableStatus::paidCleaning},
        {QStringLiteral("cleaning"), TableStatus::paidCleaning},
    };
    // free is the fallback, so a status word missing from the table shows the table as free. A new
    // status needs its spellings added above.
    return lookUp(spellings, text, false, TableStatus::free);
}

// Not trimmed either: "Ronde" gives round, while "ronde " misses and gives square.
TableShape tableShapeFromString(const std::optional<QString>& text) {
    static const Spellings<TableShape> spellings = {
        {QStringLiteral("round"), TableShape::round},
        {QStringLiteral("ronde"), TableShape::round},
        {QStringLiteral("rectangle"), TableShape::rectangle},
        {QStringLiteral("rectangulaire"), TableShape::rectangle},
        {QStringLiteral("booth"), TableShape::booth},
        {QStringLiteral("banquette"), TableShape::booth},
    };
    return lookUp(spellings, text, false, TableShape::square);
}

// Both the joined and the underscored form of perGame are listed because lookUp only changes case
// and does not remove underscores. The joined form is what name(BilliardBillingMode::perGame)
// becomes once lowercased, so it must stay for the round trip.
BilliardBillingMode billiardBillingModeFromString(const std::optional<QString>& text) {
    static const Spellings<BilliardBillingMode> spellings = {
        {QStringLiteral("pergame"), BilliardBillingMode::perGame},
        {QStringLiteral("per_game"), BilliardBillingMode::perGame},
        {QStringLiteral("partie"), BilliardBillingMode::perGame},
        {QStringLiteral("game"), BilliardBillingMode::perGame},
        {QStringLiteral("prepaid"), BilliardBillingMode::prepaid},
        {QStringLiteral("forfait"), BilliardBillingMode::prepaid},
        {QStringLiteral("package"), BilliardBillingMode::prepaid},
    };
    return lookUp(spellings, text, true, BilliardBillingMode::hourly);
}

// "paid" and "closed" merge into billed. The distinction is lost on reading: a session sent as
// "closed" is written back by name() as "billed". Both spellings of cancelled are accepted.
BilliardSessionStatus billiardSessionStatusFromString(const std::optional<QString>& text) {
    static const Spellings<BilliardSessionStatus> spellings = {
        {QStringLiteral("paused"), BilliardSessionStatus::paused},
        {QStringLiteral("billed"), BilliardSessionStatus::billed},
        {QStringLiteral("paid"), BilliardSessionStatus::billed},
        {QStringLiteral("closed"), BilliardSessionStatus::billed},
        {QStringLiteral("cancelled"), BilliardSessionStatus::cancelled},
        {QStringLiteral("canceled"), BilliardSessionStatus::cancelled},
    };
    // An absent or unknown status reads as active, not as an ended session.
    return lookUp(spellings, text, true, BilliardSessionStatus::active);
}

// The whole text has to equal a key, so the bare word "http" means customHttp and does not
// interfere with "shelly_http".
BilliardRelayType billiardRelayTypeFromString(const std::optional<QString>& text) {
    static const Spellings<BilliardRelayType> spellings = {
        {QStringLiteral("shellyhttp"), BilliardRelayType::shellyHttp},
        {QStringLiteral("shelly"), BilliardRelayType::shellyHttp},
        {QStringLiteral("shelly_http"), BilliardRelayType::shellyHttp},
        {QStringLiteral("modbustcp"), BilliardRelayType::modbusTcp},
        {QStringLiteral("modbus"), BilliardRelayType::modbusTcp},
        {QStringLiteral("modbus_tcp"), BilliardRelayType::modbusTcp},
        {QStringLiteral("customhttp"), BilliardRelayType::customHttp},
        {QStringLiteral("custom_http"), BilliardRelayType::customHttp},
        {QStringLiteral("http"), BilliardRelayType::customHttp},
    };
    // Text that names no listed relay gives none, the same value as having no text at all; callers
    // cannot tell the two apart.
    return lookUp(spellings, text, true, BilliardRelayType::none);
}

// Only the pulse mode needs entries. Everything else, "lampOnOff" included, ends at the fallback.
BilliardRelayTriggerMode billiardRelayTriggerModeFromString(const std::optional<QString>& text) {
    static const Spellings<BilliardRelayTriggerMode> spellings = {
        {QStringLiteral("coinpulse"), BilliardRelayTriggerMode::coinPulse},
        {QStringLiteral("coin_pulse"), BilliardRelayTriggerMode::coinPulse},
        {QStringLiteral("pulse"), BilliardRelayTriggerMode::coinPulse},
    };
    return lookUp(spellings, text, true, BilliardRelayTriggerMode::lampOnOff);
}

// Several older-looking or longer words map to one mode: "assigned_only_hidden" gives hideOthers
// and "private_orders" gives ownOrdersOnly. name() writes back only the enum's own word, such as
// "hideOthers".
WaiterTableAccessMode waiterTableAccessModeFromString(const std::optional<QString>& text) {
    static const Spellings<WaiterTableAccessMode> spellings = {
        {QStringLiteral("visiblelocked"), WaiterTableAccessMode::visibleLocked},
        {QStringLiteral("visible_locked"), WaiterTableAccessMode::visibleLocked},
        {QStringLiteral("locked"), WaiterTableAccessMode::visibleLocked},
        {QStringLiteral("hideothers"), WaiterTableAccessMode::hideOthers},
        {QStringLiteral("hide_others"), WaiterTableAccessMode::hideOthers},
        {QStringLiteral("assignedonlyhidden"), WaiterTableAccessMode::hideOthers},
        {QStringLiteral("assigned_only_hidden"), WaiterTableAccessMode::hideOthers},
        {QStringLiteral("ownordersonly"), WaiterTableAccessMode::ownOrdersOnly},
        {QStringLiteral("own_orders_only"), WaiterTableAccessMode::ownOrdersOnly},
        {QStringLiteral("privateorders"), WaiterTableAccessMode::ownOrdersOnly},
        {QStringLiteral("private_orders"), WaiterTableAccessMode::ownOrdersOnly},
    };
    // allAccess is the result for absent or unknown text, so a restricting mode takes effect only
    // if its spelling is in the table.
    return lookUp(spellings, text, true, WaiterTableAccessMode::allAccess);
}

// One overload for each enum, so the type of the argument selects the matching array. These
// camel-case names are case sensitive as output, but the readers accept them in any case.
QString name(TableKind value) {
    return nameIn(kTableKindNames, value);
}
QString name(TableStatus value) {
    return nameIn(kTableStatusNames, value);
}
QString name(TableShape value) {
    return nameIn(kTableShapeNames, value);
}
QString name(BilliardBillingMode value) {
    return nameIn(kBillingModeNames, value);
}
QString name(BilliardSessionStatus value) {
    return nameIn(kSessionStatusNames, value);
}
QString name(BilliardRelayType value) {
    return nameIn(kRelayTypeNames, value);
}
QString name(BilliardRelayTriggerMode value) {
    return nameIn(kTriggerModeNames, value);
}
QString name(WaiterTableAccessMode value) {
    return nameIn(kAccessModeNames, value);
}

// Puts the enum's type name before the value, for example "TableKind.snooker". This form is for
// output only: no reader's table has a key with such a prefix, so reading it back would give the
// fallback.
QString diagnosticText(TableKind value) {
    return QStringLiteral("TableKind.") + name(value);
}
QString diagnosticText(TableStatus value) {
    return QStringLiteral("TableStatus.") + name(value);
}
QString diagnosticText(TableShape value) {
    return QStringLiteral("TableShape.") + name(value);
}
QString diagnosticText(BilliardBillingMode value) {
    return QStringLiteral("BilliardBillingMode.") + name(value);
}
QString diagnosticText(BilliardSessionStatus value) {
    return QStringLiteral("BilliardSessionStatus.") + name(value);
}
QString diagnosticText(BilliardRelayType value) {
    return QStringLiteral("BilliardRelayType.") + name(value);
}
QString diagnosticText(BilliardRelayTriggerMode value) {
    return QStringLiteral("BilliardRelayTriggerMode.") + name(value);
}
// The prefix is a literal and does not follow a renamed enum; the part after the dot comes from
// name(), including its first-entry result for a value out of range.
QString diagnosticText(WaiterTableAccessMode value) {
    return QStringLiteral("WaiterTableAccessMode.") + name(value);
}

} // namespace velta
