// The pairing screen's controller against the master register simulator on loopback: what the connect
// actions do with the fields and the client, every message of the manual form, the pairing-code panel's
// life, the busy rule, and what the screen shows per connection state.

#include "pairing_controller_support.h"

// Each test builds its own PairingRig, so no field, client state or clipboard content passes from
// one test to the next. Most tests hand the screen's task to run() and then check the outcome.
// Those that must look at the screen during an attempt keep the task in a variable and finish it
// with QCoro::waitFor.
class TestPairingScreen : public QObject {
    Q_OBJECT

private slots:
    // Two starting points: a client that knows no master register, where the address is empty and
    // the port shows 8089, and one with a stored master whose address and port both appear.
    void fieldsStartFromTheClient_data() {
        QTest::addColumn<std::optional<QString>>("storedIp");
        QTest::addColumn<int>("storedPort");
        QTest::addColumn<QString>("ipField");
        QTest::addColumn<QString>("portField");
        QTest::newRow("nothing stored")
            << std::optional<QString>() << 8089 << QString() << QStringLiteral("8089");
        QTest::newRow("stored master") << std::optional<QString>(QStringLiteral("192.168.1.42")) << 9000
                                       << QStringLiteral("192.168.1.42") << QStringLiteral("9000");
    }

    void fieldsStartFromTheClient() {
        QFETCH(std::optional<QString>, storedIp);
        QFETCH(int, storedPort);
        QFETCH(QString, ipField);
        QFETCH(QString, portField);
        PairingRig rig;
        // The values are written straight into the client, and a second screen is then built on
        // it, because the fields are filled while the screen is constructed. The rig's own screen
        // was created before these values existed.
        rig.peer().masterIp() = storedIp;
        rig.peer().masterPort() = storedPort;
        VeltaPairingScreen screen(rig.client.get(), rig.clipboard);
        QCOMPARE(screen.ipText(), ipField);
        QCOMPARE(screen.portText(), portField);
        // Only address and port come from the client. The code, the payload, the chosen name and
        // all messages start empty, whatever was stored.
        QCOMPARE(screen.pinText(), QString());
        QCOMPARE(screen.payloadText(), QString());
        QVERIFY(!screen.pinRequested());
        QVERIFY(!screen.selectedMasterName().has_value());
        QVERIFY(!screen.localError().has_value());
        QVERIFY(!screen.scanMessage().has_value());
        QCOMPARE(screen.appBadgeTitle(), QStringLiteral("Velta KDS"));
        QCOMPARE(screen.appSubtitle(),
                 QStringLiteral("Écran cuisine tactile multi-stations synchronisé en temps "
                                "réel avec la caisse principale."));
        screen.dispose();
    }

    void titlesAreTrimmed() {
        PairingRig rig;
        // Blanks, tabs and line ends around both titles are dropped, while the blank inside "Velta
        // KDS" stays.
        VeltaPairingScreen screen(rig.client.get(), rig.clipboard, {}, nullptr, {},
                                  QStringLiteral("  Velta KDS \n"), QStringLiteral("\tSous-titre  "));
        QCOMPARE(screen.appBadgeTitle(), QStringLiteral("Velta KDS"));
        QCOMPARE(screen.appSubtitle(), QStringLiteral("Sous-titre"));
    }

    // The manual path's checks, in their order, never reach the master register.
    void manualChecks_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<bool>("requirePin");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("focusesCode");
        // Stands for the simulator's port, which is not known while the table is filled;
        // manualChecks replaces it with the real number. The code rows need a valid port, or they
        // would stop at the port check.
        const QString sim = QStringLiteral("SIM");
        QTest::newRow("empty address") << QString() << QStringLiteral("8089") << QString() << QString()
                                       << false << kEmptyAddress << false;
        // All three values are bad here: a blank address, port 0 and a two-digit code. The address
        // message must win.
        QTest::newRow("blank address before bad port")
            << QStringLiteral("   ") << QStringLiteral("0") << QStringLiteral("12") << QString() << true
            << kEmptyAddress << false;
        QTest::newRow("port 0") << QStringLiteral("127.0.0.1") << QStringLiteral("0") << QString()
                                << QString() << false << kBadPort << false;
        QTest::newRow("port 70000") << QStringLiteral("127.0.0.1") << QStringLiteral("70000") << QString()
                                    << QString() << false << kBadPort << false;
        // A number outside the valid range is an error, unlike text that is no number at all,
        // which unreadablePortMeans8089 expects to fall back to 8089.
        QTest::newRow("negative port") << QStringLiteral("127.0.0.1") << QStringLiteral("-1") << QString()
                                       << QString() << false << kBadPort << false;
        QTest::newRow("bad port before short code")
            << QStringLiteral("127.0.0.1") << QStringLiteral("70000") << QStringLiteral("123") << QString()
            << true << kBadPort << false;
        QTest::newRow("5-digit code") << QStringLiteral("127.0.0.1") << sim << QStringLiteral("12345")
                                      << QString() << true << kShortCode << true;
        // The length must be exactly six: one character too many is refused like one too few.
        QTest::newRow("7-character code") << QStringLiteral("127.0.0.1") << sim << QStringLiteral("1234567")
                                          << QString() << true << kShortCode << true;
        // With a code required, the payload field is not read. If it were, its address would be
        // accepted and its port 8089 would replace the one typed.
        QTest::newRow("no code, payload ignored")
            << QStringLiteral("127.0.0.1") << sim << QString() << QStringLiteral("127.0.0.1:8089") << true
            << kShortCode << true;
    }

    void manualChecks() {
        QFETCH(QString, address);
        QFETCH(QString, port);
        QFETCH(QString, pin);
        QFETCH(QString, payload);
        QFETCH(bool, requirePin);
        QFETCH(QString, message);
        QFETCH(bool, focusesCode);
        // The simulator runs for every row although none may reach it; otherwise a count of zero
        // requests would prove nothing.
        auto simulator = startSimulator();
        QVERIFY(simulator);
        PairingRig rig;
        const QString portText = port == QLatin1String("SIM") ? QString::number(simulator->port()) : port;
        rig.screen->setIpText(address);
        rig.screen->setPortText(portText);
        rig.screen->setPinText(pin);
        rig.screen->setPayloadText(payload);
        // The spy has to exist before the submit, since the focus request is sent while the checks
        // run.
        QSignalSpy focus(rig.screen.get(), &VeltaPairingScreen::pinFocusRequested);
        run(rig.screen->_submitManualConnection(requirePin));
        QCOMPARE(rig.screen->localError(), std::optional<QString>(message));
        QVERIFY(rig.screen->showLocalError());
        QCOMPARE(focus.count(), focusesCode ? 1 : 0);
        // A refused submit leaves the fields as typed, so even the blank address is still there
        // for the user to correct.
        QCOMPARE(rig.screen->ipText(), address);
        QCOMPARE(rig.screen->portText(), portText);
        QCOMPARE(rig.client->connectionState(), SatelliteConnectionState::disconnected);
        // Gives a request that was sent by mistake the time to arrive before the count is read.
        QTest::qWait(50);
        QCOMPARE(PairingRig::authCount(*simulator), 0);
    }

    // The payload field wins over the address fields; its parts are written into them.
    void payloadWinsOverTheAddressFields() {
        auto simulator = startSimulator(QStringLiteral("246810"));
        QVERIFY(simulator);
        PairingRig rig;
        // The empty address and port 70000 would each be refused by the manual checks. The
        // connection succeeds only because the payload is read first and replaces both.
        rig.screen->setIpText(QString());
        rig.screen->setPortText(QStringLiteral("70000"));
        // The blanks around the JSON must not make it unreadable. Besides address and port it
        // carries the code and the store name, and both are taken over.
        rig.screen->setPayloadText(
            QStringLiteral(" {\"velta_pair\":1,\"ip\":\"127.0.0.1\",\"port\":%1,\"pin\":\"246810\","
                           "\"store\":\"Bistro JSON\"} ")
                .arg(simulator->port()));
        run(rig.screen->_submitManualConnection());
        QVERIFY(!rig.screen->localError().has_value());
        QCOMPARE(rig.screen->ipText(), QStringLiteral("127.0.0.1"));
        QCOMPARE(rig.screen->portText(), QString::number(simulator->port()));
        QCOMPARE(rig.screen->pinText(), QStringLiteral("246810"));
        QCOMPARE(rig.screen->selectedMasterName(), std::optional<QString>(QStringLiteral("Bistro JSON")));
        // Exactly one request, and it already carries the code from the payload: the screen does
        // not first try without it and wait to be asked.
        QCOMPARE(PairingRig::authCount(*simulator), 1);
        QVERIFY(PairingRig::lastAuthBody(*simulator).contains(QStringLiteral("\"pairing_code\":\"246810\"")));
        QCOMPARE(rig.client->connectionState(), SatelliteConnectionState::connected);
    }

    void unreadablePayloadIsReported() {
        auto simulator = startSimulator();
        QVERIFY(simulator);
        PairingRig rig;
        // Address and port are valid and lead to the running simulator, so quietly falling back to
        // them would connect. The count of zero at the end shows that an unreadable payload stops
        // the submit instead.
        rig.screen->setIpText(QStringLiteral("127.0.0.1"));
        rig.screen->setPortText(QString::number(simulator->port()));
        // A blank stands where the colon should be, so this matches no payload form.
        rig.screen->setPayloadText(QStringLiteral("10.0.0.5 8089"));
        run(rig.screen->_submitManualConnection());
        QCOMPARE(rig.screen->localError(), std::optional<QString>(kInvalidPayload));
        QCOMPARE(rig.screen->ipText(), QStringLiteral("127.0.0.1"));
        QTest::qWait(50);
        QCOMPARE(PairingRig::authCount(*simulator), 0);
    }

    // An address field holding a payload is split into the fields; the store name is not taken over.
    void addressTakenAsPayload_data() {
        // The %1 in each row is filled with the simulator's port at run time. The JSON row also
        // covers the alternative keys "host" and "store_name" and a port written as a string;
        // payloadWinsOverTheAddressFields uses "ip", "store" and a number.
        QTest::addColumn<QString>("typed");
        QTest::newRow("address and port") << QStringLiteral("127.0.0.1:%1");
        QTest::newRow("velta link") << QStringLiteral("velta://pair?ip=127.0.0.1&port=%1&store=Le%20Zinc");
        QTest::newRow("json") << QStringLiteral(
            "{\"host\":\"127.0.0.1\",\"port\":\"%1\",\"store_name\":\"Le Zinc\"}");
    }

    void addressTakenAsPayload() {
        QFETCH(QString, typed);
        auto simulator = startSimulator();
        QVERIFY(simulator);
        PairingRig rig;
        // arg() replaces only the lowest-numbered marker. In the link row that is %1, so the %20
        // in the store name survives as an encoded blank.
        rig.screen->setIpText(typed.arg(simulator->port()));
        // A valid port, but normally not the simulator's: the port found in the address must
        // replace it, or the attempt would go to the wrong place.
        rig.screen->setPortText(QStringLiteral("8089"));
        run(rig.screen->_submitManualConnection());
        QVERIFY(!rig.screen->localError().has_value());
        QCOMPARE(rig.screen->ipText(), QStringLiteral("127.0.0.1"));
        QCOMPARE(rig.screen->portText(), QString::number(simulator->port()));
        // Two of the rows carry a store name, and it is still not kept. This differs from the
        // payload field, whose store name becomes the selected master's name.
        QVERIFY(!rig.screen->selectedMasterName().has_value());
        QCOMPARE(PairingRig::authCount(*simulator), 1);
        QCOMPARE(rig.client->masterPort(), static_cast<int>(simulator->port()));
        QCOMPARE(rig.client->connectionState(), SatelliteConnectionState::connected);
    }

    // A colon not followed by a valid port is no payload: the address goes on to the manual path as typed.
    void addressWithAColonThatIsNoPayload() {
        // Nothing has to answer here. The test looks at what the client was given: the address
        // with its colon and the port from the port field. A failed connection is the client's
        // message, so the screen's own error stays empty.
        PairingRig rig;
        rig.screen->setIpText(QStringLiteral("127.0.0.1:"));
        rig.screen->setPortText(QStringLiteral("9"));
        run(rig.screen->_submitManualConnection());
        QVERIFY(!rig.screen->localError().has_value());
        QCOMPARE(rig.client->masterIp(), std::optional<QString>(QStringLiteral("127.0.0.1:")));
        QCOMPARE(rig.client->masterPort(), 9);
        QCOMPARE(rig.screen->ipText(), QStringLiteral("127.0.0.1:"));
    }

    void unreadablePortMeans8089_data() {
        QTest::addColumn<QString>("port");
        QTest::newRow("empty") << QString();
        QTest::newRow("blank") << QStringLiteral("  ");
        QTest::newRow("letters") << QStringLiteral("abc");
    }

    void unreadablePortMeans8089() {
        QFETCH(QString, port);
        PairingRig rig;
        // The client starts with another port, so 8089 can only come from the fallback and not
        // from a value that was already stored.
        rig.peer().masterPort() = 9100;
        rig.screen->setIpText(QStringLiteral(" 127.0.0.1 "));
        rig.screen->setPortText(port);
        // A QCoro task starts running when it is called and returns at its first wait. Keeping it
        // in a variable lets the test look at the client before any answer has come.
        QCoro::Task<void> attempt = rig.screen->_submitManualConnection();
        // The client takes the address and port at once, before it waits for any answer.
        QCOMPARE(rig.client->masterIp(), std::optional<QString>(QStringLiteral("127.0.0.1")));
        QCOMPARE(rig.client->masterPort(), 8089);
        QVERIFY(!rig.screen->localError().has_value());
        // Lets the attempt finish while the rig still exists; otherwise the coroutine could be
        // left in the middle of its work when the rig is destroyed.
        QCoro::waitFor(std::move(attempt));
    }

    void sixDigitCodeConnectsWithThatCode() {
        auto simulator = startSimulator(QStringLiteral("135790"));
        QVERIFY(simulator);
        PairingRig rig;
        rig.screen->setIpText(QStringLiteral("127.0.0.1"));
        rig.screen->setPortText(QString::number(simulator->port()));
        // The blanks are trimmed before the length is checked: eight characters typed, six counted
        // and sent.
        rig.screen->setPinText(QStringLiteral(" 135790 "));
        // This text is no valid payload. It would raise the invalid payload message if the code
        // path read it.
        rig.screen->setPayloadText(QStringLiteral("not used with a code"));
        run(rig.screen->_submitManualConnection(true));
        QVERIFY(!rig.screen->localError().has_value());
        QCOMPARE(PairingRig::authCount(*simulator), 1);
        QVERIFY(PairingRig::lastAuthBody(*simulator).contains(QStringLiteral("\"pairing_code\":\"135790\"")));
        QCOMPARE(rig.client->connectionState(), SatelliteConnectionState::connected);
        QCOMPARE(rig.screen->statusText(), QStringLiteral("Connecté à Bistro Velta (simulateur)"));
    }

    void cardThatNeedsACodeOpensThePanel() {
        auto simulator = startSimulator(QStringLiteral("135790"));
        QVERIFY(simulator);
        PairingRig rig;
        // Five digits count as no code yet, so tapping the card opens the panel instead of sending
        // them.
        rig.screen->setPinText(QStringLiteral("12345"));
        // A message left over from an earlier action must be gone once a card is tapped. The test
        // peer writes it directly, as no refused action is needed here.
        velta::VeltaPairingScreenTestPeer(*rig.screen).localError() = QStringLiteral("ancien message");
        const DiscoveredMasterPos master =
            discovered(QStringLiteral("127.0.0.1"), simulator->port(), QStringLiteral("Chez Paul"), true);
        rig.addMaster(master);
        QSignalSpy focus(rig.screen.get(), &VeltaPairingScreen::pinFocusRequested);
        run(rig.screen->_connectToDiscovered(master));
        QVERIFY(rig.screen->pinRequested());
        QVERIFY(rig.screen->showPinPanel());
        QCOMPARE(focus.count(), 1);
        QCOMPARE(rig.screen->pinPanelTitle(), QStringLiteral("Appairage sécurisé · Chez Paul"));
        // The master register has not been contacted, so there is no message of its own to show
        // and the panel uses the default text.
        QCOMPARE(rig.screen->pinPanelExplanation(), kDefaultExplanation);
        // Address and port are filled in although nothing was sent, so the manual form now points
        // at the tapped master register.
        QCOMPARE(rig.screen->ipText(), QStringLiteral("127.0.0.1"));
        QCOMPARE(rig.screen->portText(), QString::number(simulator->port()));
        QVERIFY(!rig.screen->localError().has_value());
        QTest::qWait(50);
        QCOMPARE(PairingRig::authCount(*simulator), 0);

        // With the six digits the same card connects with them.
        rig.screen->setPinText(QStringLiteral("135790"));
        run(rig.screen->_connectToDiscovered(master));
        QCOMPARE(PairingRig::authCount(*simulator), 1);
        QCOMPARE(rig.client->connectionState(), SatelliteConnectionState::connected);
    }

    // A code that was typed goes to a master register that does not ask for one too.
    void cardWithoutCodeSendsATypedCode() {
        // Started without a code, the simulator asks for none, so the connection succeeds and the
        // body shows what was sent.
        auto simulator = startSimulator();
        QVERIFY(simulator);
        PairingRig rig;
        rig.screen->setPinText(QStringLiteral("111111"));
        const DiscoveredMasterPos master =
            discovered(QStringLiteral("127.0.0.1"), simulator->port(), QStringLiteral("Le Zinc"), false);
        rig.addMaster(master);
        run(rig.screen->_connectToDiscovered(master));
        QVERIFY(!rig.screen->pinRequested());
        QCOMPARE(rig.screen->selectedMasterName(), std::optional<QString>(QStringLiteral("Le Zinc")));
        QVERIFY(PairingRig::lastAuthBody(*simulator).contains(QStringLiteral("\"pairing_code\":\"111111\"")));
        QCOMPARE(rig.client->connectionState(), SatelliteConnectionState::connected);
    }

    void cardKeyFromTheViewFindsTheMaster() {
        PairingRig rig;
        rig.addMaster(discovered(QStringLiteral("127.0.0.1"), 9, QStringLiteral("Chez Paul"), true));
        QCOMPARE(rig.screen->masters()->count(), 1);
        // The view passes only the key, address:port, and the screen looks up the master in its
        // model. The variant with a leading underscore takes the master itself and returns a task
        // to wait for.
        rig.screen->connectToDiscovered(QStringLiteral("127.0.0.1:9"));
        // This master needs a code and none was typed, so the panel opens without any network
        // traffic; nothing has to listen on port 9.
        QVERIFY(rig.screen->pinRequested());
        // A card that vanished between the draw and the tap does nothing.
        rig.screen->cancelPinEntry();
        rig.screen->connectToDiscovered(QStringLiteral("127.0.0.1:10"));
        QVERIFY(!rig.screen->pinRequested());
    }

    // Once the master register asked for a code, the panel stays until "Annuler" or "Changer de caisse".
    void pinPanelStaysOpenAfterPairingRequired() {
        auto simulator = startSimulator(QStringLiteral("135790"));
        QVERIFY(simulator);
        PairingRig rig;
        // _resetAndSearchAgain at the end of this test starts a search. A free UDP port keeps it
        // off the default port, which another program on the machine may be using.
        rig.client->setDiscoveryPort(velta::testing::freeUdpPort());
        rig.screen->setIpText(QStringLiteral("127.0.0.1"));
        rig.screen->setPortText(QString::number(simulator->port()));
        // No code was typed and the master register was not known to need one, so the request goes
        // out. The refusal moves the client to pairingRequired, and the screen opens the panel in
        // response.
        run(rig.screen->_submitManualConnection());
        QCOMPARE(rig.client->connectionState(), SatelliteConnectionState::pairingRequired);
        QVERIFY(rig.screen->pinRequested());
        QVERIFY(rig.screen->showPinPanel());
        const QString asked = rig.client->lastErrorMessage().value_or(QString());
        // Without this check an empty message on both sides could make the next comparison pass.
        QVERIFY(!asked.isEmpty());
        QCOMPARE(rig.screen->pinPanelExplanation(), asked);
        // No card was tapped and no payload gave a name, so the title falls back to the address.
        QCOMPARE(rig.screen->pinPanelTitle(), QStringLiteral("Appairage sécurisé · 127.0.0.1"));
        QVERIFY(!rig.screen->showClientError()); // the panel shows the message instead

        // The client leaves pairingRequired, yet the panel stays because the screen remembers that
        // a code was requested. The new message is not about the code, so it goes to the error
        // notice and the panel returns to its default text.
        rig.setState(SatelliteConnectionState::disconnected, QStringLiteral("Délai dépassé."));
        QVERIFY(rig.screen->showPinPanel());
        QCOMPARE(rig.screen->pinPanelExplanation(), kDefaultExplanation);
        QVERIFY(rig.screen->showClientError());

        // Cancelling has to clear three things: the panel, the half-typed code and the screen's
        // own message. The client is in the disconnected state here, so its state alone does not
        // keep the panel open.
        rig.screen->setPinText(QStringLiteral("12"));
        velta::VeltaPairingScreenTestPeer(*rig.screen).localError() = QStringLiteral("x");
        rig.screen->_cancelPinEntry();
        QVERIFY(!rig.screen->showPinPanel());
        QCOMPARE(rig.screen->pinText(), QString());
        QVERIFY(!rig.screen->localError().has_value());

        // Cancelling is not a lasting refusal: when the client asks for a code again, the panel
        // comes back. This also sets up the reset below, which must close the panel while it is
        // open for that reason.
        rig.setState(SatelliteConnectionState::pairingRequired, QStringLiteral("Code requis."));
        QVERIFY(rig.screen->pinRequested());
        run(rig.screen->_resetAndSearchAgain());
        QVERIFY(!rig.screen->pinRequested());
        QVERIFY(!rig.screen->showPinPanel());
    }

    // While a connection attempt runs, everything that starts one is refused.
    void busyWhileAuthenticating() {
        auto simulator = startSimulator();
        QVERIFY(simulator);
        // The answer waits until every refused action has been tried.
        simulator->holdResponses(QStringLiteral("/api/mesh/auth"));
        PairingRig rig;
        // Passed by pointer into the scan, so the test can see whether one was started.
        int scans = 0;
        rig.screen->setSubnetScan(loopbackScan({QStringLiteral("127.0.78")}, &scans));
        const DiscoveredMasterPos master =
            discovered(QStringLiteral("127.0.0.1"), simulator->port(), QStringLiteral("Chez Paul"), false);
        rig.addMaster(master);
        // A readable payload waits on the clipboard. If pasting were not refused, the payload
        // field would change and a read would be counted.
        rig.clipboard->text = QStringLiteral("10.0.0.5:8089");
        QCOMPARE(rig.screen->connectButtonText(), QStringLiteral("Connecter à la caisse"));
        rig.screen->setIpText(QStringLiteral("127.0.0.1"));
        rig.screen->setPortText(QString::number(simulator->port()));

        // The task is kept and not waited for. The client enters its authenticating state before
        // the first wait, so busy() is already true on the next line.
        QCoro::Task<void> attempt = rig.screen->_submitManualConnection();
        QVERIFY(rig.screen->busy());
        QCOMPARE(rig.screen->connectButtonText(), QStringLiteral("Connexion en cours…"));
        QVERIFY(!rig.screen->scanEnabled());
        // Each refused action has to return by itself. One that waited for the master register
        // would hang here, because the response is still being held.
        run(rig.screen->_connectToDiscovered(master));
        run(rig.screen->_submitManualConnection());
        run(rig.screen->_submitManualConnection(true));
        run(rig.screen->_pastePairingPayload());
        run(rig.screen->_runSubnetScan());
        rig.screen->_enterDemoMode();
        rig.screen->setPinText(QStringLiteral("1"));
        // Sets the panel flag directly, since no code was asked for in this attempt. Cancelling is
        // refused while busy, so the flag must still be set afterwards.
        velta::VeltaPairingScreenTestPeer(*rig.screen).pinRequested() = true;
        rig.screen->_cancelPinEntry();
        QCOMPARE(rig.clipboard->readsStarted, 0);
        QCOMPARE(scans, 0);
        QVERIFY(!rig.client->isDemoMode());
        QVERIFY(rig.screen->pinRequested());
        // A refusal is silent: it shows no message and leaves the fields alone.
        QVERIFY(!rig.screen->localError().has_value());
        QCOMPARE(rig.screen->payloadText(), QString());

        // Runs the event loop until the request has reached the simulator. Releasing earlier would
        // find no held response to let go.
        QTRY_COMPARE(simulator->heldResponseCount(), 1);
        simulator->releaseHeldResponses();
        QCoro::waitFor(std::move(attempt));
        QCOMPARE(rig.client->connectionState(), SatelliteConnectionState::connected);
        // Checked after the attempt has ended, so a refused action that had only been put off
        // until then would show up as a second request.
        QCOMPARE(PairingRig::authCount(*simulator), 1);
        QVERIFY(!rig.screen->busy());
        QCOMPARE(rig.screen->connectButtonText(), QStringLiteral("Connecter à la caisse"));
    }

    // Pasting fills the fields and never connects.
    void stageByState_data() {
        QTest::addColumn<SatelliteConnectionState>("state");
        QTest::addColumn<std::optional<QString>>("message");
        QTest::addColumn<bool>("banner");
        QTest::addColumn<bool>("notice");
        QTest::addColumn<bool>("panel");
        QTest::addColumn<QString>("explanation");
        const std::optional<QString> none;
        const std::optional<QString> refused(
            QStringLiteral("  Accès refusé par la caisse principale (HTTP 403). "));
        QTest::newRow("discovering, no message") << SatelliteConnectionState::discovering << none << false
                                                 << false << false << kDefaultExplanation;
        // A message of blanks counts as no message, so no empty notice appears.
        QTest::newRow("blank message")
            << SatelliteConnectionState::disconnected << std::optional<QString>(QStringLiteral("   "))
            << false << false << false << kDefaultExplanation;
        QTest::newRow("disconnected with message") << SatelliteConnectionState::disconnected << refused
                                                   << false << true << false << kDefaultExplanation;
        QTest::newRow("pairing required") << SatelliteConnectionState::pairingRequired
                                          << std::optional<QString>(QStringLiteral("Code incorrect."))
                                          << false << false << true << QStringLiteral("Code incorrect.");
        // The panel depends on the state alone; a missing message only brings back the default
        // explanation.
        QTest::newRow("pairing required, no message") << SatelliteConnectionState::pairingRequired << none
                                                      << false << false << true << kDefaultExplanation;
        // The same message as in the disconnected row, but a revoked terminal shows it in the
        // banner and the notice stays hidden.
        QTest::newRow("revoked") << SatelliteConnectionState::revoked << refused << true << false << false
                                 << kDefaultExplanation;
    }

    void stageByState() {
        QFETCH(SatelliteConnectionState, state);
        QFETCH(std::optional<QString>, message);
        QFETCH(bool, banner);
        QFETCH(bool, notice);
        QFETCH(bool, panel);
        QFETCH(QString, explanation);
        PairingRig rig;
        QSignalSpy changed(rig.screen.get(), &VeltaPairingScreen::changed);
        rig.setState(state, message);
        // One change of the client gives one signal to the view, even when it opens the code panel
        // as well. A second signal would make the view update twice.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(rig.screen->showRevokedBanner(), banner);
        QCOMPARE(rig.screen->showClientError(), notice);
        QCOMPARE(rig.screen->showPinPanel(), panel);
        QCOMPARE(rig.screen->pinPanelExplanation(), explanation);
        // The detail texts are checked only where they are shown. The message was set with blanks
        // at both ends, and both places must trim it.
        if (banner) {
            QCOMPARE(rig.screen->revokedDetail(),
                     QStringLiteral("Accès refusé par la caisse principale (HTTP 403)."));
        }
        if (notice) {
            QCOMPARE(rig.screen->clientErrorText(),
                     QStringLiteral("Accès refusé par la caisse principale (HTTP 403)."));
        }
        QCOMPARE(rig.screen->busy(), false);
    }

    // A client message and the screen's own message show one above the other.
    void clientAndLocalMessagesTogether() {
        PairingRig rig;
        rig.setState(SatelliteConnectionState::disconnected,
                     QStringLiteral("Impossible de joindre la caisse."));
        // An empty address fails in the screen's own checks, before the client is touched, so the
        // client keeps its earlier message and both can be shown.
        rig.screen->setIpText(QString());
        run(rig.screen->_submitManualConnection());
        QVERIFY(rig.screen->showClientError());
        QVERIFY(rig.screen->showLocalError());
    }

    void statusFollowsTheClient() {
        PairingRig rig;
        rig.peer().setStoreName(QStringLiteral("Bistro du Port"));
        rig.setState(SatelliteConnectionState::connected);
        QCOMPARE(rig.screen->statusText(), QStringLiteral("Connecté à Bistro du Port"));
        // The colours are written as literals here, so this covers the whole way from client state
        // through dot role to palette value.
        QCOMPARE(rig.screen->statusDotColor(), QColor::fromRgba(0xFF10B981));
        QVERIFY(!rig.screen->statusDotActive());
        rig.setState(SatelliteConnectionState::discovering);
        // The same screen object is used for both states: the status is worked out from the
        // client's current state and not fixed at construction.
        QVERIFY(rig.screen->statusDotActive());
        QCOMPARE(rig.screen->statusDotColor(), QColor::fromRgba(0xFFD97706));
        QCOMPARE(rig.screen->connectionStateName(), QStringLiteral("discovering"));
    }

    // The identifier shown is at most the first eight characters, in upper case. Shorter ids
    // appear whole and an empty one stays empty. For the 36-character id the cut falls right
    // before the first hyphen, giving 7F3C9A12.
    void identifier_data() {
        QTest::addColumn<QString>("deviceId");
        QTest::addColumn<QString>("shown");
        QTest::newRow("7 characters") << QStringLiteral("abc12de") << QStringLiteral("ABC12DE");
        QTest::newRow("8 characters") << QStringLiteral("abc12def") << QStringLiteral("ABC12DEF");
        QTest::newRow("36 characters")
            << QStringLiteral("7f3c9a12-4b6e-4d21-9a0f-2c5e8b71d4aa") << QStringLiteral("7F3C9A12");
        QTest::newRow("empty") << QString() << QString();
    }

    void identifier() {
        QFETCH(QString, deviceId);
        QFETCH(QString, shown);
        PairingRig rig;
        rig.peer().deviceIdField() = deviceId;
        rig.peer().deviceName() = QStringLiteral("KDS-Grill");
        // The fields above are written directly, past anything that would announce a change, so
        // the notification is sent by hand.
        rig.peer().notify();
        QCOMPARE(rig.screen->deviceIdentifier(), shown);
        QCOMPARE(rig.screen->deviceName(), QStringLiteral("KDS-Grill"));
        QCOMPARE(rig.screen->discoveryPortText(), QStringLiteral("Port 8090"));
    }

    // The platform's switch is read at start and looked at again while the screen is shown.
    void reducedMotionIsFollowed() {
        PairingRig rig;
        // The test keeps its share of this object and flips the switch later, as a user would in
        // the system settings. False means that motion is not allowed, hence reduced motion is on
        // at first.
        auto motion = std::make_shared<velta::testing::FakeMotionSettings>(false);
        VeltaPairingScreen::Timings timings;
        // The switch is polled, not signalled, so a short interval keeps the test quick.
        timings.motionCheckInterval = 20ms;
        VeltaPairingScreen screen(rig.client.get(), rig.clipboard, motion, nullptr, timings);
        QVERIFY(screen.reducedMotion());
        QSignalSpy changed(&screen, &VeltaPairingScreen::changed);
        motion->allowed = true;
        QTRY_VERIFY(!screen.reducedMotion());
        // Later checks that find the same value must stay silent; only a real difference tells the
        // view to update.
        QCOMPARE(changed.count(), 1);
        screen.dispose();
        // After dispose() the polling must have stopped. The switch changes once more, and 60 ms
        // would leave room for about three further checks, yet the count stays at 1.
        motion->allowed = false;
        QTest::qWait(60);
        QCOMPARE(changed.count(), 1);
    }

    void demoButton() {
        PairingRig rig;
        // Authenticating is the busy state, so the demo is refused. Discovering does not block it:
        // a running search must not keep the user out of the demo, which puts the client in the
        // connected state at once.
        rig.setState(SatelliteConnectionState::authenticating);
        rig.screen->enterDemoMode();
        QVERIFY(!rig.client->isDemoMode());
        rig.setState(SatelliteConnectionState::discovering);
        rig.screen->enterDemoMode();
        QVERIFY(rig.client->isDemoMode());
        QCOMPARE(rig.client->connectionState(), SatelliteConnectionState::connected);
    }

    void disposedScreenIgnoresEverything() {
        auto simulator = startSimulator();
        QVERIFY(simulator);
        PairingRig rig;
        // Address and port are valid, so without the dispose the submit below would connect and be
        // counted by the simulator.
        rig.screen->setIpText(QStringLiteral("127.0.0.1"));
        rig.screen->setPortText(QString::number(simulator->port()));
        // Created before dispose(), so the final count of zero also covers the disposal itself.
        QSignalSpy changed(rig.screen.get(), &VeltaPairingScreen::changed);
        rig.screen->dispose();
        QVERIFY(!rig.screen->isShown());
        // The client still changes and notifies. A disposed screen no longer reacts, so the panel
        // flag stays unset.
        rig.setState(SatelliteConnectionState::pairingRequired, QStringLiteral("Code requis."));
        QVERIFY(!rig.screen->pinRequested());
        // The tasks of a disposed screen must still complete; they return without doing anything,
        // so a caller waiting for one is not left hanging.
        run(rig.screen->_submitManualConnection());
        run(rig.screen->_runSubnetScan());
        run(rig.screen->_retryCurrentMaster());
        QCOMPARE(changed.count(), 0);
        QTest::qWait(50);
        QCOMPARE(PairingRig::authCount(*simulator), 0);
    }

    void listenerMovesWithTheClient() {
        PairingRig rig;
        velta::testing::FakePlatform otherFake = velta::testing::makeFakePlatformServices();
        VeltaSatelliteClient other(otherFake.services);
        rig.screen->setClient(&other);
        // Created after the switch, so any signal sent by setClient itself is not counted.
        QSignalSpy changed(rig.screen.get(), &VeltaPairingScreen::changed);
        // A change of the former client must no longer reach the screen. If the old listener were
        // left in place, this would open the panel for the wrong client.
        rig.setState(SatelliteConnectionState::pairingRequired);
        QCOMPARE(changed.count(), 0);
        QVERIFY(!rig.screen->pinRequested());
        // The rig's setState works on the rig's own client, so the second client's state is
        // written through its test peer and announced by hand.
        velta::VeltaSatelliteClientTestPeer(other).connectionStateField() =
            SatelliteConnectionState::pairingRequired;
        velta::VeltaSatelliteClientTestPeer(other).notify();
        QCOMPARE(changed.count(), 1);
        QVERIFY(rig.screen->pinRequested());
        // The rig was declared first and is destroyed last, so its screen outlives the second
        // client. It has to let go of that client here, before the client is disposed and goes out
        // of scope.
        rig.screen->setClient(nullptr);
        other.dispose();
    }
};

// No window is needed, but the QCoreApplication is: its event loop drives the loopback sockets,
// the timers and the waiting on coroutines.
QTEST_GUILESS_MAIN(TestPairingScreen)
#include "tst_pairing_screen.moc"
