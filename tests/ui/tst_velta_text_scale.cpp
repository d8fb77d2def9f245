// The board's text size: from the window's size, overridden by the stored setting.

#include "support/fake_platform.h"
#include "ui/kds_preferences_controller.h"
#include "ui/velta_text_scale.h"

#include <QSignalSpy>
#include <QTest>

using velta::KdsPreferencesController;
using velta::VeltaTextScale;
using velta::testing::FakePreferencesStore;

class TestVeltaTextScale : public QObject {
    Q_OBJECT

private slots:
    // A stored value of 0 means automatic. Otherwise the value is a percentage, and 100, 125 and
    // 150 are the ones accepted here.
    void scaleChosenFromTheWindowAndTheSetting_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<int>("stored");
        QTest::addColumn<qreal>("expected");
        // The layouts and their tests are drawn at 720 px: that size must stay at 1.
        QTest::newRow("720p") << 1280.0 << 720.0 << 0 << 1.0;
        QTest::newRow("1280x800") << 1280.0 << 800.0 << 0 << 1.0;
        QTest::newRow("1080p") << 1920.0 << 1080.0 << 0 << 1.25;
        // Turning the screen must not change the text: 1080x1920 gives 1.25, just like 1920x1080.
        QTest::newRow("1080x1920 portrait") << 1080.0 << 1920.0 << 0 << 1.25;
        QTest::newRow("1440p") << 2560.0 << 1440.0 << 0 << 1.5;
        // Automatic growth stops at 1.5, so 4k gets no more than 1440p.
        QTest::newRow("4k") << 3840.0 << 2160.0 << 0 << 1.5;
        QTest::newRow("tiny window") << 400.0 << 300.0 << 0 << 1.0;
        // Before layout the size is 0x0, which must give a usable scale of 1 and not 0.
        QTest::newRow("not laid out yet") << 0.0 << 0.0 << 0 << 1.0;
        QTest::newRow("setting 150 on 720p") << 1280.0 << 720.0 << 150 << 1.5;
        // The setting can also shrink the text: the window alone would give 1.25, and 100 brings
        // it to 1.0.
        QTest::newRow("setting 100 on 1080p") << 1920.0 << 1080.0 << 100 << 1.0;
        QTest::newRow("setting 125") << 1280.0 << 720.0 << 125 << 1.25;
        QTest::newRow("unknown setting ignored") << 1920.0 << 1080.0 << 300 << 1.25;
        // The sign is not dropped: -125 counts as no setting, so the 720p window decides and gives
        // 1.0, not 1.25.
        QTest::newRow("negative setting ignored") << 1280.0 << 720.0 << -125 << 1.0;
    }

    void scaleChosenFromTheWindowAndTheSetting() {
        QFETCH(qreal, width);
        QFETCH(qreal, height);
        QFETCH(int, stored);
        QFETCH(qreal, expected);
        QCOMPARE(VeltaTextScale::chooseScale(width, height, stored), expected);
    }

    void sizesAreLegibleAtScaleOne() {
        VeltaTextScale scale;
        QCOMPARE(scale.scale(), 1.0);
        QVERIFY(scale.modifierSize() >= 17);
        QVERIFY(scale.allergenCaptionSize() >= 12);
        QCOMPARE(scale.quantitySize(), scale.dishNameSize());
    }

    void followsTheWindowAndTheStoredSetting() {
        auto store = std::make_shared<FakePreferencesStore>();
        store->values.insert(KdsPreferencesController::textScaleKey,
                             QStringLiteral("150")); // as an ini reads
        KdsPreferencesController preferences(store);
        preferences.load();
        VeltaTextScale scale(&preferences);
        QCOMPARE(scale.scale(), 1.5);
        // 17 * 1.5 is 25.5, so sizes are scaled without rounding to whole numbers.
        QCOMPARE(scale.modifierSize(), 17 * 1.5);

        // The spy is attached after the first load, so it counts just the changes made from here
        // on.
        QSignalSpy changed(&scale, &VeltaTextScale::changed);
        preferences.setTextScalePercent(0); // back to automatic: the setting is removed
        QVERIFY(!store->contains(KdsPreferencesController::textScaleKey));
        QCOMPARE(scale.scale(), 1.0);
        scale.setWindowWidth(1920);
        scale.setWindowHeight(1080);
        QCOMPARE(scale.scale(), 1.25);
        // One signal for 1.5 to 1.0 when the setting goes, and one for 1.0 to 1.25 when the window
        // is known. Width and height are set one after the other, yet together they add a single
        // signal.
        QCOMPARE(changed.count(), 2);

        preferences.setTextScalePercent(100);
        QCOMPARE(store->storedText(KdsPreferencesController::textScaleKey), QStringLiteral("100"));
        QCOMPARE(scale.scale(), 1.0);
    }

    void anUnreadableOrOddSettingFallsBackToTheWindow() {
        auto store = std::make_shared<FakePreferencesStore>();
        store->values.insert(KdsPreferencesController::textScaleKey, QStringLiteral("huge"));
        KdsPreferencesController preferences(store);
        preferences.load();
        QCOMPARE(preferences.textScalePercent(), 0);
        // A proper number this time, but not one of the offered steps, so it is read as automatic
        // too.
        store->values.insert(KdsPreferencesController::textScaleKey, 175);
        preferences.load();
        QCOMPARE(preferences.textScalePercent(), 0);
        // A store that fails to read must not let load() throw; the value stays automatic.
        store->failReads = true;
        preferences.load();
        QCOMPARE(preferences.textScalePercent(), 0);
    }
};

QTEST_GUILESS_MAIN(TestVeltaTextScale)
#include "tst_velta_text_scale.moc"
