// Renders the board's views in their main states to PNG (<build>/screenshots/views) for review: a card
// of each urgency level, a void notice, a held ticket, modifiers and allergens, a ticket changed since
// first seen; the header at the
// documented widths and a short window; the all-day bar with and without items; dark and light.

#include "rules/kds_ticket_changes.h"
#include "screens/board/views/kds_all_day_bar_view_model.h"
#include "screens/board/views/kds_header_bar_view_model.h"
#include "screens/board/views/kds_ticket_card_view_model.h"
#include "view_fixtures.h"
#include "views_qml_harness.h"

#include <QTest>

using namespace velta;
using namespace velta::testing;

namespace {

// Builds the card inputs for one named state: it starts from the sample ticket at 3 minutes' wait,
// lets one branch change the ticket or the wait, then wraps the result and sets the display flags.
// The card tests all pass through here. The name also becomes the ticket's id. A name with no
// branch, such as "highlighted", or a misspelt one, keeps the plain sample ticket without any
// error.
KdsTicketCardInputs cardFor(const QString& state) {
    KitchenOrder order = sampleTicket(state);
    int minutes = 3;
    if (state == QLatin1String("normal")) {
        // Three lines with their own ids, since dish() gives "l1" to every line that sets none.
        // They cover a starter, a main with quantity 2 and a side that is already ready while the
        // ticket is not.
        order.guestCount = 4;
        order.items = {dish({.id = QStringLiteral("a"),
                             .label = QStringLiteral("Salade César"),
                             .course = CourseType::starter}),
                       dish({.id = QStringLiteral("b"), .label = QStringLiteral("Entrecôte"), .quantity = 2}),
                       dish({.id = QStringLiteral("c"),
                             .label = QStringLiteral("Frites"),
                             .status = KitchenStatus::ready,
                             .course = CourseType::side})};
    } else if (state == QLatin1String("attention")) {
        // The inputs use 8 as warningMinutes and 15 as urgentMinutes, so 9 falls between the two.
        // This ticket also carries a tent number and a floor name.
        minutes = 9;
        order.tentNumber = QStringLiteral("14");
        order.floorName = QStringLiteral("Terrasse");
    } else if (state == QLatin1String("critique")) {
        // 17 is past the urgentMinutes value of 15, the highest of the three waits used here.
        minutes = 17;
        order.orderType = QStringLiteral("takeaway");
    } else if (state == QLatin1String("held")) {
        // The status is set on the ticket and on its line separately, as neither assignment
        // changes the other.
        order.status = KitchenStatus::held;
        order.items = {dish({.label = QStringLiteral("Tiramisu"),
                             .status = KitchenStatus::held,
                             .course = CourseType::dessert})};
    } else if (state == QLatin1String("void")) {
        order.isVoidNotice = true;
        order.voidReason = QStringLiteral("Client parti");
        // The sample ticket comes with one dish, so the list has to be emptied for the notice to
        // carry no lines.
        order.items = {};
    } else if (state == QLatin1String("allergens")) {
        order.isPaid = true;
        order.generalNotes = QStringLiteral("Allergie arachide à la table");
        // Quantity 1.5 covers a fractional amount, and the last modifier holds only spaces, so the
        // picture shows what the card makes of a blank one. Allergy wording stands both in the
        // ticket's general notes and in the burger's line note, while the mojito has an ordinary
        // note to compare with.
        order.items = {
            dish({.id = QStringLiteral("a"),
                  .label = QStringLiteral("Burger maison"),
                  .quantity = 1.5,
                  .station = KitchenStation::grill,
                  .modifiers = {QStringLiteral("Saignant"), QStringLiteral("Sans gluten"),
                                QStringLiteral("  ")},
                  .notes = QStringLiteral("allergie arachide")}),
            dish({.id = QStringLiteral("b"),
                  .label = QStringLiteral("Mojito"),
                  .status = KitchenStatus::ready,
                  .course = CourseType::drinks,
                  .station = KitchenStation::bar,
                  .modifiers = {QStringLiteral("Sans sucre")},
                  .notes = QStringLiteral("Peu de glace")}),
        };
    } else if (state == QLatin1String("ready")) {
        order.status = KitchenStatus::ready;
        order.isPaid = true;
        // The sample dish is pending, so it is replaced by a ready one to agree with the ticket's
        // status.
        order.items = {dish({.status = KitchenStatus::ready})};
    } else if (state == QLatin1String("busy")) {
        order.orderType = QStringLiteral("dineIn");
        // Clearing both the id and the name leaves a dine-in ticket with no table, so the number
        // #7 set below is what remains to tell it apart, along with the server's name.
        order.tableId.reset();
        order.tableName.reset();
        order.orderNumber = QStringLiteral("#7");
    }
    // Stays empty except for "modified". It is declared out here because the comparison has to
    // wait until the inputs exist.
    QList<KitchenOrderItem> firstSeen;
    if (state == QLatin1String("modified")) {
        // Every mark at once: a quantity up, a modifier added and one taken off, a note changed, a dish
        // added and one removed.
        firstSeen = {dish({.id = QStringLiteral("a"),
                           .label = QStringLiteral("Salade César"),
                           .course = CourseType::starter}),
                     dish({.id = QStringLiteral("b"),
                           .label = QStringLiteral("Entrecôte"),
                           .quantity = 2,
                           .modifiers = {QStringLiteral("Saignant"), QStringLiteral("Sauce poivre")}}),
                     dish({.id = QStringLiteral("c"),
                           .label = QStringLiteral("Frites"),
                           .course = CourseType::side,
                           .notes = QStringLiteral("Bien croustillantes")}),
                     dish({.id = QStringLiteral("d"),
                           .label = QStringLiteral("Tiramisu"),
                           .course = CourseType::dessert})};
        // Against the first list, id a is the same, b goes from 2 to 3 and loses "Sauce poivre", c
        // has another note, d is gone and e is new. The ids tie the two lists together, so keep
        // them in step when editing either one. Line e also sits before c, so a new dish appears
        // in the middle of the ticket and not at its end.
        order.items = {dish({.id = QStringLiteral("a"),
                             .label = QStringLiteral("Salade César"),
                             .course = CourseType::starter}),
                       dish({.id = QStringLiteral("b"),
                             .label = QStringLiteral("Entrecôte"),
                             .quantity = 3,
                             .modifiers = {QStringLiteral("Saignant")}}),
                       dish({.id = QStringLiteral("e"),
                             .label = QStringLiteral("Burger maison"),
                             .modifiers = {QStringLiteral("Sans gluten")}}),
                       dish({.id = QStringLiteral("c"),
                             .label = QStringLiteral("Frites"),
                             .course = CourseType::side,
                             .notes = QStringLiteral("Bien dorées")})};
    }
    // cardInputs takes the ticket by value, so changes to order after this call would not reach
    // the card. It also sets the clock to the creation time plus the wait: 9 minutes gives 12:09.
    KdsTicketCardInputs inputs = cardInputs(order, minutes);
    if (state == QLatin1String("modified")) {
        // The comparison reads the lines held in the inputs, the same list the card is given, so
        // the marks describe those lines.
        const KdsTicketChanges changes = diffKdsTicketLines(firstSeen, inputs.order.items);
        inputs.lineMarks = changes.lines;
        inputs.removedLines = changes.removed;
        // Uses the card's own clock, so the change is zero seconds old in the picture.
        inputs.changedAt = inputs.now;
    }
    // On for every state, though only "allergens" and "ready" mark their ticket as paid.
    inputs.showPaidBadge = true;
    // The "allergens" ticket is the one whose two lines name different stations, grill and bar.
    inputs.showStationTags = state == QLatin1String("allergens");
    inputs.busy = state == QLatin1String("busy");
    inputs.highlighted = state == QLatin1String("highlighted");
    inputs.animationsAllowed = false; // a still picture
    return inputs;
}

} // namespace

// Any warning printed during a test fails it.
class TestKdsViewsScreenshots : public velta::testing::WarningFreeTestCase {
    Q_OBJECT

private slots:
    // Qt Test calls this before cards() and then runs cards() once per row: ten states in two
    // themes make 20 pictures. A new state needs its name here and, if its ticket differs from the
    // sample, a branch in cardFor.
    void cards_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("light");
        for (const char* state : {"normal", "attention", "critique", "held", "void", "allergens", "ready",
                                  "busy", "highlighted", "modified"}) {
            QTest::addRow("%s-dark", state) << QString::fromLatin1(state) << false;
            QTest::addRow("%s-light", state) << QString::fromLatin1(state) << true;
        }
    }

    // Fills the view model, loads the card bound to it at width 360 and saves what the harness
    // draws.
    void cards() {
        QFETCH(QString, state);
        QFETCH(bool, light);
        KdsTicketCardViewModel vm; // outlives the QML that binds to it
        ViewsHarness harness(light);
        KdsTicketCardInputs inputs = cardFor(state);
        // The theme is given twice, to the harness when it is built and to the card through its
        // inputs. Both must come from the same column or the picture would mix two themes.
        inputs.isLight = light;
        vm.update(inputs);
        QQuickItem* card = harness.load(QStringLiteral("KdsTicketCard"),
                                        {{QStringLiteral("viewModel"), QVariant::fromValue(&vm)}}, 360);
        // A failed check returns from the test at once, so nothing below runs without a card, and
        // the load error is printed as the reason.
        QVERIFY2(card != nullptr, qPrintable(harness.lastError()));
        const QImage image = harness.render();
        QVERIFY(!image.isNull());
        // State and theme together make the name unique, for example card_held_light, so no row
        // overwrites another's picture.
        saveScreenshot(image, QStringLiteral("card_%1_%2")
                                  .arg(state, light ? QStringLiteral("light") : QStringLiteral("dark")));
    }

    // A card in the four columns of a narrow board: the title elides, the allergen banner wraps.
    void narrowCards_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<qreal>("width");
        QTest::newRow("allergens-230") << QStringLiteral("allergens") << 230.0;
        QTest::newRow("critique-230") << QStringLiteral("critique") << 230.0;
        QTest::newRow("allergens-190") << QStringLiteral("allergens") << 190.0;
    }

    // Same path as cards(), but the width comes from the row and the harness always has its light
    // flag off.
    void narrowCards() {
        QFETCH(QString, state);
        QFETCH(qreal, width);
        KdsTicketCardViewModel vm;
        ViewsHarness harness(false);
        vm.update(cardFor(state));
        QQuickItem* card = harness.load(QStringLiteral("KdsTicketCard"),
                                        {{QStringLiteral("viewModel"), QVariant::fromValue(&vm)}}, width);
        QVERIFY2(card != nullptr, qPrintable(harness.lastError()));
        // The row tag names the picture because "allergens" is drawn at two widths. The state
        // alone would give both the same file name.
        saveScreenshot(harness.render(),
                       QStringLiteral("card_narrow_%1").arg(QString::fromLatin1(QTest::currentDataTag())));
    }

    // The Arabic locale lays the views out right to left.
    void mirrored() {
        // Both view models are declared outside the blocks, so they outlive each harness, which is
        // destroyed at the end of its block. The header model is filled once and drawn at two
        // widths.
        KdsTicketCardViewModel card;
        KdsHeaderBarViewModel header;
        {
            ViewsHarness harness(false);
            KdsTicketCardInputs inputs = cardFor(QStringLiteral("allergens"));
            card.update(inputs);
            QVERIFY(harness.load(QStringLiteral("KdsTicketCard"),
                                 {{QStringLiteral("viewModel"), QVariant::fromValue(&card)}},
                                 360) != nullptr);
            // Mirroring acts on the loaded view, so it comes after load and before the picture is
            // taken.
            harness.mirror();
            saveScreenshot(harness.render(), QStringLiteral("card_allergens_dark_rtl"));
        }
        {
            ViewsHarness harness(false);
            KdsHeaderBarInputs inputs;
            inputs.storeName = QStringLiteral("مطعم الأطلس");
            inputs.connectionState = SatelliteConnectionState::connected;
            inputs.activeTicketCount = 3;
            inputs.now = serviceTime(1, 2);
            inputs.completedTicketCount = 1;
            inputs.hasCompletedTickets = true;
            header.setInputs(inputs);
            QQuickItem* bar =
                harness.load(QStringLiteral("KdsHeaderBar"),
                             {{QStringLiteral("viewModel"), QVariant::fromValue(&header)}}, 1280, 0, 720);
            QVERIFY(bar != nullptr);
            harness.mirror();
            // The picture is cut to the bar, as the window given to load is 720 high.
            saveScreenshot(harness.renderCutTo(bar), QStringLiteral("header_1280_dark_rtl"));
        }
        {
            ViewsHarness harness(false);
            // A fresh harness shows the header again at 390, still with the inputs set in the
            // block above.
            QQuickItem* bar =
                harness.load(QStringLiteral("KdsHeaderBar"),
                             {{QStringLiteral("viewModel"), QVariant::fromValue(&header)}}, 390, 0, 800);
            QVERIFY(bar != nullptr);
            harness.mirror();
            saveScreenshot(harness.renderCutTo(bar), QStringLiteral("header_390_dark_rtl"));
        }
        {
            // Declared before the harness because locals are destroyed in reverse order, so the
            // QML goes first and the model it binds to goes last.
            KdsAllDayBarViewModel allDay;
            ViewsHarness harness(false);
            QList<AllDayProductionItem> items;
            // Ten entries in falling quantity, from "Entrecôte 1" with 10 down to "Entrecôte 10"
            // with 1, to give the 700-wide bar a long row.
            for (int i = 0; i < 10; ++i) {
                items.append({QStringLiteral("Entrecôte %1").arg(i + 1), 10.0 - i});
            }
            allDay.setItems(items, KitchenStation::all);
            QQuickItem* bar =
                harness.load(QStringLiteral("KdsAllDayBar"),
                             {{QStringLiteral("viewModel"), QVariant::fromValue(&allDay)}}, 700);
            QVERIFY(bar != nullptr);
            harness.mirror();
            saveScreenshot(harness.renderCutTo(bar), QStringLiteral("allday_700_dark_rtl"));
        }
    }

    // Ten rows in two themes, so 20 pictures. The row tag becomes part of the file name, so each
    // tag has to stay unique.
    void headers_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("windowHeight");
        QTest::addColumn<bool>("light");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<int>("completed"); // 0: undo and recall disabled
        QTest::addColumn<int>("turns");     // taps on the station row's right edge before the shot
        for (const bool light : {false, true}) {
            const char* theme = light ? "light" : "dark";
            QTest::addRow("1280-%s", theme) << 1280.0 << 720.0 << light << true << 5 << 0;
            QTest::addRow("1000-%s", theme) << 1000.0 << 720.0 << light << true << 5 << 0;
            QTest::addRow("899-%s", theme) << 899.0 << 720.0 << light << true << 5 << 0;
            // The one row in each theme that shows the header disconnected.
            QTest::addRow("700-%s", theme) << 700.0 << 900.0 << light << false << 5 << 0;
            QTest::addRow("390-%s", theme) << 390.0 << 800.0 << light << true << 5 << 0;
            // Differs from the other 1000-wide row only in window height, 480 against 720, so
            // comparing the two pictures shows the effect of a short window.
            QTest::addRow("1000x480-%s", theme) << 1000.0 << 480.0 << light << true << 5 << 0;
            // The kitchen screens, with nothing served yet on the first two.
            QTest::addRow("1920x1080-nothing-served-%s", theme)
                << 1920.0 << 1080.0 << light << true << 0 << 0;
            QTest::addRow("1280x800-nothing-served-%s", theme) << 1280.0 << 800.0 << light << true << 0 << 0;
            QTest::addRow("1080x1920-%s", theme) << 1080.0 << 1920.0 << light << true << 5 << 0;
            // The same as the plain 390 row except for one tap, so the pair shows the station row
            // before and after it moves.
            QTest::addRow("390-turned-once-%s", theme) << 390.0 << 800.0 << light << true << 5 << 1;
        }
    }

    // Fills every header input before loading, then taps the station row as often as the row asks
    // and saves the bar.
    void headers() {
        QFETCH(qreal, width);
        QFETCH(qreal, windowHeight);
        QFETCH(bool, light);
        QFETCH(bool, connected);
        QFETCH(int, completed);
        QFETCH(int, turns);
        KdsHeaderBarViewModel vm;
        ViewsHarness harness(light);
        KdsHeaderBarInputs inputs;
        inputs.storeName = QStringLiteral("Le Comptoir Saint-Michel");
        inputs.connectionState =
            connected ? SatelliteConnectionState::connected : SatelliteConnectionState::disconnected;
        inputs.activeTicketCount = 9;
        inputs.now = serviceTime(23, 7);
        inputs.selectedStation = KitchenStation::grill;
        // The three station counts add up to the total, 4 + 3 + 2 = 9, which also matches the
        // active ticket count above. Change them together to keep the picture believable.
        inputs.stationCounts = {{KitchenStation::all, 9},
                                {KitchenStation::hotKitchen, 4},
                                {KitchenStation::grill, 3},
                                {KitchenStation::bar, 2}};
        inputs.soundEnabled = true;
        inputs.lightMode = light;
        inputs.completedTicketCount = completed;
        // Derived from the count so that the two inputs cannot disagree: 0 gives false, 5 gives
        // true.
        inputs.hasCompletedTickets = completed > 0;
        inputs.outOfStockCount = 3;
        vm.setInputs(inputs);
        QQuickItem* bar =
            harness.load(QStringLiteral("KdsHeaderBar"),
                         {{QStringLiteral("viewModel"), QVariant::fromValue(&vm)}}, width, 0, windowHeight);
        QVERIFY2(bar != nullptr, qPrintable(harness.lastError()));
        // The taps need the loaded bar and must come before the picture. With zero turns the loop
        // does nothing.
        for (int i = 0; i < turns; ++i) {
            clickItem(harness.find(QStringLiteral("kds_station_edge_right")));
        }
        saveScreenshot(harness.renderCutTo(bar),
                       QStringLiteral("header_%1").arg(QString::fromLatin1(QTest::currentDataTag())));
    }

    // Takes two pictures of one opened menu: first dark with two tickets completed, then light
    // with none. The second depends on the first, because the menu is clicked open only once.
    void overflowMenu() {
        KdsHeaderBarViewModel vm;
        ViewsHarness harness(false);
        KdsHeaderBarInputs inputs;
        inputs.storeName = QStringLiteral("Chez Léon");
        inputs.now = serviceTime(5);
        inputs.completedTicketCount = 2;
        inputs.hasCompletedTickets = true;
        vm.setInputs(inputs);
        QQuickItem* bar =
            harness.load(QStringLiteral("KdsHeaderBar"),
                         {{QStringLiteral("viewModel"), QVariant::fromValue(&vm)}}, 390, 0, 420);
        QVERIFY(bar != nullptr);
        clickItem(harness.find(QStringLiteral("kds_overflow_menu_btn")));
        QTest::qWait(300); // the menu's opening transition
        saveScreenshot(harness.render(), QStringLiteral("header_390_menu_dark"));

        // Nothing served yet: the undo entry keeps its place, drawn disabled.
        inputs.completedTicketCount = 0;
        // The same inputs object is reused, so the store name and clock carry over and only the
        // completed tickets and the theme change.
        inputs.hasCompletedTickets = false;
        inputs.lightMode = true;
        // The harness and the header inputs each hold the theme, so both are switched before the
        // second picture.
        harness.setLight(true);
        vm.setInputs(inputs);
        QTest::qWait(100); // the menu redraws its entries
        saveScreenshot(harness.render(), QStringLiteral("header_390_menu_nothing_served_light"));
    }

    // Five rows in two themes, so ten pictures. The "empty" and "ready" rows differ only in the
    // ready count, 0 against 2, and neither has items.
    void allDayBars_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("windowHeight");
        QTest::addColumn<bool>("light");
        QTest::addColumn<bool>("withItems");
        QTest::addColumn<int>("ready");
        for (const bool light : {false, true}) {
            const char* theme = light ? "light" : "dark";
            QTest::addRow("items-1000-%s", theme) << 1000.0 << 720.0 << light << true << 0;
            QTest::addRow("items-550-%s", theme) << 550.0 << 720.0 << light << true << 0;
            QTest::addRow("items-1000x450-%s", theme) << 1000.0 << 450.0 << light << true << 0;
            QTest::addRow("empty-1000-%s", theme) << 1000.0 << 720.0 << light << false << 0;
            QTest::addRow("ready-1000-%s", theme) << 1000.0 << 720.0 << light << false << 2;
        }
    }

    // Sets theme, ready count and items on the view model before the bar is loaded, so its first
    // drawing already has them.
    void allDayBars() {
        QFETCH(qreal, width);
        QFETCH(qreal, windowHeight);
        QFETCH(bool, light);
        QFETCH(bool, withItems);
        QFETCH(int, ready);
        KdsAllDayBarViewModel vm;
        ViewsHarness harness(light);
        vm.setLight(light);
        vm.setReadyTicketCount(ready);
        // Without items setItems is not called at all, so those rows show the view model as it was
        // constructed, not one given an empty list.
        if (withItems) {
            // The 2.5 puts a fractional quantity among whole ones.
            vm.setItems({{QStringLiteral("Entrecôte"), 5},
                         {QStringLiteral("Frites"), 3},
                         {QStringLiteral("Burger"), 2.5},
                         {QStringLiteral("Salade César"), 1}},
                        KitchenStation::all);
        }
        QQuickItem* bar =
            harness.load(QStringLiteral("KdsAllDayBar"),
                         {{QStringLiteral("viewModel"), QVariant::fromValue(&vm)}}, width, 0, windowHeight);
        QVERIFY2(bar != nullptr, qPrintable(harness.lastError()));
        saveScreenshot(harness.renderCutTo(bar),
                       QStringLiteral("allday_%1").arg(QString::fromLatin1(QTest::currentDataTag())));
    }
};

// Supplies main(), which creates the Qt application and runs the test slots. The .moc include
// below is needed because the Q_OBJECT class is declared in this .cpp and not in a header.
QTEST_MAIN(TestKdsViewsScreenshots)
#include "tst_kds_views_screenshots.moc"
