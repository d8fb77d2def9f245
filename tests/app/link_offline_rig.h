#pragma once

// The whole display (root, board, QML) paired over loopback with the master register simulator, for
// the tests of a lost link: the client's reconnection and retry delays are scaled down, and helpers
// reach a ticket's card and its marks on screen. Header only: the tests that include it link the
// application and simulator libraries.

#include "app/velta_kds_app.h"
#include "mesh_client/velta_satellite_client.h"
#include "screens/board/kds_board_screen.h"
#include "support/app_shell.h"
#include "velta_master_simulator.h"

#include <QCoroTask>
#include <QQuickItem>
#include <QString>
#include <QTest>

#include <chrono>
#include <memory>

namespace velta::testing {

inline VeltaSatelliteClient::Timings quickLinkTimings() {
    VeltaSatelliteClient::Timings timings;
    timings.requestTimeout = std::chrono::seconds(5);
    timings.webSocketOpenTimeout = std::chrono::seconds(5);
    timings.reconnectStep = std::chrono::milliseconds(150);
    timings.outboxRetryDelays = {std::chrono::milliseconds(150), std::chrono::milliseconds(300)};
    timings.restoreTicketsAfter = std::chrono::milliseconds(300);
    timings.ticketCacheInterval = std::chrono::milliseconds(100);
    return timings;
}

struct LinkOfflineRig {
    explicit LinkOfflineRig(AppShell::Lookup lookup = AppShell::Lookup::visualTree)
        : shell(lookup) {}

    AppShell shell;
    std::unique_ptr<sim::VeltaMasterSimulator> master;

    VeltaSatelliteClient* client() const { return shell.app->client(); }
    KdsBoardScreen* board() const { return shell.app->board(); }

    // A register on a free loopback port; none of its own announcements.
    bool startMaster() {
        sim::MasterSimConfig config;
        config.port = 0;
        config.announce = false;
        master = std::make_unique<sim::VeltaMasterSimulator>(config);
        QString error;
        if (!master->start(&error)) {
            qWarning().noquote() << "simulator did not start:" << error;
            return false;
        }
        return true;
    }

    // The display started and paired with the register the way a cook does it, the board on screen.
    bool startPaired(QSize size = {1280, 720}) {
        if (!startMaster() || !shell.start(size)) {
            return false;
        }
        client()->setTimings(quickLinkTimings());
        auto connecting = client()->connectToMaster(QStringLiteral("127.0.0.1"), master->port());
        if (!QCoro::waitFor(std::move(connecting))) {
            return false;
        }
        return QTest::qWaitFor([this] { return shell.shows("kds_board_scaffold") && board() != nullptr; },
                               10000);
    }

    // The first open ticket the register sent that has a line, with that line's id.
    std::optional<std::pair<QString, QString>> openTicketLine() const {
        for (const KitchenOrder& order : client()->activeKitchenOrders()) {
            if (!order.items.isEmpty()) {
                return std::make_pair(order.id, order.items.constFirst().id);
            }
        }
        return std::nullopt;
    }

    QQuickItem* card(const QString& orderId) const {
        return findVisualItem(shell.view->rootObject(), QStringLiteral("kds_ticket_card_") + orderId);
    }
    // Whether the card of `orderId` shows its "waiting to be sent" mark; false when there is no card.
    bool cardMarked(const QString& orderId) const {
        QQuickItem* mark = findVisualItem(card(orderId), QStringLiteral("kds_ticket_pending_write"));
        return mark != nullptr && mark->isVisible();
    }

    // The kitchen writes the register received, in the order they came.
    QStringList writesReceived() const {
        QStringList paths;
        for (const sim::SimRequestRecord& r : master->requests()) {
            if (r.method == QLatin1String("POST") && r.path.startsWith(QLatin1String("/api/kds/"))) {
                paths.append(r.path);
            }
        }
        return paths;
    }
};

} // namespace velta::testing
