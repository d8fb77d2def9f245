// The all-day bar's rules in its view-model: the two empty texts, the chips in order with the hot
// ones (3 portions or more) in amber, and the size classes.

#include "screens/board/views/kds_all_day_bar_view_model.h"
#include "view_fixtures.h"

#include <QSignalSpy>
#include <QTest>

using namespace velta;
using velta::testing::rgb;

// Each test feeds a fresh view-model through its setters and reads back the texts, colours and
// chip maps that the view would bind to, so no QML scene is needed. The data-driven tests pair a
// _data method, which fills the table, with a method of the same name that runs once per row. The
// size rules are tested through a static layout function that takes only a width and a height, and
// the spy-based tests count changed signals to pin down when the view is told to refresh.
class TestKdsAllDayBarViewModel : public QObject {
    Q_OBJECT

private slots:
    void emptyText_data() {
        QTest::addColumn<int>("ready");
        QTest::addColumn<QString>("text");
        // With no ready tickets the sentence is a different one, not the counting text with a zero
        // in it.
        QTest::newRow("nothing ready") << 0 << "Aucun plat à lancer sur ce poste";
        QTest::newRow("two ready") << 2 << "Aucune cuisson en attente · 2 ticket(s) prêt(s) au passe";
        // The wording stays the same for one ticket as for two, because the "(s)" is part of the
        // text and no plural form is chosen.
        QTest::newRow("one ready") << 1 << "Aucune cuisson en attente · 1 ticket(s) prêt(s) au passe";
    }

    void emptyText() {
        QFETCH(int, ready);
        QFETCH(QString, text);
        KdsAllDayBarViewModel vm;
        vm.setReadyTicketCount(ready);
        // No items are ever set here, so a new view-model must count as empty and the text depends
        // on the ready count alone.
        QVERIFY(!vm.hasItems());
        QCOMPARE(vm.emptyText(), text);
    }

    void hotChipsFromThreePortions_data() {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<bool>("light");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hot");
        QTest::addColumn<QRgb>("border");
        QTest::addColumn<qreal>("borderWidth");
        QTest::addColumn<QRgb>("boxFill");
        QTest::addColumn<QRgb>("boxInk");
        // A fractional quantity keeps its decimals and is written with a comma: 2.5 gives "2,5×".
        QTest::newRow("2.5 neutral dark") << 2.5 << false << "2,5×" << false << QRgb(0xFF334158) << 1.0
                                          << QRgb(0xFF222C3D) << QRgb(0xFFF8FAFC);
        // The text rounds but the threshold does not. 2.999 is shown as "3×" yet stays neutral, so
        // the hot test must compare the raw quantity and not the displayed one.
        QTest::newRow("2.999 neutral light") << 2.999 << true << "3×" << false << QRgb(0xFFB6C2D2) << 1.0
                                             << QRgb(0xFFE2E8F0) << QRgb(0xFF0F172A);
        // Exactly 3 is already hot, which makes the limit inclusive. The border also thickens from
        // 1.0 to 1.4, so colour is not the only sign.
        QTest::newRow("3 hot") << 3.0 << false << "3×" << true << QRgb(0xFFD97706) << 1.4 << QRgb(0xFFD97706)
                               << QRgb(0xFF0F172A);
        // Hot chips look the same in both themes: this light row expects the same border, fill and
        // ink as the dark row above.
        QTest::newRow("12 hot light") << 12.0 << true << "12×" << true << QRgb(0xFFD97706) << 1.4
                                      << QRgb(0xFFD97706) << QRgb(0xFF0F172A);
    }

    void hotChipsFromThreePortions() {
        QFETCH(double, quantity);
        QFETCH(bool, light);
        QFETCH(QString, text);
        QFETCH(bool, hot);
        QFETCH(QRgb, border);
        QFETCH(qreal, borderWidth);
        QFETCH(QRgb, boxFill);
        QFETCH(QRgb, boxInk);
        KdsAllDayBarViewModel vm;
        vm.setLight(light);
        vm.setItems({{QStringLiteral("Burger"), quantity}}, KitchenStation::grill);
        // A failed QVERIFY leaves the test here, before first() is called on the list of chips.
        QVERIFY(vm.hasItems());
        const QVariantMap chip = vm.chips().first().toMap();
        QCOMPARE(chip.value("quantityText").toString(), text);
        QCOMPARE(chip.value("label").toString(), QStringLiteral("Burger"));
        QCOMPARE(chip.value("hot").toBool(), hot);
        QCOMPARE(chip.value("border").value<QColor>(), rgb(border));
        QCOMPARE(chip.value("borderWidth").toReal(), borderWidth);
        QCOMPARE(chip.value("quantityFill").value<QColor>(), rgb(boxFill));
        QCOMPARE(chip.value("quantityInk").value<QColor>(), rgb(boxInk));
        // The accessible name joins the displayed quantity and the label with a space, for example
        // "2,5× Burger".
        QCOMPARE(chip.value("accessibleName").toString(), text + QStringLiteral(" Burger"));
    }

    void chipsKeepTheGivenOrderAndFollowThePalette() {
        KdsAllDayBarViewModel vm;
        // The input is not alphabetical, and two entries share the quantity 3, so sorting by label
        // would put Burger before Salade and fail the comparison below.
        vm.setItems(
            {{QStringLiteral("Salade"), 5}, {QStringLiteral("Burger"), 3}, {QStringLiteral("burger bis"), 3}},
            KitchenStation::all);
        QStringList labels;
        for (const QVariant& chip : vm.chips()) {
            labels.append(chip.toMap().value("label").toString());
        }
        QCOMPARE(labels, (QStringList{"Salade", "Burger", "burger bis"}));
        QCOMPARE(vm.bandColor(), rgb(0xFF141B26));
        QCOMPARE(vm.titleBadgeFill(), rgb(0xFF1F2937));
        // The spy starts after setItems, so the count below covers the theme switch alone. One
        // signal must stand for the whole palette change.
        QSignalSpy changed(&vm, &KdsAllDayBarViewModel::changed);
        vm.setLight(true);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(vm.bandColor(), rgb(0xFFE7ECF3));
        QCOMPARE(vm.titleBadgeFill(), rgb(0xFF0F172A));
        // The last chip holds 3 portions and is read again after the switch, so its box must still
        // be amber in the light theme.
        QCOMPARE(vm.chips().last().toMap().value("quantityFill").value<QColor>(), rgb(0xFFD97706));
        QCOMPARE(vm.flameColor(), rgb(0xFFD97706));
        QCOMPARE(vm.titleText(), QStringLiteral("À PRODUIRE"));
        QCOMPARE(vm.compactTitle(), QStringLiteral("À produire"));
    }

    void sameValuesDoNotNotify() {
        KdsAllDayBarViewModel vm;
        const QList<AllDayProductionItem> items{{QStringLiteral("Frites"), 3}};
        vm.setItems(items, KitchenStation::all);
        vm.setReadyTicketCount(1);
        QSignalSpy changed(&vm, &KdsAllDayBarViewModel::changed);
        vm.setItems(items, KitchenStation::all);
        vm.setReadyTicketCount(1);
        // A new view-model starts dark, so setting dark again is no change and must stay silent
        // like the two repeated calls before it.
        vm.setLight(false);
        QCOMPARE(changed.count(), 0);
        // Emptying the list is a real change: it notifies once and leaves no chips behind,
        // although the ready count is still 1.
        vm.setItems({}, KitchenStation::all);
        QCOMPARE(changed.count(), 1);
        QVERIFY(!vm.hasItems());
        QVERIFY(vm.chips().isEmpty());
    }

    void sizeClasses_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<qreal>("barHeight");
        QTest::addColumn<qreal>("padding");
        QTest::addColumn<qreal>("badgeWidth");
        QTest::addColumn<qreal>("badgeHeight");
        QTest::addColumn<qreal>("gap");
        QTest::addColumn<qreal>("chip");
        QTest::addColumn<qreal>("box");
        QTest::addColumn<qreal>("font");
        // The values are written with a decimal point because QTest checks the type of each one
        // against its column, and a plain 1000 would be an int.
        QTest::newRow("wide") << 1000.0 << 720.0 << false << 52.0 << 12.0 << 38.0 << 38.0 << 10.0 << 38.0
                              << 28.0 << 15.0;
        // Together with the 550 row this brackets the width limit: 600 still gives the wide
        // layout. Only the compact flag and the gap, 8 instead of 10, depend on the width.
        QTest::newRow("600 is not compact")
            << 600.0 << 720.0 << false << 52.0 << 12.0 << 38.0 << 38.0 << 10.0 << 38.0 << 28.0 << 15.0;
        QTest::newRow("550 compact") << 550.0 << 720.0 << true << 52.0 << 12.0 << 38.0 << 38.0 << 8.0 << 38.0
                                     << 28.0 << 15.0;
        // The height drives the other sizes: at 450 the bar drops from 52 to 42 and the font from
        // 15 to 13.5, while the gap keeps its wide value of 10.
        QTest::newRow("450 high") << 1000.0 << 450.0 << false << 42.0 << 10.0 << 34.0 << 32.0 << 10.0 << 32.0
                                  << 24.0 << 13.5;
        QTest::newRow("500 high is not short")
            << 1000.0 << 500.0 << false << 52.0 << 12.0 << 38.0 << 38.0 << 10.0 << 38.0 << 28.0 << 15.0;
        // Both classes apply at once and do not interfere: the gap of 8 comes from the width, the
        // bar height of 42 from the height.
        QTest::newRow("compact and short")
            << 500.0 << 400.0 << true << 42.0 << 10.0 << 34.0 << 32.0 << 8.0 << 32.0 << 24.0 << 13.5;
    }

    void sizeClasses() {
        QFETCH(qreal, width);
        QFETCH(qreal, height);
        QFETCH(bool, compact);
        QFETCH(qreal, barHeight);
        QFETCH(qreal, padding);
        QFETCH(qreal, badgeWidth);
        QFETCH(qreal, badgeHeight);
        QFETCH(qreal, gap);
        QFETCH(qreal, chip);
        QFETCH(qreal, box);
        QFETCH(qreal, font);
        const KdsAllDayBarLayout l = KdsAllDayBarViewModel::layout(width, height);
        QCOMPARE(l.compact, compact);
        QCOMPARE(l.barHeight, barHeight);
        QCOMPARE(l.sidePadding, padding);
        QCOMPARE(l.compactBadgeWidth, badgeWidth);
        QCOMPARE(l.compactBadgeHeight, badgeHeight);
        QCOMPARE(l.ruleGap, gap);
        QCOMPARE(l.chipHeight, chip);
        QCOMPARE(l.quantityBoxHeight, box);
        QCOMPARE(l.quantityFontSize, font);
        // These two heights have no column in the table. They are tied to the layout's own isShort
        // flag: 20 and 32 when it is set, otherwise 26 and 36.
        QCOMPARE(l.ruleHeight, l.isShort ? 20.0 : 26.0);
        QCOMPARE(l.titleHeight, l.isShort ? 32.0 : 36.0);
    }
};

QTEST_MAIN(TestKdsAllDayBarViewModel)
#include "tst_kds_all_day_bar_view_model.moc"
