// The all-day bar loaded from its real QML offscreen (its texts, amber chips, compact title and short
// height), plus two checks for all the board's views: every icon name they use is a ligature of the
// bundled icon font, and a QML warning really fails a test.

#include "rules/kds_board_logic.h"
#include "rules/kds_station_tab.h"
#include "screens/board/views/kds_all_day_bar_view_model.h"
#include "screens/board/views/kds_header_bar_view_model.h"
#include "screens/board/views/kds_ticket_card_view_model.h"
#include "view_fixtures.h"
#include "views_qml_harness.h"

#include <QDirIterator>
#include <QFile>
#include <QFontMetricsF>
#include <QPointer>
#include <QQmlComponent>
#include <QRegularExpression>
#include <QTest>

using namespace velta;
using namespace velta::testing;

// The "after" column of chipsFollowNewQuantitiesInPlace_data carries this list through QTest's
// table, which stores column values by meta-type. The macro specialises a Qt template, so it
// stands at global scope and spells the type with its full namespace.
Q_DECLARE_METATYPE(QList<velta::AllDayProductionItem>)

namespace {

// A 700 px strip of `chips` long dish names, most first, mirrored when asked.
bool loadLongStrip(ViewsHarness& harness, KdsAllDayBarViewModel& vm, int chips, bool mirrored) {
    QList<AllDayProductionItem> items;
    for (int i = 0; i < chips; ++i) {
        // Quantities fall by one per chip, so 12 chips run from 12 down to 1 and the list is
        // already largest first. A count above 12 would bring in a zero or negative quantity.
        items.append({QStringLiteral("Entrecôte grillée %1").arg(i), 12.0 - i});
    }
    vm.setItems(items, KitchenStation::grill);
    // A failed load is reported through the return value, because a QVERIFY in a helper leaves
    // only the helper. Callers wrap the call in QVERIFY to stop the test itself.
    if (harness.load(QStringLiteral("KdsAllDayBar"), vmProperty(&vm), 700) == nullptr) {
        return false;
    }
    if (mirrored) {
        harness.mirror();
    }
    return true;
}

} // namespace

// Any warning printed during a test fails it.
class TestKdsAllDayBarQml : public velta::testing::WarningFreeTestCase {
    Q_OBJECT

private slots:
    void emptyTexts_data() {
        QTest::addColumn<int>("ready");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing ready") << 0 << "Aucun plat à lancer sur ce poste";
        QTest::newRow("two at the pass") << 2 << "Aucune cuisson en attente · 2 ticket(s) prêt(s) au passe";
    }

    // No setItems call is made, so the bar has no dish to show and the text depends on the ready
    // count alone. The view model is declared before the harness, here and in the other tests:
    // locals are destroyed in reverse order, so the model outlives the harness and bindings cannot
    // lose it while the harness still exists.
    void emptyTexts() {
        QFETCH(int, ready);
        QFETCH(QString, text);
        KdsAllDayBarViewModel vm;
        ViewsHarness harness;
        vm.setReadyTicketCount(ready);
        QQuickItem* bar = harness.load(QStringLiteral("KdsAllDayBar"), vmProperty(&vm), 1000);
        QVERIFY2(bar != nullptr, qPrintable(harness.lastError()));
        QCOMPARE(bar->objectName(), QStringLiteral("kds_all_day_bar"));
        QQuickItem* empty = harness.find(QStringLiteral("kds_all_day_empty"));
        QVERIFY(ViewsHarness::isShown(empty));
        QCOMPARE(empty->property("text").toString(), text);
        QVERIFY(!ViewsHarness::isShown(harness.find(QStringLiteral("kds_all_day_scroller"))));
    }

    // The two quantities sit either side of the amber limit: 3 is hot, 2.5 is not. They also pin
    // the number format, a whole figure without decimals ("3×") and a fraction with a decimal
    // comma ("2,5×").
    void chipsInOrderHotOnesAmber() {
        KdsAllDayBarViewModel vm;
        ViewsHarness harness;
        vm.setItems({{QStringLiteral("Entrecôte"), 3}, {QStringLiteral("Burger"), 2.5}},
                    KitchenStation::grill);
        QQuickItem* bar = harness.load(QStringLiteral("KdsAllDayBar"), vmProperty(&vm), 1000);
        QVERIFY(bar != nullptr);
        QVERIFY(!ViewsHarness::isShown(harness.find(QStringLiteral("kds_all_day_empty"))));
        QQuickItem* hot = harness.find(QStringLiteral("kds_all_day_chip_0"));
        QQuickItem* plain = harness.find(QStringLiteral("kds_all_day_chip_1"));
        QVERIFY(ViewsHarness::isShown(hot) && ViewsHarness::isShown(plain));
        QVERIFY(sceneXOf(hot) < sceneXOf(plain));
        QCOMPARE(accessibleName(hot), QStringLiteral("3× Entrecôte"));
        QCOMPARE(accessibleName(plain), QStringLiteral("2,5× Burger"));
        QCOMPARE(borderOf(hot), rgb(0xFFD97706));
        // An ordinary chip uses two different colours, one for its border and a darker one for its
        // quantity, while a hot chip uses the same amber for both.
        QCOMPARE(borderOf(plain), rgb(0xFF334158));
        QCOMPARE(ViewsHarness::findIn(hot, QStringLiteral("kds_all_day_quantity"))
                     ->property("color")
                     .value<QColor>(),
                 rgb(0xFFD97706));
        QCOMPARE(ViewsHarness::findIn(plain, QStringLiteral("kds_all_day_quantity"))
                     ->property("color")
                     .value<QColor>(),
                 rgb(0xFF222C3D));
        QCOMPARE(markupTexts(bar), QStringList()); // dish names are shown as typed
    }

    // In a rush every ticket changes a quantity: with as many dishes as before the chips keep their
    // items and show the new figures and colour; a dish done drops its chip and a new dish adds one,
    // without a QML warning from a chip on its way out.
    void chipsFollowNewQuantitiesInPlace_data() {
        // Each row is the state after an update that starts from steak 3 and burger 2. The length
        // of "names" doubles as the expected number of chips, so "names" and "borders" must stay
        // the same length. "kept" is true only where the dish count stays at two; false means that
        // item identity is not checked, not that the chips must be new.
        QTest::addColumn<QList<AllDayProductionItem>>("after");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<QRgb>>("borders");
        QTest::addColumn<bool>("kept");
        const QString steak = QStringLiteral("Entrecôte");
        const QString burger = QStringLiteral("Burger");
        QTest::newRow("burger turns hot")
            << QList<AllDayProductionItem>{{steak, 3}, {burger, 4}}
            << QStringList{"3× Entrecôte", "4× Burger"} << QList<QRgb>{0xFFD97706, 0xFFD97706} << true;
        QTest::newRow("steak cools down")
            << QList<AllDayProductionItem>{{steak, 1}, {burger, 2}}
            << QStringList{"1× Entrecôte", "2× Burger"} << QList<QRgb>{0xFF334158, 0xFF334158} << true;
        QTest::newRow("burgers done") << QList<AllDayProductionItem>{{steak, 3}}
                                      << QStringList{"3× Entrecôte"} << QList<QRgb>{0xFFD97706} << false;
        QTest::newRow("fries added") << QList<AllDayProductionItem>{{steak, 3},
                                                                    {burger, 2},
                                                                    {QStringLiteral("Frites"), 1}}
                                     << QStringList{"3× Entrecôte", "2× Burger", "1× Frites"}
                                     << QList<QRgb>{0xFFD97706, 0xFF334158, 0xFF334158} << false;
    }

    void chipsFollowNewQuantitiesInPlace() {
        QFETCH(QList<AllDayProductionItem>, after);
        QFETCH(QStringList, names);
        QFETCH(QList<QRgb>, borders);
        QFETCH(bool, kept);
        KdsAllDayBarViewModel vm;
        ViewsHarness harness;
        vm.setItems({{QStringLiteral("Entrecôte"), 3}, {QStringLiteral("Burger"), 2}}, KitchenStation::grill);
        QVERIFY(harness.load(QStringLiteral("KdsAllDayBar"), vmProperty(&vm), 1000) != nullptr);
        // A QPointer turns null when its item is destroyed. If the update rebuilt the chip, the
        // later comparison would therefore meet null or another item, never a dangling address
        // that might match by chance.
        const QPointer<QQuickItem> first = harness.find(QStringLiteral("kds_all_day_chip_0"));
        QVERIFY(first != nullptr);

        vm.setItems(after, KitchenStation::grill);
        // Chips are numbered from 0, so the index equal to the expected count is the first that
        // must not exist. With "burgers done" one name is expected and the wait lasts until chip_1
        // is gone; removed items may go only once the event loop runs, hence the retry instead of
        // a single check.
        QTRY_VERIFY(harness.find(QStringLiteral("kds_all_day_chip_%1").arg(names.size())) == nullptr);
        if (kept) {
            QCOMPARE(harness.find(QStringLiteral("kds_all_day_chip_0")), first.data());
        }
        // Chips are looked up again after the update, so the same checks hold for kept, added and
        // rebuilt items.
        for (int i = 0; i < names.size(); ++i) {
            QQuickItem* chip = harness.find(QStringLiteral("kds_all_day_chip_%1").arg(i));
            QVERIFY2(chip != nullptr, qPrintable(names.at(i)));
            QCOMPARE(accessibleName(chip), names.at(i));
            QCOMPARE(borderOf(chip), rgb(borders.at(i)));
        }
    }

    // The chips overflow a narrow bar: it opens on the first (largest) chip, on the left or, right to
    // left, on the right; the last chip is out of view until the cook scrolls.
    void chipsStartAtTheLeadingEdge_data() {
        QTest::addColumn<bool>("mirrored");
        QTest::newRow("left to right") << false;
        QTest::newRow("right to left") << true;
    }

    void chipsStartAtTheLeadingEdge() {
        QFETCH(bool, mirrored);
        KdsAllDayBarViewModel vm;
        ViewsHarness harness;
        // With 12 chips the last one is chip_11; changing the count means changing that name too.
        QVERIFY(loadLongStrip(harness, vm, 12, mirrored));
        QQuickItem* scroller = harness.find(QStringLiteral("kds_all_day_scroller"));
        QQuickItem* first = harness.find(QStringLiteral("kds_all_day_chip_0"));
        QQuickItem* last = harness.find(QStringLiteral("kds_all_day_chip_11"));
        QVERIFY(scroller != nullptr && first != nullptr && last != nullptr);
        // Waits for the strip to settle at its starting position. The checks on the last chip and
        // on the order come after it, since they would mean little on an unsettled layout.
        QTRY_VERIFY(fullyInView(first, scroller));
        QVERIFY(!fullyInView(last, scroller));
        // One comparison covers both directions: left to right the first chip has the smaller x,
        // so false is compared with false; mirrored it has the larger x, so true with true.
        QCOMPARE(sceneXOf(first) > sceneXOf(last), mirrored);
    }

    // A strip with more chips than room shows a fading chevron edge on the side that hides some; the
    // edges are signs, not buttons, so a flick that starts on one still moves the strip. Nothing
    // shows when every chip fits.
    void chipStripEdgesSignWhatLiesBeyond_data() {
        QTest::addColumn<bool>("mirrored");
        QTest::addColumn<int>("chips");
        QTest::newRow("left to right") << false << 12;
        QTest::newRow("right to left") << true << 12;
        QTest::newRow("all chips fit") << false << 2;
    }

    void chipStripEdgesSignWhatLiesBeyond() {
        QFETCH(bool, mirrored);
        QFETCH(int, chips);
        KdsAllDayBarViewModel vm;
        ViewsHarness harness;
        QVERIFY(loadLongStrip(harness, vm, chips, mirrored));
        QQuickItem* scroller = harness.find(QStringLiteral("kds_all_day_scroller"));
        QQuickItem* left = harness.find(QStringLiteral("kds_all_day_edge_left"));
        QQuickItem* right = harness.find(QStringLiteral("kds_all_day_edge_right"));
        QVERIFY(scroller != nullptr && left != nullptr && right != nullptr);
        // The edge items are named by physical side, while the expectations follow reading order:
        // the leading edge is where the first chip starts, which is the right one when mirrored.
        QQuickItem* leading = mirrored ? right : left;
        QQuickItem* trailing = mirrored ? left : right;
        // Edge visibility depends on the scroll position, so the first chip must be in view before
        // the leading edge can be expected to be hidden.
        QTRY_VERIFY(fullyInView(harness.find(QStringLiteral("kds_all_day_chip_0")), scroller));
        QVERIFY(!ViewsHarness::isShown(leading));
        // In these rows only the 12-chip strips overflow the 700 px bar; two chips fit, so neither
        // edge may show and there is nothing to scroll.
        QCOMPARE(ViewsHarness::isShown(trailing), chips > 2);
        if (chips <= 2) {
            return;
        }
        QVERIFY(!trailing->isEnabled()); // lets the flick through to the strip
        // Scrolled to the far end: the other side now hides the first chips.
        const qreal maxX = scroller->property("contentWidth").toReal() - scroller->width();
        // The largest offset is content width minus visible width: 1800 px of chips in a 600 px
        // view would give 1200. Mirrored, the first chip lies at the right end of the content, so
        // the far end is offset 0 instead.
        scroller->setProperty("contentX", mirrored ? 0.0 : maxX);
        QTRY_VERIFY(ViewsHarness::isShown(leading));
        QVERIFY(!ViewsHarness::isShown(trailing));
    }

    // Each row after the first changes one dimension: the narrow width brings the compact title
    // but keeps the 52 px height, and the low window cuts the height to 42 px but keeps the full
    // title.
    void sizes_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("windowHeight");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<bool>("compact");
        QTest::newRow("wide") << 1000.0 << 720.0 << 52.0 << false;
        QTest::newRow("550 wide: the flame alone") << 550.0 << 720.0 << 52.0 << true;
        QTest::newRow("450 high") << 1000.0 << 450.0 << 42.0 << false;
    }

    void sizes() {
        QFETCH(qreal, width);
        QFETCH(qreal, windowHeight);
        QFETCH(qreal, height);
        QFETCH(bool, compact);
        KdsAllDayBarViewModel vm;
        ViewsHarness harness;
        vm.setItems({{QStringLiteral("Frites"), 4}}, KitchenStation::all);
        QQuickItem* bar =
            harness.load(QStringLiteral("KdsAllDayBar"), vmProperty(&vm), width, 0, windowHeight);
        QVERIFY(bar != nullptr);
        QCOMPARE(bar->height(), height);
        QQuickItem* badge = harness.find(QStringLiteral("kds_all_day_compact_badge"));
        // The badge is expected to be absent from the item tree, not merely hidden, when the bar
        // is wide, so the test is for null.
        QCOMPARE(badge != nullptr, compact);
        if (compact) {
            // The pointer is sent to (19, 19) below, which is the horizontal middle of this 38 px
            // width.
            QCOMPARE(badge->width(), 38.0);
            QCOMPARE(accessibleName(badge), QStringLiteral("À produire"));
            // Its tooltip on hover.
            QTest::mouseMove(&harness.window(), badge->mapToScene(QPointF(19, 19)).toPoint());
            // A tooltip can open after a delay, so the check is retried for up to three seconds.
            QTRY_VERIFY_WITH_TIMEOUT(toolTipShown(badge), 3000);
            QCOMPARE(toolTipText(badge), QStringLiteral("À produire"));
        }
    }

    // Every icon the views draw must be a ligature of the bundled Material Icons font, or the cook
    // sees its name spelt out instead of a picture.
    void everyIconNameIsALigatureOfTheIconFont() {
        prepareViewsTestEnvironment();
        QSet<QString> names;
        // Names from the rules and view-models.
        for (const KdsStationTab& tab : KdsStationTab::tabs()) {
            names.insert(tab.icon);
        }
        // One name per order channel; a channel added to the rules has to be added here for its
        // icon to be covered.
        for (const char* channel : {"dineIn", "takeaway", "delivery", "kiosk", "counter"}) {
            names.insert(KdsBoardLogic::channelIcon(QString::fromLatin1(channel)));
        }
        KitchenOrder order = sampleTicket();
        for (const KitchenStatus status :
             {KitchenStatus::held, KitchenStatus::ready, KitchenStatus::pending}) {
            order.status = status;
            names.insert(KdsTicketCardViewModel::_resolveBumpAction(order).icon);
        }
        // Set after the status loop because the flag stays on the order: set earlier, it would
        // apply to the three status cases as well.
        order.isVoidNotice = true;
        names.insert(KdsTicketCardViewModel::_resolveBumpAction(order).icon);
        // Both values are tried so that buttons whose icon depends on sound, theme or stock state
        // give the icon of each state.
        for (const bool flag : {false, true}) {
            KdsHeaderBarViewModel header;
            KdsHeaderBarInputs inputs;
            inputs.soundEnabled = flag;
            inputs.lightMode = flag;
            inputs.outOfStockCount = flag ? 1 : 0;
            inputs.completedTicketCount = 1;
            header.setInputs(inputs);
            for (const QVariantMap& button :
                 {header.stockButton(), header.soundButton(), header.themeButton(), header.recallButton(),
                  header.undoButton(), header.networkButton()}) {
                names.insert(button.value(QStringLiteral("icon")).toString());
            }
        }
        // Names written in the QML itself.
        const QRegularExpression literal(QStringLiteral(R"re((?:name|icon):\s*"([a-z0-9_]+)")re"));
        QDirIterator files(QStringLiteral(":/qt-project.org/imports/Velta/Board/qml"),
                           {QStringLiteral("*.qml")});
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            for (auto match = literal.globalMatch(text); match.hasNext();) {
                names.insert(match.next().captured(1));
            }
        }
        // A button map without an icon entry gives an empty string, which is no icon name.
        names.remove(QString());
        // A wrong resource folder makes the loop above run zero times without an error. This
        // minimum makes the test fail when too few names were collected, instead of passing with
        // little to check.
        QVERIFY(names.size() > 25);

        QFont font(QStringLiteral("Material Icons"));
        // The pixel size fixes the width limit used below: one glyph advances 24 px, and 24.5
        // leaves half a pixel for rounding. Change both together.
        font.setPixelSize(24);
        const QFontMetricsF metrics(font);
        QStringList spelt;
        for (const QString& name : std::as_const(names)) {
            // A ligature draws one 24-pixel glyph; an unknown name draws its letters.
            if (metrics.horizontalAdvance(name) > 24.5) {
                spelt.append(name);
            }
        }
        // Offending names are gathered first, so one failure lists them all.
        QVERIFY2(spelt.isEmpty(), qPrintable(spelt.join(u' ')));
    }

    // The binding reads a property of an undefined identifier, which makes the engine print a
    // ReferenceError yet still create the object. That is why creation must succeed here while a
    // warning is expected.
    void aQmlWarningIsSeenByTheGuard() {
        {
            QQmlEngine engine;
            QQmlComponent component(&engine);
            // The URL only names the source in messages; the QML comes from the string and no such
            // file is read.
            component.setData("import QtQuick\nItem { property int probe: missing.y }",
                              QUrl(QStringLiteral("file:///guard_check.qml")));
            std::unique_ptr<QObject> object(component.create());
            QVERIFY2(object != nullptr, qPrintable(component.errorString()));
        }
        // Checked once the inner block has destroyed the object, component and engine. Without the
        // clear that follows, the guard would fail this test for the very warning it provokes.
        QVERIFY(!warningGuard().warnings().isEmpty());
        warningGuard().clear(); // expected here
    }

private:
    // Scene coordinates make items with different parents comparable, and they include any scroll
    // offset.
    static qreal sceneXOf(QQuickItem* item) { return item->mapToScene(QPointF(0, 0)).x(); }

    // QML attached objects are QObject children of the item they are attached to, so they can be
    // found by class name. A partial match is enough: "Accessible" finds QQuickAccessibleAttached.
    // The result is null when the item has no such object; the item itself must not be null.
    static QObject* attached(QQuickItem* item, const char* className) {
        for (QObject* child : item->children()) {
            if (QByteArray(child->metaObject()->className()).contains(className)) {
                return child;
            }
        }
        return nullptr;
    }

    // A missing attached object gives an empty string, so the caller's comparison fails with a
    // readable message instead of a crash.
    static QString accessibleName(QQuickItem* item) {
        QObject* accessible = attached(item, "Accessible");
        return accessible != nullptr ? accessible->property("name").toString() : QString();
    }

    static QString toolTipText(QQuickItem* item) {
        QObject* tip = attached(item, "ToolTipAttached");
        return tip != nullptr ? tip->property("text").toString() : QString();
    }

    // A rectangle's border is a grouped property held in its own object, so its colour takes two
    // reads. An item without a border gives an invalid colour, which equals none of the expected
    // ones.
    static QColor borderOf(QQuickItem* item) {
        QObject* border = item->property("border").value<QObject*>();
        return border != nullptr ? border->property("color").value<QColor>() : QColor();
    }
};

// Generates main() with a Qt application object and runs the private slots as tests. The class is
// declared in a source file, so its moc output has to be included below it.
QTEST_MAIN(TestKdsAllDayBarQml)
#include "tst_kds_all_day_bar_qml.moc"
