#pragma once

// The dialogs over a real satellite client and a real board: tickets and products go straight into the
// client's store, cues go to a counting fake, and writes (when a test starts the master register
// simulator) travel over loopback to a server that holds the same tickets and products.

#include "app/kds_preferences_controller.h"
#include "core/models/catalogue_product.h"
#include "core/models/kitchen_order.h"
#include "kds/screens/kds_board_screen.h"
#include "kds/screens/kds_bottom_message_host.h"
#include "mesh_client/velta_satellite_client.h"
#include "support/fake_platform.h"
#include "support/satellite_client_peer.h"
#include "ui/velta_sound_cue.h"
#include "velta_master_simulator.h"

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

struct DialogFixture {
    static constexpr char kDeviceId[] = "3f2a9c71-5b8e-4d2a-9f10-2c7e8a4b6d11";

    FakePlatform fake = makeFakePlatformServices();
    QDateTime now = serviceAt(20, 30);
    std::unique_ptr<VeltaSatelliteClient> client;
    std::unique_ptr<KdsPreferencesController> preferences;
    std::unique_ptr<KdsBottomMessageHost> messages;
    std::unique_ptr<sim::VeltaMasterSimulator> master;
    std::unique_ptr<KdsBoardScreen> board;

    DialogFixture() {
        client = std::make_unique<VeltaSatelliteClient>(fake.services, VeltaSatelliteClient::Timings{},
                                                        [this] { return now; });
        peer().deviceIdField() = QString::fromLatin1(kDeviceId);
        peer().deviceName() = QStringLiteral("KDS Passe");
        peer().storeNameField() = QStringLiteral("Brasserie du Port");
        preferences = std::make_unique<KdsPreferencesController>(fake.preferences);
        messages = std::make_unique<KdsBottomMessageHost>(nullptr, KdsBottomMessageHost::Timings{30s});
        VeltaSoundCue::setPlayer(fake.sound);
        VeltaSoundCue::enabled = true;
    }

    ~DialogFixture() {
        if (board) {
            board->dispose();
        }
        client->dispose();
        VeltaSoundCue::setPlayer(nullptr);
    }

    VeltaSatelliteClientTestPeer peer() { return VeltaSatelliteClientTestPeer(*client); }

    KdsBoardScreen* showBoard() {
        board = std::make_unique<KdsBoardScreen>(client.get(), preferences.get(), messages.get(), nullptr,
                                                 KdsBoardScreen::Timings{.clockInterval = 1h});
        return board.get();
    }

    // Replaces the client's tickets (and the simulator's, when it runs), then notifies like a snapshot.
    void setOrders(const QList<KitchenOrder>& orders) {
        peer().kitchenOrders() = orders;
        if (master) {
            boost::json::object snapshot = master->snapshot();
            boost::json::array wire;
            for (const KitchenOrder& order : orders) {
                wire.push_back(order.toMap());
            }
            snapshot["kitchen_orders"] = std::move(wire);
            master->replaceSnapshot(std::move(snapshot));
        }
        peer().notify();
    }

    void setProducts(const QList<Product>& products) {
        peer().products() = products;
        if (master) {
            boost::json::object snapshot = master->snapshot();
            boost::json::array wire;
            for (const Product& product : products) {
                wire.push_back(product.toMap());
            }
            snapshot["products"] = std::move(wire);
            master->replaceSnapshot(std::move(snapshot));
        }
        peer().notify();
    }

    // What the client does once a product change is applied: its store changes, then it notifies.
    void applyProduct86(qint64 productId, bool is86) {
        for (Product& product : peer().products()) {
            if (product.id == productId) {
                product.is86 = is86;
            }
        }
        peer().notify();
    }

    // A master register on a free loopback port that knows this display, with the client linked to it.
    bool startMaster() {
        sim::MasterSimConfig config;
        config.port = 0;
        config.announce = false;
        master = std::make_unique<sim::VeltaMasterSimulator>(config);
        if (!master->start()) {
            return false;
        }
        const sim::SimIssuedLease lease = master->issueLease(QString::fromLatin1(kDeviceId));
        peer().leaseToken() = lease.token;
        peer().masterIp() = QStringLiteral("127.0.0.1");
        peer().masterPort() = master->port();
        client->setConnectionState(SatelliteConnectionState::connected);
        return true;
    }

    int requestCount(const QString& path) const { return static_cast<int>(master->requestsTo(path).size()); }
};

} // namespace velta::testing
