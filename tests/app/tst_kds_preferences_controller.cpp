/*
 * Checks a controller for two choices, light mode and sound, against a fake store and a sound cue
 * that the test also holds. Apart from the check of the key names, each test builds its own
 * controller over them, then looks at its getters, its changed signal, the cue or what reached the
 * store. A new controller has defaults, dark with sound on, until load() reads the store. A change
 * is announced before it is written, and store failures never undo it. After dispose() the calls
 * have no effect.
 */
#include "support/fake_platform.h"
#include "ui/kds_preferences_controller.h"
#include "ui/velta_sound_cue.h"

#include <QSignalSpy>
#include <QTest>

using velta::KdsPreferencesController;
using velta::VeltaSoundCue;
using velta::testing::FakePreferencesStore;

namespace {
const QString kLight = KdsPreferencesController::lightModeKey;
const QString kSound = KdsPreferencesController::soundEnabledKey;
} // namespace

class TestKdsPreferencesController : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and each data row, so write counts start at zero and no stored value
    // leaks from one case to the next.
    void init() {
        _store = std::make_shared<FakePreferencesStore>();
        _cue = std::make_shared<VeltaSoundCue>();
    }

    // Spelled out as literals on purpose: a renamed key would leave the choices already saved
    // under the old name unread.
    void keysAreTheDocumentedOnes() {
        QCOMPARE(kLight, QStringLiteral("velta_kds_light_mode"));
        QCOMPARE(kSound, QStringLiteral("velta_kds_sound_enabled"));
    }

    void constructionSwitchesTheCuesOn() {
        // Switched off first, so that the last check can pass only if the constructor itself
        // turned the cue on, without load().
        _cue->setEnabled(false);
        KdsPreferencesController prefs(_store, _cue);
        QVERIFY(!prefs.lightMode());
        QVERIFY(prefs.soundEnabled());
        QVERIFY(_cue->enabled());
    }

    // An invalid QVariant stands for a key that is absent from the store.
    void loadReadsStoredValues_data() {
        QTest::addColumn<QVariant>("storedLight");
        QTest::addColumn<QVariant>("storedSound");
        QTest::addColumn<bool>("light");
        QTest::addColumn<bool>("sound");

        QTest::newRow("nothing stored: dark, sound on") << QVariant() << QVariant() << false << true;
        QTest::newRow("booleans") << QVariant(true) << QVariant(false) << true << false;
        // After a restart an ini file gives every value back as text.
        QTest::newRow("texts after restart")
            << QVariant(QStringLiteral("true")) << QVariant(QStringLiteral("false")) << true << false;
        // The two keys are resolved separately: a missing sound value does not disturb the stored
        // light one.
        QTest::newRow("only light stored") << QVariant(true) << QVariant() << true << true;
        // "bright" and "loud" are neither true nor false, so each choice falls back to its own
        // default, false for light and true for sound.
        QTest::newRow("unreadable values keep defaults")
            << QVariant(QStringLiteral("bright")) << QVariant(QStringLiteral("loud")) << false << true;
    }

    void loadReadsStoredValues() {
        QFETCH(QVariant, storedLight);
        QFETCH(QVariant, storedSound);
        QFETCH(bool, light);
        QFETCH(bool, sound);
        if (storedLight.isValid()) {
            _store->values.insert(kLight, storedLight);
        }
        if (storedSound.isValid()) {
            _store->values.insert(kSound, storedSound);
        }

        KdsPreferencesController prefs(_store, _cue);
        // Attached after construction, so it counts only what load() emits.
        QSignalSpy changed(&prefs, &KdsPreferencesController::changed);
        prefs.load();

        QCOMPARE(prefs.lightMode(), light);
        QCOMPARE(prefs.soundEnabled(), sound);
        QCOMPARE(_cue->enabled(), sound);
        // One signal for the whole load, even when nothing was stored and no value moved.
        QCOMPARE(changed.count(), 1);
        // Loading must not write back, not even to turn the text "true" into a boolean.
        QCOMPARE(_store->totalWrites(), 0);
    }

    void loadSwallowsReadErrors() {
        // The opposite of the default, so a read that got through despite the failure would show.
        _store->values.insert(kLight, true);
        _store->failReads = true;
        KdsPreferencesController prefs(_store, _cue);
        QSignalSpy changed(&prefs, &KdsPreferencesController::changed);
        prefs.load();
        QVERIFY(!prefs.lightMode());
        QVERIFY(prefs.soundEnabled());
        QCOMPARE(changed.count(), 1);
    }

    // With a null store the choice lives in memory only; load() and the toggle must still work.
    void loadWithoutStoreKeepsDefaults() {
        KdsPreferencesController prefs(nullptr, _cue);
        prefs.load();
        prefs.toggleLightMode();
        QVERIFY(prefs.lightMode());
    }

    void toggleTwiceWritesTwiceAndEndsWhereItStarted_data() {
        QTest::addColumn<QString>("key");
        QTest::newRow("light mode") << kLight;
        QTest::newRow("sound") << kSound;
    }

    // For light mode the value goes false, true, false; for sound it goes true, false, true. Each
    // step is stored as a boolean and signalled once.
    void toggleTwiceWritesTwiceAndEndsWhereItStarted() {
        QFETCH(QString, key);
        KdsPreferencesController prefs(_store, _cue);
        prefs.load();
        auto read = [&] { return key == kLight ? prefs.lightMode() : prefs.soundEnabled(); };
        auto toggle = [&] { key == kLight ? prefs.toggleLightMode() : prefs.toggleSound(); };
        const bool start = read();
        QSignalSpy changed(&prefs, &KdsPreferencesController::changed);

        toggle();
        QCOMPARE(read(), !start);
        QCOMPARE(_store->values.value(key), QVariant(!start));
        toggle();

        QCOMPARE(read(), start);
        QCOMPARE(_store->writeCount(key), 2);
        QCOMPARE(_store->values.value(key), QVariant(start));
        QCOMPARE(changed.count(), 2);
        // Equal to the count for this key alone, which proves that the other key was not written.
        QCOMPARE(_store->totalWrites(), 2);
    }

    void settingTheSameValueWritesNothingAndNotifiesNobody() {
        KdsPreferencesController prefs(_store, _cue);
        prefs.load();
        QSignalSpy changed(&prefs, &KdsPreferencesController::changed);
        // False and true are the values already held after loading an empty store, so neither call
        // is a change.
        prefs.setLightMode(false);
        prefs.setSoundEnabled(true);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(_store->totalWrites(), 0);
    }

    void notifiesBeforeWriting() {
        KdsPreferencesController prefs(_store, _cue);
        // Starts as true so that the test also fails if the signal never comes.
        bool storedWhenNotified = true;
        connect(&prefs, &KdsPreferencesController::changed, this,
                [&] { storedWhenNotified = _store->contains(kLight); });
        prefs.setLightMode(true);
        QVERIFY(!storedWhenNotified);
        QVERIFY(_store->contains(kLight));
    }

    // The new choices hold in memory, in the cue and in the signals although the store refuses
    // both writes.
    void writeErrorsAreSwallowedAndTheChoiceStays() {
        _store->failWrites = true;
        KdsPreferencesController prefs(_store, _cue);
        QSignalSpy changed(&prefs, &KdsPreferencesController::changed);
        prefs.setLightMode(true);
        prefs.setSoundEnabled(false);
        QVERIFY(prefs.lightMode());
        QVERIFY(!prefs.soundEnabled());
        QVERIFY(!_cue->enabled());
        QCOMPARE(changed.count(), 2);
    }

    void soundSwitchFollowsEveryChange() {
        KdsPreferencesController prefs(_store, _cue);
        prefs.setSoundEnabled(false);
        QVERIFY(!_cue->enabled());
        prefs.toggleSound();
        QVERIFY(_cue->enabled());
        // The theme switch leaves the cues alone.
        prefs.toggleLightMode();
        QVERIFY(_cue->enabled());
    }

    void disposedControllerIgnoresEveryCall() {
        // Both stored values are the opposite of the defaults, so a load that still worked after
        // dispose() would change the getters and the cue.
        _store->values.insert(kLight, true);
        _store->values.insert(kSound, false);
        KdsPreferencesController prefs(_store, _cue);
        QSignalSpy changed(&prefs, &KdsPreferencesController::changed);
        prefs.dispose();

        prefs.load();
        prefs.toggleLightMode();
        prefs.setSoundEnabled(false);
        prefs.toggleSound();

        QVERIFY(prefs.isDisposed());
        QVERIFY(!prefs.lightMode());
        QVERIFY(prefs.soundEnabled());
        QVERIFY(_cue->enabled());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(_store->totalWrites(), 0);
    }

private:
    // Shared with the controller under test, so the test sees the same store and cue that the
    // controller acts on.
    std::shared_ptr<FakePreferencesStore> _store;
    std::shared_ptr<VeltaSoundCue> _cue;
};

// Runs on a core application without a GUI, so no display is needed.
QTEST_GUILESS_MAIN(TestKdsPreferencesController)
#include "tst_kds_preferences_controller.moc"
