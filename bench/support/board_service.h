/*
 * Builds a list of kitchen tickets for benchmarks from loop counters alone, with no randomness, so
 * two calls with the same count and flag differ only in their creation times, which hang on `now`.
 * A ticket's own fields come from its index i, and those of its lines mostly from i plus the line
 * number l. The remainders use different divisors, so the variants mix across tickets.
 */
#pragma once

// The tickets the board benchmarks put on the board.

#include "core/models/kitchen_order.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

#include <algorithm>

namespace velta::bench {

using velta::KitchenOrder;
using velta::KitchenOrderItem;
using velta::KitchenStation;
using velta::KitchenStatus;

// A busy service: `count` tickets (200 by default) over the last 45 minutes, two to four lines across the
// stations, with modifiers, notes, a few void notices and held tickets.
inline QList<KitchenOrder> service(const QDateTime& now, bool withVoidNotices, int count = 200) {
    // One index picks from this list and from `dishes`, so both must keep the same length and
    // order. The course choice further down also relies on 3 being the bar and 5 the dessert
    // station.
    const QList<KitchenStation> stations = {KitchenStation::hotKitchen,  KitchenStation::grill,
                                            KitchenStation::pizza,       KitchenStation::bar,
                                            KitchenStation::coldKitchen, KitchenStation::dessert};
    const QStringList dishes = {QStringLiteral("Entrecôte"),        QStringLiteral("Frites maison"),
                                QStringLiteral("Pizza Margherita"), QStringLiteral("Mojito"),
                                QStringLiteral("Salade César"),     QStringLiteral("Tiramisu")};
    QList<KitchenOrder> orders;
    for (int i = 0; i < count; ++i) {
        KitchenOrder order;
        order.id = QStringLiteral("o%1").arg(i);
        order.orderNumber = QStringLiteral("#%1").arg(100 + i);
        order.orderType = i % 3 == 0 ? QStringLiteral("takeaway") : QStringLiteral("dineIn");
        if (i % 3 != 0) {
            order.tableId = QStringLiteral("t%1").arg(i % 20);
            order.tableName = QStringLiteral("T%1").arg(i % 20);
        }
        order.guestCount = i % 5;
        // Oldest first and evenly spread: 200 tickets are 13.5 seconds apart, from 45 minutes ago
        // for ticket 0 to 13.5 seconds ago for ticket 199. The qint64 keeps the product from
        // overflowing an int, which would happen from i = 796.
        order.createdAt = now.addMSecs(-45 * 60 * 1000 + qint64(i) * 45 * 60 * 1000 / std::max(1, count));
        order.status = i % 4 == 0 ? KitchenStatus::preparing : KitchenStatus::pending;
        // Overrides the status set just above, for tickets 5, 42, 79 and so on: six in 200.
        if (i % 37 == 5) {
            order.status = KitchenStatus::held;
        }
        if (withVoidNotices && i % 41 == 7) {
            order.isVoidNotice = true;
            order.voidReason = QStringLiteral("Erreur de saisie");
        }
        if (i % 9 == 0) {
            order.generalNotes = QStringLiteral("Sans gluten pour la table");
        }
        const int lines = 2 + i % 3;
        for (int l = 0; l < lines; ++l) {
            KitchenOrderItem line;
            line.id = order.id + QStringLiteral("-%1").arg(l);
            line.kitchenOrderId = order.id;
            const int kind = (i + l) % stations.size();
            line.station = stations.at(kind);
            line.productLabel = dishes.at(kind);
            line.quantity = 1 + (i + l) % 3;
            line.course = kind == 3 ? velta::CourseType::drinks
                                    : (kind == 5 ? velta::CourseType::dessert : velta::CourseType::main);
            // The lines of a ticket, four at most, have consecutive sums, so no more than one of
            // them is ready.
            line.status = (i + l) % 5 == 0 ? KitchenStatus::ready : KitchenStatus::pending;
            if (l == 0 && i % 2 == 0) {
                line.modifiers = {QStringLiteral("Saignant"), QStringLiteral("Sans oignon")};
            }
            if (l == 1 && i % 7 == 0) {
                line.notes = QStringLiteral("Bien chaud");
            }
            order.items.append(line);
        }
        orders.append(order);
    }
    return orders;
}

} // namespace velta::bench
