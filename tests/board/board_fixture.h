#pragma once

// A board over a real satellite client: tickets and products are put straight into the client's store,
// the cues go to a counting fake, and writes (when a test starts the master register simulator) travel
// over loopback to a real server that holds the same tickets.

#include "app/kds_preferences_controller.h"
#include "core/models/kitchen_order.h"
#include "kds/kds_ticket_builders.h"
#include "kds/screens/kds_board_screen.h"
#include "kds/screens/kds_bottom_message_host.h"
#include "mesh_client/velta_satellite_client.h"
#include "support/fake_platform.h"
#include "support/satellite_client_peer.h"
#include "ui/velta_sound_cue.h"
#include "velta_master_simulator.h"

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

struct BoardFixture {
    static constexpr char kDeviceId[] = "kds-board-test";

    FakePlatform fake = makeFakePlatformServices();
    QDateTime now = boardTime(12, 5);
    std::unique_ptr<VeltaSatelliteClient> client;
    std::unique_ptr<KdsPreferencesController> preferences;
    std::unique_ptr<KdsBottomMessageHost> messages;
    std::unique_ptr<sim::VeltaMasterSimulator> master;
    std::unique_ptr<KdsBoardScreen> screen;

    BoardFixture() {
        client = std::make_unique<VeltaSatelliteClient>(fake.services, VeltaSatelliteClient::Timings{},
                                                        [this] { return now; });
        VeltaSatelliteClientTestPeer(*client).deviceIdField() = QString::fromLatin1(kDeviceId);
        VeltaSatelliteClientTestPeer(*client).deviceName() = QStringLiteral("KDS Passe");
        preferences = std::make_unique<KdsPreferencesController>(fake.preferences);
        messages = std::make_unique<KdsBottomMessageHost>(nullptr, KdsBottomMessageHost::Timings{5s});
        VeltaSoundCue::setPlayer(fake.sound);
        VeltaSoundCue::enabled = true;
    }

    ~BoardFixture() {
        if (screen) {
            screen->dispose();
        }
        client->dispose();
        VeltaSoundCue::setPlayer(nullptr);
    }

    VeltaSatelliteClientTestPeer peer() { return VeltaSatelliteClientTestPeer(*client); }

    KdsBoardScreen* showBoard(KdsBoardScreen::Timings timings = {}) {
        screen = std::make_unique<KdsBoardScreen>(client.get(), preferences.get(), messages.get(), nullptr,
                                                  timings);
        return screen.get();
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

    // Replaces the client's products (and the simulator's, when it runs).
    void setProducts(const QList<Product>& products) {
        peer().products() = products;
        if (master) {
            boost::json::object snapshot = master->snapshot();
            boost::json::array wire;
            for (const Product& product : products) {
                wire.push_back(boost::json::object{
                    {"id", product.id}, {"label", product.label.toStdString()}, {"is_86", product.is86}});
            }
            snapshot["products"] = std::move(wire);
            master->replaceSnapshot(std::move(snapshot));
        }
        peer().notify();
    }

    void setStation(const std::optional<QString>& code) {
        peer().stationFilter() = code;
        peer().notify();
    }

    // A master register on a free loopback port that knows this display, with the client pointed at it.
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
        return true;
    }

    // The requests the display sent to one path of the simulator.
    int requestCount(const QString& path) const { return static_cast<int>(master->requestsTo(path).size()); }

    int clicks() const { return fake.sound->clicks; }
    int alerts() const { return fake.sound->alerts; }
};

} // namespace velta::testing
