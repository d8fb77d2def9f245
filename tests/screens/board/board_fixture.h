#pragma once

// A board over a real satellite client: tickets and products are put straight into the client's store,
// the cues go to a counting fake, and writes (when a test starts the master register simulator) travel
// over loopback to a real server that holds the same tickets.

#include "core/models/kitchen_order.h"
#include "rules/kds_ticket_builders.h"
#include "support/board_client_rig.h"

#include <boost/json.hpp>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

namespace velta::testing {

using namespace std::chrono_literals;

// ---- tickets ----

struct BoardLine {
    QString id;
    QString label = QStringLiteral("Plat");
    KitchenStation station = KitchenStation::hotKitchen;
    KitchenStatus status = KitchenStatus::pending;
    double quantity = 1;
};

// The board's fixed "now" and the times tickets are created at, all local.
inline QDateTime boardTime(int hour, int minute, int second = 0) {
    return QDateTime(QDate(2024, 3, 15), QTime(hour, minute, second));
}

inline KitchenOrder boardTicket(const QString& id, const QList<BoardLine>& lines = {},
                                KitchenStatus status = KitchenStatus::pending,
                                QDateTime createdAt = boardTime(12, 0)) {
    KitchenOrder order;
    order.id = id;
    order.orderNumber = QStringLiteral("#") + id;
    order.createdAt = std::move(createdAt);
    order.status = status;
    for (const BoardLine& fields : lines) {
        KitchenOrderItem item;
        item.id = fields.id;
        item.kitchenOrderId = id;
        item.productLabel = fields.label;
        item.station = fields.station;
        item.status = fields.status;
        item.quantity = fields.quantity;
        order.items.append(item);
    }
    return order;
}

inline KitchenOrder boardVoidNotice(const QString& id, QDateTime createdAt = boardTime(12, 0)) {
    KitchenOrder order = boardTicket(id, {}, KitchenStatus::pending, std::move(createdAt));
    order.isVoidNotice = true;
    order.voidReason = QStringLiteral("Client parti");
    return order;
}

// ---- the fixture ----

struct BoardFixture : BoardClientRig {
    static constexpr char kDeviceId[] = "kds-board-test";

    // The board under test (the rig's board, by the name these tests use).
    std::unique_ptr<KdsBoardScreen>& screen = board;

    BoardFixture()
        : BoardClientRig(QString::fromLatin1(kDeviceId), boardTime(12, 5), 5s) {}

    KdsBoardScreen* showBoard(KdsBoardScreen::Timings timings = {}) { return openBoard(timings); }

    // Replaces the client's products (and the simulator's, when it runs).
    void setProducts(const QList<Product>& products) {
        peer().products() = products;
        boost::json::array wire;
        for (const Product& product : products) {
            wire.push_back(boost::json::object{
                {"id", product.id}, {"label", product.label.toStdString()}, {"is_86", product.is86}});
        }
        replaceInMaster("products", std::move(wire));
        notifyAndSettle();
    }

    void setStation(const std::optional<QString>& code) {
        peer().stationFilter() = code;
        notifyAndSettle();
    }

    int clicks() const { return fake.sound->clicks; }
    int alerts() const { return fake.sound->alerts; }
};

} // namespace velta::testing
