// The ticket cards in every state laid out as a board of the kitchen screen sizes, with the text scale
// those sizes choose, dark and light; a 40-line ticket pinned to the window's height; an Arabic card
// right to left. Written to <build>/screenshots/views for review and the colour-vision simulation.

#include "screens/board/views/kds_ticket_card_view_model.h"
#include "ui/velta_text_scale.h"
#include "view_fixtures.h"
#include "views_qml_harness.h"

#include <QQuickItem>
#include <QTest>

#include <memory>
#include <vector>

using namespace velta;
using namespace velta::testing;

namespace {

// Builds the card inputs for one named state, starting from a sample ticket and changing only what
// that state needs. A name without a branch, such as "normal", keeps the two default dishes and 3
// minutes. The board test calls this once per entry of kStates and hands each result to its own
// view-model, which the QML board then shows as a card. A new state therefore needs an entry in
// that list, plus a branch here if the defaults do not suit it.
KdsTicketCardInputs cardFor(const QString& state, bool light) {
    KitchenOrder order = sampleTicket(state);
    // One dish is unfinished and the other already ready, so the normal, attention and late cards
    // show both kinds of line together.
    order.items = {dish({.id = QStringLiteral("a"),
                         .label = QStringLiteral("Entrecôte"),
                         .quantity = 2,
                         .modifiers = {QStringLiteral("Saignant"), QStringLiteral("Sans sel")}}),
                   dish({.id = QStringLiteral("b"),
                         .label = QStringLiteral("Pain sans gluten grillé au beurre"),
                         .status = KitchenStatus::ready,
                         .course = CourseType::side})};
    int minutes = 3;
    if (state == u"attention") {
        minutes = 9;
    } else if (state == u"late") {
        minutes = 19;
    } else if (state == u"ready") {
        // The dishes are marked as prepared 21 minutes after the ticket was created, four less
        // than the 25 given to the card. The order and its dishes all have to be set to ready,
        // since each carries its own status.
        minutes = 25;
        order.status = KitchenStatus::ready;
        for (KitchenOrderItem& item : order.items) {
            item.status = KitchenStatus::ready;
            item.preparedAt = order.createdAt.addSecs(21 * 60);
        }
    } else if (state == u"held") {
        order.status = KitchenStatus::held;
        // The default dishes are replaced, not extended, because one of them is ready and would
        // contradict a fully held ticket.
        order.items = {dish({.label = QStringLiteral("Tiramisu"),
                             .status = KitchenStatus::held,
                             .course = CourseType::dessert})};
    } else if (state == u"void") {
        order.isVoidNotice = true;
        order.voidReason = QStringLiteral("Client parti");
        // The notice carries a reason and no dishes, which also covers a card with an empty list.
        order.items = {};
    } else if (state == u"counter") {
        order.orderNumber = QStringLiteral("#105");
        // Both the table id and its name are cleared, so the card has only the order number to
        // identify it.
        order.tableId.reset();
        order.tableName.reset();
        // The long note and the three modifiers below force text to wrap inside a narrow column.
        order.generalNotes = QStringLiteral(
            "Client habitué, il demande la sauce à part et surtout aucune trace de lait dans la purée, "
            "merci de vérifier avec le chef avant d'envoyer.");
        order.items = {dish({.label = QStringLiteral("Burger maison"),
                             .modifiers = {QStringLiteral("Sans tomate"), QStringLiteral("Sans gluten"),
                                           QStringLiteral("Cuisson à point, sauce poivre à part")},
                             .notes = QStringLiteral("allergie arachide")})};
    } else if (state == u"tall") {
        minutes = 6;
        order.items.clear();
        // The ids run from l0 to l39 and the labels from Plat 1 to Plat 40. The first 10 dishes
        // are starters and the other 30 are mains, so the long list also crosses a change of
        // course.
        for (int i = 0; i < 40; ++i) {
            order.items.append(dish({.id = QStringLiteral("l%1").arg(i),
                                     .label = QStringLiteral("Plat %1").arg(i + 1),
                                     .course = i < 10 ? CourseType::starter : CourseType::main}));
        }
    }
    KdsTicketCardInputs inputs = cardInputs(order, minutes);
    inputs.isLight = light;
    return inputs;
}

// The tall ticket first, so that it takes a column of its own.
const QStringList kStates{QStringLiteral("tall"),  QStringLiteral("counter"),   QStringLiteral("late"),
                          QStringLiteral("ready"), QStringLiteral("attention"), QStringLiteral("normal"),
                          QStringLiteral("held"),  QStringLiteral("void")};

// The board in miniature: cards in columns as wide as the board's, each no taller than the window.
constexpr char kBoardQml[] = R"(
import QtQuick
import Velta.Ui
import Velta.Board
Rectangle {
    id: board
    required property KdsLivePalette palette
    required property var cards
    required property VeltaTextScale textScale
    property int columns: 4
    color: palette.background
    Flow {
        x: 10; y: 10
        width: board.width - 20
        spacing: 10
        flow: Flow.TopToBottom
        height: board.height - 20
        Repeater {
            model: board.cards
            delegate: KdsTicketCard {
                required property var modelData
                width: (board.width - 20 - (board.columns - 1) * 10) / board.columns
                viewModel: modelData
                palette: board.palette
                textScale: board.textScale
                maximumHeight: board.height - 20
            }
        }
    }
}
)";

} // namespace

class TestKdsCardStatesScreenshots : public WarningFreeTestCase {
    Q_OBJECT

private slots:
    void boardOfEveryState_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("light");
        QTest::addColumn<int>("columns");
        // Two themes times two sizes give four rows. With 10-pixel gaps and margins, five columns
        // at 1920 make cards (1920 - 20 - 40) / 5 = 372 wide, and four at 1280 make them 307.5.
        // The row name, such as 1920x1080_dark, also ends up in the screenshot's name.
        for (const bool light : {false, true}) {
            const char* theme = light ? "light" : "dark";
            QTest::addRow("1920x1080_%s", theme) << QSize(1920, 1080) << light << 5;
            QTest::addRow("1280x800_%s", theme) << QSize(1280, 800) << light << 4;
        }
    }

    void boardOfEveryState() {
        QFETCH(QSize, size);
        QFETCH(bool, light);
        QFETCH(int, columns);
        // The QML cards hold plain pointers to these models, so the vector owns them for the whole
        // test. Locals are destroyed in reverse order, so the harness declared further down goes
        // first, while the models and the text scale still exist.
        std::vector<std::unique_ptr<KdsTicketCardViewModel>> models;
        QVariantList cards;
        for (const QString& state : kStates) {
            models.push_back(std::make_unique<KdsTicketCardViewModel>());
            models.back()->update(cardFor(state, light));
            // The variant stores a QObject pointer without taking ownership, and the unique_ptr
            // keeps the model alive.
            cards.append(QVariant::fromValue(static_cast<QObject*>(models.back().get())));
        }
        VeltaTextScale scale;
        // The scale gets the same size as the window below, so the text matches what a screen of
        // that size would use.
        scale.setWindowWidth(size.width());
        scale.setWindowHeight(size.height());
        ViewsHarness harness(light);
        QString error;
        // The palette, cards and textScale properties are declared required in the QML, so they
        // must be supplied at creation. The columns value replaces the default of 4.
        QQuickItem* board = harness.createInline(
            kBoardQml, QUrl(QStringLiteral("file:///card_states_board.qml")),
            {{QStringLiteral("palette"), QVariant::fromValue(static_cast<QObject*>(harness.palette()))},
             {QStringLiteral("cards"), cards},
             {QStringLiteral("textScale"), QVariant::fromValue(static_cast<QObject*>(&scale))},
             {QStringLiteral("columns"), columns}},
            &error);
        QVERIFY2(board != nullptr, qPrintable(error));
        harness.adopt(board);
        harness.resize(size);
        QVERIFY(harness.show());
        // Every card fits the window's height; the 40-line one scrolls inside.
        for (QQuickItem* card : ViewsHarness::findAll(board, QStringLiteral("kds_ticket_card_"))) {
            // The 20 is the board's top and bottom margin, the same amount that maximumHeight
            // subtracts. Half a pixel is allowed for fractional heights, so at 1080 the limit is
            // 1060.5.
            QVERIFY(card->height() <= size.height() - 20 + 0.5);
        }
        // An interactive body shows that the 40 dishes overflow the capped card and can be
        // scrolled, not just that the card was cut to size.
        QVERIFY(harness.find(QStringLiteral("kds_ticket_body_tall"))->property("interactive").toBool());
        saveScreenshot(harness.render(), QStringLiteral("card_states_%1").arg(QTest::currentDataTag()));
    }

    // The Arabic ticket has a note, modifiers and one finished dish, so every kind of text on the
    // card is drawn right to left.
    void arabicCardRightToLeft() {
        KitchenOrder order = sampleTicket(QStringLiteral("ar"));
        order.generalNotes = QString::fromUtf8("حساسية من الفول السوداني");
        order.items = {dish({.id = QStringLiteral("a"),
                             .label = QString::fromUtf8("طاجين دجاج بالليمون والزيتون"),
                             .quantity = 2,
                             .modifiers = {QString::fromUtf8("بدون بصل"), QString::fromUtf8("بدون غلوتين")}}),
                       dish({.id = QStringLiteral("b"),
                             .label = QString::fromUtf8("خبز بدون غلوتين محمص بالزبدة"),
                             .status = KitchenStatus::ready,
                             .course = CourseType::side})};
        // Declared before the harness so that it is destroyed after it, because the loaded card
        // still refers to this view-model.
        KdsTicketCardViewModel vm;
        vm.update(cardInputs(order, 9));
        ViewsHarness harness;
        QQuickItem* card = harness.load(QStringLiteral("KdsTicketCard"), vmProperty(&vm), 380);
        QVERIFY(card != nullptr);
        // Mirroring has to come before the render, or the saved picture would show the
        // left-to-right layout.
        harness.mirror();
        saveScreenshot(harness.render(), QStringLiteral("card_arabic_rtl"));
    }
};

QTEST_MAIN(TestKdsCardStatesScreenshots)
#include "tst_kds_card_states_screenshots.moc"
