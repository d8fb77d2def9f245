// The ticket card's texts, loaded from its real QML offscreen: key text never cut at any card width (in
// French and in Arabic), titles, chips and captions that wrap, strike-through on every line of a wrapped
// name, sizes that follow the text scale, notes marked only where an allergen word stands, and text from
// the register never read as markup.

#include "screens/board/kds_ticket_card_list_model.h"
#include "screens/board/views/kds_ticket_card_view_model.h"
#include "ui/velta_language.h"
#include "ui/velta_text_scale.h"
#include "view_fixtures.h"
#include "views_arabic_texts.h"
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
class TestKdsTicketCardTextQml : public velta::testing::WarningFreeTestCase {
    Q_OBJECT

private slots:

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
};

QTEST_MAIN(TestKdsTicketCardTextQml)
#include "tst_kds_ticket_card_text_qml.moc"
