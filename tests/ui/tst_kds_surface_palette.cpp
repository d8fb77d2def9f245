/*
 * Pins the exact colours of the fixed light and dark palettes, then checks how the live palette
 * moves between the two. The fixed palettes are compared with tables of literal ARGB values, so a
 * changed colour has to be changed here too. The live palette tests use the fixed palettes as
 * start and end points and cover an immediate switch, a timed blend, a reversal midway and
 * disposal. Those that let time pass need the event loop to turn, which the QTRY macros,
 * QSignalSpy::wait and qWait do.
 */
#include "ui/kds_live_palette.h"
#include "ui/kds_surface_palette.h"

#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>

#include <functional>

using velta::KdsLivePalette;
using velta::KdsSurfacePalette;
using velta::KdsUrgencyLevel;

// Lets the enum be stored in a QVariant, which is how QTest keeps the values of a data column and
// hands them back to QFETCH. It has to stand at global scope, outside the namespaces.
Q_DECLARE_METATYPE(KdsUrgencyLevel)

namespace {

using Getter = std::function<QColor(const KdsSurfacePalette&)>;

// Values are written as 0xAARRGGBB. fromRgba keeps the alpha byte, whereas QColor's constructor
// from a QRgb ignores it, so the leading FF here really is the opacity that gets compared.
QColor argb(QRgb value) {
    return QColor::fromRgba(value);
}

// Each palette role with its light and dark value.
struct RoleRow {
    const char* name;
    // Holds a pointer to a const member function; std::function calls it on the palette passed in,
    // so one table serves both the light and the dark palette.
    Getter get;
    QRgb light;
    QRgb dark;
};

// The table is built on the first call and then lives until the program ends. The data function
// and the test function both index it, so an index taken in one names the same row in the other.
const std::vector<RoleRow>& roleRows() {
    static const std::vector<RoleRow> rows = {
        {"modifierBg", &KdsSurfacePalette::modifierBg, 0xFFFEF3C7, 0xFF2E2311},
        {"modifierBorder", &KdsSurfacePalette::modifierBorder, 0xFFD97706, 0xFFB45309},
        {"modifierInk", &KdsSurfacePalette::modifierInk, 0xFF78350F, 0xFFFDE68A},
        {"screenBackground", &KdsSurfacePalette::screenBackground, 0xFFF5F6F8, 0xFF0E1117},
        {"surface", &KdsSurfacePalette::surface, 0xFFFFFFFF, 0xFF151B24},
        {"band", &KdsSurfacePalette::band, 0xFFF1F4F8, 0xFF10151E},
        {"line", &KdsSurfacePalette::line, 0xFFD5DDE8, 0xFF232D3F},
        {"strongLine", &KdsSurfacePalette::strongLine, 0xFFB6C2D2, 0xFF334158},
        {"mainInk", &KdsSurfacePalette::mainInk, 0xFF0F172A, 0xFFF8FAFC},
        {"secondaryInk", &KdsSurfacePalette::secondaryInk, 0xFF334155, 0xFFCBD5E1},
        {"mutedInk", &KdsSurfacePalette::mutedInk, 0xFF475569, 0xFF94A3B8},
        {"doneInk", &KdsSurfacePalette::doneInk, 0xFF556477, 0xFF8A9AB0},
        {"neutralChip", &KdsSurfacePalette::neutralChip, 0xFFE2E8F0, 0xFF222C3D},
        {"idleButtonFill", &KdsSurfacePalette::idleButtonFill, 0xFFF1F4F8, 0xFF1B2331},
        {"exclusionFill", &KdsSurfacePalette::exclusionFill, 0xFFF8FAFC, 0xFF1B2331},
        {"exclusionBorder", &KdsSurfacePalette::exclusionBorder, 0xFF475569, 0xFF94A3B8},
        {"exclusionInk", &KdsSurfacePalette::exclusionInk, 0xFF1E293B, 0xFFE2E8F0},
        {"tickedAllergenFill", &KdsSurfacePalette::tickedAllergenFill, 0xFFFECACA, 0xFF5B1717},
        {"tickedAllergenInk", &KdsSurfacePalette::tickedAllergenInk, 0xFF7F1D1D, 0xFFFECACA},
    };
    return rows;
}

} // namespace

class TestKdsSurfacePalette : public QObject {
    Q_OBJECT

private slots:
    void headerColourByUrgency_data() {
        QTest::addColumn<KdsUrgencyLevel>("level");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("normal: deep teal") << KdsUrgencyLevel::normal << argb(0xFF0F766E);
        QTest::newRow("attention: amber") << KdsUrgencyLevel::attention << argb(0xFFD97706);
        QTest::newRow("critique: dark red") << KdsUrgencyLevel::critique << argb(0xFF6B1010);
        QTest::newRow("held: slate blue") << KdsUrgencyLevel::held << argb(0xFF3B4D7A);
        QTest::newRow("voidNotice: danger red") << KdsUrgencyLevel::voidNotice << argb(0xFFDC2626);
    }

    // One expected colour per level is compared three times: the header colour does not depend on
    // the theme, and the live palette has to agree with the fixed ones.
    void headerColourByUrgency() {
        QFETCH(KdsUrgencyLevel, level);
        QFETCH(QColor, expected);
        QCOMPARE(KdsSurfacePalette::light().headerBarColor(level), expected);
        QCOMPARE(KdsSurfacePalette::dark().headerBarColor(level), expected);
        // QML passes the level as its position in the enumeration.
        KdsLivePalette live(false);
        QCOMPARE(live.headerBarColor(static_cast<int>(level)), expected);
    }

    // The integer overload accepts positions outside the enumeration. Those below it give the
    // colour of normal (-3 gives 0xFF0F766E) and those above it give the colour of voidNotice (99
    // gives 0xFFDC2626), so a bad index still yields a header colour.
    void headerColourOfAnUnknownLevelIsClamped() {
        KdsLivePalette live(true);
        QCOMPARE(live.headerBarColor(-3), argb(0xFF0F766E));
        QCOMPARE(live.headerBarColor(99), argb(0xFFDC2626));
    }

    void rolesPerPalette_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("isLight");
        // Two data rows are made per role. Only the index goes into the column, so RoleRow itself
        // need not be a type that QVariant can hold.
        for (int i = 0; i < static_cast<int>(roleRows().size()); ++i) {
            const char* name = roleRows()[static_cast<std::size_t>(i)].name;
            QTest::addRow("%s light", name) << i << true;
            QTest::addRow("%s dark", name) << i << false;
        }
    }

    void rolesPerPalette() {
        QFETCH(int, row);
        QFETCH(bool, isLight);
        const RoleRow& r = roleRows()[static_cast<std::size_t>(row)];
        // For the band role, for instance, the light row expects 0xFFF1F4F8 and the dark row
        // 0xFF10151E.
        QCOMPARE(r.get(KdsSurfacePalette(isLight)), argb(isLight ? r.light : r.dark));
    }

    void darkModifierBadgeIsBrownWithPaleYellowInk() {
        const KdsSurfacePalette dark = KdsSurfacePalette::dark();
        QCOMPARE(dark.modifierBg(), argb(0xFF2E2311));
        QCOMPARE(dark.modifierInk(), argb(0xFFFDE68A));
        QVERIFY(!dark.isLight());
    }

    // These getters are static and take no theme, so one check covers both palettes. Accent,
    // attention and danger have the same values as the normal, attention and voidNotice headers
    // above; a change to one of them alone breaks that match.
    void sharedStateColours() {
        QCOMPARE(KdsSurfacePalette::accent(), argb(0xFF0F766E));
        QCOMPARE(KdsSurfacePalette::ready(), argb(0xFF047857));
        QCOMPARE(KdsSurfacePalette::attention(), argb(0xFFD97706));
        QCOMPARE(KdsSurfacePalette::danger(), argb(0xFFDC2626));
        QCOMPARE(KdsSurfacePalette::dangerBorder(), argb(0xFF991B1B));
        QCOMPARE(KdsSurfacePalette::dangerFill(), argb(0xFF7F1D1D));
        QCOMPARE(KdsSurfacePalette::connected(), argb(0xFF10B981));
    }

    void themeData_data() {
        QTest::addColumn<bool>("isLight");
        QTest::addColumn<QColor>("surface");
        QTest::addColumn<QColor>("onSurface");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("rule");
        QTest::addColumn<QColor>("message");
        QTest::addColumn<QColor>("dialogBorder");
        QTest::newRow("light") << true << argb(0xFFFFFFFF) << argb(0xFF0F172A) << argb(0xFFF5F6F8)
                               << argb(0xFFD5DDE8) << argb(0xFF0F172A) << argb(0xFFB6C2D2);
        // The message background is the one column here that does not follow a role of the table
        // above in both themes: in light it equals mainInk, but in dark mainInk is nearly white,
        // and the white message text could not be read on it. Dark therefore expects 0xFF1F2937.
        QTest::newRow("dark") << false << argb(0xFF151B24) << argb(0xFFF8FAFC) << argb(0xFF0E1117)
                              << argb(0xFF232D3F) << argb(0xFF1F2937) << argb(0xFF334158);
    }

    void themeData() {
        QFETCH(bool, isLight);
        QFETCH(QColor, surface);
        QFETCH(QColor, onSurface);
        QFETCH(QColor, background);
        QFETCH(QColor, rule);
        QFETCH(QColor, message);
        QFETCH(QColor, dialogBorder);
        // The surface colour is expected in three places of the theme: the colour scheme, the
        // cards and the dialog. The divider takes the value of the line role and the dialog border
        // that of strongLine.
        const velta::KdsThemeData theme = KdsSurfacePalette(isLight).toThemeData();

        QCOMPARE(theme.isLight, isLight);
        QCOMPARE(theme.colorScheme.isLight, isLight);
        QCOMPARE(theme.colorScheme.seed, argb(0xFF0F766E));
        QCOMPARE(theme.colorScheme.primary, argb(0xFF0F766E));
        QCOMPARE(theme.colorScheme.error, argb(0xFFDC2626));
        QCOMPARE(theme.colorScheme.surface, surface);
        QCOMPARE(theme.colorScheme.onSurface, onSurface);
        QCOMPARE(theme.scaffoldBackground, background);
        QCOMPARE(theme.cardColor, surface);
        QCOMPARE(theme.dividerColor, rule);

        QVERIFY(theme.bottomMessage.floating);
        QCOMPARE(theme.bottomMessage.cornerRadius, 10.0);
        QCOMPARE(theme.bottomMessage.borderWidth, 0.0);
        QCOMPARE(theme.bottomMessage.background, message);
        QCOMPARE(theme.bottomMessage.textColor, QColor(Qt::white));
        QCOMPARE(theme.bottomMessage.fontSize, 15.0);
        QCOMPARE(theme.bottomMessage.fontWeight, 700);

        QCOMPARE(theme.dialog.background, surface);
        QVERIFY(!theme.dialog.surfaceTint);
        QCOMPARE(theme.dialog.cornerRadius, 14.0);
        QCOMPARE(theme.dialog.border, dialogBorder);
        QCOMPARE(theme.dialog.borderWidth, 1.0);
    }

    void livePaletteSwitchesAtOnceWithoutTransition() {
        KdsLivePalette live(false);
        QSignalSpy changed(&live, &KdsLivePalette::changed);
        // The second argument turns the transition off, so the new colours and the single changed
        // signal must be there when the call returns; no event loop runs between this call and the
        // checks.
        live.setLight(true, false);
        QVERIFY(live.isLight());
        QVERIFY(!live.isTransitioning());
        QCOMPARE(changed.count(), 1);
        const KdsSurfacePalette light = KdsSurfacePalette::light();
        QCOMPARE(live.background(), light.screenBackground());
        QCOMPARE(live.surface(), light.surface());
        QCOMPARE(live.mainInk(), light.mainInk());
        QCOMPARE(live.modifierInk(), light.modifierInk());
        QCOMPARE(live.messageBackground(), argb(0xFF0F172A));
        QCOMPARE(live.messageText(), QColor(Qt::white));

        // Setting the mode that is already in force must emit nothing, so the count stays at 1.
        live.setLight(true, false);
        QCOMPARE(changed.count(), 1);
    }

    void livePaletteReachesTheNewPaletteAfterTheTransition() {
        KdsLivePalette live(false);
        live.setLight(true);
        // isLight() reports the target as soon as setLight returns, while isTransitioning() tells
        // that the colours are still on their way. Code that needs the final colours has to wait
        // for the latter to turn false.
        QVERIFY(live.isTransitioning());
        QVERIFY(live.isLight());
        QTRY_VERIFY_WITH_TIMEOUT(!live.isTransitioning(), 2000);
        QCOMPARE(live.background(), KdsSurfacePalette::light().screenBackground());
        QCOMPARE(live.mainInk(), KdsSurfacePalette::light().mainInk());
    }

    // 200 ms, linear: half-way through the time, every channel is half-way.
    void livePaletteBlendsLinearlyOver200ms() {
        KdsLivePalette live(false);
        // The animation is reached as a QObject child of the live palette. It must stay a child,
        // and the first QVariantAnimation found, for this test to steer it.
        auto* animation = live.findChild<QVariantAnimation*>();
        QVERIFY(animation != nullptr);
        QCOMPARE(animation->duration(), 200);
        QCOMPARE(animation->easingCurve().type(), QEasingCurve::Linear);

        live.setLight(true);
        // Pausing stops the clock from moving the animation, so setCurrentTime alone decides the
        // progress. At 100 of 200 ms red lies between 0x0E (14) and 0xF5 (245): 259 / 2 = 129.5,
        // which qRound takes to 130. Green and blue also end in .5 (131.5 and 135.5), so a blend
        // that truncates would fail on all three channels.
        animation->pause();
        animation->setCurrentTime(100);
        const QColor from = KdsSurfacePalette::dark().screenBackground();
        const QColor to = KdsSurfacePalette::light().screenBackground();
        const QColor mid = live.background();
        QCOMPARE(mid.red(), qRound((from.red() + to.red()) / 2.0));
        QCOMPARE(mid.green(), qRound((from.green() + to.green()) / 2.0));
        QCOMPARE(mid.blue(), qRound((from.blue() + to.blue()) / 2.0));
        animation->setCurrentTime(200);
        QCOMPARE(live.background(), to);
    }

    void reversingMidwayStartsFromTheColoursOnScreen() {
        // The transition is stretched to 1000 ms so that there is time to catch it midway. Red
        // runs from 14 in dark to 245 in light, so passing 0x30 (48) means roughly 15% of the way
        // is done and most of it is still ahead.
        KdsLivePalette live(false, nullptr, KdsLivePalette::Timings{.transitionMs = 1000});
        live.setLight(true);
        QTRY_VERIFY_WITH_TIMEOUT(live.background().red() > 0x30, 2000);
        QVERIFY(live.isTransitioning());
        const QColor onScreen = live.background();

        // The spy is created after the first transition has begun, so it sees none of that one's
        // earlier signals. wait() then runs the event loop until a further change is emitted,
        // which gives the reversed animation time to take a step.
        QSignalSpy changed(&live, &KdsLivePalette::changed);
        live.setLight(false);
        QVERIFY(changed.wait(1000));
        // The first step back is near where the colour was, not a jump to either end.
        const int firstStep = live.background().red();
        QVERIFY2(qAbs(firstStep - onScreen.red()) < 0x40, qPrintable(QString::number(firstStep)));
        QTRY_VERIFY_WITH_TIMEOUT(!live.isTransitioning(), 3000);
        QCOMPARE(live.background(), KdsSurfacePalette::dark().screenBackground());
    }

    void disposedPaletteStopsAndStaysSilent() {
        KdsLivePalette live(false);
        live.setLight(true);
        // Created after setLight(true), so a signal from starting the transition is not counted;
        // from here on the count has to stay at zero.
        QSignalSpy changed(&live, &KdsLivePalette::changed);
        live.dispose();
        live.setLight(false, false);
        // 300 ms outlasts the default 200 ms transition, so an animation that had survived
        // dispose() would have emitted by now. The setLight call before it checks that a disposed
        // palette ignores later requests as well.
        QTest::qWait(300);
        QCOMPARE(changed.count(), 0);
        QVERIFY(!live.isTransitioning());
    }
};

// Without a GUI application the tests still get a QCoreApplication, whose event loop is enough for
// the animation; QColor needs no window system. The .moc include below is required because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestKdsSurfacePalette)
#include "tst_kds_surface_palette.moc"
