#pragma once

// A kitchen board's surroundings over a real satellite client: a display preferences controller, the
// bottom message host and the cues going to a counting fake; tickets go straight into the client's store
// and, once a test starts the master register simulator, into the simulator's snapshot too, so that
// writes travel over loopback to a server that holds the same tickets. Header only: the tests that
// include it link the application and simulator libraries.

#include "core/models/kitchen_order.h"
#include "mesh_client/velta_satellite_client.h"
#include "screens/board/kds_board_screen.h"
#include "screens/board/kds_bottom_message_host.h"
#include "support/fake_platform.h"
#include "support/satellite_client_peer.h"
#include "ui/kds_preferences_controller.h"
#include "ui/velta_sound_cue.h"
#include "velta_master_simulator.h"

#include <boost/json.hpp>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTest>

#include <chrono>
#include <memory>

namespace velta::testing {

struct BoardClientRig {
    FakePlatform fake = makeFakePlatformServices();
    // The board's cues, going to the counting fake; the preferences switch them.
    std::shared_ptr<VeltaSoundCue> cue = std::make_shared<VeltaSoundCue>(fake.sound);
    QDateTime now; // the client's clock
    std::unique_ptr<VeltaSatelliteClient> client;
    std::unique_ptr<KdsPreferencesController> preferences;
    std::unique_ptr<KdsBottomMessageHost> messages;
    std::unique_ptr<sim::VeltaMasterSimulator> master;
    std::unique_ptr<KdsBoardScreen> board;

    // `messageTime`: how long a bottom message stays.
    BoardClientRig(const QString& deviceId, QDateTime start, std::chrono::milliseconds messageTime)
        : now(std::move(start))
        , _deviceId(deviceId) {
        client = std::make_unique<VeltaSatelliteClient>(fake.services, VeltaSatelliteClient::Timings{},
                                                        [this] { return now; });
        peer().deviceIdField() = deviceId;
        peer().deviceName() = QStringLiteral("KDS Passe");
        preferences = std::make_unique<KdsPreferencesController>(fake.preferences, cue);
        messages =
            std::make_unique<KdsBottomMessageHost>(nullptr, KdsBottomMessageHost::Timings{messageTime});
    }

    ~BoardClientRig() {
        if (board) {
            board->dispose();
        }
        client->dispose();
    }

    BoardClientRig(const BoardClientRig&) = delete;
    BoardClientRig& operator=(const BoardClientRig&) = delete;

    VeltaSatelliteClientTestPeer peer() { return VeltaSatelliteClientTestPeer(*client); }

    // The client notifies its change; the board gathers changes and rebuilds on a later loop turn, so
    // this waits for that rebuild (when a board is open).
    void notifyAndSettle() {
        peer().notify();
        settleBoard(board.get());
    }
    static void settleBoard(KdsBoardScreen* screen) {
        if (screen != nullptr) {
            QVERIFY(QTest::qWaitFor([screen] { return !screen->rebuildPending(); }, 5000));
        }
    }

    KdsBoardScreen* openBoard(KdsBoardScreen::Timings timings) {
        board = std::make_unique<KdsBoardScreen>(client.get(), preferences.get(), messages.get(), nullptr,
                                                 timings, KdsBoardScreen::Clock{}, nullptr, cue);
        return board.get();
    }

    // Replaces the client's tickets (and the simulator's, when it runs), then notifies like a snapshot.
    void setOrders(const QList<KitchenOrder>& orders) {
        peer().kitchenOrders() = orders;
        boost::json::array wire;
        for (const KitchenOrder& order : orders) {
            wire.push_back(order.toMap());
        }
        replaceInMaster("kitchen_orders", std::move(wire));
        notifyAndSettle();
    }

    // Replaces one list of the simulator's snapshot; nothing when no simulator runs.
    void replaceInMaster(const char* key, boost::json::array wire) {
        if (!master) {
            return;
        }
        boost::json::object snapshot = master->snapshot();
        snapshot[key] = std::move(wire);
        master->replaceSnapshot(std::move(snapshot));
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
        const sim::SimIssuedLease lease = master->issueLease(_deviceId);
        peer().leaseToken() = lease.token;
        peer().masterIp() = QStringLiteral("127.0.0.1");
        peer().masterPort() = master->port();
        return true;
    }

    // The requests the display sent to one path of the simulator.
    int requestCount(const QString& path) const { return static_cast<int>(master->requestsTo(path).size()); }

private:
    QString _deviceId;
};

} // namespace velta::testing
