/*
 * Checks the sound cues against a player that writes down each request. A cue goes from
 * VeltaSoundCue to the player it was given, and the tests read the recorded calls back to see
 * which requests got through, and in what order. They cover the on/off switch, a player that
 * throws, no player at all, and the second chime, which arrives later and so needs a running event
 * loop.
 */
#include "platform/sound_player.h"
#include "support/fake_platform.h"
#include "ui/velta_sound_cue.h"

#include <QStringList>
#include <QTest>

#include <optional>
#include <stdexcept>

using velta::VeltaSoundCue;
using velta::testing::FakeSoundPlayer;

namespace {

// Records the order of the requests; can refuse every one of them like a broken audio stack.
class RecordingPlayer : public velta::SoundPlayer {
public:
    void playAlert() override { record(QStringLiteral("alert")); }
    void playClick() override { record(QStringLiteral("click")); }
    void hapticHeavy() override { record(QStringLiteral("haptic")); }

    QStringList calls;
    bool refuse = false;

private:
    // The call is noted before the throw, so a refused request still shows up in the list. The
    // refusal tests count on this to see what was asked for after a failure.
    void record(const QString& call) {
        calls.append(call);
        if (refuse) {
            throw std::runtime_error("no audio device");
        }
    }
};

void playCue(VeltaSoundCue& cues, const QString& cue) {
    if (cue == QLatin1String("alert")) {
        cues.alert();
    } else if (cue == QLatin1String("urgentAlert")) {
        cues.urgentAlert();
    } else {
        cues.click();
    }
}

} // namespace

class TestVeltaSoundCue : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and each data row, so a row starts with an empty
    // call list and a newly built cue.
    void init() {
        _player = std::make_shared<RecordingPlayer>();
        _cue.emplace(_player);
    }

    void cuesUnderTheSwitch_data() {
        QTest::addColumn<QString>("cue");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("alert, on") << "alert" << true << QStringList{"alert"};
        QTest::newRow("urgent alert, on: alert then haptic")
            << "urgentAlert" << true << QStringList{"alert", "haptic"};
        QTest::newRow("click, on: once") << "click" << true << QStringList{"click"};
        QTest::newRow("alert, off") << "alert" << false << QStringList{};
        QTest::newRow("urgent alert, off: no haptic either") << "urgentAlert" << false << QStringList{};
        QTest::newRow("click, off") << "click" << false << QStringList{};
    }

    void cuesUnderTheSwitch() {
        QFETCH(QString, cue);
        QFETCH(bool, enabled);
        QFETCH(QStringList, expected);
        _cue->setEnabled(enabled);
        playCue(*_cue, cue);
        QCOMPARE(_player->calls, expected);
    }

    void refusedCuesNeverReachTheCaller_data() {
        QTest::addColumn<QString>("cue");
        QTest::newRow("alert") << "alert";
        QTest::newRow("urgentAlert") << "urgentAlert";
        QTest::newRow("click") << "click";
    }

    // There is no try block: an exception that escaped playCue would itself fail the row, which is
    // the whole check for "alert" and "click".
    void refusedCuesNeverReachTheCaller() {
        QFETCH(QString, cue);
        _player->refuse = true;
        playCue(*_cue, cue);
        // The haptic is still asked for after a refused alert.
        if (cue == QLatin1String("urgentAlert")) {
            QCOMPARE(_player->calls, (QStringList{"alert", "haptic"}));
        }
    }

    void withoutPlayerEveryCueIsSilent() {
        _cue->setPlayer(nullptr);
        _cue->alert();
        _cue->urgentAlert();
        _cue->click();
        QVERIFY(_player->calls.isEmpty());
        // A cue built without a player must accept the same calls, and it starts switched on.
        VeltaSoundCue unplugged;
        unplugged.alert();
        unplugged.urgentAlert();
        unplugged.click();
        QVERIFY(unplugged.enabled());
    }

    // A changed ticket: the alert now and once more a beat later, never the haptic of a new ticket.
    void changeAlertChimesTwiceWithoutHaptic() {
        _cue->changeAlert();
        // Compared without running the event loop, so the first chime has to be played inside the
        // call itself. The second one may come from the loop.
        QCOMPARE(_player->calls, QStringList{"alert"});
        QTRY_COMPARE(_player->calls, (QStringList{"alert", "alert"}));
        // Waits on past the second chime to show that no third one follows.
        QTest::qWait(400);
        QCOMPARE(_player->calls.size(), 2);

        _cue->setEnabled(false);
        _cue->changeAlert();
        QTest::qWait(400);
        QCOMPARE(_player->calls.size(), 2);
    }

    // A refused chime, or a player gone before the second beat, stays silent without failing anyone.
    void changeAlertSurvivesRefusalAndAGonePlayer() {
        // Both chimes throw here. The second does so out of the event loop, where no caller could
        // catch it.
        _player->refuse = true;
        _cue->changeAlert();
        QTRY_COMPARE(_player->calls.size(), 2);

        auto fake = std::make_shared<FakeSoundPlayer>();
        {
            VeltaSoundCue cues(fake);
            cues.changeAlert();
        }
        // The weak pointer is taken before the reset. Expiry then proves that the pending second
        // beat does not keep the player alive.
        std::weak_ptr<FakeSoundPlayer> gone = fake;
        fake.reset();
        QVERIFY(gone.expired());
        QTest::qWait(400); // the second beat finds no player
    }

    // Sound off, a ticket arrives: silence; sound back on, the switch's own click plays once.
    void switchingSoundBackOnPlaysOneClick() {
        auto fake = std::make_shared<FakeSoundPlayer>();
        VeltaSoundCue cues(fake);
        cues.setEnabled(false);
        cues.urgentAlert();
        // Turning the sound on replays nothing and makes no click of its own: the single click
        // counted below comes from the explicit call.
        cues.setEnabled(true);
        cues.click();
        QCOMPARE(fake->alerts, 0);
        QCOMPARE(fake->haptics, 0);
        QCOMPARE(fake->clicks, 1);
    }

private:
    std::shared_ptr<RecordingPlayer> _player;
    std::optional<VeltaSoundCue> _cue;
};

// Timers need an event loop but no display, so a core application is enough.
QTEST_GUILESS_MAIN(TestVeltaSoundCue)
#include "tst_velta_sound_cue.moc"
