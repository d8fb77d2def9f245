#pragma once

// The rules that decide what the kitchen board shows: which tickets and lines belong to a station, which
// of them the station still works on and with which status, what each station tab counts, in which order
// tickets and courses appear, what the station still has to produce over the service, and how
// quantities, waiting times, clocks, channels, titles and a bump's outcome are written. Pure functions: no
// state, no clock (the caller passes the time), never failing. Every returned list is new, except that
// filterItemsForStation may hand back the order's own line list, which nobody changes.

#include "core/models/kitchen_order.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <chrono>
#include <optional>

namespace velta {

// One course section of a ticket, its lines in the order in which they came.
struct CourseItemGroup {
    CourseType course = CourseType::main;
    QList<KitchenOrderItem> items;

    friend bool operator==(const CourseItemGroup&, const CourseItemGroup&) = default;
};

// One entry of the all-day sums: the dish as first seen, and the total still to produce.
struct AllDayProductionItem {
    QString label;
    double quantity = 0;

    friend bool operator==(const AllDayProductionItem&, const AllDayProductionItem&) = default;
};

class KdsBoardLogic {
public:
    KdsBoardLogic() = delete;

    // Whether the ticket belongs on the station's board. Every ticket belongs on "all"; a ticket with
    // lines belongs where one of its lines does; a bare cancellation notice without station (or for
    // "all") belongs everywhere; any other ticket without lines only on its own station.
    static bool orderMatchesStation(const KitchenOrder& order, KitchenStation station);
    // The station's tickets: void notices first, then oldest first.
    static QList<KitchenOrder> filterOrdersForStation(const QList<KitchenOrder>& orders,
                                                      KitchenStation station);
    // The station's lines in order; all lines for "all" or when none is the station's.
    static QList<KitchenOrderItem> filterItemsForStation(const KitchenOrder& order, KitchenStation station);
    // One section per course present, in service order: drinks, starter, main, side, dessert.
    static QList<CourseItemGroup> groupItemsByCourse(const QList<KitchenOrderItem>& items);
    // Whether the ticket still has work for the station: all of the station's lines served or cancelled
    // take it off that station's board even while other stations work on it.
    static bool isOrderActiveForStation(const KitchenOrder& order, KitchenStation station);
    // Every station of the tabs: "all" counts every active ticket, the others those still active there.
    static QMap<KitchenStation, int> countActiveTicketsPerStation(const QList<KitchenOrder>& activeOrders);
    // The ticket as the station sees it: its status derived from the station's own lines.
    static KitchenOrder projectOrderForStation(const KitchenOrder& order, KitchenStation station,
                                               const QList<KitchenOrderItem>& stationLines);
    // The station code sent with writes; none for "all".
    static std::optional<QString> stationRpcCode(KitchenStation station);
    // What the station still has to cook, summed per dish (case-blind on the trimmed label), largest
    // first. Void notices, finished tickets and ready/served/cancelled lines count for nothing.
    static QList<AllDayProductionItem> aggregateAllDayProduction(const QList<KitchenOrder>& orders,
                                                                 KitchenStation station);

    // Time from `from` to `to` (negative when `to` is earlier); 0 when either is invalid. Cheap for two
    // local times, which is what tickets and the board's clock usually hold.
    static std::chrono::milliseconds elapsedBetween(const QDateTime& from, const QDateTime& to);

    // "2×", "1,5×"; anything not a positive finite number counts as 1.
    static QString formatQuantity(double quantity);
    // Whole minutes and seconds, "mm:ss", minutes growing past 99 rather than rolling into hours.
    static QString formatElapsedDuration(std::chrono::milliseconds duration);
    // "hh:mm:ss" of the time in local time.
    static QString formatLiveClock(const QDateTime& time);
    // "Sur Place", "À Emporter", "Livraison", "Borne" or "Comptoir"; unknown channels are eaten in.
    static QString formatChannelLabel(const QString& orderType);
    // The channel's Material Icons ligature name.
    static QString channelIcon(const QString& orderType);
    // "#12 / T4": the ticket number (or "#" + id) and the table when there is one.
    static QString formatOrderHeaderTitle(const KitchenOrder& order);
    // "2× Entrecôte · 1× Tiramisu", or what a ticket without lines stands for.
    static QString buildDishSummary(const KitchenOrder& order);
    // "Ticket #12 prêt au passe." and the other success texts of a bump.
    static QString bumpSuccessMessage(const KitchenOrder& order, KitchenStatus status);
    // Masonry columns (1 to 5) for a board of this width in logical pixels.
    static int resolveColumnCount(double width);
    // Whether a new ticket sounds the alert on a display whose station filter is `stationSetting`
    // (none or blank: every station).
    static bool shouldChimeForNewOrder(const KitchenOrder& order,
                                       const std::optional<QString>& stationSetting);
};

} // namespace velta
