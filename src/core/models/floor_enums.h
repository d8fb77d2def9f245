#pragma once

// The enumerations of the dining room: table kinds, states and shapes, the billing and relay settings
// of game tables, and how waiters may reach other waiters' tables.
//
// Each `...FromString` never fails: it compares the lower-cased text (trimmed first where noted)
// with the accepted spellings and falls back to the first member (also for none). `name` gives the canonical
// text, `diagnosticText` the "Enumeration.member" form used in logs.

#include <QString>

#include <optional>

namespace velta {

enum class TableKind { dining, billiardPool, snooker, consoleVip };
enum class TableStatus { free, occupied, kitchenSent, billRequested, paidCleaning };
enum class TableShape { square, round, rectangle, booth };
enum class BilliardBillingMode { hourly, perGame, prepaid };
enum class BilliardSessionStatus { active, paused, billed, cancelled };
// The device family that switches a game table's lamp.
enum class BilliardRelayType { none, shellyHttp, modbusTcp, customHttp };
enum class BilliardRelayTriggerMode { lampOnOff, coinPulse };
enum class WaiterTableAccessMode { allAccess, visibleLocked, hideOthers, ownOrdersOnly };

// Trimmed.
TableKind tableKindFromString(const std::optional<QString>& text);
// Not trimmed: " free" is not a spelling of any state.
TableStatus tableStatusFromString(const std::optional<QString>& text);
// Not trimmed.
TableShape tableShapeFromString(const std::optional<QString>& text);
// Trimmed.
BilliardBillingMode billiardBillingModeFromString(const std::optional<QString>& text);
// Trimmed.
BilliardSessionStatus billiardSessionStatusFromString(const std::optional<QString>& text);
// Trimmed.
BilliardRelayType billiardRelayTypeFromString(const std::optional<QString>& text);
// Trimmed.
BilliardRelayTriggerMode billiardRelayTriggerModeFromString(const std::optional<QString>& text);
// Trimmed; none reads as the empty text.
WaiterTableAccessMode waiterTableAccessModeFromString(const std::optional<QString>& text);

QString name(TableKind value);
QString name(TableStatus value);
QString name(TableShape value);
QString name(BilliardBillingMode value);
QString name(BilliardSessionStatus value);
QString name(BilliardRelayType value);
QString name(BilliardRelayTriggerMode value);
QString name(WaiterTableAccessMode value);

QString diagnosticText(TableKind value);
QString diagnosticText(TableStatus value);
QString diagnosticText(TableShape value);
QString diagnosticText(BilliardBillingMode value);
QString diagnosticText(BilliardSessionStatus value);
QString diagnosticText(BilliardRelayType value);
QString diagnosticText(BilliardRelayTriggerMode value);
QString diagnosticText(WaiterTableAccessMode value);

} // namespace velta
