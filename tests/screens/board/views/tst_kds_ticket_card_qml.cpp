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

namespace {

KitchenOrder twoLineTicket() {
    KitchenOrder order = sampleTicket();
    order.isPaid = true;
    order.generalNotes = QStringLiteral("Allergie noix");
    order.items = {
        dish({.id = QStringLiteral("a"),
              .label = QStringLiteral("Burger"),
              .quantity = 2,
              .modifiers = {QStringLiteral("Sans gluten"), QStringLiteral("Saignant")},
              .notes = QStringLiteral("allergie arachide")}),
        dish({.id = QStringLiteral("b"), .label = QStringLiteral("Frites"), .course = CourseType::side})};
    return order;
}

// The Arabic catalogue and right-to-left layout while it lives, set before the card is made.
class ArabicTexts {
public:
    ArabicTexts() {
        _loaded = _translator.load(QStringLiteral(":/velta/i18n/velta_kds_ar.qm")) &&
                  QCoreApplication::installTranslator(&_translator);
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        VeltaLanguage::instance()->announceChange();
    }
    ~ArabicTexts() {
        QCoreApplication::removeTranslator(&_translator);
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        VeltaLanguage::instance()->announceChange();
    }
    ArabicTexts(const ArabicTexts&) = delete;
    ArabicTexts& operator=(const ArabicTexts&) = delete;
    bool loaded() const { return _loaded; }

private:
    QTranslator _translator;
    bool _loaded = false;
};

// The shown texts under `root` that lose part of themselves: elided, or drawn wider or taller than
// their box, or past the card's edge. Icons (glyphs drawn from a name) are left out.
QStringList cutTexts(QQuickItem* root) {
    QStringList cut;
    for (QQuickItem* item : ViewsHarness::findAll(root, QString())) {
        if (!item->inherits("QQuickText") || !ViewsHarness::isShown(item) ||
            item->property("font").value<QFont>().family() == QLatin1String("Material Icons")) {
            continue;
        }
        const QRectF box = item->mapRectToItem(root, QRectF(0, 0, item->width(), item->height()));
        if (item->property("truncated").toBool() ||
            item->property("contentWidth").toReal() > item->width() + 0.5 ||
            item->property("contentHeight").toReal() > item->height() + 0.5 || box.left() < -0.5 ||
            box.right() > root->width() + 0.5) {
            cut.append(item->property("text").toString());
        }
    }
    return cut;
}

} // namespace

// Any warning printed during a test fails it.
class TestKdsTicketCardQml : public velta::testing::WarningFreeTestCase {
    Q_OBJECT

private slots:
    // One huge ticket: its card draws the first lines and one "+N lignes" row, and stays about as tall
    // as a card just over the limit.
    void hugeTicketDrawsItsCappedCard() {
        const auto ticketOf = [](int lines) {
            KitchenOrder order = sampleTicket();
            order.items.clear();
            for (int i = 0; i < lines; ++i) {
                order.items.append(dish({.id = QStringLiteral("l%1").arg(i)}));
            }
            return order;
        };
        KdsTicketCardViewModel huge;
        huge.update(cardInputs(ticketOf(10000)));
        ViewsHarness harness;
        QQuickItem* card = harness.load(QStringLiteral("KdsTicketCard"), vmProperty(&huge), 380);
        QVERIFY2(card != nullptr, qPrintable(harness.lastError()));
        QQuickItem* hidden = harness.find(QStringLiteral("kds_hidden_lines_o1"));
        QVERIFY(hidden != nullptr);
        QVERIFY(ViewsHarness::isShown(hidden));
        QCOMPARE(hidden->property("text").toString(), QStringLiteral("+9970 lignes"));
        QVERIFY(harness.find(QStringLiteral("kds_dish_row_o1_l%1").arg(kKdsCardLineLimit - 1)) != nullptr);
        QVERIFY(harness.find(QStringLiteral("kds_dish_row_o1_l%1").arg(kKdsCardLineLimit)) == nullptr);
        const qreal hugeHeight = card->height();

        KdsTicketCardViewModel justOver;
        justOver.update(cardInputs(ticketOf(kKdsCardLineLimit + 1)));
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
            QVERIFY2(item != nullptr, key);
            QVERIFY2(ViewsHarness::isShown(item), key);
        }
        // A plain modifier carries no allergen key.
        QVERIFY(harness.find(QStringLiteral("kds_allergen_badge_o1_Saignant")) == nullptr);
        // The header's timer shows the waiting time and follows the board's clock.
        auto* timer = harness.find(QStringLiteral("kds_ticket_timer_o1"));
        QCOMPARE(timer->childItems().first()->property("text").toString(), QStringLiteral("02:00"));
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
        QSignalSpy bump(card, SIGNAL(bumpRequested()));
        QSignalSpy reprint(card, SIGNAL(reprintRequested()));
        QSignalSpy toggle(card, SIGNAL(itemToggleRequested(QString)));

        clickItem(harness.find(QStringLiteral("kds_bump_btn_o1")));
        clickItem(harness.find(QStringLiteral("kds_reprint_btn_o1")));
        clickItem(harness.find(QStringLiteral("kds_dish_row_o1_b")));
        clickItem(harness.find(QStringLiteral("kds_item_check_a")));
        QCOMPARE(bump.count(), 1);
        QCOMPARE(reprint.count(), 1);
        QCOMPARE(toggle.count(), 2);
        QCOMPARE(toggle.at(0).at(0).toString(), QStringLiteral("b"));
        QCOMPARE(toggle.at(1).at(0).toString(), QStringLiteral("a"));
    }

    void rowsOfAVoidNoticeIgnoreTaps() {
        KdsTicketCardViewModel vm;
        ViewsHarness harness;
        KitchenOrder order = twoLineTicket();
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
        clickItem(harness.find(QStringLiteral("kds_bump_btn_o1")));
        clickItem(harness.find(QStringLiteral("kds_reprint_btn_o1")));
        QCOMPARE(bump.count(), 0);
        QCOMPARE(reprint.count(), 0);
        QVERIFY(ViewsHarness::isShown(harness.find(QStringLiteral("kds_bump_spinner"))));
        QVERIFY(!ViewsHarness::isShown(harness.find(QStringLiteral("kds_bump_label"))));

        inputs.busy = false;
        vm.update(inputs);
        QVERIFY(!ViewsHarness::isShown(harness.find(QStringLiteral("kds_bump_spinner"))));
        QCOMPARE(harness.find(QStringLiteral("kds_bump_label"))->property("text").toString(),
                 QStringLiteral("PRÊT AU PASSE"));
        clickItem(harness.find(QStringLiteral("kds_bump_btn_o1")));
        QCOMPARE(bump.count(), 1);
    }

    // In the four columns of a narrow board: the title, the header callout and the allergen caption
    // wrap in full inside the card instead of losing their end, the order number first.
    void narrowCardsWrapTitlesAndTheAllergenCaption_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("held");
        QTest::newRow("230, allergen note") << 230.0 << false;
        QTest::newRow("190, allergen note") << 190.0 << false;
        QTest::newRow("190, held ticket") << 190.0 << true;
    }

    void narrowCardsWrapTitlesAndTheAllergenCaption() {
        QFETCH(qreal, width);
        QFETCH(bool, held);
        KdsTicketCardViewModel vm;
        ViewsHarness harness;
        KitchenOrder order = sampleTicket();
        order.orderNumber = QStringLiteral("#105");
        order.tableId.reset();
        order.tableName.reset();
        if (held) {
            order.status = KitchenStatus::held;
            order.items = {dish({.status = KitchenStatus::held})};
        } else {
            order.generalNotes = QStringLiteral("Allergie arachide à la table");
        }
        vm.update(cardInputs(order));
        QCOMPARE(vm.title(), QStringLiteral("#105 · Sur place"));
        QQuickItem* card = harness.load(QStringLiteral("KdsTicketCard"), vmProperty(&vm), width);
        QVERIFY(card != nullptr);
        const auto endsInside = [card](QQuickItem* text) {
            const QRectF r = text->mapRectToItem(card, QRectF(0, 0, text->width(), text->height()));
            return r.left() >= 0 && r.right() <= card->width() &&
                   text->property("contentWidth").toReal() <= text->width() + 0.5;
        };
        QQuickItem* title = harness.find(QStringLiteral("kds_ticket_title"));
        QVERIFY(title != nullptr);
        QVERIFY(!title->property("truncated").toBool());
        QVERIFY(endsInside(title));
        if (held) {
            QQuickItem* callout = harness.find(QStringLiteral("kds_ticket_callout"));
            QVERIFY(ViewsHarness::isShown(callout));
            QVERIFY(!callout->property("truncated").toBool());
            QVERIFY(endsInside(callout));
        } else {
            QQuickItem* caption = harness.find(QStringLiteral("kds_allergen_caption"));
            QVERIFY(ViewsHarness::isShown(caption));
            QCOMPARE(caption->property("text").toString(), QStringLiteral("ALLERGÈNE / ATTENTION"));
            QVERIFY(!caption->property("truncated").toBool());
            QVERIFY(caption->property("lineCount").toInt() >= 2);
            QVERIFY(endsInside(caption));
        }
    }

    // On the narrowest card of a board and wider: the bump label of every state and every fact of the
    // strip are read in full (wrapped, or the label a little smaller), and the bump button stays a
    // thumb high.
    void keyTextIsNeverCut_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("arabic");
        const std::pair<const char*, const char*> states[] = {{"cooking", "PRÊT AU PASSE"},
                                                              {"ready", "SERVI"},
                                                              {"held", "LANCER SUITE"},
                                                              {"void", "ACQUITTER"}};
        for (const bool arabic : {false, true}) {
            for (const qreal width : {260.0, 320.0, 420.0}) {
                for (const auto& [state, label] : states) {
                    QTest::addRow("%d, %s%s", int(width), state, arabic ? ", arabic" : "")
                        << width << QString::fromLatin1(state) << QString::fromUtf8(label) << arabic;
                }
            }
        }
    }

    void keyTextIsNeverCut() {
        QFETCH(qreal, width);
        QFETCH(QString, state);
        QFETCH(QString, label);
        QFETCH(bool, arabic);
        std::optional<ArabicTexts> texts;
        if (arabic) {
            texts.emplace();
            QVERIFY(texts->loaded());
            label = QCoreApplication::translate("velta::KdsTicketCardViewModel", label.toUtf8().constData());
            QVERIFY(!label.isEmpty());
        }
        KitchenOrder order = sampleTicket();
        order.serverName = QStringLiteral("Marie-Christine Benkirane");
        order.floorName = QStringLiteral("Terrasse du jardin d'hiver");
        order.tentNumber = QStringLiteral("127");
        order.guestCount = 12;
        order.isPaid = true;
        if (state == u"ready") {
            order.status = KitchenStatus::ready;
            order.items = {dish({.status = KitchenStatus::ready})};
        } else if (state == u"held") {
            order.status = KitchenStatus::held;
            order.items = {dish({.status = KitchenStatus::held})};
        } else if (state == u"void") {
            order.isVoidNotice = true;
        }
        KdsTicketCardInputs inputs = cardInputs(order);
        inputs.showPaidBadge = true;
        KdsTicketCardViewModel vm;
        vm.update(inputs);
        QCOMPARE(vm.bumpLabel(), label);
        ViewsHarness harness;
        QQuickItem* card = harness.load(QStringLiteral("KdsTicketCard"), vmProperty(&vm), width);
        QVERIFY(card != nullptr);
        if (arabic) {
            harness.mirror();
        }
        QCOMPARE(cutTexts(card), QStringList());
        // Every fact is drawn, server and floor included.
        QStringList facts;
        for (QQuickItem* fact : ViewsHarness::findAll(card, QStringLiteral("kds_fact_text"))) {
            facts.append(fact->property("text").toString());
        }
        QVERIFY2(facts.contains(order.serverName) && facts.contains(*order.floorName),
                 qPrintable(facts.join(u'|')));
        QQuickItem* bump = harness.find(QStringLiteral("kds_bump_btn_o1"));
        QVERIFY(bump->height() >= 60);
        QQuickItem* bumpLabel = harness.find(QStringLiteral("kds_bump_label"));
        QCOMPARE(bumpLabel->property("text").toString(), label);
        const QRectF inButton =
            bumpLabel->mapRectToItem(bump, QRectF(0, 0, bumpLabel->width(), bumpLabel->height()));
        QVERIFY(QRectF(0, 0, bump->width(), bump->height()).contains(inButton));
        if (width >= 320 && !arabic) {
            // Wide enough for the label on one line at its full size.
            QCOMPARE(bumpLabel->property("lineCount").toInt(), 1);
        }
        if (width < 320) {
            saveScreenshot(harness.render(),
                           QStringLiteral("kds_ticket_card_260_%1%2").arg(state, arabic ? u"_ar" : u""));
        }
    }

    // A change to the ticket rebinds the lines already drawn instead of making them again: a tick keeps
    // every row (and its place), and lines or courses that come and go leave the rows in the order
    // of the ticket, each showing its own line.
    void linesFollowChangesInPlace() {
        const auto rowsTopDown = [](QQuickItem* card) {
            QList<QQuickItem*> rows = ViewsHarness::findAll(card, QStringLiteral("kds_dish_row_"));
            rows.erase(std::remove_if(rows.begin(), rows.end(),
                                      [](QQuickItem* row) { return !ViewsHarness::isShown(row); }),
                       rows.end());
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
        KdsTicketCardInputs inputs = cardInputs(order);
        KdsTicketCardViewModel vm;
        vm.update(inputs);
        ViewsHarness harness;
        QQuickItem* card = harness.load(QStringLiteral("KdsTicketCard"), vmProperty(&vm), 320);
        QVERIFY(card != nullptr);
        QCOMPARE(rowsTopDown(card), QStringList({"kds_dish_row_o1_a=Salade", "kds_dish_row_o1_b=Burger",
                                                 "kds_dish_row_o1_c=Frites"}));
        QQuickItem* burger = harness.find(QStringLiteral("kds_dish_row_o1_b"));
        const qreal burgerY = burger->mapToItem(card, QPointF()).y();

        // Burger ticked: the same row, in the same place, now struck through.
        inputs.order.items[1].status = KitchenStatus::ready;
        vm.update(inputs);
        QCOMPARE(harness.find(QStringLiteral("kds_dish_row_o1_b")), burger);
        QCOMPARE(burger->mapToItem(card, QPointF()).y(), burgerY);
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
        QCOMPARE(card->height(), card->implicitHeight());
    }

    // A ticked dish whose name wraps is struck through on every line, each stroke across its own line
    // and no wider than the card; an unticked one has no stroke.
    void strikeThroughCrossesEveryLineOfAWrappedName_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<KitchenStatus>("status");
        QTest::addColumn<bool>("mirrored");
        QTest::newRow("one line") << "Frites" << KitchenStatus::ready << false;
        QTest::newRow("wrapped") << "Pain sans gluten grillé au beurre demi-sel et romarin"
                                 << KitchenStatus::ready << false;
        QTest::newRow("wrapped, right to left")
            << QString::fromUtf8("خبز بدون غلوتين محمص بالزبدة وإكليل الجبل والملح") << KitchenStatus::served
            << true;
        QTest::newRow("not ticked") << "Pain sans gluten grillé au beurre demi-sel et romarin"
                                    << KitchenStatus::pending << false;
    }

    void strikeThroughCrossesEveryLineOfAWrappedName() {
        QFETCH(QString, label);
        QFETCH(KitchenStatus, status);
        QFETCH(bool, mirrored);
        KdsTicketCardViewModel vm;
        ViewsHarness harness;
        KitchenOrder order = sampleTicket();
        order.items = {dish({.label = label, .status = status})};
        vm.update(cardInputs(order));
        QVERIFY(harness.load(QStringLiteral("KdsTicketCard"), vmProperty(&vm), 260) != nullptr);
        if (mirrored) {
            harness.mirror();
        }
        QQuickItem* name = harness.find(QStringLiteral("kds_dish_label"));
        QVERIFY(name != nullptr);
        const int lines = name->property("lineCount").toInt();
        const bool ticked = status != KitchenStatus::pending;
        QTRY_COMPARE(ViewsHarness::findAll(name->parentItem(), QStringLiteral("kds_dish_strike")).size(),
                     ticked ? lines : 0);
        if (!ticked) {
            return;
        }
        const qreal lineHeight = name->height() / lines;
        QList<QQuickItem*> strokes =
            ViewsHarness::findAll(name->parentItem(), QStringLiteral("kds_dish_strike"));
        std::sort(strokes.begin(), strokes.end(),
                  [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
        for (int i = 0; i < strokes.size(); ++i) {
            QQuickItem* stroke = strokes.at(i);
            const qreal middle = stroke->y() + stroke->height() / 2;
            QVERIFY2(middle > i * lineHeight && middle < (i + 1) * lineHeight,
                     qPrintable(QString::number(i)));
            QVERIFY(stroke->width() > 10);
            QVERIFY(stroke->x() >= -0.5 && stroke->x() + stroke->width() <= name->width() + 0.5);
        }
        saveScreenshot(harness.render(), QStringLiteral("kds_ticket_card_strike_%1")
                                             .arg(QTest::currentDataTag())
                                             .replace(u' ', u'_')
                                             .replace(u',', u'_'));
    }

    // A long modifier wraps inside its chip: every word stays, the chip grows in height, and it stays
    // inside the card.
    void longModifierChipsWrapInsteadOfEliding() {
        KdsTicketCardViewModel vm;
        ViewsHarness harness;
        KitchenOrder order = sampleTicket();
        const QString modifier = QStringLiteral("Cuisson à point, sauce poivre à part, sans oignons rouges");
        order.items = {dish({.modifiers = {modifier, QStringLiteral("Sans sel")}})};
        vm.update(cardInputs(order));
        QQuickItem* card = harness.load(QStringLiteral("KdsTicketCard"), vmProperty(&vm), 300);
        QVERIFY(card != nullptr);
        const QList<QQuickItem*> texts = ViewsHarness::findAll(card, QStringLiteral("kds_modifier_text"));
        QCOMPARE(texts.size(), 2);
        QQuickItem* longText =
            texts.first()->property("text").toString() == modifier ? texts.first() : texts.last();
        QCOMPARE(longText->property("text").toString(), modifier);
        QVERIFY(!longText->property("truncated").toBool());
        QVERIFY(longText->property("lineCount").toInt() >= 2);
        QVERIFY(longText->property("font").value<QFont>().pointSizeF() >= 17);
        const QRectF r = longText->mapRectToItem(card, QRectF(0, 0, longText->width(), longText->height()));
        QVERIFY(r.left() >= 0 && r.right() <= card->width());
        QVERIFY(longText->parentItem()->parentItem()->height() >= longText->height());
        // "Sans sel" is an exclusion, outlined, not an allergen.
        QVERIFY(harness.find(QStringLiteral("kds_exclusion_badge_o1_Sans sel")) != nullptr);
        QVERIFY(harness.find(QStringLiteral("kds_allergen_badge_o1_Sans sel")) == nullptr);
    }

    // The card's texts follow the board's text scale: at scale 1 the quantity is as large as the dish
    // name, modifiers 17 pt and the allergen caption 12 pt; and every control stays a thumb high.
    void textsFollowTheScaleAndControlsStayTouchSized() {
        KdsTicketCardViewModel vm;
        ViewsHarness harness;
        KitchenOrder order = twoLineTicket();
        order.generalNotes.reset();
        vm.update(cardInputs(order));
        QQuickItem* card = harness.load(QStringLiteral("KdsTicketCard"), vmProperty(&vm), 380);
        QVERIFY(card != nullptr);
        const auto pointSize = [](QQuickItem* text) {
            return text->property("font").value<QFont>().pointSizeF();
        };
        QQuickItem* name = harness.find(QStringLiteral("kds_dish_label"));
        QQuickItem* quantity = harness.find(QStringLiteral("kds_quantity_chip"))->childItems().first();
        QCOMPARE(pointSize(quantity), pointSize(name));
        for (QQuickItem* modifier : ViewsHarness::findAll(card, QStringLiteral("kds_modifier_text"))) {
            QVERIFY(pointSize(modifier) >= 17);
        }
        QVERIFY(pointSize(harness.find(QStringLiteral("kds_allergen_caption"))) >= 12);
        QVERIFY(harness.find(QStringLiteral("kds_bump_btn_o1"))->height() >= 60);
        QVERIFY(harness.find(QStringLiteral("kds_reprint_btn_o1"))->height() >= 56);
        QVERIFY(harness.find(QStringLiteral("kds_dish_row_o1_b"))->height() >= 56);

        const qreal before = pointSize(name);
        VeltaTextScale scale;
        card->setProperty("textScale", QVariant::fromValue(&scale));
        scale.setWindowHeight(1080);
        scale.setWindowWidth(1920);
        QVERIFY(scale.scale() > 1);
        QCOMPARE(pointSize(name), before * scale.scale());
        QCOMPARE(pointSize(quantity), pointSize(name));
    }

    // A ticket taller than the board: header and bump bar stay on the card, the lines scroll between
    // them, and the bump still works.
    void tallTicketKeepsItsHeaderAndBumpBarInPlace() {
        KdsTicketCardViewModel vm;
        ViewsHarness harness;
        KitchenOrder order = sampleTicket();
        order.items.clear();
        for (int i = 0; i < 40; ++i) {
            order.items.append(
                dish({.id = QStringLiteral("l%1").arg(i), .label = QStringLiteral("Plat %1").arg(i + 1)}));
        }
        vm.update(cardInputs(order, 17));
        QVariantMap properties = vmProperty(&vm);
        properties.insert(QStringLiteral("maximumHeight"), 700.0);
        QQuickItem* card = harness.load(QStringLiteral("KdsTicketCard"), properties, 380);
        QVERIFY(card != nullptr);
        QCOMPARE(card->height(), 700.0);
        QQuickItem* bump = harness.find(QStringLiteral("kds_bump_btn_o1"));
        QQuickItem* header = harness.find(QStringLiteral("kds_ticket_header_o1"));
        const QRectF bumpRect = bump->mapRectToItem(card, QRectF(0, 0, bump->width(), bump->height()));
        QVERIFY(bumpRect.bottom() <= card->height());
        QVERIFY(header->mapToItem(card, QPointF(0, 0)).y() == 0);
        QQuickItem* body = harness.find(QStringLiteral("kds_ticket_body_o1"));
        QVERIFY(body->property("interactive").toBool());
        QVERIFY(ViewsHarness::isShown(harness.find(QStringLiteral("kds_ticket_more_below"))));
        // Scrolled to the end: the last drawn line shows, the header and bump bar have not moved.
        body->setProperty("contentY", body->property("contentHeight").toReal() - body->height());
        QQuickItem* last = harness.find(QStringLiteral("kds_dish_row_o1_l%1").arg(kKdsCardLineLimit - 1));
        const QRectF lastRect = last->mapRectToItem(body, QRectF(0, 0, last->width(), last->height()));
        QVERIFY(lastRect.top() >= -0.5 && lastRect.bottom() <= body->height() + 0.5);
        QVERIFY(!ViewsHarness::isShown(harness.find(QStringLiteral("kds_ticket_more_below"))));
        QCOMPARE(bump->mapRectToItem(card, QRectF(0, 0, bump->width(), bump->height())), bumpRect);
        QSignalSpy bumped(card, SIGNAL(bumpRequested()));
        clickItem(bump);
        QCOMPARE(bumped.count(), 1);
        saveScreenshot(harness.render(), QStringLiteral("kds_ticket_card_40_lines_scrolled"));

        // Without a maximum the card is as tall as its lines, and nothing scrolls.
        KdsTicketCardViewModel same;
        same.update(cardInputs(order, 17));
        ViewsHarness free;
        QQuickItem* whole = free.load(QStringLiteral("KdsTicketCard"), vmProperty(&same), 380);
        QVERIFY(whole->height() > 1500);
        QVERIFY(!free.find(QStringLiteral("kds_ticket_body_o1"))->property("interactive").toBool());
    }

    // A long note naming "lait": no red banner, the caption over the note, and of all its words only
    // "lait" on red, every word a plain text.
    void longNoteMarksOnlyItsAllergenWord() {
        KdsTicketCardViewModel vm;
        ViewsHarness harness;
        KitchenOrder order = sampleTicket();
        order.generalNotes = QStringLiteral(
            "Client habitué de la table du fond, il demande la sauce à part et surtout aucune trace de lait "
            "dans la purée, merci de vérifier avec le chef.");
        vm.update(cardInputs(order));
        QQuickItem* card = harness.load(QStringLiteral("KdsTicketCard"), vmProperty(&vm), 320);
        QVERIFY(card != nullptr);
        QQuickItem* note = harness.find(QStringLiteral("kds_ticket_note"));
        QVERIFY(ViewsHarness::isShown(note));
        QQuickItem* tag = harness.find(QStringLiteral("kds_general_note_allergen_o1"));
        QVERIFY(tag != nullptr && ViewsHarness::isShown(tag));
        QVERIFY(note->isAncestorOf(tag));
        const QList<QQuickItem*> marked =
            ViewsHarness::findAll(note, QStringLiteral("kds_note_word_allergen"));
        QCOMPARE(marked.size(), 1);
        QCOMPARE(marked.first()->childItems().first()->property("text").toString(), QStringLiteral("lait"));
        QVERIFY(ViewsHarness::findAll(note, QStringLiteral("kds_note_word_plain")).size() > 20);
        QCOMPARE(markupTexts(card), QStringList());
        // Every word inside the note's box.
        for (QQuickItem* word : ViewsHarness::findAll(note, QStringLiteral("kds_note_word_"))) {
            const QRectF r = word->mapRectToItem(note, QRectF(0, 0, word->width(), word->height()));
            QVERIFY(r.left() >= 0 && r.right() <= note->width() && r.bottom() <= note->height());
        }
    }

    // A note is one text while none of its words is picked out; as soon as one is, every word stands
    // on its own and only that one is marked. On the ticket and on a line alike, nothing of the note
    // is lost either way.
    void noteIsOneTextUntilAWordIsMarked_data() {
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("onLine");
        QTest::addColumn<int>("markedWords");
        const QString plain = QStringLiteral("Bien cuit, servir avec la sauce à part et du pain");
        const QString exclusion = QStringLiteral("Bien cuit, sans oignon, sauce à part");
        QTest::newRow("ticket, plain") << plain << false << 0;
        QTest::newRow("line, plain") << plain << true << 0;
        QTest::newRow("ticket, an exclusion") << exclusion << false << 2;
        QTest::newRow("line, an exclusion") << exclusion << true << 2;
    }

    void noteIsOneTextUntilAWordIsMarked() {
        QFETCH(QString, note);
        QFETCH(bool, onLine);
        QFETCH(int, markedWords);
        KitchenOrder order = sampleTicket();
        if (onLine) {
            order.items = {dish({.notes = note})};
        } else {
            order.generalNotes = note;
        }
        KdsTicketCardViewModel vm;
        vm.update(cardInputs(order));
        ViewsHarness harness;
        QQuickItem* card = harness.load(QStringLiteral("KdsTicketCard"), vmProperty(&vm), 260);
        QVERIFY(card != nullptr);
        QStringList words;
        QQuickItem* plainText = nullptr;
        for (QQuickItem* item : ViewsHarness::findAll(card, QStringLiteral("kds_note_"))) {
            if (!ViewsHarness::isShown(item)) {
                continue;
            }
            if (item->objectName() == u"kds_note_plain") {
                QVERIFY(plainText == nullptr);
                plainText = item;
            } else {
                words.append(item->childItems().first()->property("text").toString());
            }
        }
        if (markedWords == 0) {
            QVERIFY(plainText != nullptr);
            QCOMPARE(plainText->property("text").toString(), note);
            QVERIFY(words.isEmpty());
        } else {
            QVERIFY(plainText == nullptr);
            QCOMPARE(words.join(u' '), note);
            QCOMPARE(ViewsHarness::findAll(card, QStringLiteral("kds_note_word_exclusion")).size(),
                     markedWords);
        }
        QCOMPARE(cutTexts(card), QStringList());
    }

    // The red caption over a line's long allergen note is as wide as its words, at the start of the
    // line: on the left, and on the right when the card reads right to left.
    void lineNoteCaptionHugsItsWordsAtTheStart_data() {
        QTest::addColumn<bool>("mirrored");
        QTest::newRow("left to right") << false;
        QTest::newRow("right to left") << true;
    }

    void lineNoteCaptionHugsItsWordsAtTheStart() {
        QFETCH(bool, mirrored);
        KitchenOrder order = sampleTicket();
        order.items = {
            dish({.notes = QStringLiteral(
                      "Le client demande la sauce à part, la viande bien cuite et surtout aucune trace "
                      "de lait dans la purée")})};
        KdsTicketCardViewModel vm;
        vm.update(cardInputs(order));
        ViewsHarness harness;
        QQuickItem* card = harness.load(QStringLiteral("KdsTicketCard"), vmProperty(&vm), 520);
        QVERIFY(card != nullptr);
        if (mirrored) {
            harness.mirror();
        }
        QQuickItem* tag = harness.find(QStringLiteral("kds_item_note_allergen_o1_l1"));
        QVERIFY(tag != nullptr && ViewsHarness::isShown(tag));
        QQuickItem* note = harness.find(QStringLiteral("kds_dish_note"));
        const QRectF tagBox = tag->mapRectToItem(card, QRectF(0, 0, tag->width(), tag->height()));
        const QRectF noteBox = note->mapRectToItem(card, QRectF(0, 0, note->width(), note->height()));
        // The note's line (its icon and words) is the room the caption has.
        QVERIFY2(tagBox.width() < noteBox.width() + 20 - 50,
                 qPrintable(QStringLiteral("%1 of %2").arg(tagBox.width()).arg(noteBox.width() + 20)));
        QVERIFY(qAbs((mirrored ? card->width() - tagBox.right() : tagBox.left()) -
                     (mirrored ? card->width() - noteBox.right() - 20 : noteBox.left() - 20)) <= 1);
        QCOMPARE(cutTexts(card), QStringList());
    }

    // The board counts a card not yet drawn with an estimate: the header's word row must add to the
    // drawn card what the estimate adds for it.
    void headerWordRowMatchesItsEstimate_data() {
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
        QCOMPARE(KdsTicketCardViewModel::headerCalloutRowHeight(cardInputs(order, 2)), 0.0);
        order.status = status;
        KdsTicketCardViewModel worded;
        const KdsTicketCardInputs inputs = cardInputs(order, minutes);
        worded.update(inputs);
        ViewsHarness a;
        ViewsHarness b;
        QVERIFY(a.load(QStringLiteral("KdsTicketCard"), vmProperty(&plain), 380) != nullptr);
        QVERIFY(b.load(QStringLiteral("KdsTicketCard"), vmProperty(&worded), 380) != nullptr);
        const qreal drawn = b.find(QStringLiteral("kds_ticket_header_o1"))->height() -
                            a.find(QStringLiteral("kds_ticket_header_o1"))->height();
        const qreal estimated = KdsTicketCardViewModel::headerCalloutRowHeight(inputs);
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
        order.items = {
            dish({.id = QStringLiteral("a"), .status = status}),
            dish({.id = QStringLiteral("b"), .label = QStringLiteral("Frites"), .status = status})};
        KdsTicketCardViewModel vm;
        vm.update(cardInputs(order, minutes));
        ViewsHarness harness;
        QQuickItem* card = harness.load(QStringLiteral("KdsTicketCard"), vmProperty(&vm), 330);
        QVERIFY(card != nullptr);
        const qreal estimated = KdsTicketCardListModel::estimatedHeight(cardInputs(order, minutes));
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
        QObject* pulse = stripes->findChild<QObject*>(QStringLiteral("kds_void_pulse"));
        QVERIFY(pulse != nullptr);
        QCOMPARE(pulse->property("running").toBool(), animationsAllowed);
        if (animationsAllowed) {
            QTRY_VERIFY(stripes->property("pulse").toReal() > 0.05);
            // The setting turns off: the pulse stops on the plain red base.
            inputs.animationsAllowed = false;
            vm.update(inputs);
            QVERIFY(!pulse->property("running").toBool());
        }
        QCOMPARE(stripes->property("pulse").toReal(), 0.0);
        QCOMPARE(stripes->property("baseColor").value<QColor>(), QColor::fromRgba(0xFFDC2626));
    }

    // Texts from the register (dish names, notes, server names) are shown as typed: markup such as an
    // image tag must neither render nor fetch anything.
    void textFromTheRegisterIsNeverMarkup() {
        KdsTicketCardViewModel vm;
        ViewsHarness harness;
        KitchenOrder order = twoLineTicket();
        order.serverName = QStringLiteral("<img src=\"http://127.0.0.1:9/x.png\">Léa");
        order.items[0].productLabel = QStringLiteral("<b>Burger</b>");
        vm.update(cardInputs(order));
        QVERIFY(harness.load(QStringLiteral("KdsTicketCard"), vmProperty(&vm), 380) != nullptr);
        QCOMPARE(markupTexts(harness.root()), QStringList());
        QCOMPARE(ViewsHarness::findIn(harness.root(), QStringLiteral("kds_dish_label"))
                     ->property("text")
                     .toString(),
                 QStringLiteral("<b>Burger</b>"));
    }

    void cardWithoutVoidHasNoPainter() {
        KdsTicketCardViewModel vm;
        ViewsHarness harness;
        vm.update(cardInputs(sampleTicket()));
        QVERIFY(harness.load(QStringLiteral("KdsTicketCard"), vmProperty(&vm), 380) != nullptr);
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
        const QPoint centre = reprint->mapToScene(QPointF(29, 29)).toPoint();

        // A press held on a touch screen shows the tip and does not reprint.
        QTest::mousePress(&harness.window(), Qt::LeftButton, Qt::NoModifier, centre);
        QTRY_VERIFY_WITH_TIMEOUT(reprint->property("tipHeld").toBool(), 3000);
        QVERIFY(toolTipShown(reprint));
        QTest::mouseRelease(&harness.window(), Qt::LeftButton, Qt::NoModifier, centre);
        QCOMPARE(reprinted.count(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!reprint->property("tipHeld").toBool(), 5000);

        // Hovering shows it too (the pointer left and came back).
        QTest::mouseMove(&harness.window(), QPoint(300, 5));
        QTRY_VERIFY(!toolTipShown(reprint));
        QTest::mouseMove(&harness.window(), centre);
        QTRY_VERIFY_WITH_TIMEOUT(toolTipShown(reprint), 3000);

        // A tap elsewhere while the tip shows is not swallowed by it.
        QSignalSpy toggled(card, SIGNAL(itemToggleRequested(QString)));
        clickItem(harness.find(QStringLiteral("kds_dish_row_o1_l1")));
        QCOMPARE(toggled.count(), 1);
    }
};

QTEST_MAIN(TestKdsTicketCardQml)
#include "tst_kds_ticket_card_qml.moc"
