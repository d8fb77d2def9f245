// The header bar's rules in its view-model: size classes, the labelled and icon buttons (labels,
// icons, activity colours, tooltips), the undo button and menu entry only with completed tickets, the
// overflow menu, the station pills and their three styles, and the clock's own notification.

#include "screens/board/views/kds_header_bar_view_model.h"
#include "support/record_texts.h"
#include "ui/kds_surface_palette.h"
#include "ui/velta_color_utils.h"
#include "view_fixtures.h"

#include <QSignalSpy>
#include <QTest>

using namespace velta;
using namespace velta::testing;

namespace {

using WidthClass = KdsHeaderBarLayout::WidthClass;

// The smallest inputs the tests start from, showing 12:05:07 on the clock. Tests rely on what is
// left at its default: dark mode, no active, completed or out-of-stock items, and no undo in
// flight. A changed default in KdsHeaderBarInputs would therefore alter what several tests mean.
KdsHeaderBarInputs baseInputs() {
    KdsHeaderBarInputs inputs;
    inputs.storeName = QStringLiteral("Chez Léon");
    inputs.connectionState = SatelliteConnectionState::connected;
    inputs.now = serviceTime(5, 7);
    return inputs;
}

// The actions of the phone's menu in the order of its entries, so a comparison covers both which
// entries exist and where they stand.
QStringList entryActions(const KdsHeaderBarViewModel& vm) {
    return valuesOf(vm.overflowEntries(), QStringLiteral("action"));
}

// One entry of the phone's menu, found by its action rather than by its position. The menus for a
// medium bar come from overflowEntriesFor() and are not searched here.
QVariantMap entry(const KdsHeaderBarViewModel& vm, const QString& action) {
    return rowWhere(vm.overflowEntries(), QStringLiteral("action"), action);
}

} // namespace

// Lets the enum be used as a column type in test data. It has to stand outside any namespace and
// name the type in full, so the short alias above is not enough.
Q_DECLARE_METATYPE(velta::KdsHeaderBarLayout::WidthClass)

class TestKdsHeaderBarViewModel : public QObject {
    Q_OBJECT

private slots:
    // The rows sit in pairs on both sides of each limit. Read together they give wide from 1140,
    // medium from 720 and phone below that, with further limits inside the classes for the brand,
    // the clock and the labels. A limit moved by one pixel makes one of a pair fail.
    void layoutClasses_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<WidthClass>("widthClass");
        QTest::addColumn<qreal>("brandMax");
        QTest::addColumn<bool>("narrow");
        QTest::addColumn<qreal>("clockFont");
        QTest::addColumn<qreal>("buttonFont");
        QTest::addColumn<qreal>("inset");
        QTest::addColumn<bool>("compactPills");
        // A brandMax of -1 means no cap: in the wide class the brand takes what it needs, so the
        // number must not be used as a width.
        QTest::newRow("1680 wide") << 1680.0 << 900.0 << WidthClass::wide << -1.0 << false << 20.0 << 13.0
                                   << 12.0 << false;
        // Labels grow from 12 to 13 and their inset from 9 to 12 at 1340, inside the wide class.
        // The row for 1339 has the same class and the same clock, so nothing else changes at this
        // limit.
        QTest::newRow("1340 large labels")
            << 1340.0 << 720.0 << WidthClass::wide << -1.0 << false << 20.0 << 13.0 << 12.0 << false;
        QTest::newRow("1339 small labels")
            << 1339.0 << 720.0 << WidthClass::wide << -1.0 << false << 20.0 << 12.0 << 9.0 << false;
        QTest::newRow("1140 wide") << 1140.0 << 720.0 << WidthClass::wide << -1.0 << false << 20.0 << 12.0
                                   << 9.0 << false;
        // One pixel below the wide class three things change together: the class becomes medium,
        // the brand gets a cap of 210 and the pills turn compact. The clock and the labels stay as
        // they were.
        QTest::newRow("1139 scrolling")
            << 1139.0 << 720.0 << WidthClass::medium << 210.0 << false << 20.0 << 12.0 << 9.0 << true;
        QTest::newRow("1000") << 1000.0 << 720.0 << WidthClass::medium << 210.0 << false << 20.0 << 12.0
                              << 9.0 << true;
        QTest::newRow("900") << 900.0 << 720.0 << WidthClass::medium << 210.0 << false << 20.0 << 12.0 << 9.0
                             << true;
        // The cap drops from 210 to 185 just under 900 and stays there down to 720, all within the
        // medium class.
        QTest::newRow("899") << 899.0 << 720.0 << WidthClass::medium << 185.0 << false << 20.0 << 12.0 << 9.0
                             << true;
        QTest::newRow("720") << 720.0 << 720.0 << WidthClass::medium << 185.0 << false << 20.0 << 12.0 << 9.0
                             << true;
        // The half pixel checks that the width is compared as it is: rounded first, 719.5 would
        // become 720 and count as medium. The cap goes back up to 210 on the phone, where the
        // clock is smaller at 14.
        QTest::newRow("719.5 phone") << 719.5 << 720.0 << WidthClass::phone << 210.0 << false << 14.0 << 12.0
                                     << 9.0 << true;
        QTest::newRow("700") << 700.0 << 900.0 << WidthClass::phone << 210.0 << false << 14.0 << 12.0 << 9.0
                             << true;
        QTest::newRow("420") << 420.0 << 900.0 << WidthClass::phone << 210.0 << false << 14.0 << 12.0 << 9.0
                             << true;
        // The brand's cap falls below 420, but the narrow phone starts later: 419 and 400 have the
        // cap of 125 and still the clock at 14. The two limits are separate and can be changed
        // separately.
        QTest::newRow("419") << 419.0 << 900.0 << WidthClass::phone << 125.0 << false << 14.0 << 12.0 << 9.0
                             << true;
        QTest::newRow("400") << 400.0 << 900.0 << WidthClass::phone << 125.0 << false << 14.0 << 12.0 << 9.0
                             << true;
        // Here narrowPhone is set and the clock shrinks to 12.5. The limit lies somewhere above
        // 390 and not above 400, as the row before shows.
        QTest::newRow("390 narrow") << 390.0 << 800.0 << WidthClass::phone << 125.0 << true << 12.5 << 12.0
                                    << 9.0 << true;
        // Width and height act independently. At 1400x480 the class stays wide with large labels
        // and no brand cap, while the low window alone shrinks the clock to 17.5 and makes the
        // pills compact.
        QTest::newRow("short wide") << 1400.0 << 480.0 << WidthClass::wide << -1.0 << false << 17.5 << 13.0
                                    << 12.0 << true;
    }

    void layoutClasses() {
        QFETCH(qreal, width);
        QFETCH(qreal, height);
        QFETCH(WidthClass, widthClass);
        QFETCH(qreal, brandMax);
        QFETCH(bool, narrow);
        QFETCH(qreal, clockFont);
        QFETCH(qreal, buttonFont);
        QFETCH(qreal, inset);
        QFETCH(bool, compactPills);
        // The layout is worked out from the two sizes alone, with no inputs set and no view-model
        // object, so the same size gives the same result whatever the bar shows.
        const KdsHeaderBarLayout l = KdsHeaderBarViewModel::layout(width, height);
        QCOMPARE(l.widthClass, widthClass);
        QCOMPARE(l.brandMaxWidth, brandMax);
        QCOMPARE(l.narrowPhone, narrow);
        QCOMPARE(l.clockFontSize, clockFont);
        QCOMPARE(l.buttonFontSize, buttonFont);
        QCOMPARE(l.buttonInset, inset);
        QCOMPARE(l.compactPills, compactPills);
        // Side padding and brand gap depend on nothing but the class, so they are derived from it
        // here instead of having columns: 8 and 6 on a phone, 12 and 8 for medium, 12 and 10 for
        // wide.
        QCOMPARE(l.sidePadding, widthClass == WidthClass::phone ? 8.0 : 12.0);
        QCOMPARE(l.brandGap, widthClass == WidthClass::phone    ? 6.0
                             : widthClass == WidthClass::medium ? 8.0
                                                                : 10.0);
    }

    // The limit is 500, exclusive: 499.9 is still short, which a height rounded to whole pixels
    // would miss. The two rows of the bar add up to 62 + 62 = 124 when short and 68 + 66 = 134
    // otherwise, the heights the loaded bar is compared with.
    void shortWindowMakesEverythingLower_data() {
        QTest::addColumn<qreal>("height");
        QTest::addColumn<bool>("isShort");
        QTest::addColumn<qreal>("topRow");
        QTest::addColumn<qreal>("control");
        QTest::addColumn<qreal>("stationRow");
        QTest::addColumn<qreal>("pill");
        QTest::addColumn<qreal>("padding");
        // The controls keep 56 pixels in a short window too: only the rows around them shrink.
        QTest::newRow("480") << 480.0 << true << 62.0 << 56.0 << 62.0 << 56.0 << 2.0;
        QTest::newRow("499.9") << 499.9 << true << 62.0 << 56.0 << 62.0 << 56.0 << 2.0;
        QTest::newRow("500") << 500.0 << false << 68.0 << 56.0 << 66.0 << 56.0 << 4.0;
    }

    void shortWindowMakesEverythingLower() {
        QFETCH(qreal, height);
        QFETCH(bool, isShort);
        QFETCH(qreal, topRow);
        QFETCH(qreal, control);
        QFETCH(qreal, stationRow);
        QFETCH(qreal, pill);
        QFETCH(qreal, padding);
        // The width stays at 1000, in the medium class, so that any difference between the rows
        // comes from the height. The pills are compact at this width anyway, which is why that
        // check has no column.
        const KdsHeaderBarLayout l = KdsHeaderBarViewModel::layout(1000, height);
        QCOMPARE(l.isShort, isShort);
        QCOMPARE(l.topRowHeight, topRow);
        QCOMPARE(l.controlHeight, control);
        QCOMPARE(l.stationRowHeight, stationRow);
        QCOMPARE(l.pillHeight, pill);
        // The padding is counted above and below the pill, and both must fit in the row: 56 + 2 x
        // 2 = 60 within 62 when short, 56 + 2 x 4 = 64 within 66 otherwise. Raising one of these
        // values means checking the others.
        QCOMPARE(l.stationRowVerticalPadding, padding);
        QVERIFY(l.compactPills);
        // QML gets the layout as a map, in which the class is a word and not the enum's number.
        // Renaming it there would break comparisons with that word without a compile error.
        QCOMPARE(l.toVariantMap().value(QStringLiteral("widthClass")).toString(), QStringLiteral("medium"));
    }

    void stockButton_data() {
        QTest::addColumn<int>("outOfStock");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QRgb>("fill");
        QTest::addColumn<QRgb>("ink");
        QTest::newRow("none out") << 0 << "86 / Stock"
                                  << "inventory_2" << false << QRgb(0xFF1B2331) << QRgb(0xFFF8FAFC);
        QTest::newRow("three out") << 3 << "86 / Stock (3)"
                                   << "block" << true << QRgb(0xFFDC2626) << QRgb(0xFFFFFFFF);
    }

    // Checks the labelled button and the phone's icon button from the same inputs, first what they
    // share and then where they differ.
    void stockButton() {
        QFETCH(int, outOfStock);
        QFETCH(QString, label);
        QFETCH(QString, icon);
        QFETCH(bool, active);
        QFETCH(QRgb, fill);
        QFETCH(QRgb, ink);
        KdsHeaderBarInputs inputs = baseInputs();
        inputs.outOfStockCount = outOfStock;
        KdsHeaderBarViewModel vm;
        vm.setInputs(inputs);
        // Both forms carry the same key, because the bar has one cluster or the other at a time
        // and a search by key should find whichever is there. Icon, activity and colours also have
        // to agree, so that the state reads the same at each width.
        for (const QVariantMap& button : {vm.stockButton(), vm.compactStockButton()}) {
            QCOMPARE(button.value("key").toString(), QStringLiteral("kds_stock_86_button"));
            QCOMPARE(button.value("icon").toString(), icon);
            QCOMPARE(button.value("active").toBool(), active);
            QCOMPARE(button.value("fill").value<QColor>(), rgb(fill));
            QCOMPARE(button.value("ink").value<QColor>(), rgb(ink));
        }
        QCOMPARE(vm.stockButton().value("label").toString(), label);
        // Tabular figures are asked for only when the label contains a number, so with none out of
        // stock the flag is false along with the missing "(n)".
        QCOMPARE(vm.stockButton().value("tabular").toBool(), outOfStock > 0);
        QCOMPARE(vm.stockButton().value("tooltip").toString(),
                 QStringLiteral("Déclarer un article en rupture cuisine (86)"));
        // The icon button has no label, so its tooltip gives the name instead of the longer
        // explanation. The count is left out there and goes to the badge, which receives it even
        // when it is 0.
        QCOMPARE(vm.compactStockButton().value("tooltip").toString(), QStringLiteral("86 / Stock"));
        QCOMPARE(vm.compactStockButton().value("badgeCount").toInt(), outOfStock);
        // The badge of an active button is white on dark.
        QCOMPARE(vm.compactStockButton().value("badgeFill").value<QColor>(),
                 active ? rgb(0xFF0F172A) : rgb(0xFFD97706));
    }

    // Two rows cover both values of both switches. Sound and theme are set by separate inputs, so
    // pairing them costs no coverage of either button on its own.
    void soundAndThemeButtons_data() {
        QTest::addColumn<bool>("soundOn");
        QTest::addColumn<bool>("lightMode");
        QTest::addColumn<QString>("soundTooltip");
        QTest::addColumn<QString>("soundIcon");
        QTest::addColumn<QString>("menuSound");
        QTest::addColumn<QString>("themeLabel");
        QTest::addColumn<QString>("themeIcon");
        QTest::addColumn<QString>("themeTooltip");
        QTest::addColumn<QRgb>("themeInk");
        QTest::newRow("sound on, dark") << true << false << "Son actif — appuyer pour couper"
                                        << "volume_up"
                                        << "SON · Actif"
                                        << "CLAIR"
                                        << "light_mode"
                                        << "Passer en mode Bar Lumineux" << QRgb(0xFFF8FAFC);
        QTest::newRow("sound off, light") << false << true << "Son coupé — appuyer pour activer"
                                          << "volume_off"
                                          << "SON · Coupé"
                                          << "SOMBRE"
                                          << "dark_mode"
                                          << "Passer en mode Cuisine Sombre" << QRgb(0xFF0F172A);
    }

    // Compares the two toggles and their menu entries. They name things differently: the sound
    // label stays "SON" and its tooltip, icon and menu text tell the state, whereas the theme
    // label tells what a tap will bring.
    void soundAndThemeButtons() {
        QFETCH(bool, soundOn);
        QFETCH(bool, lightMode);
        QFETCH(QString, soundTooltip);
        QFETCH(QString, soundIcon);
        QFETCH(QString, menuSound);
        QFETCH(QString, themeLabel);
        QFETCH(QString, themeIcon);
        QFETCH(QString, themeTooltip);
        QFETCH(QRgb, themeInk);
        KdsHeaderBarInputs inputs = baseInputs();
        inputs.soundEnabled = soundOn;
        inputs.lightMode = lightMode;
        KdsHeaderBarViewModel vm;
        vm.setInputs(inputs);

        const QVariantMap sound = vm.soundButton();
        QCOMPARE(sound.value("label").toString(), QStringLiteral("SON"));
        QCOMPARE(sound.value("tooltip").toString(), soundTooltip);
        QCOMPARE(sound.value("icon").toString(), soundIcon);
        QCOMPARE(sound.value("active").toBool(), soundOn);
        // Only the active colours are fixed here, teal with white; the colours of a muted button
        // are left unchecked.
        if (soundOn) {
            QCOMPARE(sound.value("fill").value<QColor>(), rgb(0xFF0F766E));
            QCOMPARE(sound.value("ink").value<QColor>(), rgb(0xFFFFFFFF));
        }
        // A menu entry has no tooltip in these checks and no fill to show activity, so it states
        // the sound's state in words: "SON · Actif" or "SON · Coupé".
        QCOMPARE(entry(vm, "sound").value("label").toString(), menuSound);

        // The theme button names the mode it switches to; active (amber, dark ink) in the light palette.
        const QVariantMap theme = vm.themeButton();
        QCOMPARE(theme.value("label").toString(), themeLabel);
        QCOMPARE(theme.value("icon").toString(), themeIcon);
        QCOMPARE(theme.value("tooltip").toString(), themeTooltip);
        QCOMPARE(theme.value("active").toBool(), lightMode);
        QCOMPARE(theme.value("ink").value<QColor>(), rgb(themeInk));
        QCOMPARE(entry(vm, "theme").value("label").toString(), themeLabel);
        // The icon in the menu is amber in both modes, unlike the button, which is active only in
        // the light one.
        QCOMPARE(entry(vm, "theme").value("iconColor").value<QColor>(), rgb(0xFFD97706));
    }

    // Undo and recall keep their slots (and their menu entries their places) with nothing to undo:
    // disabled, not removed, so that nothing slides under a finger.
    void undoAndRecallKeepTheirSlots_data() {
        QTest::addColumn<int>("completed");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
    }

    void undoAndRecallKeepTheirSlots() {
        QFETCH(int, completed);
        KdsHeaderBarInputs inputs = baseInputs();
        // The count and the flag are separate inputs and have to be set together: the count feeds
        // the labels and badges, the flag tells whether there is something to undo.
        inputs.completedTicketCount = completed;
        inputs.hasCompletedTickets = completed > 0;
        KdsHeaderBarViewModel vm;
        vm.setInputs(inputs);
        QVERIFY(vm.undoButton().value("visible").toBool());
        QCOMPARE(vm.undoButton().value("enabled").toBool(), completed > 0);
        QVERIFY(vm.recallButton().value("visible").toBool());
        QCOMPARE(vm.recallButton().value("enabled").toBool(), completed > 0);
        QCOMPARE(vm.undoButton().value("label").toString(), QStringLiteral("ANNULER DERNIER"));
        // Amber only while it can be used; disabled it is hollow (disabledButtonsAreHollowAndDashed).
        QCOMPARE(vm.undoButton().value("fill").value<QColor>(),
                 completed > 0 ? rgb(0xFFD97706) : QColor(Qt::transparent));
        QCOMPARE(vm.undoButton().value("ink").value<QColor>(),
                 completed > 0 ? rgb(0xFF0F172A) : KdsSurfacePalette::dark().disabledInk());
        // The phone's menu has five entries whether or not there is something to undo. Stock and
        // recall are missing from it because the phone has them as icon buttons in the bar.
        QCOMPARE(entryActions(vm), (QStringList{"sound", "theme", "undoLast", "stats", "network"}));
        QCOMPARE(entry(vm, "undoLast").value("enabled").toBool(), completed > 0);
        // The count stays in the label at 0, giving "RAPPEL (0)", so the text keeps its length
        // when the first ticket is served. Recall is never marked active in these rows: served
        // tickets are not a warning like articles out of stock.
        QCOMPARE(vm.recallButton().value("label").toString(), QStringLiteral("RAPPEL (%1)").arg(completed));
        QVERIFY(!vm.recallButton().value("active").toBool());
        QCOMPARE(vm.compactRecallButton().value("tooltip").toString(),
                 QStringLiteral("RAPPEL (%1)").arg(completed));
        QCOMPARE(vm.compactRecallButton().value("badgeCount").toInt(), completed);
    }

    // A button or menu entry that cannot be used is told apart by shape, not by a dimmed colour:
    // no fill, a dashed outline, and an ink weaker than any usable control's yet readable.
    void disabledButtonsAreHollowAndDashed_data() {
        // Two themes with four controls each give eight rows, named for example "dark, menu undo".
        // The control's name also chooses what the test looks at.
        QTest::addColumn<bool>("lightMode");
        QTest::addColumn<QString>("control");
        for (bool light : {false, true}) {
            for (const char* control : {"undo", "recall", "menu undo", "menu recall"}) {
                QTest::addRow("%s, %s", light ? "light" : "dark", control)
                    << light << QString::fromLatin1(control);
            }
        }
    }

    void disabledButtonsAreHollowAndDashed() {
        QFETCH(bool, lightMode);
        QFETCH(QString, control);
        // Takes the view-model as an argument so the same control can be read before and after the
        // inputs change. The menu entries come from overflowEntriesFor(0), with no button left in
        // the row, because recall does not appear in the phone's menu.
        auto lookOf = [&control](const KdsHeaderBarViewModel& vm) {
            return control == QLatin1String("undo")     ? vm.undoButton()
                   : control == QLatin1String("recall") ? vm.recallButton()
                   : control == QLatin1String("menu undo")
                       ? rowWhere(vm.overflowEntriesFor(0), QStringLiteral("action"),
                                  QStringLiteral("undoLast"))
                       : rowWhere(vm.overflowEntriesFor(0), QStringLiteral("action"),
                                  QStringLiteral("recall"));
        };
        const bool inMenu = control.startsWith(QLatin1String("menu"));
        const KdsSurfacePalette palette(lightMode);
        KdsHeaderBarInputs inputs = baseInputs();
        inputs.lightMode = lightMode;
        KdsHeaderBarViewModel vm;
        vm.setInputs(inputs);
        const QVariantMap off = lookOf(vm);
        // The button sits on the top row, the menu entry on the menu's surface.
        const QColor under = inMenu ? palette.surface() : vm.topRowColor();
        QVERIFY(!off.value("enabled").toBool());
        QVERIFY(off.value("dashed").toBool());
        const QColor offInk = off.value("ink").value<QColor>();
        QCOMPARE(offInk, palette.disabledInk());
        if (!inMenu) {
            // Only the transparency of the fill is compared, since the colour of something fully
            // transparent is never seen. A menu entry is checked by its icon instead, which must
            // be as weak as its text.
            QCOMPARE(off.value("fill").value<QColor>().alpha(), 0);
            QCOMPARE(off.value("border").value<QColor>(), palette.disabledInk());
        } else {
            QCOMPARE(off.value("iconColor").value<QColor>(), palette.disabledInk());
        }
        // A lower limit keeps the disabled text readable. The comparison further down needs this
        // value too, so it is kept.
        const double offContrast = VeltaColorUtils::contrastRatio(offInk, under);
        QVERIFY2(offContrast >= 3.0, qPrintable(QString::number(offContrast)));

        inputs.completedTicketCount = 1;
        inputs.hasCompletedTickets = true;
        vm.setInputs(inputs);
        const QVariantMap on = lookOf(vm);
        QVERIFY(on.value("enabled").toBool());
        QVERIFY(!on.value("dashed").toBool());
        const QColor onFill = inMenu ? under : on.value("fill").value<QColor>();
        // The ratio assumes an opaque background. A translucent fill would mix with the row under
        // it, and the result would be about a colour that is not on the screen.
        QCOMPARE(onFill.alpha(), 255);
        const double onContrast = VeltaColorUtils::contrastRatio(on.value("ink").value<QColor>(), onFill);
        // The usable control has to be clearly stronger, not just a little: if the disabled ink
        // reaches 3.5, the enabled one needs at least 4.5. Changing the disabled ink in a palette
        // can therefore fail here even if it stays above 3.
        QVERIFY2(onContrast >= offContrast + 1.0,
                 qPrintable(QStringLiteral("%1 against %2 disabled").arg(onContrast).arg(offContrast)));
    }

    // The station row's edges: a side shows its chevron while pills lie hidden on it. Sides are
    // physical, so the same rule serves a mirrored row.
    void stationRowEdgesShowWhatLiesBeyond_data() {
        // In a 400-pixel view over a 1000-pixel row the position runs from 0 to 600. At 300 there
        // are 300 pixels hidden on both sides. At 599.7 only 0.3 is left and the chevron goes; at
        // 599 a whole pixel is left and it stays. The slack keeps a chevron from lingering at a
        // fractional end position.
        QTest::addColumn<qreal>("contentX");
        QTest::addColumn<qreal>("contentWidth");
        QTest::addColumn<bool>("left");
        QTest::addColumn<bool>("right");
        // A 400-pixel view.
        QTest::newRow("row fits") << 0.0 << 400.0 << false << false;
        QTest::newRow("row narrower than the view") << 0.0 << 300.0 << false << false;
        QTest::newRow("at the left end") << 0.0 << 1000.0 << false << true;
        QTest::newRow("in the middle") << 300.0 << 1000.0 << true << true;
        QTest::newRow("at the right end") << 600.0 << 1000.0 << true << false;
        QTest::newRow("a flick a fraction short of the end") << 599.7 << 1000.0 << true << false;
        QTest::newRow("one pixel short of the end") << 599.0 << 1000.0 << true << true;
        QTest::newRow("one pixel in") << 1.0 << 1000.0 << true << true;
    }

    void stationRowEdgesShowWhatLiesBeyond() {
        QFETCH(qreal, contentX);
        QFETCH(qreal, contentWidth);
        // The function works from three numbers, position, view and row width, with no item
        // involved. A row of 300 in the view of 400 leaves a negative rest, which has to count as
        // nothing hidden.
        const QVariantMap edges = KdsScrollEdges::edges(contentX, 400, contentWidth);
        QTEST(edges.value("left").toBool(), "left");
        QTEST(edges.value("right").toBool(), "right");
    }

    // A tap on an edge brings the first pill cut on that side fully into view, beside the opposite
    // edge: a fixed page would skip a pill whenever pills and pages do not line up.
    void stationPageBringsTheNextCutPillIntoView_data() {
        using Spans = QList<KdsScrollEdges::Span>;
        QTest::addColumn<qreal>("contentX");
        QTest::addColumn<bool>("towardLeft");
        QTest::addColumn<Spans>("pills");
        QTest::addColumn<qreal>("expected");
        // A 400-pixel view with 72-pixel edges over a 1000-pixel row of seven 130-pixel pills.
        Spans seven;
        // Pill i runs from 12 + 140i to 142 + 140i, so the third covers 292 to 422 and the last
        // ends at 982, with 10 pixels between neighbours. The part clear of both edges is 400 - 2
        // x 72 = 256 wide and runs from the position + 72 to the position + 328.
        for (int i = 0; i < 7; ++i) {
            seven.append({12.0 + 140 * i, 142.0 + 140 * i});
        }
        // At 0 the clear part ends at 328, so the pill from 292 to 422 is the first one cut. It
        // moves to just after the left edge: 292 - 72 = 220.
        QTest::newRow("right from the start: the cut pill starts beside the left edge")
            << 0.0 << false << seven << 220.0;
        // At 220 the clear part ends at 548 and cuts the pill from 432 to 562, giving 432 - 72 =
        // 360.
        QTest::newRow("right again") << 220.0 << false << seven << 360.0;
        // At 500 the next cut pill starts at 712, which would give 640. The row cannot go beyond
        // 1000 - 400 = 600, so the target is held there.
        QTest::newRow("right stops at the end of the row") << 500.0 << false << seven << 600.0;
        // Going left the rule is turned round. At 600 the clear part starts at 672 and cuts the
        // pill from 572 to 702; its end is placed against the right edge, 702 - 328 = 374.
        QTest::newRow("left from the end: the cut pill ends beside the right edge")
            << 600.0 << true << seven << 374.0;
        // At 100 the pill from 152 to 282 is cut at 172, and 282 - 328 = -46 is raised to 0.
        QTest::newRow("left stops at the start of the row") << 100.0 << true << seven << 0.0;
        // A pill wider than the clear part cannot be brought whole into it: a page then.
        const Spans wide{{100.0, 500.0}, {510.0, 900.0}};
        // The pill from 100 to 500 is 400 wide, more than the 256 that are clear. The first tap
        // still brings its start beside the edge: 100 - 72 = 28.
        QTest::newRow("wide pill first moves to the edge") << 0.0 << false << wide << 28.0;
        // At 28 the same pill is still cut, and the rule would answer 28 again, leaving the row
        // stuck. It moves on by the clear width instead: 28 + 256 = 284.
        QTest::newRow("then the row turns a clear part's width") << 28.0 << false << wide << 284.0;
        // An empty list must not stop the paging either; the row turns by 256 from where it is.
        QTest::newRow("no pills known: a clear part's width") << 0.0 << false << Spans{} << 256.0;
    }

    void stationPageBringsTheNextCutPillIntoView() {
        QFETCH(qreal, contentX);
        QFETCH(bool, towardLeft);
        QFETCH(QList<KdsScrollEdges::Span>, pills);
        // The fixed arguments are the view of 400, the row of 1000 and the edges of 72 that the
        // expected values are worked out from.
        QTEST(KdsScrollEdges::pageTarget(contentX, 400, 1000, 72, towardLeft, pills), "expected");
    }

    // How many buttons stay in the row: all when they fit, else as many as fit beside the overflow
    // button (56 wide here, 6 between two).
    void fittingButtons_data() {
        QTest::addColumn<qreal>("available");
        QTest::addColumn<QList<qreal>>("widths");
        QTest::addColumn<int>("expected");
        const QList<qreal> three{100, 100, 100};
        // Three buttons and the two gaps between them: 3 x 100 + 2 x 6 = 312. The overflow
        // button's width is not counted when all of them fit, as it is not needed then.
        QTest::newRow("all fit exactly") << 312.0 << three << 3;
        QTest::newRow("no room for the menu needed") << 311.9 << three << 2; // 100 + 6 + 100 + 6 + 56 = 268
        QTest::newRow("two beside the menu") << 268.0 << three << 2;
        // Two buttons beside the menu need 268, so a tenth of a pixel less leaves one: 100 + 6 +
        // 56 = 162.
        QTest::newRow("one beside the menu") << 267.9 << three << 1;
        // Below 162 not even one button fits beside the menu, and the count is 0. It stays 0 when
        // there is no room for the overflow button itself, and for an empty list, so the caller
        // never gets a negative number.
        QTest::newRow("only the menu") << 100.0 << three << 0;
        QTest::newRow("nothing at all") << 0.0 << three << 0;
        QTest::newRow("no buttons") << 0.0 << QList<qreal>{} << 0;
    }

    void fittingButtons() {
        QFETCH(qreal, available);
        QFETCH(QList<qreal>, widths);
        QFETCH(int, expected);
        // The last two arguments are the gap and the overflow button's width, in that order.
        QCOMPARE(KdsHeaderBarViewModel::fittingButtonCount(available, widths, 6, 56), expected);
    }

    // The medium bar's menu holds exactly the buttons left out of the row, in the row's order, so
    // that every control stays reachable.
    void overflowHoldsWhatTheRowLeavesOut_data() {
        // The order in which buttons leave the row differs from their order in it. Stats goes
        // first although network stands after it, and with three left the row keeps stock, recall
        // and undo while sound, theme, stats and network move out. The menu lists whatever left in
        // the row's order.
        QTest::addColumn<int>("inlineCount");
        QTest::addColumn<QStringList>("menu");
        QTest::newRow("all inline") << 7 << QStringList{};
        QTest::newRow("stats out") << 6 << QStringList{"stats"};
        QTest::newRow("three inline") << 3 << QStringList{"sound", "theme", "stats", "network"};
        QTest::newRow("none inline") << 0 << QStringList{"stock86",  "sound", "theme",  "recall",
                                                         "undoLast", "stats", "network"};
    }

    void overflowHoldsWhatTheRowLeavesOut() {
        QFETCH(int, inlineCount);
        QFETCH(QStringList, menu);
        KdsHeaderBarViewModel vm;
        vm.setInputs(baseInputs());
        QCOMPARE(valuesOf(vm.overflowEntriesFor(inlineCount), QStringLiteral("action")), menu);
        // Checks each action from both sides: it is in the row exactly when it is not in the menu.
        // If the two functions disagreed, a control would appear twice or could not be reached at
        // all.
        for (const QString& action : KdsHeaderBarViewModel::buttonPriority()) {
            QCOMPARE(KdsHeaderBarViewModel::isInline(action, inlineCount), !menu.contains(action));
        }
    }

    // There are two tickets to undo, so the undo under way is the only reason for the button to be
    // disabled. It stays visible and keeps its slot, as it does with nothing to undo.
    void undoInFlightDisablesTheUndoButton() {
        KdsHeaderBarInputs inputs = baseInputs();
        inputs.completedTicketCount = 2;
        inputs.hasCompletedTickets = true;
        inputs.undoInFlight = true;
        KdsHeaderBarViewModel vm;
        vm.setInputs(inputs);
        QVERIFY(vm.undoButton().value("visible").toBool());
        QVERIFY(!vm.undoButton().value("enabled").toBool());
    }

    // Authenticating is shown red like disconnected: until the link is established it does not
    // count as connected, and there is no third colour.
    void linkStateShowsOnTheDotAndTheNetworkEntry_data() {
        QTest::addColumn<SatelliteConnectionState>("state");
        QTest::addColumn<QRgb>("color");
        QTest::newRow("connected") << SatelliteConnectionState::connected << QRgb(0xFF10B981);
        QTest::newRow("disconnected") << SatelliteConnectionState::disconnected << QRgb(0xFFDC2626);
        QTest::newRow("authenticating") << SatelliteConnectionState::authenticating << QRgb(0xFFDC2626);
    }

    void linkStateShowsOnTheDotAndTheNetworkEntry() {
        QFETCH(SatelliteConnectionState, state);
        QFETCH(QRgb, color);
        KdsHeaderBarInputs inputs = baseInputs();
        inputs.connectionState = state;
        KdsHeaderBarViewModel vm;
        vm.setInputs(inputs);
        QCOMPARE(vm.dotColor(), rgb(color));
        QCOMPARE(vm.connected(), state == SatelliteConnectionState::connected);
        // The menu entry must show the same colour as the dot, as both describe the one link. The
        // network button itself does not turn active in any of these states, so its look does not
        // tell of a lost link.
        QCOMPARE(entry(vm, "network").value("iconColor").value<QColor>(), rgb(color));
        QCOMPARE(entry(vm, "network").value("key").toString(), QStringLiteral("kds_menu_network"));
        QVERIFY(!vm.networkButton().value("active").toBool());
        QCOMPARE(vm.networkButton().value("tooltip").toString(),
                 QStringLiteral("État réseau LAN & Caisse Principale"));
    }

    // Uses one view-model for two sets of inputs, so it also shows that the badge's text and
    // colours are worked out again when the count changes. At 0 the badge is still there, but in
    // muted colours; from there to 12 it turns teal with white.
    void brandAndTicketBadge() {
        KdsHeaderBarInputs inputs = baseInputs();
        KdsHeaderBarViewModel vm;
        vm.setInputs(inputs);
        QCOMPARE(vm.brandText(), QStringLiteral("VELTA KDS · Chez Léon"));
        QCOMPARE(vm.compactBrandText(), QStringLiteral("KDS · Chez Léon"));
        QCOMPARE(vm.ticketCountText(), QStringLiteral("0"));
        QCOMPARE(vm.ticketBadgeFill(), rgb(0xFF222C3D));
        QCOMPARE(vm.ticketBadgeInk(), rgb(0xFFCBD5E1));
        inputs.activeTicketCount = 12;
        vm.setInputs(inputs);
        QCOMPARE(vm.ticketCountText(), QStringLiteral("12"));
        QCOMPARE(vm.ticketBadgeFill(), rgb(0xFF0F766E));
        QCOMPARE(vm.ticketBadgeInk(), rgb(0xFFFFFFFF));
    }

    void stationPillsInTabOrderWithTheirCounts() {
        KdsHeaderBarInputs inputs = baseInputs();
        inputs.selectedStation = KitchenStation::grill;
        inputs.stationCounts = {
            {KitchenStation::all, 5}, {KitchenStation::grill, 2}, {KitchenStation::bar, 3}};
        KdsHeaderBarViewModel vm;
        vm.setInputs(inputs);
        // Three lists are filled in one pass, so that order, counts and selection can be compared
        // separately and a failure names the one that is wrong.
        QStringList keys;
        QList<int> counts;
        QStringList selected;
        for (const QVariant& pill : vm.stationPills()) {
            const QVariantMap p = pill.toMap();
            keys.append(p.value("key").toString());
            counts.append(p.value("count").toInt());
            if (p.value("selected").toBool()) {
                selected.append(p.value("code").toString());
            }
        }
        QCOMPARE(keys,
                 (QStringList{"kds_station_pill_all", "kds_station_pill_chaud", "kds_station_pill_grill",
                              "kds_station_pill_pizza", "kds_station_pill_bar", "kds_station_pill_froid",
                              "kds_station_pill_dessert"}));
        QCOMPARE(counts, (QList<int>{5, 0, 2, 0, 3, 0, 0})); // a missing station counts 0
        // Comparing the whole list checks that grill is selected and also that no second pill is.
        QCOMPARE(selected, QStringList{"grill"});
    }

    // The look has three cases, tried in this order: selected, with tickets, empty. The rows mix
    // them with both themes without covering each pairing.
    void pillStyles_data() {
        QTest::addColumn<bool>("light");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<int>("count");
        QTest::addColumn<QRgb>("fill");
        QTest::addColumn<QRgb>("ink");
        QTest::addColumn<QRgb>("border");
        QTest::addColumn<qreal>("borderWidth");
        QTest::addColumn<QRgb>("badgeFill");
        QTest::addColumn<QRgb>("badgeInk");
        // Selected wins over the count: this row has 4 tickets and the next one 0, and both get
        // the selected style, with the border in the fill's colour and 1.5 wide. The unselected
        // rows have a border of 1.
        QTest::newRow("selected light") << true << true << 4 << QRgb(0xFF0F172A) << QRgb(0xFFFFFFFF)
                                        << QRgb(0xFF0F172A) << 1.5 << QRgb(0xFF334155) << QRgb(0xFFFFFFFF);
        QTest::newRow("selected dark") << false << true << 0 << QRgb(0xFFE2E8F0) << QRgb(0xFF0E1117)
                                       << QRgb(0xFFE2E8F0) << 1.5 << QRgb(0xFF0E1117) << QRgb(0xFFFFFFFF);
        QTest::newRow("with tickets dark") << false << false << 2 << QRgb(0xFF151B24) << QRgb(0xFFF8FAFC)
                                           << QRgb(0xFF334158) << 1.0 << QRgb(0xFF0F766E) << QRgb(0xFFFFFFFF);
        QTest::newRow("empty light") << true << false << 0 << QRgb(0xFFFFFFFF) << QRgb(0xFF0F172A)
                                     << QRgb(0xFFB6C2D2) << 1.0 << QRgb(0xFFF1F4F8) << QRgb(0xFF475569);
    }

    void pillStyles() {
        QFETCH(bool, light);
        QFETCH(bool, selected);
        QFETCH(int, count);
        QFETCH(QRgb, fill);
        QFETCH(QRgb, ink);
        QFETCH(QRgb, border);
        QFETCH(qreal, borderWidth);
        QFETCH(QRgb, badgeFill);
        QFETCH(QRgb, badgeInk);
        KdsHeaderBarInputs inputs = baseInputs();
        inputs.lightMode = light;
        // The unselected case needs some other station selected, since there is always one; "all"
        // serves for that and leaves pizza to its count.
        inputs.selectedStation = selected ? KitchenStation::pizza : KitchenStation::all;
        inputs.stationCounts = {{KitchenStation::pizza, count}};
        KdsHeaderBarViewModel vm;
        vm.setInputs(inputs);
        // Pizza is fourth in tab order, after all, chaud and grill, hence index 3. The code is
        // compared first, so a changed order fails there and not with a puzzling colour.
        const QVariantMap pill = vm.stationPills().at(3).toMap();
        QCOMPARE(pill.value("code").toString(), QStringLiteral("pizza"));
        QCOMPARE(pill.value("label").toString(), QStringLiteral("Four / Pizza"));
        QCOMPARE(pill.value("selected").toBool(), selected);
        QCOMPARE(pill.value("fill").value<QColor>(), rgb(fill));
        QCOMPARE(pill.value("ink").value<QColor>(), rgb(ink));
        QCOMPARE(pill.value("border").value<QColor>(), rgb(border));
        QCOMPARE(pill.value("borderWidth").toReal(), borderWidth);
        QCOMPARE(pill.value("badgeFill").value<QColor>(), rgb(badgeFill));
        QCOMPARE(pill.value("badgeInk").value<QColor>(), rgb(badgeInk));
    }

    void clockTickNotifiesOnlyTheClock() {
        KdsHeaderBarInputs inputs = baseInputs();
        KdsHeaderBarViewModel vm;
        vm.setInputs(inputs);
        QCOMPARE(vm.clockText(), QStringLiteral("12:05:07"));
        // The spies are attached after the first setInputs(), so the notifications of the initial
        // fill are not counted.
        QSignalSpy changed(&vm, &KdsHeaderBarViewModel::changed);
        QSignalSpy clock(&vm, &KdsHeaderBarViewModel::clockChanged);
        // Only the time moves on, by one second. The general signal must stay silent, because
        // otherwise whatever is bound to it, such as pills and buttons, would be evaluated again
        // each second.
        inputs.now = inputs.now.addSecs(1);
        vm.setInputs(inputs);
        QCOMPARE(vm.clockText(), QStringLiteral("12:05:08"));
        QCOMPARE(clock.count(), 1);
        QCOMPARE(changed.count(), 0);
        // The same inputs once more change nothing, so the clock's signal is not raised again. The
        // later count of 1 for the general signal shows that it was silent here as well.
        vm.setInputs(inputs);
        QCOMPARE(clock.count(), 1);
        // The reverse case: a new ticket count raises the general signal and leaves the clock's
        // alone, so the two notifications are separate in both directions.
        inputs.activeTicketCount = 1;
        vm.setInputs(inputs);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(clock.count(), 1);
    }
};

// Starts the tests under an application object. The generated file included after it holds the
// code for the test class, which is declared here and not in a header.
QTEST_MAIN(TestKdsHeaderBarViewModel)
#include "tst_kds_header_bar_view_model.moc"
