// The ticket card loaded from its real QML offscreen: controls found by their keys, taps turned into
// the card's three signals, rows inert on cancellation notices, both buttons dead while busy, the void
// pulse following the platform's motion setting, and the reprint tooltip on hover and press-and-hold.

#include "screens/board/kds_ticket_card_list_model.h"
#include "screens/board/views/kds_ticket_card_view_model.h"
#include "ui/velta_language.h"
#include "ui/velta_text_scale.h"
#include "view_fixtures.h"
#include "views_qml_harness.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

#include <algorithm>
#include <optional>

using namespace velta;
using namespace velta::testing;

// Any warning printed during a test fails it.
class TestKdsTicketCardQml : public velta::testing::WarningFreeTestCase {
    Q_OBJECT

private slots:
    // One huge ticket: its card draws the first lines and one "+N lignes" row, and stays about as tall
    // as a card just over the limit.
    void hugeTicketDrawsItsCappedCard() {
        // The ids run from l0 upwards and become part of the row keys, which is how the checks
        // below find the last drawn line and the first hidden one.
        const auto ticketOf = [](int lines) {
            KitchenOrder order = sampleTicket();
            order.items.clear();
            for (int i = 0; i < lines; ++i) {
                order.items.append(dish({.id = QStringLiteral("l%1").arg(i)}));
            }
            return order;
        };
        // The view model is declared before the harness, so it is destroyed after the QML card
        // bound to it. The other tests keep the same order.
        KdsTicketCardViewModel huge;
        huge.update(cardInputs(ticketOf(10000)));
        ViewsHarness harness;
        QQuickItem* card = harness.load(QStringLiteral("KdsTicketCard"), vmProperty(&huge), 380);
        QVERIFY2(card != nullptr, qPrintable(harness.lastError()));
        QQuickItem* hidden = harness.find(QStringLiteral("kds_hidden_lines_o1"));
        QVERIFY(hidden != nullptr);
        QVERIFY(ViewsHarness::isShown(hidden));
        // 10000 lines less the 30 drawn leaves 9970. The literal depends on kKdsCardLineLimit, so
        // a new limit needs a new text here.
        QCOMPARE(hidden->property("text").toString(), QStringLiteral("+9970 lignes"));
        // Ids start at 0, so with a limit of 30 the last drawn row is l29 and l30 must not exist
        // at all, not merely be hidden.
        QVERIFY(harness.find(QStringLiteral("kds_dish_row_o1_l%1").arg(kKdsCardLineLimit - 1)) != nullptr);
        QVERIFY(harness.find(QStringLiteral("kds_dish_row_o1_l%1").arg(kKdsCardLineLimit)) == nullptr);
        const qreal hugeHeight = card->height();

        KdsTicketCardViewModel justOver;
        // One line over the limit draws the same rows as the huge ticket plus a hidden-lines row,
        // so the two heights must be equal.
        justOver.update(cardInputs(ticketOf(kKdsCardLineLimit + 1)));
        // A second harness leaves the huge card loaded in the first one, which is still needed for
        // the screenshot at the end.
        ViewsHarness other;
        QQuickItem* small = other.load(QStringLiteral("KdsTicketCard"), vmProperty(&justOver), 380);
        QVERIFY(small != nullptr);
        QCOMPARE(hugeHeight, small->height());
        saveScreenshot(harness.render(), QStringLiteral("kds_ticket_card_huge"));
    }

    void controlsCarryTheirKeys() {
        KdsTicketCardViewModel vm;
        ViewsHarness harness;
        KdsTicketCardInputs inputs = cardInputs(twoLineTicket());
        // The paid badge is requested explicitly, since its key is among those looked up below.
        inputs.showPaidBadge = true;
        vm.update(inputs);
        QQuickItem* card = harness.load(QStringLiteral("KdsTicketCard"), vmProperty(&vm), 380);
        QVERIFY2(card != nullptr, qPrintable(harness.lastError()));
        QCOMPARE(card->objectName(), QStringLiteral("kds_ticket_card_o1"));
        for (const char* key :
             {"kds_ticket_header_o1", "kds_ticket_timer_o1", "kds_paid_badge_o1",
              "kds_general_note_allergen_o1", "kds_dish_row_o1_a", "kds_dish_row_o1_b", "kds_item_check_a",
              "kds_item_check_b", "kds_item_note_allergen_o1_a", "kds_allergen_badge_o1_Sans gluten",
              "kds_reprint_btn_o1", "kds_bump_btn_o1"}) {
            QQuickItem* item = harness.find(QString::fromLatin1(key));
            // The key is passed as the failure message, so a failing loop names the control that
            // is missing.
            QVERIFY2(item != nullptr, key);
            QVERIFY2(ViewsHarness::isShown(item), key);
        }
        // A plain modifier carries no allergen key.
        QVERIFY(harness.find(QStringLiteral("kds_allergen_badge_o1_Saignant")) == nullptr);
        // The header's timer shows the waiting time and follows the board's clock.
        auto* timer = harness.find(QStringLiteral("kds_ticket_timer_o1"));
        // The text is read from the timer's first child item, so putting another item in front of
        // it in the QML breaks this check.
        QCOMPARE(timer->childItems().first()->property("text").toString(), QStringLiteral("02:00"));
        // Moves the board's time on by 5 s and updates the same view model. The loaded card must
        // follow through its bindings, from 02:00 to 02:05.
        inputs.now = inputs.now.addSecs(5);
        vm.update(inputs);
        QCOMPARE(timer->childItems().first()->property("text").toString(), QStringLiteral("02:05"));
    }

    void tapsBecomeTheCardsSignals() {
        KdsTicketCardViewModel vm;
        ViewsHarness harness;
        vm.update(cardInputs(twoLineTicket()));
        QQuickItem* card = harness.load(QStringLiteral("KdsTicketCard"), vmProperty(&vm), 380);
        QVERIFY(card != nullptr);
        // The signals are declared in QML and have no C++ member to point to, so the spies connect
        // by signature string.
        QSignalSpy bump(card, SIGNAL(bumpRequested()));
        QSignalSpy reprint(card, SIGNAL(reprintRequested()));
        QSignalSpy toggle(card, SIGNAL(itemToggleRequested(QString)));

        clickItem(harness.find(QStringLiteral("kds_bump_btn_o1")));
        clickItem(harness.find(QStringLiteral("kds_reprint_btn_o1")));
        // A tap on the row and a tap on the tick circle ask for the same toggle. Two taps must
        // give exactly two signals, so the circle may not also fire through its row.
        clickItem(harness.find(QStringLiteral("kds_dish_row_o1_b")));
        clickItem(harness.find(QStringLiteral("kds_item_check_a")));
        QCOMPARE(bump.count(), 1);
        QCOMPARE(reprint.count(), 1);
        QCOMPARE(toggle.count(), 2);
        // The signal carries the line's id, and the order follows the clicks: row b first, then
        // circle a.
        QCOMPARE(toggle.at(0).at(0).toString(), QStringLiteral("b"));
        QCOMPARE(toggle.at(1).at(0).toString(), QStringLiteral("a"));
    }

    void rowsOfAVoidNoticeIgnoreTaps() {
        KdsTicketCardViewModel vm;
        ViewsHarness harness;
        KitchenOrder order = twoLineTicket();
        // The notice flag alone turns the two-line ticket of the previous test into a
        // cancellation, so the difference in behaviour comes from that flag.
        order.isVoidNotice = true;
        vm.update(cardInputs(order));
        QQuickItem* card = harness.load(QStringLiteral("KdsTicketCard"), vmProperty(&vm), 380);
        QVERIFY(card != nullptr);
        QSignalSpy toggle(card, SIGNAL(itemToggleRequested(QString)));
        QSignalSpy bump(card, SIGNAL(bumpRequested()));
        clickItem(harness.find(QStringLiteral("kds_dish_row_o1_a")));
        QCOMPARE(toggle.count(), 0);
        // No urgency header on a void notice, but its bump (ACQUITTER) still works.
        QVERIFY(harness.find(QStringLiteral("kds_ticket_header_o1")) == nullptr);
        clickItem(harness.find(QStringLiteral("kds_bump_btn_o1")));
        QCOMPARE(bump.count(), 1);
    }

    void busyCardShowsTheSpinnerAndIgnoresBothButtons() {
        KdsTicketCardViewModel vm;
        ViewsHarness harness;
        KdsTicketCardInputs inputs = cardInputs(sampleTicket());
        inputs.busy = true;
        vm.update(inputs);
        QQuickItem* card = harness.load(QStringLiteral("KdsTicketCard"), vmProperty(&vm), 380);
        QVERIFY(card != nullptr);
        QSignalSpy bump(card, SIGNAL(bumpRequested()));
        QSignalSpy reprint(card, SIGNAL(reprintRequested()));
        // Both buttons are clicked where they normally work, so the zero counts below show the
        // clicks being ignored while busy.
        clickItem(harness.find(QStringLiteral("kds_bump_btn_o1")));
        clickItem(harness.find(QStringLiteral("kds_reprint_btn_o1")));
        QCOMPARE(bump.count(), 0);
        QCOMPARE(reprint.count(), 0);
        QVERIFY(ViewsHarness::isShown(harness.find(QStringLiteral("kds_bump_spinner"))));
        QVERIFY(!ViewsHarness::isShown(harness.find(QStringLiteral("kds_bump_label"))));

        // The same loaded card goes back to idle. The spinner must give its place back to the
        // label, without the card being loaded again.
        inputs.busy = false;
        vm.update(inputs);
        QVERIFY(!ViewsHarness::isShown(harness.find(QStringLiteral("kds_bump_spinner"))));
        QCOMPARE(harness.find(QStringLiteral("kds_bump_label"))->property("text").toString(),
                 QStringLiteral("PRÊT AU PASSE"));
        // This click is the counter-check: the button does answer once busy is off, so the zero
        // count above was not a misplaced click.
        clickItem(harness.find(QStringLiteral("kds_bump_btn_o1")));
        QCOMPARE(bump.count(), 1);
    }

    // A change to the ticket rebinds the lines already drawn instead of making them again: a tick keeps
    // every row (and its place), and lines or courses that come and go leave the rows in the order
    // of the ticket, each showing its own line.
    void linesFollowChangesInPlace() {
        // Lists the visible rows as "key=label" from top to bottom. Pairing the two catches a row
        // that took a new key but still shows its old dish, or the reverse.
        const auto rowsTopDown = [](QQuickItem* card) {
            QList<QQuickItem*> rows = ViewsHarness::findAll(card, QStringLiteral("kds_dish_row_"));
            // Rows that exist but are not shown are left out, so the list describes what the cook
            // sees.
            rows.erase(std::remove_if(rows.begin(), rows.end(),
                                      [](QQuickItem* row) { return !ViewsHarness::isShown(row); }),
                       rows.end());
            // Sorted by drawn position, as the order in which items are found need not be the
            // order on screen. The positions are mapped to the card because rows of different
            // courses can have different parents.
            std::sort(rows.begin(), rows.end(), [card](QQuickItem* a, QQuickItem* b) {
                return a->mapToItem(card, QPointF()).y() < b->mapToItem(card, QPointF()).y();
            });
            QStringList keys;
            for (QQuickItem* row : rows) {
                keys.append(
                    row->objectName() + u'=' +
                    ViewsHarness::findIn(row, QStringLiteral("kds_dish_label"))->property("text").toString());
            }
            return keys;
        };
        KitchenOrder order = sampleTicket();
        order.items = {
            dish({.id = QStringLiteral("a"), .label = QStringLiteral("Salade")}),
            dish({.id = QStringLiteral("b"), .label = QStringLiteral("Burger")}),
            dish({.id = QStringLiteral("c"), .label = QStringLiteral("Frites"), .course = CourseType::side})};
        // The changes below are made to inputs.order. The local order keeps its three lines and
        // supplies them again at the end.
        KdsTicketCardInputs inputs = cardInputs(order);
        KdsTicketCardViewModel vm;
        vm.update(inputs);
        ViewsHarness harness;
        QQuickItem* card = harness.load(QStringLiteral("KdsTicketCard"), vmProperty(&vm), 320);
        QVERIFY(card != nullptr);
        QCOMPARE(rowsTopDown(card), QStringList({"kds_dish_row_o1_a=Salade", "kds_dish_row_o1_b=Burger",
                                                 "kds_dish_row_o1_c=Frites"}));
        // The item's address and position are kept, so the checks after the tick can tell the same
        // row from a new one that looks alike.
        QQuickItem* burger = harness.find(QStringLiteral("kds_dish_row_o1_b"));
        const qreal burgerY = burger->mapToItem(card, QPointF()).y();

        // Burger ticked: the same row, in the same place, now struck through.
        inputs.order.items[1].status = KitchenStatus::ready;
        vm.update(inputs);
        // Comparing pointers is the point here: an equal label would also pass if the row had been
        // destroyed and made again.
        QCOMPARE(harness.find(QStringLiteral("kds_dish_row_o1_b")), burger);
        QCOMPARE(burger->mapToItem(card, QPointF()).y(), burgerY);
        // Retried through the event loop, so the strike may appear a little after the update.
        QTRY_COMPARE(ViewsHarness::findAll(burger, QStringLiteral("kds_dish_strike")).size(), 1);

        // The starter goes, and with it the side course; a dessert comes.
        inputs.order.items = {inputs.order.items[1], dish({.id = QStringLiteral("d"),
                                                           .label = QStringLiteral("Tiramisu"),
                                                           .course = CourseType::dessert})};
        vm.update(inputs);
        QCOMPARE(rowsTopDown(card), QStringList({"kds_dish_row_o1_b=Burger", "kds_dish_row_o1_d=Tiramisu"}));
        QVERIFY(harness.find(QStringLiteral("kds_course_side")) == nullptr);
        QVERIFY(ViewsHarness::isShown(harness.find(QStringLiteral("kds_course_dessert"))));
        QQuickItem* tiramisu = harness.find(QStringLiteral("kds_dish_row_o1_d"));
        // A row bound to a new line must not keep the strike of the line it showed before.
        QCOMPARE(ViewsHarness::findAll(tiramisu, QStringLiteral("kds_dish_strike")).size(), 0);
        // The tick circle's mark: on the ticked burger, not on the new tiramisu.
        const auto tickMark = [&harness](const char* key) {
            return harness.find(QString::fromLatin1(key))
                ->childItems()
                .first()
                ->property("item")
                .value<QObject*>();
        };
        QVERIFY(tickMark("kds_item_check_b") != nullptr);
        QVERIFY(tickMark("kds_item_check_d") == nullptr);

        // Back to the three lines: every row shows its own line again.
        inputs.order.items = order.items;
        vm.update(inputs);
        QCOMPARE(rowsTopDown(card), QStringList({"kds_dish_row_o1_a=Salade", "kds_dish_row_o1_b=Burger",
                                                 "kds_dish_row_o1_c=Frites"}));
        // After lines have come and gone, the card must be exactly as tall as its content asks,
        // with no gap left behind.
        QCOMPARE(card->height(), card->implicitHeight());
    }

    // A ticket taller than the board: header and bump bar stay on the card, the lines scroll between
    // them, and the bump still works.
    void tallTicketKeepsItsHeaderAndBumpBarInPlace() {
        KdsTicketCardViewModel vm;
        ViewsHarness harness;
        KitchenOrder order = sampleTicket();
        order.items.clear();
        // Forty lines are over the drawing limit of 30, so the card both hides lines and has more
        // drawn ones than 700 pixels can hold.
        for (int i = 0; i < 40; ++i) {
            order.items.append(
                dish({.id = QStringLiteral("l%1").arg(i), .label = QStringLiteral("Plat %1").arg(i + 1)}));
        }
        vm.update(cardInputs(order, 17));
        QVariantMap properties = vmProperty(&vm);
        properties.insert(QStringLiteral("maximumHeight"), 700.0);
        QQuickItem* card = harness.load(QStringLiteral("KdsTicketCard"), properties, 380);
        QVERIFY(card != nullptr);
        // The card takes the full maximum, since its lines need more than that; the uncapped card
        // at the end of the test is over 1500 tall.
        QCOMPARE(card->height(), 700.0);
        QQuickItem* bump = harness.find(QStringLiteral("kds_bump_btn_o1"));
        QQuickItem* header = harness.find(QStringLiteral("kds_ticket_header_o1"));
        // Measured in the card's coordinates and kept, so that the position after scrolling can be
        // compared with it.
        const QRectF bumpRect = bump->mapRectToItem(card, QRectF(0, 0, bump->width(), bump->height()));
        QVERIFY(bumpRect.bottom() <= card->height());
        QVERIFY(header->mapToItem(card, QPointF(0, 0)).y() == 0);
        QQuickItem* body = harness.find(QStringLiteral("kds_ticket_body_o1"));
        QVERIFY(body->property("interactive").toBool());
        // The hint that more lines follow has to show at the top of the list and go once the end
        // is reached.
        QVERIFY(ViewsHarness::isShown(harness.find(QStringLiteral("kds_ticket_more_below"))));
        // Scrolled to the end: the last drawn line shows, the header and bump bar have not moved.
        body->setProperty("contentY", body->property("contentHeight").toReal() - body->height());
        // The last drawn line is l29, not l39, because the lines past the limit have no row.
        QQuickItem* last = harness.find(QStringLiteral("kds_dish_row_o1_l%1").arg(kKdsCardLineLimit - 1));
        const QRectF lastRect = last->mapRectToItem(body, QRectF(0, 0, last->width(), last->height()));
        // Half a pixel of tolerance at each edge allows for fractional layout positions.
        QVERIFY(lastRect.top() >= -0.5 && lastRect.bottom() <= body->height() + 0.5);
        QVERIFY(!ViewsHarness::isShown(harness.find(QStringLiteral("kds_ticket_more_below"))));
        QCOMPARE(bump->mapRectToItem(card, QRectF(0, 0, bump->width(), bump->height())), bumpRect);
        QSignalSpy bumped(card, SIGNAL(bumpRequested()));
        // Clicked after scrolling, so it also shows that the scrolled lines do not lie over the
        // bump bar and take its taps.
        clickItem(bump);
        QCOMPARE(bumped.count(), 1);
        saveScreenshot(harness.render(), QStringLiteral("kds_ticket_card_40_lines_scrolled"));

        // Without a maximum the card is as tall as its lines, and nothing scrolls.
        KdsTicketCardViewModel same;
        // The same ticket again without maximumHeight, in its own view model and harness, so the
        // first card's limit and scroll position play no part.
        same.update(cardInputs(order, 17));
        ViewsHarness free;
        QQuickItem* whole = free.load(QStringLiteral("KdsTicketCard"), vmProperty(&same), 380);
        QVERIFY(whole->height() > 1500);
        QVERIFY(!free.find(QStringLiteral("kds_ticket_body_o1"))->property("interactive").toBool());
    }

    // The board counts a card not yet drawn with an estimate: the header's word row must add to the
    // drawn card what the estimate adds for it.
    void headerWordRowMatchesItsEstimate_data() {
        // The rows vary the waiting time and the status, as either can bring up the word row: 9
        // and 20 minutes for a ticket in preparation, ready and held at just 3.
        QTest::addColumn<int>("minutes");
        QTest::addColumn<KitchenStatus>("status");
        QTest::newRow("attention") << 9 << KitchenStatus::preparing;
        QTest::newRow("late") << 20 << KitchenStatus::preparing;
        QTest::newRow("ready") << 3 << KitchenStatus::ready;
        QTest::newRow("held") << 3 << KitchenStatus::held;
    }

    void headerWordRowMatchesItsEstimate() {
        QFETCH(int, minutes);
        QFETCH(KitchenStatus, status);
        KitchenOrder order = sampleTicket();
        KdsTicketCardViewModel plain;
        plain.update(cardInputs(order, 2));
        // At 2 minutes the unchanged sample needs no word, so its estimate is zero and its header
        // can serve as the baseline.
        QCOMPARE(KdsTicketCardViewModel::headerCalloutRowHeight(cardInputs(order, 2)), 0.0);
        order.status = status;
        KdsTicketCardViewModel worded;
        const KdsTicketCardInputs inputs = cardInputs(order, minutes);
        worded.update(inputs);
        ViewsHarness a;
        ViewsHarness b;
        QVERIFY(a.load(QStringLiteral("KdsTicketCard"), vmProperty(&plain), 380) != nullptr);
        QVERIFY(b.load(QStringLiteral("KdsTicketCard"), vmProperty(&worded), 380) != nullptr);
        // Subtracting the plain header from the worded one leaves the height the word row adds,
        // whatever the rest of the header measures.
        const qreal drawn = b.find(QStringLiteral("kds_ticket_header_o1"))->height() -
                            a.find(QStringLiteral("kds_ticket_header_o1"))->height();
        const qreal estimated = KdsTicketCardViewModel::headerCalloutRowHeight(inputs);
        // The estimate may be off by 2 pixels either way. A change to the row's font or spacing in
        // QML has to be matched in headerCalloutRowHeight.
        QVERIFY2(qAbs(drawn - estimated) <= 2,
                 qPrintable(QStringLiteral("drawn %1, estimated %2").arg(drawn).arg(estimated)));
    }

    // The board lays out a card not yet drawn with its estimate; once drawn the card must not be
    // taller, or a board scrolled to its end no longer ends at its last card.
    void drawnCardIsNoTallerThanTheBoardsEstimate_data() {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<KitchenStatus>("status");
        QTest::newRow("on time") << 2 << KitchenStatus::pending;
        QTest::newRow("attention") << 9 << KitchenStatus::pending;
        QTest::newRow("late") << 20 << KitchenStatus::preparing;
        QTest::newRow("ready") << 20 << KitchenStatus::ready;
    }

    void drawnCardIsNoTallerThanTheBoardsEstimate() {
        QFETCH(int, minutes);
        QFETCH(KitchenStatus, status);
        KitchenOrder order = sampleTicket();
        order.status = status;
        // The lines take the ticket's status too, so a ready ticket is drawn with its lines ready
        // as well.
        order.items = {
            dish({.id = QStringLiteral("a"), .status = status}),
            dish({.id = QStringLiteral("b"), .label = QStringLiteral("Frites"), .status = status})};
        KdsTicketCardViewModel vm;
        vm.update(cardInputs(order, minutes));
        ViewsHarness harness;
        QQuickItem* card = harness.load(QStringLiteral("KdsTicketCard"), vmProperty(&vm), 330);
        QVERIFY(card != nullptr);
        const qreal estimated = KdsTicketCardListModel::estimatedHeight(cardInputs(order, minutes));
        // The range is one-sided: for an estimate of 300 a drawn height from 276 to 300 passes and
        // 301 fails. The lower bound stops the estimate from growing until it leaves visible gaps
        // on the board.
        QVERIFY2(card->height() <= estimated && card->height() >= estimated - 24,
                 qPrintable(QStringLiteral("drawn %1, estimated %2").arg(card->height()).arg(estimated)));
    }

    void voidPulseFollowsTheMotionSetting_data() {
        QTest::addColumn<bool>("animationsAllowed");
        QTest::newRow("animations allowed") << true;
        QTest::newRow("reduced motion") << false;
    }

    void voidPulseFollowsTheMotionSetting() {
        QFETCH(bool, animationsAllowed);
        KdsTicketCardViewModel vm;
        ViewsHarness harness;
        KitchenOrder order = sampleTicket();
        order.isVoidNotice = true;
        KdsTicketCardInputs inputs = cardInputs(order);
        inputs.animationsAllowed = animationsAllowed;
        vm.update(inputs);
        QQuickItem* card = harness.load(QStringLiteral("KdsTicketCard"), vmProperty(&vm), 380);
        QVERIFY(card != nullptr);
        QQuickItem* stripes = harness.find(QStringLiteral("kds_hazard_stripes"));
        QVERIFY(stripes != nullptr);
        // The pulse is looked up as a plain QObject by its name, because it is not a visual item
        // that the harness could find.
        QObject* pulse = stripes->findChild<QObject*>(QStringLiteral("kds_void_pulse"));
        QVERIFY(pulse != nullptr);
        QCOMPARE(pulse->property("running").toBool(), animationsAllowed);
        if (animationsAllowed) {
            // Waits until the pulse has visibly moved away from zero; otherwise the check for zero
            // further down would pass without anything having been reset.
            QTRY_VERIFY(stripes->property("pulse").toReal() > 0.05);
            // The setting turns off: the pulse stops on the plain red base.
            inputs.animationsAllowed = false;
            vm.update(inputs);
            QVERIFY(!pulse->property("running").toBool());
        }
        // Holds for both rows: with reduced motion the value never left zero, and otherwise
        // stopping must bring it back instead of freezing it halfway.
        QCOMPARE(stripes->property("pulse").toReal(), 0.0);
        QCOMPARE(stripes->property("baseColor").value<QColor>(), QColor::fromRgba(0xFFDC2626));
    }

    void cardWithoutVoidHasNoPainter() {
        KdsTicketCardViewModel vm;
        ViewsHarness harness;
        vm.update(cardInputs(sampleTicket()));
        QVERIFY(harness.load(QStringLiteral("KdsTicketCard"), vmProperty(&vm), 380) != nullptr);
        // The striped item must not exist at all on an ordinary card; a hidden one would fail this
        // check too.
        QVERIFY(harness.find(QStringLiteral("kds_hazard_stripes")) == nullptr);
    }

    void reprintTooltipOnHoverAndOnPressAndHold() {
        KdsTicketCardViewModel vm;
        ViewsHarness harness;
        vm.update(cardInputs(sampleTicket()));
        QQuickItem* card = harness.load(QStringLiteral("KdsTicketCard"), vmProperty(&vm), 380);
        QVERIFY(card != nullptr);
        QQuickItem* reprint = harness.find(QStringLiteral("kds_reprint_btn_o1"));
        QSignalSpy reprinted(card, SIGNAL(reprintRequested()));
        QCOMPARE(reprint->property("tooltip").toString(), QStringLiteral("Réimprimer le ticket #12"));
        // Mouse events go to the window, so the point inside the button is mapped to scene
        // coordinates first.
        const QPoint centre = reprint->mapToScene(QPointF(29, 29)).toPoint();

        // A press held on a touch screen shows the tip and does not reprint.
        QTest::mousePress(&harness.window(), Qt::LeftButton, Qt::NoModifier, centre);
        // The button is still pressed during this wait of up to 3 s, so the tip comes from holding
        // and not from a finished click.
        QTRY_VERIFY_WITH_TIMEOUT(reprint->property("tipHeld").toBool(), 3000);
        QVERIFY(toolTipShown(reprint));
        QTest::mouseRelease(&harness.window(), Qt::LeftButton, Qt::NoModifier, centre);
        // Counted after the release, because that is the moment a press would otherwise turn into
        // a click and a reprint.
        QCOMPARE(reprinted.count(), 0);
        // The held tip has to go by itself after the release. Waiting for that keeps it from being
        // mistaken for the hover tip checked next.
        QTRY_VERIFY_WITH_TIMEOUT(!reprint->property("tipHeld").toBool(), 5000);

        // Hovering shows it too (the pointer left and came back).
        QTest::mouseMove(&harness.window(), QPoint(300, 5));
        QTRY_VERIFY(!toolTipShown(reprint));
        QTest::mouseMove(&harness.window(), centre);
        QTRY_VERIFY_WITH_TIMEOUT(toolTipShown(reprint), 3000);

        // A tap elsewhere while the tip shows is not swallowed by it.
        QSignalSpy toggled(card, SIGNAL(itemToggleRequested(QString)));
        // The tip is still open at this point, and a single click must already reach the row, not
        // be spent on closing the tip.
        clickItem(harness.find(QStringLiteral("kds_dish_row_o1_l1")));
        QCOMPARE(toggled.count(), 1);
    }
};

// Loading and clicking real QML needs a GUI application object, which this macro creates before it
// runs the tests.
QTEST_MAIN(TestKdsTicketCardQml)
#include "tst_kds_ticket_card_qml.moc"
