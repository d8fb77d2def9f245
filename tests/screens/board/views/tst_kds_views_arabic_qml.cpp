// The board's views in Arabic, laid out right to left as the Arabic locale lays them out: the strips
// open at their leading edge with every word of their first item in view, and a PNG of the header,
// the all-day strip and a card of each state (<build>/screenshots/views/arabic_*) for review.

#include "rules/kds_ticket_changes.h"
#include "screens/board/views/kds_all_day_bar_view_model.h"
#include "screens/board/views/kds_header_bar_view_model.h"
#include "screens/board/views/kds_ticket_card_view_model.h"
#include "ui/velta_language.h"
#include "view_fixtures.h"
#include "views_arabic_texts.h"
#include "views_qml_harness.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTest>
#include <QTranslator>

using namespace velta;
using namespace velta::testing;

namespace {

// Whether every glyph of the texts under `item` lies inside the visible part of `scroller`: a text
// wider than its item (or an item past the scroller's edge) is cut.
bool textsFullyInView(QQuickItem* item, QQuickItem* scroller) {
    for (QQuickItem* text : ViewsHarness::findAll(item, QString())) {
        // QQuickText is a private Qt Quick class, so it is matched by name. Hidden texts are
        // skipped, as they show nothing that could be cut.
        if (!text->inherits("QQuickText") || !text->isVisible()) {
            continue;
        }
        // A text can paint past its own width without changing its geometry, which a check of the
        // item's rectangle would miss. Half a pixel is allowed for rounding: in a width of 80, a
        // painted 80.4 passes and 80.6 counts as cut.
        const qreal painted = text->property("contentWidth").toReal();
        if (painted > text->width() + 0.5) {
            return false;
        }
        if (!fullyInView(text, scroller)) {
            return false;
        }
    }
    // The item itself must be in view as well, so an item without a visible text does not pass
    // just because the loop found nothing to reject.
    return fullyInView(item, scroller);
}

KdsHeaderBarInputs headerInputs() {
    KdsHeaderBarInputs inputs;
    inputs.storeName = QStringLiteral("مطعم الأطلس");
    inputs.connectionState = SatelliteConnectionState::connected;
    inputs.activeTicketCount = 9;
    inputs.now = serviceTime(23, 7);
    // The grill is selected instead of the first pill, so the station row must open on "all" even
    // when the selection lies further along.
    inputs.selectedStation = KitchenStation::grill;
    // The three stations add up to the total, 4 + 3 + 2 = 9, which is also the active ticket count
    // above.
    inputs.stationCounts = {{KitchenStation::all, 9},
                            {KitchenStation::hotKitchen, 4},
                            {KitchenStation::grill, 3},
                            {KitchenStation::dessert, 2}};
    inputs.completedTicketCount = 5;
    inputs.hasCompletedTickets = true;
    inputs.outOfStockCount = 3;
    return inputs;
}

QList<AllDayProductionItem> allDayItems() {
    // Twelve dishes in falling quantity: 6, 4, then ten from 3.0 down to 1.2. They become chips 0
    // to 11, the names the all-day rows look for. The first name is Latin text with a number sign,
    // which is easily cut or reordered in a right-to-left strip.
    QList<AllDayProductionItem> items;
    items.append({QStringLiteral("Pastilla maison n°5"), 6});
    items.append({QStringLiteral("طاجين دجاج"), 4});
    for (int i = 0; i < 10; ++i) {
        items.append({QStringLiteral("Entrecôte grillée %1").arg(i + 1), 3.0 - i * 0.2});
    }
    return items;
}

// Builds a common ticket and lets the state change what it needs. "normal" matches no branch and
// keeps the three dishes at 3 minutes; so would an unknown name, so a typing error here gives a
// plain card and not a failure.
KdsTicketCardInputs arabicCard(const QString& state) {
    KitchenOrder order = sampleTicket();
    order.guestCount = 4;
    // The order counts: the "allergen" and "changed" branches edit the second dish through index
    // 1.
    order.items = {
        dish({.id = QStringLiteral("a"), .label = QStringLiteral("Harira"), .course = CourseType::starter}),
        dish({.id = QStringLiteral("b"), .label = QStringLiteral("طاجين لحم بالبرقوق"), .quantity = 2}),
        dish({.id = QStringLiteral("c"), .label = QStringLiteral("Frites"), .course = CourseType::side})};
    int minutes = 3;
    // Stays empty except in the "changed" state, and that emptiness is what skips the comparison
    // of the two versions further down.
    QList<KitchenOrderItem> firstSeen;
    if (state == QLatin1String("attention")) {
        minutes = 9;
        order.tentNumber = QStringLiteral("14");
        order.floorName = QStringLiteral("Terrasse");
    } else if (state == QLatin1String("late")) {
        minutes = 17;
        order.orderType = QStringLiteral("takeaway");
    } else if (state == QLatin1String("held")) {
        // Both the ticket and its only line are held, so the card has no other course left to
        // cook.
        order.status = KitchenStatus::held;
        order.items = {dish({.label = QStringLiteral("Tiramisu"),
                             .status = KitchenStatus::held,
                             .course = CourseType::dessert})};
    } else if (state == QLatin1String("ready")) {
        order.status = KitchenStatus::ready;
        order.isPaid = true;
        for (KitchenOrderItem& line : order.items) {
            line.status = KitchenStatus::ready;
        }
    } else if (state == QLatin1String("cancelled")) {
        order.isVoidNotice = true;
        order.voidReason = QStringLiteral("Client parti");
        order.items = {};
    } else if (state == QLatin1String("allergen")) {
        // The allergen appears in three places at once: the ticket's note, a modifier and the
        // dish's note. "Bien cuit" sits beside it as a plain modifier for contrast.
        order.generalNotes = QStringLiteral("Allergie arachide à la table");
        order.items[1].modifiers = {QStringLiteral("Sans gluten"), QStringLiteral("Bien cuit")};
        order.items[1].notes = QStringLiteral("allergie arachide");
    } else if (state == QLatin1String("changed")) {
        // Copied before the ticket is edited, so it stands for what the kitchen saw first. Against
        // it, dish b went from 1 to 2, dish d is gone and dish e is new: one change of each sort.
        // Appending e before this copy would put it in both versions and hide the addition.
        firstSeen = order.items;
        firstSeen[1].quantity = 1;
        firstSeen.append(dish(
            {.id = QStringLiteral("d"), .label = QStringLiteral("Tiramisu"), .course = CourseType::dessert}));
        order.items.append(dish({.id = QStringLiteral("e"),
                                 .label = QStringLiteral("Burger maison"),
                                 .modifiers = {QStringLiteral("Sans oignon")}}));
    } else if (state == QLatin1String("long")) {
        // With the three dishes above, the ticket has five lines more than the card's limit, so
        // the card has lines it must leave out.
        for (int i = 0; i < kKdsCardLineLimit + 2; ++i) {
            order.items.append(
                dish({.id = QStringLiteral("x%1").arg(i), .label = QStringLiteral("Brochette %1").arg(i)}));
        }
    }
    KdsTicketCardInputs inputs = cardInputs(order, minutes);
    if (!firstSeen.isEmpty()) {
        // The comparison reads the lines from the finished inputs, so it has to come after
        // cardInputs(). Removed lines travel separately because the current order no longer holds
        // them.
        const KdsTicketChanges changes = diffKdsTicketLines(firstSeen, inputs.order.items);
        inputs.lineMarks = changes.lines;
        inputs.removedLines = changes.removed;
        inputs.changedAt = inputs.now;
    }
    inputs.showPaidBadge = true;
    inputs.animationsAllowed = false; // a still picture
    return inputs;
}

} // namespace

// Any warning printed during a test fails it.
class TestKdsViewsArabicQml : public velta::testing::WarningFreeTestCase {
    Q_OBJECT

private slots:
    // Mirrored and in Arabic, each strip opens on its first item, whole: "Tous" on the right of the
    // station row (at every header width), the first dish of the all-day strip with its full name.
    void stripsOpenOnTheirWholeFirstItem_data() {
        QTest::addColumn<QString>("view");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<QString>("scrollerName");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("lastName");
        // Each row also names the last item, which must lie to the left of the first one even when
        // it is scrolled out of view.
        QTest::addColumn<bool>("wholeRow"); // the row fits: its far end is in view too
        // The row is expected to fit from 1140 up. At 390 and 1000 only the opening end is checked
        // in full, as the far end may be scrolled away.
        for (const qreal width : {390.0, 1000.0, 1140.0, 1280.0, 1920.0}) {
            QTest::addRow("stations %g", width)
                << QStringLiteral("KdsHeaderBar") << width << QStringLiteral("kds_station_scroller")
                << QStringLiteral("kds_station_pill_all") << QStringLiteral("kds_station_pill_dessert")
                << (width >= 1140);
        }
        // The medium header keeps what fits and puts the rest in its menu: the stock button leads
        // beside the brand, the menu button ends the row, both whole inside the bar.
        for (const qreal width : {720.0, 1000.0}) {
            // The bar itself is given as the scroller here, so "in view" means inside the header's
            // own bounds.
            QTest::addRow("controls %g", width)
                << QStringLiteral("KdsHeaderBar") << width << QStringLiteral("kds_header_bar")
                << QStringLiteral("kds_stock_86_button") << QStringLiteral("kds_overflow_menu_btn") << true;
        }
        // Twelve dishes make chip 11 the last. The far end is not required to be in view, even at
        // 1920.
        for (const qreal width : {700.0, 1920.0}) {
            QTest::addRow("all-day %g", width)
                << QStringLiteral("KdsAllDayBar") << width << QStringLiteral("kds_all_day_scroller")
                << QStringLiteral("kds_all_day_chip_0") << QStringLiteral("kds_all_day_chip_11") << false;
        }
    }

    void stripsOpenOnTheirWholeFirstItem() {
        QFETCH(QString, view);
        QFETCH(qreal, width);
        QFETCH(QString, scrollerName);
        QFETCH(QString, firstName);
        QFETCH(QString, lastName);
        QFETCH(bool, wholeRow);
        ArabicTexts arabic;
        // Stops here if the Arabic texts did not load; otherwise the layout would be measured with
        // the shorter or longer French words.
        QVERIFY(arabic.loaded());
        KdsHeaderBarViewModel header;
        KdsAllDayBarViewModel allDay;
        header.setInputs(headerInputs());
        allDay.setItems(allDayItems(), KitchenStation::all);
        ViewsHarness harness;
        // The two view models are unrelated pointer types, so one branch is cast to give the
        // conditional a common QObject pointer.
        QObject* vm = view == QLatin1String("KdsHeaderBar") ? static_cast<QObject*>(&header) : &allDay;
        // The harness is declared after the view models and so is destroyed before them, which
        // keeps the loaded view from outliving the object it is bound to.
        QQuickItem* bar =
            harness.load(view, {{QStringLiteral("viewModel"), QVariant::fromValue(vm)}}, width, 0, 1080);
        QVERIFY2(bar != nullptr, qPrintable(harness.lastError()));
        harness.mirror();
        QQuickItem* scroller = harness.find(scrollerName);
        QQuickItem* first = harness.find(firstName);
        QQuickItem* last = harness.find(lastName);
        QVERIFY(scroller != nullptr && first != nullptr && last != nullptr);
        // Layout and scroll position may settle over several turns of the event loop, so this
        // check is retried until it holds or times out. The plain checks after it rely on that
        // settled state.
        QTRY_VERIFY(textsFullyInView(first, scroller));
        // Right to left, the first item has the larger x. Scene coordinates are used because the
        // two items need not share a parent. Without mirroring the comparison would turn round.
        QVERIFY(first->mapToScene(QPointF(0, 0)).x() > last->mapToScene(QPointF(0, 0)).x());
        if (wholeRow) {
            QVERIFY2(textsFullyInView(last, scroller),
                     qPrintable(QStringLiteral("row %1 wide in %2")
                                    .arg(scroller->property("contentWidth").toReal())
                                    .arg(scroller->width())));
        }
    }

    void screenshots_data() {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("state");
        QTest::addColumn<qreal>("width");
        // The state names are the ones arabicCard() branches on, and each also ends up in the row
        // name and so in the picture's file name.
        for (const char* state :
             {"normal", "attention", "late", "held", "ready", "changed", "cancelled", "allergen", "long"}) {
            QTest::addRow("card-%s", state)
                << QStringLiteral("KdsTicketCard") << QString::fromLatin1(state) << 360.0;
        }
        // The allergen card again at 230 instead of 360 pixels, where its note and badges have the
        // least room to wrap.
        QTest::addRow("card-allergen-narrow")
            << QStringLiteral("KdsTicketCard") << QStringLiteral("allergen") << 230.0;
        for (const qreal width : {1920.0, 1280.0, 1000.0, 390.0}) {
            QTest::addRow("header-%g", width) << QStringLiteral("KdsHeaderBar") << QString() << width;
        }
        QTest::addRow("allday-1920") << QStringLiteral("KdsAllDayBar") << QString() << 1920.0;
        QTest::addRow("allday-empty-1920")
            << QStringLiteral("KdsAllDayBar") << QStringLiteral("empty") << 1920.0;
    }

    void screenshots() {
        QFETCH(QString, view);
        QFETCH(QString, state);
        QFETCH(qreal, width);
        ArabicTexts arabic;
        QVERIFY(arabic.loaded());
        KdsTicketCardViewModel card;
        KdsHeaderBarViewModel header;
        KdsAllDayBarViewModel allDay;
        QObject* vm = &card;
        if (view == QLatin1String("KdsTicketCard")) {
            card.update(arabicCard(state));
        } else if (view == QLatin1String("KdsHeaderBar")) {
            header.setInputs(headerInputs());
            vm = &header;
        } else {
            // Set for the filled and the empty strip alike. With no dishes given, the "empty" row
            // then shows the text that mentions the three ready tickets.
            allDay.setReadyTicketCount(3);
            if (state.isEmpty()) {
                allDay.setItems(allDayItems(), KitchenStation::all);
            }
            vm = &allDay;
        }
        ViewsHarness harness;
        QQuickItem* item =
            harness.load(view, {{QStringLiteral("viewModel"), QVariant::fromValue(vm)}}, width, 0, 1080);
        QVERIFY2(item != nullptr, qPrintable(harness.lastError()));
        harness.mirror();
        // The bars keep the 1080-pixel window that sets their size class; the card sizes the window.
        const QImage image =
            view != QLatin1String("KdsTicketCard") ? harness.renderCutTo(item) : harness.render();
        QVERIFY(!image.isNull());
        // The row name is unique, so no picture overwrites another: the row "card-late" is saved
        // as "arabic_card-late".
        saveScreenshot(image, QStringLiteral("arabic_") + QString::fromLatin1(QTest::currentDataTag()));
    }
};

QTEST_MAIN(TestKdsViewsArabicQml)
#include "tst_kds_views_arabic_qml.moc"
