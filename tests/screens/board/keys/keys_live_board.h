#pragma once

// The real application root and its QML in an offscreen window, its client linked live to the master
// register simulator on loopback, for driving the board with key presses. Tickets reach the board the
// way they do in service (the simulator pushes them), and the keys' writes travel back to it.

#include "board_fixture.h"
#include "support/app_shell.h"

#include "app/velta_kds_app.h"
#include "screens/board/kds_board_screen.h"
#include "screens/board/keys/kds_board_keys.h"
#include "screens/board/keys/kds_key_map.h"
#include "velta_master_simulator.h"

#include <QCoroTask>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <chrono>
#include <memory>
#include <optional>

namespace velta::testing {

// A ticket of two grill lines ("<id>-a", "<id>-b"), created `minute` minutes after noon.
inline KitchenOrder keysTicket(const QString& id, int minute, KitchenStatus status = KitchenStatus::pending) {
    return boardTicket(id,
                       {{.id = id + QStringLiteral("-a"),
                         .label = QStringLiteral("Entrecôte"),
                         .station = KitchenStation::grill},
                        {.id = id + QStringLiteral("-b"),
                         .label = QStringLiteral("Frites"),
                         .station = KitchenStation::grill}},
                       status, boardTime(12, minute));
}

struct KeysLiveBoard : AppShell {
    std::unique_ptr<sim::VeltaMasterSimulator> master;

    KeysLiveBoard()
        : AppShell(Lookup::visualTree, boardTime(12, 30)) {}

    // `keyMap`: the stored key map setting, when there is one.
    bool startLive(const QList<KitchenOrder>& orders, QSize size = {1280, 720},
                   std::optional<QString> keyMap = std::nullopt) {
        if (keyMap) {
            fake.preferences->setValue(KdsKeyMap::settingKey, *keyMap);
        }
        sim::MasterSimConfig config;
        config.host = QHostAddress::LocalHost;
        config.port = 0;
        config.announce = false;
        config.wsPingInterval = std::chrono::hours(1);
        master = std::make_unique<sim::VeltaMasterSimulator>(config);
        if (!master->start() || !start(size)) {
            return false;
        }
        boost::json::object snapshot = master->snapshot();
        boost::json::array wire;
        for (const KitchenOrder& order : orders) {
            wire.push_back(order.toMap());
        }
        snapshot["kitchen_orders"] = std::move(wire);
        // No media: a download still running when a short test ends is not what these tests are about.
        snapshot["media_manifest"] = boost::json::array();
        master->replaceSnapshot(std::move(snapshot));
        auto connecting = app->client()->connectToMaster(QStringLiteral("127.0.0.1"), master->port());
        if (!QCoro::waitFor(std::move(connecting))) {
            return false;
        }
        return QTest::qWaitFor([&] { return master->connectedSocketCount() == 1; }) &&
               QTest::qWaitFor([&] { return shows("kds_board_scaffold"); });
    }

    // Writes still on their way when a test ends are let finish: the client's close cuts them off,
    // which prints a warning of its own that these tests are not about.
    ~KeysLiveBoard() {
        KdsBoardScreen* board = app != nullptr ? app->board() : nullptr;
        if (board != nullptr) {
            [[maybe_unused]] const bool settled = QTest::qWaitFor(
                [board] { return board->busyOrderIds().isEmpty() && board->busyItemKeys().isEmpty(); }, 5000);
        }
    }

    KdsBoardKeys* keys() const { return app->board()->keys(); }
    QString selected() const { return keys()->selectedOrderId(); }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
        QTest::keyClick(view.get(), key, modifiers);
    }
    // A held key: the presses the keyboard repeats on its own.
    void pressRepeated(Qt::Key key) const {
        QKeyEvent repeated(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(view.get(), &repeated);
    }

    int writes(const QString& orderId, const QString& what) const {
        return static_cast<int>(
            master->requestsTo(QStringLiteral("/api/kds/orders/") + orderId + QLatin1Char('/') + what)
                .size());
    }
    bool hasCard(const QString& id) const { return item(QStringLiteral("kds_ticket_slot_") + id) != nullptr; }
    QString tileText(const QString& id) const {
        QQuickItem* badge = item(QStringLiteral("kds_tile_number_") + id);
        QQuickItem* text =
            badge != nullptr ? findVisualItem(badge, QStringLiteral("kds_tile_number_text")) : nullptr;
        return text != nullptr ? text->property("text").toString() : QStringLiteral("<missing>");
    }
    bool ringShownOn(const QString& id) const {
        QQuickItem* slot = item(QStringLiteral("kds_ticket_slot_") + id);
        QQuickItem* ring = slot != nullptr ? findVisualItem(slot, QStringLiteral("kds_focus_ring")) : nullptr;
        return ring != nullptr && ring->isVisible();
    }
    void tap(QQuickItem* target) const {
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centre.toPoint());
    }
};

} // namespace velta::testing
