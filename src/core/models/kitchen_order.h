#pragma once

// Kitchen tickets as the master register sends them: the ticket, its lines, and their status, station
// and course. Parsing is lenient (json_readers); the only failure is a non-numeric value in a number
// field, which raises RecordParseError for the whole ticket.

#include <boost/json.hpp>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velta {

// ---- KitchenStatus ----

enum class KitchenStatus { held, pending, preparing, ready, served, cancelled };

// Lower-cased, not trimmed; English and French words; anything else (and none) is pending.
KitchenStatus kitchenStatusFromString(const std::optional<QString>& text);
// Canonical text, the member's name ("preparing"); also what goes on the wire and into storage.
QString name(KitchenStatus status);
// "KitchenStatus.ready".
QString diagnosticText(KitchenStatus status);

// ---- KitchenStation ----

enum class KitchenStation { all, hotKitchen, coldKitchen, bar, pizza, grill, dessert };

// Trimmed, then lower-cased; anything else (and none or blank) is hotKitchen.
KitchenStation kitchenStationFromString(const std::optional<QString>& text);
// A station setting in which an empty value means every station: blank or none gives all.
KitchenStation kitchenStationFromDefaultSetting(const std::optional<QString>& text);
QString name(KitchenStation station);
QString diagnosticText(KitchenStation station);

// ---- CourseType ----

enum class CourseType { drinks, starter, main, dessert, side };

// Lower-cased, not trimmed; anything else (and none) is main.
CourseType courseTypeFromString(const std::optional<QString>& text);
QString name(CourseType course);
QString diagnosticText(CourseType course);

// ---- KitchenOrderItem: one line of a ticket ----

struct KitchenOrderItem {
    QString id;
    QString kitchenOrderId;
    qint64 productId = 0;
    QString productRef;
    QString productLabel;
    double quantity = 1.0;
    CourseType course = CourseType::main;
    KitchenStatus status = KitchenStatus::pending;
    QStringList modifiers;
    std::optional<QString> notes;
    // A line without a station belongs to the hot kitchen.
    KitchenStation station = KitchenStation::hotKitchen;
    std::optional<QDateTime> preparedAt;

    // Throws RecordParseError when "product_id" or "quantity" holds something other than a number.
    static KitchenOrderItem fromMap(const boost::json::object& map);
    // The wire keys in table order; the modifiers as the JSON text under "modifiers_json".
    boost::json::object toMap() const;

    // A copy with the new status and, when given, the new preparation time.
    KitchenOrderItem copyWith(KitchenStatus newStatus,
                              std::optional<QDateTime> newPreparedAt = std::nullopt) const;

    friend bool operator==(const KitchenOrderItem&, const KitchenOrderItem&) = default;
};

// ---- KitchenOrder: one ticket ----

struct KitchenOrder {
    QString id;
    QString orderNumber = QStringLiteral("#01");
    // Free text: "dineIn", "table", "takeaway", "delivery", "kiosk", "counter" and French forms.
    QString orderType = QStringLiteral("dineIn");
    std::optional<QString> tableId;
    std::optional<QString> tableName;
    std::optional<QString> floorName;
    QString serverName = QStringLiteral("Serveur");
    QDateTime createdAt;
    KitchenStatus status = KitchenStatus::pending;
    QList<KitchenOrderItem> items;
    std::optional<QString> tentNumber;
    std::optional<QString> generalNotes;
    qint64 guestCount = 0;
    // A ticket without a station takes it from its lines (resolvedStation).
    std::optional<KitchenStation> station;
    bool isVoidNotice = false;
    std::optional<QString> voidReason;
    bool isPaid = false;
    std::optional<QString> saleId;
    std::optional<qint64> dailyCallNumber;
    bool showOnTv = false;

    // A missing or unparseable "created_at" becomes `now` (the parsing time). Throws RecordParseError
    // when a number field (here or in a line) holds something other than a number.
    static KitchenOrder fromMap(const boost::json::object& map, const QDateTime& now);
    // Same, with the current local time as the parsing time.
    static KitchenOrder fromMap(const boost::json::object& map);
    // The wire keys in table order: enums by canonical name, times as ISO-8601 text, lines as objects.
    boost::json::object toMap() const;

    // A copy with the given status and/or lines; nothing can be cleared this way.
    KitchenOrder copyWith(std::optional<KitchenStatus> newStatus,
                          std::optional<QList<KitchenOrderItem>> newItems = std::nullopt) const;

    // The station of the whole ticket: its own unless none or all; else all without lines; else the
    // common station of its lines; all for a mixed ticket.
    KitchenStation resolvedStation() const;
    // Eaten in: order type exactly "dineIn" or "table".
    bool isDineIn() const;
    // Eaten in without a table (at the counter, on a tray).
    bool isDineInCounter() const;

    friend bool operator==(const KitchenOrder&, const KitchenOrder&) = default;
};

} // namespace velta
