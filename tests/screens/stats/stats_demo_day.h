/*
 * Builds seven days of invented kitchen records by walking days, services, quarter hours and
 * tickets in that order, oldest day first, and appending one or two station rows per ticket. A
 * single generator feeds every random choice, so the rows depend on the order of the draws:
 * adding, removing or moving one changes what comes after it. The day passed in shifts the dates
 * and nothing else.
 */
#pragma once

// A believable day of service for the stats screen: a lunch and a dinner rush over six stations, with
// a slow patch at the grill, a few late and cancelled tickets, and the six days before it. The same
// rows every time (fixed seed).

#include "stats/service_record.h"

#include <QDate>
#include <QRandomGenerator>
#include <QStringList>
#include <QTime>

namespace velta::testing {

inline ServiceRecords demoServiceWeek(const QDate& today) {
    QRandomGenerator random(20261221);
    const QStringList stations = {QStringLiteral("chaud"), QStringLiteral("grill"),
                                  QStringLiteral("pizza"), QStringLiteral("bar"),
                                  QStringLiteral("froid"), QStringLiteral("dessert")};
    const QStringList tables = {QStringLiteral("T1"),         QStringLiteral("T4"),    QStringLiteral("T7"),
                                QStringLiteral("Terrasse 2"), QStringLiteral("Bar 3"), QString()};
    ServiceRecords rows;
    int number = 1;
    for (int day = 6; day >= 0; --day) {
        const QDate date = today.addDays(-day);
        // Tickets per quarter hour: lunch from 11:45, dinner from 19:00.
        const QList<std::pair<QTime, QList<int>>> services = {
            {QTime(11, 45), {3, 7, 11, 14, 12, 9, 6, 4, 3, 2, 1}},
            {QTime(19, 0), {2, 5, 9, 13, 15, 12, 10, 7, 5, 3, 2, 1}},
        };
        for (const auto& [start, counts] : services) {
            for (int slot = 0; slot < counts.size(); ++slot) {
                for (int n = 0; n < counts.at(slot); ++n) {
                    // A slot is 900 seconds and the ticket lands anywhere inside it: lunch slot 2
                    // gives 12:15:00 to 12:29:59.
                    const QDateTime seen(date, start.addSecs(slot * 900 + random.bounded(900)));
                    // The number runs on across services and days, which keeps ids unique, while
                    // the displayed order number wraps: 99 gives #100 and 100 gives #1.
                    const QString id = QStringLiteral("d%1-%2").arg(day).arg(number);
                    const QString orderNumber = QStringLiteral("#%1").arg(number % 100 + 1);
                    ++number;
                    const int stationCount = 1 + random.bounded(2);
                    for (int s = 0; s < stationCount; ++s) {
                        // Stations are drawn with replacement, so both rows of a ticket can name
                        // the same one.
                        const QString station = stations.at(random.bounded(stations.size()));
                        ServiceRecord r;
                        r.ticketId = id;
                        r.station = station;
                        r.serviceDay = date.toString(Qt::ISODate);
                        r.orderNumber = orderNumber;
                        r.table = tables.at(random.bounded(tables.size()));
                        r.channel = QStringLiteral("dineIn");
                        r.courseCount = 1 + random.bounded(2);
                        r.lineCount = 1 + random.bounded(4);
                        r.createdAt = seen.addSecs(-random.bounded(20));
                        r.firstSeen = seen;
                        // The rush makes the kitchen slower; the grill is slowest.
                        int seconds = 150 + random.bounded(210) + counts.at(slot) * 12;
                        if (station == QLatin1String("grill")) {
                            seconds += 60 + random.bounded(240);
                        }
                        // Replaces the time instead of adding to it, so the bar takes 60 to 179
                        // seconds however busy the quarter is.
                        if (station == QLatin1String("bar")) {
                            seconds = 60 + random.bounded(120);
                        }
                        // Drawn per row, about one in forty: one station of a ticket can be
                        // cancelled while the other is served. A cancelled row keeps its later
                        // times unset.
                        if (random.bounded(40) == 0) {
                            r.cancelledAt = seen.addSecs(120);
                        } else {
                            r.preparingAt = seen.addSecs(30);
                            r.readyAt = seen.addSecs(seconds);
                            r.servedAt = seen.addSecs(seconds + 60 + random.bounded(180));
                            // At the dinner peak of 15 tickets a grill row takes 390 to 838
                            // seconds, so it may fall on either side of the 480 second warning.
                            r.pastWarning = seconds >= 8 * 60;
                            r.pastUrgent = seconds >= 16 * 60;
                        }
                        rows.append(r);
                    }
                }
            }
        }
    }
    return rows;
}

} // namespace velta::testing
