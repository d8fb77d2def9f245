// The pairing screen's secondary actions against the master register simulator on loopback: paste from
// the clipboard, the subnet scan and its result lines, retry and change of master.

#include "pairing_controller_support.h"

// Drives the screen's paste, scan, retry and change-of-master actions and checks both the screen's
// texts and the client's state. Each test builds its own PairingRig, so nothing carries over
// between them. Tests that talk to a register start the simulator first and pass its port to the
// client or the screen. The underscored actions return a task that a test can hold, to look at the
// state midway, or run to its end; the plain ones return no task here, so those tests poll for the
// result.
class TestPairingActions : public QObject {
    Q_OBJECT

private slots:
    void paste_data() {
        QTest::addColumn<std::optional<QString>>("clipboard");
        QTest::addColumn<QString>("payloadField");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<std::optional<QString>>("store");
        QTest::addColumn<std::optional<QString>>("message");
        // The test table checks each value's type against its column, so an absent value must be a
        // typed optional and not a bare std::nullopt. The explicit std::optional<QString> around
        // the other values is there for the same reason.
        const std::optional<QString> none;
        QTest::newRow("no text") << none << QString() << QStringLiteral("192.168.1.9")
                                 << QStringLiteral("8089") << QString() << none
                                 << std::optional<QString>(kEmptyClipboard);
        QTest::newRow("blank") << std::optional<QString>(QStringLiteral(" \n\t ")) << QString()
                               << QStringLiteral("192.168.1.9") << QStringLiteral("8089") << QString() << none
                               << std::optional<QString>(kEmptyClipboard);
        // Unrecognised text still lands in the payload field, trimmed, so that the user can see
        // and correct it; only the address, port and code stay as they were.
        QTest::newRow("not a payload")
            << std::optional<QString>(QStringLiteral(" bonjour tout le monde "))
            << QStringLiteral("bonjour tout le monde") << QStringLiteral("192.168.1.9")
            << QStringLiteral("8089") << QString() << none << std::optional<QString>(kUnrecognised);
        // The port is given as a JSON string here and must still reach the port field as 8090.
        QTest::newRow("json") << std::optional<QString>(QStringLiteral(
                                     "{\"ip\":\"10.0.0.5\",\"port\":\"8090\",\"pin\":\"482913\","
                                     "\"store\":\"Chez Paul\"}"))
                              << QStringLiteral("{\"ip\":\"10.0.0.5\",\"port\":\"8090\",\"pin\":\"482913\","
                                                "\"store\":\"Chez Paul\"}")
                              << QStringLiteral("10.0.0.5") << QStringLiteral("8090")
                              << QStringLiteral("482913")
                              << std::optional<QString>(QStringLiteral("Chez Paul")) << none;
        // The link carries no port, so 8089 is expected, and the store's %20 must come out as a
        // space.
        QTest::newRow("link") << std::optional<QString>(
                                     QStringLiteral("velta://pair?ip=10.0.0.6&pin=123456&store=Le%20Zinc"))
                              << QStringLiteral("velta://pair?ip=10.0.0.6&pin=123456&store=Le%20Zinc")
                              << QStringLiteral("10.0.0.6") << QStringLiteral("8089")
                              << QStringLiteral("123456") << std::optional<QString>(QStringLiteral("Le Zinc"))
                              << none;
        QTest::newRow("address") << std::optional<QString>(QStringLiteral("10.0.0.7:9000\n"))
                                 << QStringLiteral("10.0.0.7:9000") << QStringLiteral("10.0.0.7")
                                 << QStringLiteral("9000") << QString() << none << none;
    }

    void paste() {
        QFETCH(std::optional<QString>, clipboard);
        QFETCH(QString, payloadField);
        QFETCH(QString, ip);
        QFETCH(QString, port);
        QFETCH(QString, pin);
        QFETCH(std::optional<QString>, store);
        QFETCH(std::optional<QString>, message);
        PairingRig rig;
        rig.screen->setIpText(QStringLiteral("192.168.1.9"));
        // A stale message is planted so that the successful rows, which expect none, prove that
        // pasting clears it.
        velta::VeltaPairingScreenTestPeer(*rig.screen).localError() = QStringLiteral("ancien message");
        rig.clipboard->text = clipboard;
        run(rig.screen->_pastePairingPayload());
        QCOMPARE(rig.screen->payloadText(), payloadField);
        QCOMPARE(rig.screen->ipText(), ip);
        QCOMPARE(rig.screen->portText(), port);
        QCOMPARE(rig.screen->pinText(), pin);
        QCOMPARE(rig.screen->selectedMasterName(), store);
        QCOMPARE(rig.screen->localError(), message);
        // Pasting only fills the form; connecting stays a separate step, so the client must not
        // have moved.
        QCOMPARE(rig.client->connectionState(), SatelliteConnectionState::disconnected);
        QVERIFY(!rig.client->masterIp().has_value());
    }

    // A clipboard read that ends after the screen went away changes nothing and does not crash.
    void pasteOutlivedByTheScreen() {
        PairingRig rig;
        rig.clipboard->text = QStringLiteral("10.0.0.7:9000");
        // Keeps the read pending long enough for the screen to be disposed in the middle of it.
        rig.clipboard->delay = 50ms;
        QCoro::Task<void> paste = rig.screen->_pastePairingPayload();
        // The task runs at once up to its first wait, so the read has already started here.
        QCOMPARE(rig.clipboard->readsStarted, 1);
        rig.screen->dispose();
        QTRY_COMPARE(rig.clipboard->readsFinished, 1);
        QCoro::waitFor(std::move(paste));
        // The text did arrive, but after dispose(), so it must not be written to the form.
        QCOMPARE(rig.screen->payloadText(), QString());
        QVERIFY(!rig.screen->localError().has_value());

        // Deleted outright while the read waits.
        auto screen = std::make_unique<VeltaPairingScreen>(rig.client.get(), rig.clipboard);
        rig.screen->pastePairingPayload(); // disposed: no read
        screen->pastePairingPayload();
        // One read from the first part and one from the new screen; a read by the disposed screen
        // would make it 3.
        QCOMPARE(rig.clipboard->readsStarted, 2);
        screen.reset();
        // Turns the event loop until the read ends, which is when a continuation touching the
        // deleted screen would crash.
        QTRY_COMPARE(rig.clipboard->readsFinished, 2);
    }

    // The scan is not replaced here, so the screen's own default runs over the rig's fake
    // platform.
    void scanWithNoInterfacesFindsNone() {
        PairingRig rig;
        velta::VeltaPairingScreenTestPeer(*rig.screen).localError() = QStringLiteral("ancien message");
        QCoro::Task<void> scan = rig.screen->_runSubnetScan();
        // Checked before the scan is awaited: the old message has to go when the scan starts, not
        // when it ends.
        QVERIFY(!rig.screen->localError().has_value());
        QCoro::waitFor(std::move(scan));
        QCOMPARE(rig.screen->scanMessage(), std::optional<QString>(QStringLiteral(
                                                "Aucune caisse détectée sur ce sous-réseau. Saisissez son IP "
                                                "ou collez le code de jumelage.")));
    }

    // The result line counts what this scan found; the cards come through the client's list.
    void scanResultLines_data() {
        QTest::addColumn<QStringList>("hosts");
        QTest::addColumn<QString>("line");
        // One row for the singular wording and one for the plural.
        QTest::newRow("one") << QStringList{QStringLiteral("127.0.77.5")}
                             << QStringLiteral("1 caisse détectée sur le réseau LAN.");
        QTest::newRow("two") << QStringList{QStringLiteral("127.0.77.5"), QStringLiteral("127.0.77.9")}
                             << QStringLiteral("2 caisses détectées sur le réseau LAN.");
    }

    void scanResultLines() {
        QFETCH(QStringList, hosts);
        QFETCH(QString, line);
        std::vector<std::unique_ptr<velta::sim::VeltaMasterSimulator>> simulators;
        quint16 port = 0;
        for (const QString& host : std::as_const(hosts)) {
            simulators.push_back(startSimulator(std::nullopt, std::nullopt, QHostAddress(host), port,
                                                QStringLiteral("Caisse ") + host));
            QVERIFY(simulators.back());
            port = simulators.back()->port();
        }
        PairingRig rig;
        rig.client->setProbePort(port);
        int calls = 0;
        // The prefix stands for the addresses 127.0.77.x, which are loopback, so the real network
        // is not probed.
        rig.screen->setSubnetScan(loopbackScan({QStringLiteral("127.0.77")}, &calls));
        QSignalSpy changed(rig.screen.get(), &VeltaPairingScreen::changed);
        // The task is held and not awaited, so the checks up to the next waitFor() see the scan
        // while it runs.
        QCoro::Task<void> scan = rig.screen->_runSubnetScan();
        QCOMPARE(rig.screen->scanMessage(),
                 std::optional<QString>(QStringLiteral("Analyse du sous-réseau LAN (/24) en cours…")));
        QVERIFY(rig.screen->isScanningSubnet());
        QCOMPARE(rig.screen->scanButtonText(), QStringLiteral("Scan LAN (/24)…"));
        QVERIFY(!rig.screen->scanEnabled());
        // A second press while the scan runs does nothing.
        run(rig.screen->_runSubnetScan());
        // Still 1, so the second press returned without starting another scan.
        QCOMPARE(calls, 1);
        QCoro::waitFor(std::move(scan));
        QCOMPARE(rig.screen->scanMessage(), std::optional<QString>(line));
        // The line's number and the list must agree: both count the simulators started above.
        QCOMPARE(rig.screen->masters()->count(), hosts.size());
        QCOMPARE(rig.screen->scanButtonText(), QStringLiteral("Scan réseau LAN (/24)"));
        QVERIFY(!rig.screen->showEmptyDiscovery());
        QVERIFY(changed.count() > 0);
    }

    // The scan belongs to the client, so deleting the screen must neither stop it nor lose what it
    // finds.
    void scanOutlivedByTheScreen() {
        auto simulator =
            startSimulator(std::nullopt, std::nullopt, QHostAddress(QStringLiteral("127.0.79.5")));
        QVERIFY(simulator);
        PairingRig rig;
        rig.client->setProbePort(simulator->port());
        auto screen = std::make_unique<VeltaPairingScreen>(rig.client.get(), rig.clipboard);
        screen->setSubnetScan(loopbackScan({QStringLiteral("127.0.79")}));
        // This form gives no task to wait on, which is why the end is polled below.
        screen->runSubnetScan();
        QVERIFY(rig.client->isScanningSubnet());
        screen.reset();
        // Ten seconds replace the macro's usual five, as the scan goes through a whole prefix.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.client->isScanningSubnet(), 10000);
        QCOMPARE(rig.client->discoveredMasters().size(), 1);
    }

    // With only spaces in the field and no master known to the client, retry has no address left
    // to try and falls back to discovery.
    void retryWithoutAnyAddressSearchesAgain() {
        PairingRig rig;
        // A free port keeps the search off the regular discovery port, which another program on
        // the machine may hold.
        rig.client->setDiscoveryPort(velta::testing::freeUdpPort());
        rig.screen->setIpText(QStringLiteral("   "));
        run(rig.screen->_retryCurrentMaster());
        QCOMPARE(rig.client->connectionState(), SatelliteConnectionState::discovering);
        // The open socket shows that the client is really listening, beyond the state it reports.
        QVERIFY(rig.peer().udpSocket() != nullptr);
    }

    // Retry falls back to the client's master for an empty address, and to its port for an unreadable one
    // (no range check).
    void retryFallsBackToTheClientsMaster_data() {
        QTest::addColumn<QString>("ipField");
        QTest::addColumn<QString>("portField");
        QTest::newRow("both from the client") << QString() << QStringLiteral("port?");
        // "SIM" is replaced by the simulator's port in the test body, because the rows are built
        // before a simulator exists. The spaces round the address must be trimmed.
        QTest::newRow("fields") << QStringLiteral(" 127.0.0.1 ") << QStringLiteral("SIM");
    }

    void retryFallsBackToTheClientsMaster() {
        QFETCH(QString, ipField);
        QFETCH(QString, portField);
        auto simulator = startSimulator();
        QVERIFY(simulator);
        PairingRig rig;
        // Only the client's record of its master is set. In the first row the form has no address
        // and an unreadable port, so a connection can succeed only through these two values.
        rig.peer().masterIp() = QStringLiteral("127.0.0.1");
        rig.peer().masterPort() = simulator->port();
        rig.screen->setIpText(ipField);
        rig.screen->setPortText(portField == QLatin1String("SIM") ? QString::number(simulator->port())
                                                                  : portField);
        // Retry is offered on a revoked screen, so the test starts from that state and expects to
        // leave it for connected.
        rig.setState(SatelliteConnectionState::revoked, QStringLiteral("Révoqué."));
        run(rig.screen->_retryCurrentMaster());
        QCOMPARE(PairingRig::authCount(*simulator), 1);
        QCOMPARE(rig.client->connectionState(), SatelliteConnectionState::connected);
    }

    void retryIsNeverDisabled() {
        auto simulator = startSimulator();
        QVERIFY(simulator);
        // Holds the first authentication open for 300 ms so that the retry falls inside it.
        simulator->setResponseDelay(300ms, QStringLiteral("/api/mesh/auth"));
        PairingRig rig;
        rig.screen->setIpText(QStringLiteral("127.0.0.1"));
        rig.screen->setPortText(QString::number(simulator->port()));
        QCoro::Task<void> first = rig.screen->_submitManualConnection();
        // Confirms the overlap: without a connection in progress, the retry below would prove
        // nothing.
        QVERIFY(rig.screen->busy());
        run(rig.screen->_retryCurrentMaster());
        QCoro::waitFor(std::move(first));
        // Both attempts reached the register; a retry blocked by the busy state would leave the
        // count at 1.
        QCOMPARE(PairingRig::authCount(*simulator), 2);
    }

    // "Changer de caisse" keeps the address and port but forgets the code, the payload and the messages,
    // then disconnects and searches again.
    void changeOfMasterKeepsAddressAndPort() {
        auto simulator = startSimulator();
        QVERIFY(simulator);
        PairingRig rig;
        // The reset ends in a new search, which would otherwise use the regular discovery port.
        rig.client->setDiscoveryPort(velta::testing::freeUdpPort());
        rig.screen->setIpText(QStringLiteral("127.0.0.1"));
        rig.screen->setPortText(QString::number(simulator->port()));
        // A real connection is made first so that the client holds a master address and a lease
        // for the reset to drop.
        run(rig.screen->_submitManualConnection());
        QCOMPARE(rig.client->connectionState(), SatelliteConnectionState::connected);
        rig.screen->setPinText(QStringLiteral("123456"));
        // Port 9 differs from the simulator's, so a payload wrongly applied to the form would show
        // in the port check below.
        rig.screen->setPayloadText(QStringLiteral("127.0.0.1:9"));
        // These fields are set through the peer, so that each one holds something before the reset
        // and an empty value afterwards proves it was cleared.
        velta::VeltaPairingScreenTestPeer(*rig.screen).pinRequested() = true;
        velta::VeltaPairingScreenTestPeer(*rig.screen).localError() = QStringLiteral("message");
        velta::VeltaPairingScreenTestPeer(*rig.screen).scanMessage() = QStringLiteral("scan");
        velta::VeltaPairingScreenTestPeer(*rig.screen).selectedMasterName() = QStringLiteral("Chez Paul");
        run(rig.screen->_resetAndSearchAgain());
        QCOMPARE(rig.screen->ipText(), QStringLiteral("127.0.0.1"));
        QCOMPARE(rig.screen->portText(), QString::number(simulator->port()));
        QCOMPARE(rig.screen->pinText(), QString());
        QCOMPARE(rig.screen->payloadText(), QString());
        QVERIFY(!rig.screen->pinRequested());
        QVERIFY(!rig.screen->localError().has_value());
        QVERIFY(!rig.screen->scanMessage().has_value());
        QVERIFY(!rig.screen->selectedMasterName().has_value());
        // Address and lease gone show the disconnection; the discovering state after them shows
        // that the search began once it was done.
        QVERIFY(!rig.client->masterIp().has_value());
        QVERIFY(!rig.client->lease().has_value());
        QCOMPARE(rig.client->connectionState(), SatelliteConnectionState::discovering);
    }
};

// No window or QML is involved, so a core application is enough; its event loop serves the sockets
// and timers.
QTEST_GUILESS_MAIN(TestPairingActions)
#include "tst_pairing_actions.moc"
