#pragma once

// Tables of the floor plan, the floors (rooms) themselves, and sessions on game tables.

#include "core/models/floor_enums.h"

#include <boost/json.hpp>

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace velta {

struct RestaurantTable {
    QString id;
    QString floorId;
    QString numberOrName = QStringLiteral("T1");
    qint64 seats = 4;
    TableShape shape = TableShape::square;
    double posX = 100;
    double posY = 100;
    double width = 110;
    double height = 110;
    TableStatus status = TableStatus::free;
    std::optional<QString> activeOrderId;
    std::optional<QString> activeOrderNumber;
    std::optional<QString> waiterName;
    std::optional<qint64> activeWaiterId;
    std::optional<qint64> assignedWaiterId;
    std::optional<QString> assignedWaiterName;
    std::optional<QDateTime> seatedAt;
    double totalAmount = 0;
    qint64 guestCount = 0;
    std::optional<QString> notes;
    TableKind tableKind = TableKind::dining;
    BilliardBillingMode billiardBillingMode = BilliardBillingMode::hourly;
    double hourlyRate = 60;
    double nightHourlyRate = 0;
    double perGameRate = 10;
    BilliardRelayType relayType = BilliardRelayType::none;
    std::optional<QString> relayHost;
    qint64 relayChannel = 1;
    BilliardRelayTriggerMode relayTriggerMode = BilliardRelayTriggerMode::lampOnOff;

    // Fails (RecordParseError) only when a number key holds something other than a number or null.
    static RestaurantTable fromMap(const boost::json::object& map);

    bool operator==(const RestaurantTable&) const = default;
};

struct Floor {
    QString id;
    QString name = QStringLiteral("Salle");
    qint64 orderIndex = 0;
    double gridWidth = 1200;
    double gridHeight = 800;
    std::optional<QString> colorHex;
    bool isActive = true;

    // Fails when a number key holds a non-number, or "is_active" is not an integer (callers turn a
    // boolean into 1 or 0 first).
    static Floor fromMap(const boost::json::object& map);

    bool operator==(const Floor&) const = default;
};

// Of a game-table session the display keeps only its identity; the rest of the object is checked
// while parsing so that a malformed session is rejected like any other record.
struct BilliardSession {
    QString id;

    // Fails when one of the session's number keys holds something other than a number or null.
    static BilliardSession fromMap(const boost::json::object& map);

    bool operator==(const BilliardSession&) const = default;
};

} // namespace velta
