// A display paired with the development simulator stays paired when both restart: the simulator keeps
// its lease secret in a state file, the display its lease, and the next start connects without a code.
// Without the file the simulator forgets the lease and the display must pair again.

#include "support_client.h"
#include "support_live_servers.h"

#include <QTemporaryDir>
#include <QTest>

using namespace velta;
using namespace velta::testing;

namespace {

std::unique_ptr<sim::VeltaMasterSimulator> startAt(quint16 port, const QString& stateFile,
                                                   const QString& code) {
    sim::MasterSimConfig config;
    config.port = port;
    config.announce = false;
    config.stateFile = stateFile;
    config.pairingCode = code;
    config.wsPingInterval = std::chrono::hours(1);
    auto simulator = std::make_unique<sim::VeltaMasterSimulator>(config);
    QString error;
    if (!simulator->start(&error)) {
        qWarning("simulator did not start: %s", qPrintable(error));
        return nullptr;
    }
    return simulator;
}

ClientPtr startedClient(const FakePlatform& fake) {
    return ClientPtr(live::makeClient(fake).release());
}

} // namespace

class TstSimRestartPairing : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void reconnectsAfterBothRestart_data() {
        QTest::addColumn<bool>("keepState");
        QTest::newRow("same state file: no new pairing") << true;
        QTest::newRow("no state file: pairing again") << false;
    }
    void reconnectsAfterBothRestart() {
        QFETCH(bool, keepState);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString stateFile =
            keepState ? dir.filePath(QStringLiteral("master_sim_state.json")) : QString();
        FakePlatform fake = makeFakePlatformServices();

        // First run: pair with the code.
        auto simulator = startAt(0, stateFile, QStringLiteral("246810"));
        QVERIFY(simulator);
        const quint16 port = simulator->port();
        {
            ClientPtr client = startedClient(fake);
            QVERIFY(QCoro::waitFor(
                client->connectToMaster(QStringLiteral("127.0.0.1"), port, QStringLiteral("246810"))));
            QTRY_COMPARE(simulator->connectedDeviceIds(), QStringList{client->deviceId()});
        }
        simulator.reset();

        // Second run: the same address and state file; another code, which a new pairing would need.
        simulator = startAt(port, stateFile, QStringLiteral("135790"));
        QVERIFY(simulator);
        ClientPtr client = startedClient(fake);
        QCoro::waitFor(client->init());
        const auto auth = simulator->requestsTo(QStringLiteral("/api/mesh/auth"));
        QCOMPARE(auth.size(), 1);
        QVERIFY(!auth.front().body.contains("pairing_code\":\""));
        if (keepState) {
            QCOMPARE(client->connectionState(), SatelliteConnectionState::connected);
            QTRY_COMPARE(simulator->connectedDeviceIds(), QStringList{client->deviceId()});
        } else {
            QCOMPARE(client->connectionState(), SatelliteConnectionState::pairingRequired);
            QVERIFY(simulator->connectedDeviceIds().isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(TstSimRestartPairing)
#include "tst_sim_restart_pairing.moc"
