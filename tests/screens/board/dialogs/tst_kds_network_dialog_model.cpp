// The network dialog's model over a real client: the identifier, address, last synchronisation and
// station rules, the six rows as the client holds its link now, one resynchronisation at a time, and
// the disconnection only after a yes while the dialog is shown.

#include "dialog_fixture.h"
#include "screens/board/dialogs/kds_network_dialog.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>

using namespace velta;
using namespace velta::testing;

// In these tests the client comes from the fixture, declared before the model so that it is
// destroyed after it: the model is given a bare pointer to the client. The resync and disconnect
// actions are passed as lambdas, or left empty where a test does not trigger them.
class TestKdsNetworkDialogModel : public QObject {
    Q_OBJECT

private slots:
    // The rows sit on both sides of the width limit: 520 is still normal and 519 is compact.
    // Either small dimension alone is enough to bring the margin down from 24 to 14, as the last
    // two rows show.
    void sizeClasses_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("isShort");
        QTest::addColumn<qreal>("margin");

        QTest::newRow("kitchen screen") << 1280.0 << 720.0 << false << false << 24.0;
        QTest::newRow("520 wide is not compact") << 520.0 << 720.0 << false << false << 24.0;
        QTest::newRow("519 wide is compact") << 519.0 << 720.0 << true << false << 14.0;
        QTest::newRow("499 high is short") << 1280.0 << 499.0 << false << true << 14.0;
    }

    void sizeClasses() {
        QFETCH(qreal, width);
        QFETCH(qreal, height);
        const KdsNetworkDialogLayout l = KdsNetworkDialogModel::layout(width, height);
        QTEST(l.compact, "compact");
        QTEST(l.isShort, "isShort");
        QTEST(l.edgeMargin, "margin");
        QCOMPARE(l.maxWidth, 520.0);
        // The title shrinks with the width class only. A short but wide screen such as 1280 by 499
        // keeps the same title size as the kitchen screen, so the expected relation depends on
        // compact and not on isShort.
        QVERIFY(l.compact ? l.titleFontSize < KdsNetworkDialogModel::layout(1280, 720).titleFontSize
                          : l.titleFontSize == KdsNetworkDialogModel::layout(1280, 720).titleFontSize);
        // The button height has a floor of 56 in each size class, so a smaller layout must take
        // its space from somewhere else.
        QVERIFY(l.buttonHeight >= 56);
    }

    // The rule is the first eight characters in upper case, and the whole text when there are
    // fewer. The rows with eight and seven characters stand on either side of that cut, and an
    // empty identifier stays empty instead of failing.
    void shortIdentifier_data() {
        QTest::addColumn<QString>("deviceId");
        QTest::addColumn<QString>("expected");
        QTest::newRow("uuid: first eight")
            << QStringLiteral("3f2a9c71-5b8e-4d2a-9f10-2c7e8a4b6d11") << QStringLiteral("3F2A9C71");
        QTest::newRow("eight: all of it") << QStringLiteral("abcdefgh") << QStringLiteral("ABCDEFGH");
        QTest::newRow("seven: whole") << QStringLiteral("kds-12a") << QStringLiteral("KDS-12A");
        QTest::newRow("short: whole") << QStringLiteral("k1") << QStringLiteral("K1");
        QTest::newRow("empty") << QString() << QString();
    }

    void shortIdentifier() {
        QFETCH(QString, deviceId);
        QTEST(KdsNetworkDialogModel::shortIdentifier(deviceId), "expected");
    }

    void addressAndSyncTexts() {
        QCOMPARE(KdsNetworkDialogModel::addressText(QStringLiteral("192.168.1.20"), 8089),
                 QStringLiteral("192.168.1.20:8089"));
        // A missing, an empty and a blank address count as the same thing, and then the port is
        // left out too: the text never becomes ":8089".
        QCOMPARE(KdsNetworkDialogModel::addressText(std::nullopt, 8089), QStringLiteral("Réseau local"));
        QCOMPARE(KdsNetworkDialogModel::addressText(QString(), 8089), QStringLiteral("Réseau local"));
        QCOMPARE(KdsNetworkDialogModel::addressText(QStringLiteral("   "), 8089),
                 QStringLiteral("Réseau local"));
        QCOMPARE(KdsNetworkDialogModel::lastSyncText(std::nullopt), QStringLiteral("En direct"));
        // Hours, minutes and seconds are padded to two digits, so 9 h 5 min 7 s reads 09:05:07 and
        // the text keeps its width.
        QCOMPARE(KdsNetworkDialogModel::lastSyncText(serviceAt(9, 5, 7)), QStringLiteral("09:05:07"));
        QCOMPARE(KdsNetworkDialogModel::stationText(std::nullopt), QStringLiteral("Tous"));
        // A blank station filter means no filter, just like a missing one, and a real one is shown
        // with a capital first letter.
        QCOMPARE(KdsNetworkDialogModel::stationText(QStringLiteral("  ")), QStringLiteral("Tous"));
        QCOMPARE(KdsNetworkDialogModel::stationText(QStringLiteral("grill")), QStringLiteral("Grill"));
    }

    // Covers both moments at which the rows are worked out: when the model is built over an
    // already connected client, and when the client later notifies a change.
    void rowsFollowTheClient() {
        DialogFixture f;
        // peer() gives the test direct access to the client's fields. They are set before the
        // model is built, so the first rows already hold them without a real master register.
        f.peer().masterIp() = QStringLiteral("192.168.1.20");
        f.peer().masterPort() = 8089;
        f.peer().stationFilter() = QStringLiteral("grill");
        f.client->setConnectionState(SatelliteConnectionState::connected);
        KdsNetworkDialogModel model(f.client.get(), {}, {}, KdsSurfacePalette::light());

        QCOMPARE(model.title(), QStringLiteral("RÉSEAU LAN · CAISSE PRINCIPALE"));
        QStringList labels;
        // Collected in list order, because the view shows the rows in the order of rows() and the
        // comparison below fixes that order as well as the wording.
        for (const QVariant& row : model.rows()) {
            labels.append(row.toMap().value(QStringLiteral("label")).toString());
        }
        QCOMPARE(labels, (QStringList{"ÉTABLISSEMENT", "STATUT", "ADRESSE CAISSE", "TERMINAL KDS",
                                      "POSTE ACTIF", "DERNIÈRE SYNC"}));
        QCOMPARE(model.rowValue(QStringLiteral("kds_network_row_store")),
                 QStringLiteral("Brasserie du Port"));
        QCOMPARE(model.rowValue(QStringLiteral("kds_network_row_status")),
                 QStringLiteral("Connecté (Temps réel)"));
        QCOMPARE(model.rowValue(QStringLiteral("kds_network_row_address")),
                 QStringLiteral("192.168.1.20:8089"));
        // The terminal row joins the device name with the result of shortIdentifier, so only the
        // first eight characters of the identifier appear between the brackets.
        QCOMPARE(model.rowValue(QStringLiteral("kds_network_row_terminal")),
                 QStringLiteral("KDS Passe (3F2A9C71)"));
        QCOMPARE(model.rowValue(QStringLiteral("kds_network_row_station")), QStringLiteral("Grill"));
        // No snapshot time is held yet, so lastSyncText falls back to its text for a live link.
        QCOMPARE(model.rowValue(QStringLiteral("kds_network_row_last_sync")), QStringLiteral("En direct"));
        QCOMPARE(model.statusColor(), QColor::fromRgba(0xFF047857));
        // Index 1 is the status row, as the label list above fixes. Its value takes the status
        // colour while the store row at index 0 keeps the ordinary ink of the palette.
        const QVariantMap status = model.rows().at(1).toMap();
        QCOMPARE(status.value(QStringLiteral("valueColor")).value<QColor>(), QColor::fromRgba(0xFF047857));
        QCOMPARE(model.rows().at(0).toMap().value(QStringLiteral("valueColor")).value<QColor>(),
                 KdsSurfacePalette::light().mainInk());
        QList<bool> tabular;
        for (const QVariant& row : model.rows()) {
            tabular.append(row.toMap().value(QStringLiteral("tabular")).toBool());
        }
        // The flags follow the row order: the address, the terminal and the last synchronisation
        // are tabular, at positions 2, 3 and 5, and the three rows with plain words are not.
        QCOMPARE(tabular, (QList<bool>{false, false, true, true, false, true}));

        // The link drops and a snapshot had come in: the next notification redraws every value.
        f.peer().masterIp().reset();
        f.peer().stationFilter().reset();
        f.peer().lastSnapshotAt() = serviceAt(20, 29, 58);
        // The four fields are written before the single notify() below, so the new texts must all
        // come out of one notification, with no partial redraw in between.
        f.peer().connectionStateField() = SatelliteConnectionState::disconnected;
        f.peer().notify();
        QCOMPARE(model.rowValue(QStringLiteral("kds_network_row_status")), QStringLiteral("Hors ligne"));
        QCOMPARE(model.statusColor(), QColor::fromRgba(0xFFDC2626));
        // The port still holds 8089 here; losing the address alone is enough to bring back the
        // fallback text.
        QCOMPARE(model.rowValue(QStringLiteral("kds_network_row_address")), QStringLiteral("Réseau local"));
        QCOMPARE(model.rowValue(QStringLiteral("kds_network_row_station")), QStringLiteral("Tous"));
        QCOMPARE(model.rowValue(QStringLiteral("kds_network_row_last_sync")), QStringLiteral("20:29:58"));
    }

    // The gate holds the resync open for as long as the test wants, which replaces a network delay
    // and lets the overlap be checked without waiting.
    void resyncPressedTwiceRunsOnce() {
        DialogFixture f;
        Gate gate;
        int runs = 0;
        KdsNetworkDialogModel model(f.client.get(), {}, [&] {
            ++runs;
            return passThrough(&gate);
        });
        model.refresh();
        QVERIFY(model.refreshing());
        model.refresh();
        // The second refresh() came while the first was held at the gate, so the action was not
        // called again.
        QCOMPARE(runs, 1);
        gate.open();
        // Checked straight after open() without running the event loop: the waiting task resumes
        // inside that call, and the refreshing state has been cleared by the time it returns.
        QVERIFY(!model.refreshing());
        model.refresh();
        QCOMPARE(runs, 2);
        // Opened once more so that the second run is not left waiting when the gate and the model
        // go out of scope.
        gate.open();
    }

    // The refreshing state must be cleared on the error path too, or one failed resync would block
    // the button for as long as the dialog lives. The error itself must still reach whoever awaits
    // the handler.
    void failedResyncLeavesTheButtonUsableAndPassesTheFailureOn() {
        DialogFixture f;
        Gate gate;
        KdsNetworkDialogModel model(f.client.get(), {}, [&] { return passThrough(&gate); });
        bool raised = false;
        // The lambda captures nothing and takes pointers as parameters on purpose: parameters are
        // kept in the coroutine's frame, while captures would live in the temporary lambda, which
        // is gone before the gate lets the coroutine resume.
        [](KdsNetworkDialogModel* m, bool* r) -> QCoro::Task<void> {
            try {
                co_await m->_handleRefresh();
            } catch (const std::runtime_error&) {
                *r = true;
            }
        }(&model, &raised);
        // A QCoro task starts running at once, so the handler has already reached the gate here
        // although nobody awaits the outer task.
        QVERIFY(model.refreshing());
        gate.fail();
        QVERIFY(raised);
        QVERIFY(!model.refreshing());
    }

    void cancelKeepsTheDialogAndTheLink() {
        DialogFixture f;
        int disconnects = 0;
        KdsNetworkDialogModel model(f.client.get(),
                                    [&] {
                                        ++disconnects;
                                        // No gate is passed, since these disconnect actions have
                                        // nothing to wait for.
                                        return passThrough(nullptr);
                                    },
                                    {});
        // The model only asks through this signal; the answer comes back through
        // answerDisconnect(), so the test can play the part of the question box.
        QSignalSpy asked(&model, &KdsNetworkDialogModel::confirmationRequested);
        model.confirmAndDisconnect();
        model.confirmAndDisconnect(); // the question is already open
        QCOMPARE(asked.count(), 1);
        QVERIFY(model.confirming());
        QCOMPARE(model.confirmTitle(), QStringLiteral("Déconnecter cet écran cuisine ?"));
        QCOMPARE(model.confirmText(),
                 QStringLiteral("L'appareil sera dissocié de la caisse principale (Brasserie du "
                                "Port) et reviendra à l'écran d'appairage LAN."));
        // A no ends the question and nothing more: the dialog stays open, the action is not
        // called, and the model is ready for a new question.
        model.answerDisconnect(false);
        QVERIFY(model.isOpen());
        QVERIFY(!model.confirming());
        QCOMPARE(disconnects, 0);
        model.answerDisconnect(true); // no question open any more: a stray answer
        QCOMPARE(disconnects, 0);
        QVERIFY(model.isOpen());
    }

    // The order matters: the dialog has to be closed before the link is dropped. Both steps write
    // into one list, so the comparison checks their sequence and not just that each took place.
    void yesClosesTheDialogThenDisconnects() {
        DialogFixture f;
        QStringList events;
        auto* model = new KdsNetworkDialogModel(f.client.get(),
                                                [&] {
                                                    events.append(QStringLiteral("disconnect"));
                                                    return passThrough(nullptr);
                                                },
                                                {});
        // The connection has no receiver object, so it lasts as long as the model, and the list it
        // writes to is declared earlier in order to outlive it.
        QObject::connect(model, &KdsDialogModel::closeRequested,
                         [&] { events.append(QStringLiteral("close")); });
        model->confirmAndDisconnect();
        model->answerDisconnect(true);
        QCOMPARE(events, (QStringList{"close", "disconnect"}));
        QVERIFY(!model->isOpen());
        delete model;

        // The dialog already gone when the answer comes: nothing is disconnected.
        events.clear();
        KdsNetworkDialogModel closed(f.client.get(),
                                     [&] {
                                         events.append(QStringLiteral("disconnect"));
                                         return passThrough(nullptr);
                                     },
                                     {});
        closed.confirmAndDisconnect();
        // The dialog goes away between the question and the answer. The late yes must then count
        // for nothing, because the cook no longer sees what is being confirmed.
        closed.notifyClosed();
        closed.answerDisconnect(true);
        QVERIFY(events.isEmpty());
    }
};

// No window is created in these tests, so a QCoreApplication is enough and they run without a
// display.
QTEST_GUILESS_MAIN(TestKdsNetworkDialogModel)
#include "tst_kds_network_dialog_model.moc"
