#pragma once

// The dialogs over a real satellite client and a real board: tickets and products go straight into the
// client's store, cues go to a counting fake, and writes (when a test starts the master register
// simulator) travel over loopback to a server that holds the same tickets and products.

#include "core/models/catalogue_product.h"
#include "core/models/kitchen_order.h"
#include "support/board_client_rig.h"

#include <boost/json.hpp>

#include <QCoreApplication>
#include <QCoroSignal>
#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

namespace velta::testing {

using namespace std::chrono_literals;

// ---- records ----

inline QDateTime serviceAt(int hour, int minute, int second = 0) {
    return QDateTime(QDate(2024, 3, 15), QTime(hour, minute, second));
}

struct Dish {
    QString label;
    double quantity = 1;
};

inline KitchenOrder finishedTicket(const QString& id, QDateTime createdAt, const QList<Dish>& dishes = {},
                                   KitchenStatus status = KitchenStatus::served) {
    KitchenOrder order;
    order.id = id;
    order.orderNumber = QStringLiteral("#") + id;
    order.createdAt = std::move(createdAt);
    order.status = status;
    int n = 0;
    for (const Dish& dish : dishes) {
        KitchenOrderItem item;
        item.id = id + QStringLiteral("-l") + QString::number(++n);
        item.kitchenOrderId = id;
        item.productLabel = dish.label;
        item.quantity = dish.quantity;
        item.status = status;
        order.items.append(item);
    }
    return order;
}

inline KitchenOrder activeTicket(const QString& id, QDateTime createdAt) {
    KitchenOrder order =
        finishedTicket(id, std::move(createdAt), {{QStringLiteral("Plat")}}, KitchenStatus::pending);
    return order;
}

inline Product menuProduct(qint64 id, const QString& label, const QString& category = QStringLiteral("Plats"),
                           bool is86 = false, const QString& ref = QString()) {
    Product product;
    product.id = id;
    product.label = label;
    product.category = category;
    product.is86 = is86;
    product.ref = ref.isEmpty() ? QStringLiteral("REF-") + QString::number(id) : ref;
    return product;
}

// ---- actions whose completion the test decides ----

// A door the test opens: an action waiting on it completes (or fails) when the test says so. The wait
// resumes on the next loop turn, which opening runs.
class Gate : public QObject {
    Q_OBJECT

public:
    void open() {
        emit opened();
        QCoreApplication::processEvents();
    }
    void fail() {
        _failing = true;
        open();
    }
    bool failing() const { return _failing; }

signals:
    void opened();

private:
    bool _failing = false;
};

inline QCoro::Task<void> passThrough(QPointer<Gate> gate) {
    if (gate == nullptr) {
        co_return;
    }
    co_await qCoro(gate.data(), &Gate::opened);
    if (gate != nullptr && gate->failing()) {
        throw std::runtime_error("write failed");
    }
}

// ---- the fixture ----

struct DialogFixture : BoardClientRig {
    static constexpr char kDeviceId[] = "3f2a9c71-5b8e-4d2a-9f10-2c7e8a4b6d11";

    DialogFixture()
        : BoardClientRig(QString::fromLatin1(kDeviceId), serviceAt(20, 30), 30s) {
        peer().setStoreName(QStringLiteral("Brasserie du Port"));
    }

    KdsBoardScreen* showBoard() { return openBoard(KdsBoardScreen::Timings{.clockInterval = 1h}); }

    void setProducts(const QList<Product>& products) {
        peer().products() = products;
        boost::json::array wire;
        for (const Product& product : products) {
            wire.push_back(product.toMap());
        }
        replaceInMaster("products", std::move(wire));
        notifyAndSettle();
    }

    // What the client does once a product change is applied: its store changes, then it notifies.
    void applyProduct86(qint64 productId, bool is86) {
        peer().applyProduct86Updated(boost::json::object{{"product_id", productId}, {"is_86", is86}});
        notifyAndSettle();
    }

    // A master register on a free loopback port that knows this display, with the client linked to it.
    bool startMaster() {
        if (!BoardClientRig::startMaster()) {
            return false;
        }
        client->setConnectionState(SatelliteConnectionState::connected);
        return true;
    }
};

} // namespace velta::testing
