// The header bar loaded from its real QML offscreen: its width classes at 1000, 899, 700 and 390
// pixels and a 480-pixel-high window, each control found by its key and wired to its signal, the undo
// button and menu entry only with completed tickets, the overflow menu, the station pills, tooltips on
// hover and press-and-hold, and a clock that does not push its neighbours around.

#include "screens/board/views/kds_header_bar_view_model.h"
#include "ui/kds_surface_palette.h"
#include "view_fixtures.h"
#include "views_qml_harness.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

using namespace velta;
using namespace velta::testing;

namespace {

// Builds the inputs shared by the tests here. hasCompletedTickets is derived from the count, so
// the two cannot contradict each other: 0 gives false, 2 gives true. Only "all" and "grill" get a
// count; the other stations are left out of the map on purpose, since the pills must still appear
// without one. The time chosen shows as 12:23:07 on the clock, which widthClasses() compares.
KdsHeaderBarInputs inputsWith(int completed, bool connected = true) {
    KdsHeaderBarInputs inputs;
    inputs.storeName = QStringLiteral("Le Comptoir Saint-Michel");
    inputs.connectionState =
        connected ? SatelliteConnectionState::connected : SatelliteConnectionState::disconnected;
    inputs.activeTicketCount = 4;
    inputs.now = serviceTime(23, 7);
    inputs.selectedStation = KitchenStation::grill;
    inputs.stationCounts = {{KitchenStation::all, 4}, {KitchenStation::grill, 3}};
    inputs.completedTicketCount = completed;
    inputs.hasCompletedTickets = completed > 0;
    inputs.outOfStockCount = 3;
    return inputs;
}

// Left edge of an item in scene coordinates, so that items with different parents, such as a pill
// inside the scrolling row and an edge lying over it, can be compared directly. It stays the
// physical left in a mirrored bar too.
qreal sceneX(QQuickItem* item) {
    return item->mapToScene(QPointF(0, 0)).x();
}

// The menu's popup item, where its entries live once it is open.
QQuickItem* menuItemByKey(QQuickItem* bar, const QString& key) {
    // The bar must have its overflow button, because the result is used at once; a button without
    // a menu gives null instead.
    QObject* menu = ViewsHarness::findIn(bar, QStringLiteral("kds_overflow_menu_btn"))
                        ->findChild<QObject*>(QStringLiteral("kds_overflow_menu"));
    if (menu == nullptr) {
        return nullptr;
    }
    // An open popup is drawn in the window's overlay, not under the bar, so a search from the bar
    // would miss its entries. The search starts at the popup's content item and climbs one parent
    // at a time, each step covering a wider subtree, until the key is found or there is no parent
    // left. The menu has to be open before this is called.
    auto* popupItem = menu->property("contentItem").value<QQuickItem*>();
    for (QQuickItem* at = popupItem; at != nullptr; at = at->parentItem()) {
        if (QQuickItem* found = ViewsHarness::findIn(at, key)) {
            return found;
        }
    }
    return nullptr;
}

// The pills wholly visible in the station row and clear of the fading edges shown over it.
QStringList pillsInClearView(QQuickItem* bar, const QStringList& codes) {
    // The limits start as the row's own left and right sides and move inwards only for an edge
    // that is shown, since a hidden edge covers nothing. With a row from 0 to 400 and two shown
    // edges 72 wide, a pill counts when it lies between 72 and 328; with the left edge hidden,
    // between 0 and 328.
    QQuickItem* scroller = ViewsHarness::findIn(bar, QStringLiteral("kds_station_scroller"));
    QQuickItem* left = ViewsHarness::findIn(bar, QStringLiteral("kds_station_edge_left"));
    QQuickItem* right = ViewsHarness::findIn(bar, QStringLiteral("kds_station_edge_right"));
    qreal from = sceneX(scroller);
    qreal to = from + scroller->width();
    if (ViewsHarness::isShown(left)) {
        from = sceneX(left) + left->width();
    }
    if (ViewsHarness::isShown(right)) {
        to = sceneX(right);
    }
    QStringList seen;
    for (const QString& code : codes) {
        QQuickItem* pill = ViewsHarness::findIn(bar, QStringLiteral("kds_station_pill_") + code);
        // Half a pixel of slack on both sides keeps a fractional scroll position from dropping a
        // pill that is in full view. The result keeps the order of the codes passed in, so a
        // caller can compare it with the whole list.
        if (sceneX(pill) >= from - 0.5 && sceneX(pill) + pill->width() <= to + 0.5) {
            seen.append(code);
        }
    }
    return seen;
}

} // namespace

// Any warning printed during a test fails it.
class TestKdsHeaderBarQml : public velta::testing::WarningFreeTestCase {
    Q_OBJECT

private slots:
    // One row for each window size; the columns are read back by name in widthClasses(). The total
    // height is the sum of the two rows tested in the view-model's test: 68 + 66 = 134 normally,
    // 62 + 62 = 124 in a window under 500 high. brandMax is an upper limit, not an exact width,
    // and for the widest windows it is simply the window's width, as the layout sets no cap there.
    void widthClasses_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("windowHeight");
        QTest::addColumn<QString>("cluster");
        QTest::addColumn<bool>("overflowing");
        QTest::addColumn<qreal>("brandMax");
        QTest::addColumn<QString>("brandText");
        QTest::addColumn<qreal>("clockFont");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<qreal>("pillHeight");
        const QString full = QStringLiteral("VELTA KDS · Le Comptoir Saint-Michel");
        const QString compact = QStringLiteral("KDS · Le Comptoir Saint-Michel");
        // Below the width where every button fits, some go into the overflow menu instead of a row
        // that scrolls without a sign; the phone always has its menu.
        QTest::newRow("1920") << 1920.0 << 1080.0 << "kds_full_cluster" << false << 1920.0 << full << 20.0
                              << 134.0 << 56.0;
        QTest::newRow("1280") << 1280.0 << 720.0 << "kds_full_cluster" << false << 1280.0 << full << 20.0
                              << 134.0 << 56.0;
        QTest::newRow("1080 portrait")
            << 1080.0 << 1920.0 << "kds_full_cluster" << true << 210.0 << full << 20.0 << 134.0 << 56.0;
        QTest::newRow("1000") << 1000.0 << 720.0 << "kds_full_cluster" << true << 210.0 << full << 20.0
                              << 134.0 << 56.0;
        QTest::newRow("899") << 899.0 << 720.0 << "kds_full_cluster" << true << 185.0 << full << 20.0 << 134.0
                             << 56.0;
        QTest::newRow("700") << 700.0 << 900.0 << "kds_phone_cluster" << true << 210.0 << compact << 14.0
                             << 134.0 << 56.0;
        QTest::newRow("390") << 390.0 << 800.0 << "kds_phone_cluster" << true << 125.0 << compact << 12.5
                             << 134.0 << 56.0;
        QTest::newRow("1000x480") << 1000.0 << 480.0 << "kds_full_cluster" << true << 210.0 << full << 17.5
                                  << 124.0 << 56.0;
    }

    // Loads the bar at one size and checks what was really laid out, where the view-model's own
    // test checks only the numbers handed to it. Two completed tickets are given so that undo and
    // recall are enabled while the sizes are measured.
    void widthClasses() {
        QFETCH(qreal, width);
        QFETCH(qreal, windowHeight);
        QFETCH(QString, cluster);
        QFETCH(bool, overflowing);
        QFETCH(qreal, brandMax);
        QFETCH(QString, brandText);
        QFETCH(qreal, clockFont);
        QFETCH(qreal, height);
        QFETCH(qreal, pillHeight);
        KdsHeaderBarViewModel vm;
        ViewsHarness harness;
        vm.setInputs(inputsWith(2));
        QQuickItem* bar =
            harness.load(QStringLiteral("KdsHeaderBar"), vmProperty(&vm), width, 0, windowHeight);
        QVERIFY2(bar != nullptr, qPrintable(harness.lastError()));
        QCOMPARE(bar->height(), height);

        QQuickItem* shown = harness.find(cluster);
        QVERIFY(shown != nullptr && ViewsHarness::isShown(shown));
        // The cluster not in use must be absent, not merely hidden. Both clusters use some of the
        // same keys, such as kds_recall_button, so having the two at once would make a search by
        // key ambiguous.
        const QString other = cluster == QLatin1String("kds_full_cluster")
                                  ? QStringLiteral("kds_phone_cluster")
                                  : QStringLiteral("kds_full_cluster");
        QVERIFY(harness.find(other) == nullptr);
        QVERIFY(harness.find(QStringLiteral("kds_control_scroller")) == nullptr);
        QQuickItem* more = harness.find(QStringLiteral("kds_overflow_menu_btn"));
        // A button that was never created and one that is hidden both count as not overflowing, so
        // the test does not depend on which way the bar leaves it out.
        QCOMPARE(more != nullptr && ViewsHarness::isShown(more), overflowing);
        // Every control at least 56 pixels high, and the row ends inside the bar: nothing cut off.
        QQuickItem* row = harness.find(cluster);
        // The row's right end is mapped into the bar's coordinates, because the row may sit inside
        // other items with offsets of their own. Half a pixel is allowed for rounding, and the
        // measured position is printed on failure.
        QVERIFY2(row->mapToItem(bar, QPointF(row->width(), 0)).x() <= width + 0.5,
                 qPrintable(QString::number(row->mapToItem(bar, QPointF(row->width(), 0)).x())));
        for (QQuickItem* control : row->findChildren<QQuickItem*>()) {
            // The C++ class behind QML buttons is private to Qt, so it is matched by name. Hidden
            // controls are skipped: their height says nothing about what a finger can hit.
            if (control->inherits("QQuickAbstractButton") && ViewsHarness::isShown(control)) {
                QVERIFY2(control->height() >= 56, qPrintable(control->objectName()));
            }
        }

        QQuickItem* brand = harness.find(QStringLiteral("kds_brand_text"));
        QCOMPARE(brand->property("text").toString(), brandText);
        const QQuickItem* group = brand->parentItem();
        // The cap applies to the group around the brand text, not to the text itself. The check
        // for more than 0 below it matters as much: a group squeezed away to nothing would also
        // satisfy the upper limit.
        QVERIFY2(group->width() <= brandMax, qPrintable(QString::number(group->width())));
        QVERIFY(group->width() > 0);

        QQuickItem* clock = harness.find(QStringLiteral("kds_live_clock"));
        QVERIFY(ViewsHarness::isShown(clock));
        // The clock takes its size through its own fontSize property, while the time is read from
        // its first child, which has to remain the item that carries the text.
        QCOMPARE(clock->property("fontSize").toReal(), clockFont);
        QCOMPARE(clock->childItems().first()->property("text").toString(), QStringLiteral("12:23:07"));

        // Every pill there, compact below 1140 or in a short window.
        for (const char* code : {"all", "chaud", "grill", "pizza", "bar", "froid", "dessert"}) {
            QQuickItem* pill = harness.find(QStringLiteral("kds_station_pill_") + QLatin1String(code));
            QVERIFY2(pill != nullptr, code);
            QCOMPARE(pill->height(), pillHeight);
            // Either condition is enough. 1280x720 meets neither and has full pills, 1080x1920 is
            // compact by its width, and 1000x480 by both. The height stays 56 in all of them, so
            // compact pills do not become harder to hit.
            QCOMPARE(pill->property("compact").toBool(), width < 1140 || windowHeight < 500);
        }
    }

    // Clicks each button of the full cluster as a user would and expects its signal exactly once,
    // then reads the labels. The bar is a QML type, so its signals have no C++ member pointers and
    // are named with SIGNAL(); a signature that does not match the QML makes the spy invalid.
    void fullClusterButtonsRaiseTheirSignals() {
        KdsHeaderBarViewModel vm;
        ViewsHarness harness;
        vm.setInputs(inputsWith(2));
        // Wide enough for every button in the row.
        QQuickItem* bar = harness.load(QStringLiteral("KdsHeaderBar"), vmProperty(&vm), 1920);
        QVERIFY(bar != nullptr);
        const QList<QPair<QString, const char*>> wiring{
            {QStringLiteral("kds_stock_86_button"), SIGNAL(stock86Requested())},
            {QStringLiteral("kds_sound_toggle"), SIGNAL(soundToggled())},
            {QStringLiteral("kds_theme_toggle"), SIGNAL(themeToggled())},
            {QStringLiteral("kds_recall_button"), SIGNAL(recallRequested())},
            {QStringLiteral("kds_undo_last_button"), SIGNAL(undoRequested())},
            {QStringLiteral("kds_network_button"), SIGNAL(networkRequested())},
            {QStringLiteral("kds_stats_button"), SIGNAL(statsRequested())},
        };
        for (const auto& [key, signal] : wiring) {
            // A new spy for each button, so that the count belongs to this click alone and cannot
            // include an earlier one.
            QSignalSpy spy(bar, signal);
            QQuickItem* button = harness.find(key);
            QVERIFY2(button != nullptr && ViewsHarness::isShown(button), qPrintable(key));
            clickItem(button);
            QVERIFY2(spy.count() == 1, qPrintable(key));
        }
        // The labels as the cook reads them.
        QStringList labels;
        // The labels are compared as one ordered list, which fixes the order of the row as well as
        // the wording. STATS stands before RÉSEAU here although the table above clicks them the
        // other way round. The (3) is the out-of-stock count and the (2) the completed tickets
        // from inputsWith(2); CLAIR is the mode the button switches to from the dark one.
        for (QQuickItem* label : ViewsHarness::findAll(harness.find(QStringLiteral("kds_full_cluster")),
                                                       QStringLiteral("kds_header_button_label"))) {
            labels.append(label->property("text").toString());
        }
        QCOMPARE(labels, (QStringList{"86 / Stock (3)", "SON", "CLAIR", "RAPPEL (2)", "ANNULER DERNIER",
                                      "STATS", "RÉSEAU"}));
    }

    // With nothing served, undo and recall stay in their slots, disabled: the first ticket served
    // enables them without moving a button.
    void undoAndRecallKeepTheirSlots() {
        // The same items are held from before the change to after it, so the bar has to update its
        // buttons in place; building them anew would leave these pointers dangling.
        KdsHeaderBarViewModel vm;
        ViewsHarness harness;
        vm.setInputs(inputsWith(0));
        QQuickItem* bar = harness.load(QStringLiteral("KdsHeaderBar"), vmProperty(&vm), 1920);
        QVERIFY(bar != nullptr);
        QQuickItem* undo = harness.find(QStringLiteral("kds_undo_last_button"));
        QQuickItem* recall = harness.find(QStringLiteral("kds_recall_button"));
        QQuickItem* stats = harness.find(QStringLiteral("kds_stats_button"));
        QVERIFY(ViewsHarness::isShown(undo) && ViewsHarness::isShown(recall));
        QVERIFY(!undo->isEnabled() && !recall->isEnabled());
        QCOMPARE(recall->property("tooltip").toString(),
                 QStringLiteral("Afficher les tickets servis pour rappel"));
        QSignalSpy undone(bar, SIGNAL(undoRequested()));
        // The click goes to the middle of the disabled button, so a count of 0 shows that being
        // disabled really blocks the signal and is not just a look.
        clickItem(undo);
        QCOMPARE(undone.count(), 0);
        // Stats is measured as well as undo because it comes after it in the row: a change in the
        // width of recall or undo would push it sideways even if undo itself began at the same
        // place.
        const qreal undoX = undo->mapToItem(bar, QPointF()).x();
        const qreal statsX = stats->mapToItem(bar, QPointF()).x();

        vm.setInputs(inputsWith(1));
        // The new state is waited for before the positions are read, otherwise the comparison
        // could be made on the old layout and pass for nothing.
        QTRY_VERIFY(undo->isEnabled() && recall->isEnabled());
        QCOMPARE(undo->mapToItem(bar, QPointF()).x(), undoX);
        QCOMPARE(stats->mapToItem(bar, QPointF()).x(), statsX);
        clickItem(undo);
        QCOMPARE(undone.count(), 1);
    }

    // On a phone the station pills overflow their row: it opens on "Tous", on the left or, right to
    // left, on the right.
    void stationRowStartsAtTheLeadingEdge_data() {
        QTest::addColumn<bool>("mirrored");
        QTest::newRow("left to right") << false;
        QTest::newRow("right to left") << true;
    }

    // The mirroring is switched on after the bar has loaded, so the row has to find its leading
    // side again by itself. That can take some turns of the event loop, which is why the last
    // check waits instead of reading once.
    void stationRowStartsAtTheLeadingEdge() {
        QFETCH(bool, mirrored);
        KdsHeaderBarViewModel vm;
        ViewsHarness harness;
        vm.setInputs(inputsWith(0));
        QVERIFY(harness.load(QStringLiteral("KdsHeaderBar"), vmProperty(&vm), 390, 0, 800) != nullptr);
        if (mirrored) {
            harness.mirror();
        }
        QQuickItem* scroller = harness.find(QStringLiteral("kds_station_scroller"));
        QQuickItem* all = harness.find(QStringLiteral("kds_station_pill_all"));
        QVERIFY(scroller != nullptr && all != nullptr);
        // Without an overflow every pill would be in view wherever the row started, and the test
        // would prove nothing.
        QVERIFY(scroller->property("contentWidth").toReal() > scroller->width()); // it does overflow
        QTRY_VERIFY(fullyInView(all, scroller));
    }

    // Where the pills do not fit, the side that hides some shows a fading edge with a chevron; taps
    // on it turn pages until the last pill is in view, without skipping one, and the other edge
    // then leads back. Mirrored (Arabic), the same from the right.
    void stationRowEdgesLeadToTheHiddenPills_data() {
        // 1920 is the one size where all seven pills fit, so its row takes the short way out of
        // the test. Each size that overflows is listed twice, plain and mirrored.
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("windowHeight");
        QTest::addColumn<bool>("mirrored");
        QTest::addColumn<bool>("overflows");
        QTest::newRow("1920x1080") << 1920.0 << 1080.0 << false << false;
        QTest::newRow("1280x800") << 1280.0 << 800.0 << false << true;
        QTest::newRow("1280x800 mirrored") << 1280.0 << 800.0 << true << true;
        QTest::newRow("1080x1920") << 1080.0 << 1920.0 << false << true;
        QTest::newRow("1080x1920 mirrored") << 1080.0 << 1920.0 << true << true;
        QTest::newRow("390 phone") << 390.0 << 800.0 << false << true;
        QTest::newRow("390 phone mirrored") << 390.0 << 800.0 << true << true;
    }

    void stationRowEdgesLeadToTheHiddenPills() {
        QFETCH(qreal, width);
        QFETCH(qreal, windowHeight);
        QFETCH(bool, mirrored);
        QFETCH(bool, overflows);
        KdsHeaderBarViewModel vm;
        ViewsHarness harness;
        vm.setInputs(inputsWith(0));
        QQuickItem* bar =
            harness.load(QStringLiteral("KdsHeaderBar"), vmProperty(&vm), width, 0, windowHeight);
        QVERIFY(bar != nullptr);
        if (mirrored) {
            harness.mirror();
        }
        const QStringList codes{"all", "chaud", "grill", "pizza", "bar", "froid", "dessert"};
        // The edge keys name physical sides, while the test thinks in reading order. Leading is
        // the side the row starts on: left normally, right when mirrored. From here on the same
        // steps serve both directions.
        QQuickItem* leading = harness.find(mirrored ? QStringLiteral("kds_station_edge_right")
                                                    : QStringLiteral("kds_station_edge_left"));
        QQuickItem* trailing = harness.find(mirrored ? QStringLiteral("kds_station_edge_left")
                                                     : QStringLiteral("kds_station_edge_right"));
        QVERIFY(leading != nullptr && trailing != nullptr);
        // This waits first, because mirroring may still be moving the row; the checks after it
        // read the state once. At the start nothing lies before the first pill, so the leading
        // edge is hidden and the trailing one depends on the overflow.
        QTRY_VERIFY(pillsInClearView(bar, codes).contains(QStringLiteral("all")));
        QVERIFY(!ViewsHarness::isShown(leading));
        QCOMPARE(ViewsHarness::isShown(trailing), overflows);
        if (!overflows) {
            QCOMPARE(pillsInClearView(bar, codes), codes);
            return;
        }
        // The edge is tapped like a button, so it keeps the same 56-pixel minimum as the other
        // controls. The last pill must be out of view at this point, or the paging below would
        // have nothing to reach.
        QVERIFY(trailing->height() >= 56);
        QVERIFY(!pillsInClearView(bar, codes).contains(QStringLiteral("dessert")));

        QSet<QString> seen;
        // The pills visible before the first tap count as seen; the taps then have to add the
        // rest.
        for (const QString& code : pillsInClearView(bar, codes)) {
            seen.insert(code);
        }
        int taps = 0;
        // The cap stops the loop if the edge never goes away, so the failure is reported rather
        // than hanging the run. It is wide enough: with one pill in view at the start and at least
        // one more brought in by each tap, six taps reach the seventh.
        while (ViewsHarness::isShown(trailing) && taps < codes.size()) {
            clickItem(trailing);
            ++taps;
            // Lets the row take its new position before the pills are measured; otherwise the set
            // could record the page before the tap.
            QCoreApplication::processEvents();
            for (const QString& code : pillsInClearView(bar, codes)) {
                seen.insert(code);
            }
        }
        QVERIFY2(!ViewsHarness::isShown(trailing), "the trailing edge never went");
        QVERIFY(pillsInClearView(bar, codes).contains(QStringLiteral("dessert")));
        QVERIFY(ViewsHarness::isShown(leading));
        QCOMPARE(seen.size(), codes.size()); // no pill skipped by a page too long

        // A new count does not throw the row back to its start: the last pill stays in view.
        KdsHeaderBarInputs inputs = inputsWith(0);
        // Only the count of the last pill changes, from missing to 12. The bar gets a new list of
        // pills from this, which is the moment a row could fall back to its start.
        inputs.stationCounts.insert(KitchenStation::dessert, 12);
        vm.setInputs(inputs);
        settleWindow(&harness.window());
        QVERIFY(ViewsHarness::isShown(leading));
        QQuickItem* scroller = harness.find(QStringLiteral("kds_station_scroller"));
        QQuickItem* dessert = harness.find(QStringLiteral("kds_station_pill_dessert"));
        // Any overlap with the row is enough here, unlike pillsInClearView(): the pill may be
        // partly under an edge after its content changes, as long as the row has not jumped away
        // from it.
        QVERIFY(sceneX(dessert) < sceneX(scroller) + scroller->width() &&
                sceneX(dessert) + dessert->width() > sceneX(scroller));

        taps = 0;
        // The way back uses the same cap on taps. It does not collect the pills again; it only has
        // to end with the first one in view and the trailing edge shown once more.
        while (ViewsHarness::isShown(leading) && taps < codes.size()) {
            clickItem(leading);
            ++taps;
            QCoreApplication::processEvents();
        }
        QVERIFY(!ViewsHarness::isShown(leading));
        QVERIFY(pillsInClearView(bar, codes).contains(QStringLiteral("all")));
        QVERIFY(ViewsHarness::isShown(trailing));
    }

    // A disabled undo must not pass for a dimmed active one in either theme: drawn hollow (the top
    // row's colour inside it) with a dashed outline, against the amber fill it gets once there is
    // something to undo. Read from the drawn pixels.
    void disabledUndoIsHollowAndDashed_data() {
        QTest::addColumn<bool>("light");
        QTest::newRow("dark") << false;
        QTest::newRow("light") << true;
    }

    // The theme is given twice, to the harness and to the inputs, and both must agree, since the
    // expected colours come from the palette for the same flag.
    void disabledUndoIsHollowAndDashed() {
        QFETCH(bool, light);
        KdsHeaderBarViewModel vm;
        ViewsHarness harness(light);
        KdsHeaderBarInputs inputs = inputsWith(0);
        inputs.lightMode = light;
        vm.setInputs(inputs);
        QQuickItem* bar = harness.load(QStringLiteral("KdsHeaderBar"), vmProperty(&vm), 1920);
        QVERIFY(bar != nullptr);
        QQuickItem* undo = harness.find(QStringLiteral("kds_undo_last_button"));
        QQuickItem* outline = ViewsHarness::findIn(undo, QStringLiteral("kds_disabled_outline"));
        QQuickItem* label = ViewsHarness::findIn(undo, QStringLiteral("kds_header_button_label"));
        QVERIFY(outline != nullptr && label != nullptr);
        QVERIFY(ViewsHarness::isShown(outline));
        QCOMPARE(label->property("color").value<QColor>(), KdsSurfacePalette(light).disabledInk());
        // Inside the button, above its label.
        const QPoint inside = undo->mapToScene(QPointF(undo->width() / 2, 8)).toPoint();
        // Renders the window anew on each call. An image kept from the first call would still show
        // the disabled button when the second comparison is made.
        auto drawnAt = [&harness](const QPoint& at) { return QColor(harness.render().pixel(at)); };
        // A hollow button lets the row show through, so the pixel has the colour of the top row
        // and not one of the button's own.
        QCOMPARE(drawnAt(inside), vm.topRowColor());

        inputs.completedTicketCount = 1;
        inputs.hasCompletedTickets = true;
        vm.setInputs(inputs);
        // The hidden outline is the sign that the new state has reached the screen; only then are
        // the fill and the label's colour compared.
        QTRY_VERIFY(!ViewsHarness::isShown(outline));
        QCOMPARE(drawnAt(inside), KdsSurfacePalette::attention());
        QCOMPARE(label->property("color").value<QColor>(), QColor::fromRgba(0xFF0F172A));
    }

    // The grill is already selected by inputsWith(), yet a tap on it must raise the signal like
    // any other pill. The bar does not filter repeats; it reports the tap and leaves the decision
    // to whoever listens.
    void stationPillsChooseTheirStationEvenWhenSelected() {
        KdsHeaderBarViewModel vm;
        ViewsHarness harness;
        vm.setInputs(inputsWith(0));
        QQuickItem* bar = harness.load(QStringLiteral("KdsHeaderBar"), vmProperty(&vm), 1400);
        QVERIFY(bar != nullptr);
        QSignalSpy chosen(bar, SIGNAL(stationChosen(QString)));
        clickItem(harness.find(QStringLiteral("kds_station_pill_grill"))); // the selected one
        clickItem(harness.find(QStringLiteral("kds_station_pill_all")));
        QCOMPARE(chosen.count(), 2);
        // The first index picks the emission, the second its argument, so this also fixes the
        // order of the two taps.
        QCOMPARE(chosen.at(0).at(0).toString(), QStringLiteral("grill"));
        QCOMPARE(chosen.at(1).at(0).toString(), QStringLiteral("all"));
    }

    void phoneClusterAndItsOverflowMenu_data() {
        QTest::addColumn<int>("completed");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("undoEnabled");
        QTest::newRow("with completed tickets") << 2 << true << true;
        QTest::newRow("nothing completed, link down") << 0 << false << false;
    }

    // Walks through the phone layout in the order a user would: the icon buttons with their
    // badges, then the overflow menu opened twice. The window is 500 high, the first height that
    // does not count as short.
    void phoneClusterAndItsOverflowMenu() {
        QFETCH(int, completed);
        QFETCH(bool, connected);
        QFETCH(bool, undoEnabled);
        KdsHeaderBarViewModel vm;
        ViewsHarness harness;
        vm.setInputs(inputsWith(completed, connected));
        QQuickItem* bar = harness.load(QStringLiteral("KdsHeaderBar"), vmProperty(&vm), 390, 0, 500);
        QVERIFY(bar != nullptr);

        // The icon buttons carry the counts as badges.
        QQuickItem* stock = harness.find(QStringLiteral("kds_stock_86_button"));
        QVERIFY(ViewsHarness::isShown(stock));
        QCOMPARE(stock->property("tooltip").toString(), QStringLiteral("86 / Stock"));
        QVERIFY(ViewsHarness::isShown(ViewsHarness::findIn(stock, QStringLiteral("kds_icon_badge"))));
        QQuickItem* recall = harness.find(QStringLiteral("kds_recall_button"));
        // A badge for 0 is hidden rather than showing the number. The stock badge above is shown
        // in both rows because inputsWith() has 3 articles out of stock.
        QCOMPARE(ViewsHarness::isShown(ViewsHarness::findIn(recall, QStringLiteral("kds_icon_badge"))),
                 completed > 0);
        QSignalSpy recalled(bar, SIGNAL(recallRequested()));
        // Both rows expect the signal, also the one with nothing completed. So the phone's recall
        // button keeps working at a count of 0, while the full cluster's is disabled then.
        clickItem(recall);
        QCOMPARE(recalled.count(), 1);

        QQuickItem* overflow = harness.find(QStringLiteral("kds_overflow_menu_btn"));
        QCOMPARE(overflow->property("tooltip").toString(), QStringLiteral("Plus d'options"));
        clickItem(overflow);
        QObject* menu = overflow->findChild<QObject*>(QStringLiteral("kds_overflow_menu"));
        QVERIFY(menu != nullptr);
        // The menu takes time to open, and its entries are looked up only after this wait.
        QTRY_VERIFY(menu->property("opened").toBool());

        QQuickItem* sound = menuItemByKey(bar, QStringLiteral("kds_menu_sound_toggle"));
        QVERIFY(sound != nullptr);
        QCOMPARE(sound->property("text").toString(), QStringLiteral("SON · Actif"));
        QVERIFY(menuItemByKey(bar, QStringLiteral("kds_menu_theme_toggle")) != nullptr);
        // Undo keeps its entry, disabled with nothing to undo, so the entries below never move.
        QQuickItem* undoEntry = menuItemByKey(bar, QStringLiteral("kds_menu_undo_last"));
        QVERIFY(undoEntry != nullptr);
        QCOMPARE(undoEntry->isEnabled(), undoEnabled);
        QCOMPARE(
            ViewsHarness::isShown(ViewsHarness::findIn(undoEntry, QStringLiteral("kds_disabled_outline"))),
            !undoEnabled);
        QQuickItem* network = menuItemByKey(bar, QStringLiteral("kds_menu_network"));
        QVERIFY(network != nullptr);
        // Green when connected, red otherwise; on the phone this icon carries the state of the
        // link inside the menu.
        QCOMPARE(
            ViewsHarness::findIn(network, QStringLiteral("kds_menu_icon"))->property("color").value<QColor>(),
            connected ? QColor::fromRgba(0xFF10B981) : QColor::fromRgba(0xFFDC2626));

        // Choosing an entry closes the menu and runs its action.
        QSignalSpy toggled(bar, SIGNAL(soundToggled()));
        // The signal has to arrive with the click itself, so it is compared at once; the closing
        // may take longer and is waited for below. That wait is also needed before the menu is
        // opened again, as a tap during the closing could be lost.
        clickItem(sound);
        QCOMPARE(toggled.count(), 1);
        QTRY_VERIFY(!menu->property("visible").toBool());

        // The stats screen is one entry away on a phone too.
        clickItem(overflow);
        QTRY_VERIFY(menu->property("opened").toBool());
        // The entry is searched for again after the reopening instead of being kept from the first
        // time, since a menu may build its entries anew.
        QQuickItem* stats = menuItemByKey(bar, QStringLiteral("kds_menu_stats"));
        QVERIFY(stats != nullptr);
        QSignalSpy statsRequested(bar, SIGNAL(statsRequested()));
        clickItem(stats);
        QCOMPARE(statsRequested.count(), 1);
    }

    // Shows the tip in two separate ways, first by holding the button, then by hovering. The
    // ticket given to inputsWith() keeps undo enabled, so that a wrong undo on release would be
    // counted.
    void tooltipsOnHoverAndPressAndHold() {
        KdsHeaderBarViewModel vm;
        ViewsHarness harness;
        vm.setInputs(inputsWith(1));
        QQuickItem* bar = harness.load(QStringLiteral("KdsHeaderBar"), vmProperty(&vm), 1400);
        QVERIFY(bar != nullptr);
        QQuickItem* undo = harness.find(QStringLiteral("kds_undo_last_button"));
        QCOMPARE(undo->property("tooltip").toString(),
                 QStringLiteral("Rappeler le dernier ticket servi en 1 geste"));
        QSignalSpy undone(bar, SIGNAL(undoRequested()));
        const QPoint centre = undo->mapToScene(QPointF(undo->width() / 2, undo->height() / 2)).toPoint();
        // Press and release are sent separately so that the button stays down while the event loop
        // runs and the hold is recognised. The release comes at the same point, where a short
        // press would have been a click.
        QTest::mousePress(&harness.window(), Qt::LeftButton, Qt::NoModifier, centre);
        QTRY_VERIFY_WITH_TIMEOUT(undo->property("tipHeld").toBool(), 3000);
        QVERIFY(toolTipShown(undo));
        QTest::mouseRelease(&harness.window(), Qt::LeftButton, Qt::NoModifier, centre);
        QCOMPARE(undone.count(), 0); // a held press explains, it does not undo
        // The tip of a held press stays for a while after the release and then goes by itself,
        // hence the longer limit. It must be gone before hovering is tested, or the old tip would
        // pass for a new one.
        QTRY_VERIFY_WITH_TIMEOUT(!undo->property("tipHeld").toBool(), 5000);
        // Hovering alone shows it too.
        QTest::mouseMove(&harness.window(), QPoint(5, 100));
        QTRY_VERIFY(!toolTipShown(undo));
        QTest::mouseMove(&harness.window(), centre);
        QTRY_VERIFY_WITH_TIMEOUT(toolTipShown(undo), 3000);
    }

    // Figures of equal width: the clock going from 12:23:07 to 11:11:11 leaves the network button in place.
    void clockDoesNotMoveItsNeighbours() {
        KdsHeaderBarViewModel vm;
        ViewsHarness harness;
        KdsHeaderBarInputs inputs = inputsWith(1);
        vm.setInputs(inputs);
        QVERIFY(harness.load(QStringLiteral("KdsHeaderBar"), vmProperty(&vm), 1400) != nullptr);
        QQuickItem* network = harness.find(QStringLiteral("kds_network_button"));
        const qreal before = sceneX(network);
        // The date is kept and only the time changes, to the six 1s that are the narrowest figures
        // in a font with proportional digits. If the clock followed their width, the network
        // button would shift.
        inputs.now = QDateTime(inputs.now.date(), QTime(11, 11, 11));
        vm.setInputs(inputs);
        QCoreApplication::processEvents();
        QCOMPARE(sceneX(network), before);
    }

    void linkDownMakesTheDotRed() {
        KdsHeaderBarViewModel vm;
        ViewsHarness harness;
        KdsHeaderBarInputs inputs = inputsWith(0, false);
        // Nothing below reads the brand text. A brand drawn as rich text would try to load the
        // image, and a warning from that would fail the test through its base class.
        inputs.storeName =
            QStringLiteral("<img src=\"http://127.0.0.1:9/logo.png\">Chez Léon"); // shown as typed
        vm.setInputs(inputs);
        QVERIFY(harness.load(QStringLiteral("KdsHeaderBar"), vmProperty(&vm), 1400) != nullptr);
        QCOMPARE(harness.find(QStringLiteral("kds_connection_dot"))->property("color").value<QColor>(),
                 QColor::fromRgba(0xFFDC2626));
        // The badge's first child is its text, and 4 is the active ticket count set by
        // inputsWith(), not one of the station counts.
        QCOMPARE(
            harness.find(QStringLiteral("kds_active_ticket_badge"))->childItems().first()->property("text"),
            QVariant(QStringLiteral("4")));
    }
};

// Creates the application object and runs the slots, each with its _data rows where it has them.
// The generated file has to be included below because the class with Q_OBJECT is declared in a
// source file, not in a header.
QTEST_MAIN(TestKdsHeaderBarQml)
#include "tst_kds_header_bar_qml.moc"
