// The ticket card's rules, decided in its view-model: bump action, border, header by urgency, title,
// metadata chips, callouts, body and busy look (the line rows have their own test).

#include "screens/board/views/kds_ticket_card_view_model.h"
#include "support/record_texts.h"
#include "view_fixtures.h"

#include <QSignalSpy>
#include <QTest>

#include <limits>

using namespace velta;
using namespace velta::testing;

namespace {

// The texts keep the strip's own order, so comparing this list checks the order of the chips as
// well as their wording.
QStringList chipTexts(const KdsTicketCardViewModel& vm) {
    return valuesOf(vm.metadataChips(), QStringLiteral("text"));
}

// Gives an empty map when no chip has that kind. The void notice test relies on this: it asserts
// absence with isEmpty() on the result.
QVariantMap chipOfKind(const KdsTicketCardViewModel& vm, const QString& kind) {
    return rowWhere(vm.metadataChips(), QStringLiteral("kind"), kind);
}

} // namespace

// Qt Test runs each private slot as a test, and a slot with a matching _data() slot once per row.
// Each test builds its own ticket from the fixtures, wraps it in inputs with cardInputs(), passes
// them to update() and reads the getters, so no state is carried from one test or row to the next.
// Where one test updates the same view-model again, that is the point: the second state has to
// replace the first.
class TestKdsTicketCardViewModel : public QObject {
    Q_OBJECT

private slots:
    // ---- bump action ----

    void bumpActionFollowsTheProjectedTicket_data() {
        // Column names are looked up at run time by the QFETCH variables of the same name, and the
        // values streamed into a row fill the columns in this order. Renaming or moving a column
        // means changing the test and all the rows with it.
        QTest::addColumn<KitchenStatus>("status");
        QTest::addColumn<bool>("isVoid");
        QTest::addColumn<QString>("label");
        QTest::addColumn<KitchenStatus>("target");
        QTest::addColumn<QRgb>("color");
        QTest::addColumn<QString>("icon");
        const QString ready = QStringLiteral("PRÊT AU PASSE");
        // A void notice is decided before the status: pending and held both give the acknowledge
        // action, which sends the ticket straight to served. If the status were read first, the
        // held row would offer to launch the next course of a cancelled order.
        QTest::newRow("void notice") << KitchenStatus::pending << true << "ACQUITTER" << KitchenStatus::served
                                     << QRgb(0xFFB91C1C) << "done_all";
        QTest::newRow("held void notice") << KitchenStatus::held << true << "ACQUITTER"
                                          << KitchenStatus::served << QRgb(0xFFB91C1C) << "done_all";
        // A held ticket goes to preparing, not to ready: its button starts the cooking rather than
        // ending it.
        QTest::newRow("held") << KitchenStatus::held << false << "LANCER SUITE" << KitchenStatus::preparing
                              << QRgb(0xFF374775) << "play_arrow";
        QTest::newRow("ready") << KitchenStatus::ready << false << "SERVI" << KitchenStatus::served
                               << QRgb(0xFF047857) << "room_service";
        QTest::newRow("pending") << KitchenStatus::pending << false << ready << KitchenStatus::ready
                                 << QRgb(0xFF0F766E) << "check_circle";
        QTest::newRow("preparing") << KitchenStatus::preparing << false << ready << KitchenStatus::ready
                                   << QRgb(0xFF0F766E) << "check_circle";
        // Served and cancelled have no action of their own and fall back to the one used for
        // pending and preparing. These two rows pin that fallback, so a new branch for either
        // status will show up here.
        QTest::newRow("served") << KitchenStatus::served << false << ready << KitchenStatus::ready
                                << QRgb(0xFF0F766E) << "check_circle";
        QTest::newRow("cancelled") << KitchenStatus::cancelled << false << ready << KitchenStatus::ready
                                   << QRgb(0xFF0F766E) << "check_circle";
    }

    // Checks the rule twice, first in the resolver that takes only the order, then through a whole
    // update(). A failure in the second half alone points at how the view-model stores or exposes
    // the result.
    void bumpActionFollowsTheProjectedTicket() {
        QFETCH(KitchenStatus, status);
        QFETCH(bool, isVoid);
        QFETCH(QString, label);
        QFETCH(KitchenStatus, target);
        QFETCH(QRgb, color);
        QFETCH(QString, icon);
        KitchenOrder order = sampleTicket();
        order.status = status;
        order.isVoidNotice = isVoid;

        const KdsBumpActionSpec spec = KdsTicketCardViewModel::_resolveBumpAction(order);
        QCOMPARE(spec.label, label);
        QCOMPARE(spec.targetStatus, target);
        QCOMPARE(spec.color, rgb(color));
        QCOMPARE(spec.icon, icon);

        KdsTicketCardViewModel vm;
        vm.update(cardInputs(order));
        QCOMPARE(vm.bumpLabel(), label);
        QCOMPARE(vm.bumpTargetStatus(), target);
        // The target is exposed both as an enum and as a name, and the two must stay in step.
        QCOMPARE(vm.bumpTargetStatusName(), name(target));
    }

    // ---- frame and header ----

    void borderTellsTheMostImportantState_data() {
        QTest::addColumn<bool>("isVoid");
        QTest::addColumn<bool>("highlighted");
        QTest::addColumn<KitchenStatus>("status");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<bool>("light");
        QTest::addColumn<QRgb>("color");
        QTest::addColumn<qreal>("width");
        // The order of precedence is void, highlight, ready, critique, then neutral. The first
        // four rows each raise two or more conditions at once, so swapping two neighbours in that
        // order breaks a row. Here the ticket is void, highlighted and 20 minutes old, and void
        // wins.
        QTest::newRow("void beats highlight")
            << true << true << KitchenStatus::pending << 20 << false << QRgb(0xFFDC2626) << 2.0;
        QTest::newRow("highlight beats critique")
            << false << true << KitchenStatus::pending << 20 << false << QRgb(0xFFD97706) << 2.0;
        QTest::newRow("highlight beats ready")
            << false << true << KitchenStatus::ready << 1 << false << QRgb(0xFFD97706) << 2.0;
        // At 20 minutes this ticket would be past the critical threshold, but being ready takes it
        // out of that scale: green at width 2, not red at width 4.
        QTest::newRow("ready beats critique")
            << false << false << KitchenStatus::ready << 20 << false << QRgb(0xFF047857) << 2.0;
        // Critique and void share the same red, so the width is what tells them apart: 4 for a
        // late ticket, 2 for a void notice.
        QTest::newRow("critique") << false << false << KitchenStatus::preparing << 16 << false
                                  << QRgb(0xFFDC2626) << 4.0;
        // 15 minutes is 900 seconds, still below the 960 where critique begins. The attention
        // level colours the header but leaves the border at the thin neutral one.
        QTest::newRow("attention is neutral")
            << false << false << KitchenStatus::pending << 15 << false << QRgb(0xFF232D3F) << 1.2;
        QTest::newRow("neutral light")
            << false << false << KitchenStatus::pending << 1 << true << QRgb(0xFFD5DDE8) << 1.2;
    }

    // Only the border is read, yet it depends on the order, its age, the highlight and the theme,
    // so all four are set before the single update().
    void borderTellsTheMostImportantState() {
        QFETCH(bool, isVoid);
        QFETCH(bool, highlighted);
        QFETCH(KitchenStatus, status);
        QFETCH(int, minutes);
        QFETCH(bool, light);
        QFETCH(QRgb, color);
        QFETCH(qreal, width);
        KitchenOrder order = sampleTicket();
        order.isVoidNotice = isVoid;
        order.status = status;
        KdsTicketCardInputs inputs = cardInputs(order, minutes);
        inputs.highlighted = highlighted;
        inputs.isLight = light;
        KdsTicketCardViewModel vm;
        vm.update(inputs);
        QCOMPARE(vm.borderColor(), rgb(color));
        QCOMPARE(vm.borderWidth(), width);
    }

    // Thresholds 8 and 15: on time up to 07:59, attention from 08:00 to 15:59, critical from 16:00.
    void headerFollowsTheUrgency_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<KitchenStatus>("status");
        QTest::addColumn<bool>("isVoid");
        QTest::addColumn<KdsUrgencyLevel>("level");
        QTest::addColumn<QRgb>("header");
        QTest::addColumn<QRgb>("title");
        QTest::addColumn<QRgb>("chip");
        QTest::addColumn<QString>("callout");
        QTest::addColumn<QString>("timer");
        const QRgb white = 0xFFFFFFFF;
        // 479 seconds is 7 × 60 + 59, the last second on time; the next row is one second later.
        // The pairs 479/480 and 959/960 catch an off-by-one at either threshold, or a comparison
        // that rounds to minutes the wrong way.
        QTest::newRow("07:59") << 479 << KitchenStatus::pending << false << KdsUrgencyLevel::normal
                               << QRgb(0xFF0F766E) << white << QRgb(0xFF064E49) << ""
                               << "07:59";
        QTest::newRow("08:00") << 480 << KitchenStatus::pending << false << KdsUrgencyLevel::attention
                               << QRgb(0xFFD97706) << QRgb(0xFF0F172A) << QRgb(0xFF0F172A) << "ATTENTION"
                               << "08:00";
        QTest::newRow("15:59") << 959 << KitchenStatus::preparing << false << KdsUrgencyLevel::attention
                               << QRgb(0xFFD97706) << QRgb(0xFF0F172A) << QRgb(0xFF0F172A) << "ATTENTION"
                               << "15:59";
        // The timer chip turns white here, where the earlier levels have a dark one. Its figures
        // have to change colour with it, which the next test checks through timerInk().
        QTest::newRow("16:00") << 960 << KitchenStatus::preparing << false << KdsUrgencyLevel::critique
                               << QRgb(0xFF6B1010) << white << white << "RETARD"
                               << "16:00";
        // 1200 seconds is 20 minutes, well past critical, but a held ticket keeps its own level
        // and callout. The timer still shows its real age.
        QTest::newRow("held") << 1200 << KitchenStatus::held << false << KdsUrgencyLevel::held
                              << QRgb(0xFF3B4D7A) << white << QRgb(0xFF1E2942) << "EN ATTENTE SUITE"
                              << "20:00";
        // The status is held on purpose: a void notice has to win over held here too, in the
        // level, the colours and the callout.
        QTest::newRow("void notice") << 30 << KitchenStatus::held << true << KdsUrgencyLevel::voidNotice
                                     << QRgb(0xFFDC2626) << white << QRgb(0xFF7F1D1D) << "ANNULATION CUISINE"
                                     << "00:30";
    }

    void headerFollowsTheUrgency() {
        QFETCH(int, seconds);
        QFETCH(KitchenStatus, status);
        QFETCH(bool, isVoid);
        QFETCH(KdsUrgencyLevel, level);
        QFETCH(QRgb, header);
        QFETCH(QRgb, title);
        QFETCH(QRgb, chip);
        QFETCH(QString, callout);
        QFETCH(QString, timer);
        KitchenOrder order = sampleTicket();
        order.status = status;
        order.isVoidNotice = isVoid;
        KdsTicketCardInputs inputs = cardInputs(order, 0);
        // cardInputs() takes whole minutes, too coarse for 07:59, so the clock is set again from
        // the creation time in seconds.
        inputs.now = order.createdAt.addSecs(seconds);
        KdsTicketCardViewModel vm;
        vm.update(inputs);
        QCOMPARE(vm.level(), level);
        QCOMPARE(vm.headerColor(), rgb(header));
        QCOMPARE(vm.titleColor(), rgb(title));
        QCOMPARE(vm.timerChipColor(), rgb(chip));
        QCOMPARE(vm.headerCalloutText(), callout);
        // The flag has to agree with the text: an on-time ticket has neither.
        QCOMPARE(vm.hasHeaderCallout(), !callout.isEmpty());
        QCOMPARE(vm.timerText(), timer);
    }

    // Colour is never the only sign: attention and late carry a word and an icon, a late card a heavy
    // frame and an inverted timer; a ticket ready at the pass leaves the cooking scale altogether,
    // however old it is.
    void urgencyHasASecondChannelBesideColour_data() {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<KitchenStatus>("status");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QRgb>("header");
        QTest::addColumn<QRgb>("ink");
        QTest::addColumn<bool>("inverted");
        QTest::addColumn<QRgb>("timerInk");
        QTest::addColumn<qreal>("border");
        const QRgb white = 0xFFFFFFFF;
        // On time is the one state with no word and no icon, so an empty callout is itself the
        // sign that nothing is wrong.
        QTest::newRow("on time") << 2 << KitchenStatus::pending << ""
                                 << "" << QRgb(0xFF0F766E) << white << false << white << 1.2;
        QTest::newRow("attention") << 9 << KitchenStatus::preparing << "ATTENTION"
                                   << "schedule" << QRgb(0xFFD97706) << QRgb(0xFF0F172A) << false << white
                                   << 1.2;
        // Inverted means that the figures take the dark red of the header and sit on a light chip.
        // The other rows keep white figures.
        QTest::newRow("late") << 16 << KitchenStatus::preparing << "RETARD"
                              << "alarm" << QRgb(0xFF6B1010) << white << true << QRgb(0xFF6B1010) << 4.0;
        // Ready tickets are tried at 2 and at 40 minutes with the same expected values. If age
        // still had a say, the second row would turn red, gain the heavy frame and invert its
        // timer.
        QTest::newRow("ready, young") << 2 << KitchenStatus::ready << "PRÊT AU PASSE"
                                      << "room_service" << QRgb(0xFF6D28D9) << white << false << white << 2.0;
        QTest::newRow("ready long past the urgent time")
            << 40 << KitchenStatus::ready << "PRÊT AU PASSE"
            << "room_service" << QRgb(0xFF6D28D9) << white << false << white << 2.0;
    }

    void urgencyHasASecondChannelBesideColour() {
        QFETCH(int, minutes);
        QFETCH(KitchenStatus, status);
        QFETCH(QString, word);
        QFETCH(QString, icon);
        QFETCH(QRgb, header);
        QFETCH(QRgb, ink);
        QFETCH(bool, inverted);
        QFETCH(QRgb, timerInk);
        QFETCH(qreal, border);
        KitchenOrder order = sampleTicket();
        order.status = status;
        KdsTicketCardViewModel vm;
        vm.update(cardInputs(order, minutes));
        QCOMPARE(vm.headerCalloutText(), word);
        QCOMPARE(vm.headerCalloutIcon(), icon);
        QCOMPARE(vm.headerColor(), rgb(header));
        // Read by name through the property system, as a QML binding would. A misspelt or renamed
        // property still compiles and gives an invalid colour at run time, which this comparison
        // catches.
        QCOMPARE(vm.property("headerInk").value<QColor>(), rgb(ink));
        QCOMPARE(vm.timerInverted(), inverted);
        QCOMPARE(vm.timerInk(), rgb(timerInk));
        QVERIFY(vm.timerChipColor() != vm.timerInk()); // the chip's figures always show
        QCOMPARE(vm.borderWidth(), border);
        // An unknown property would read as false here, so it is the ready rows that prove the
        // property exists.
        QCOMPARE(vm.property("waitsAtPass").toBool(), status == KitchenStatus::ready);
    }

    // A ready ticket's timer counts its wait at the pass: from the last line marked ready, or, when the
    // lines carry no time, from the first moment the card saw it ready; cooking again resets it.
    void readyTicketCountsItsWaitAtThePass() {
        KitchenOrder order = sampleTicket();
        order.items = {dish({.id = QStringLiteral("a")}), dish({.id = QStringLiteral("b")})};
        order.status = KitchenStatus::ready;
        // The lines are marked ready along with the ticket, because the wait is counted from the
        // times recorded on ready lines.
        order.items[0].status = KitchenStatus::ready;
        order.items[1].status = KitchenStatus::ready;
        // The two times differ so that the choice between them shows. At minute 20 the latest,
        // minute 12, gives a wait of 08:00; taking the first, minute 10, would give 10:00, and the
        // ticket's age 20:00.
        order.items[0].preparedAt = order.createdAt.addSecs(10 * 60);
        order.items[1].preparedAt = order.createdAt.addSecs(12 * 60);
        KdsTicketCardViewModel vm;
        KdsTicketCardInputs inputs = cardInputs(order, 20);
        vm.update(inputs);
        QCOMPARE(vm.timerText(), QStringLiteral("08:00"));
        // setNow() moves only the clock, so the start of the wait must have been kept from the
        // last update(): 20:30 less 12:00 is 08:30.
        vm.setNow(inputs.now.addSecs(30));
        QCOMPARE(vm.timerText(), QStringLiteral("08:30"));

        // No ready time on the lines: the wait starts when the card first sees the ticket ready.
        order.items[0].preparedAt.reset();
        // Both times have to go, since one remaining time would still be a start for the wait.
        order.items[1].preparedAt.reset();
        // A new view-model is needed because the moment a ticket was first seen ready is
        // remembered from one update to the next. For this one, that moment is the update at
        // minute 20, so the wait starts at 00:00 and not at 20:00.
        KdsTicketCardViewModel unstamped;
        inputs = cardInputs(order, 20);
        unstamped.update(inputs);
        QCOMPARE(unstamped.timerText(), QStringLiteral("00:00"));
        // 75 seconds after that first sight, shown as 01:15. The start must not move when the
        // clock does, or the timer would stay at zero.
        unstamped.setNow(inputs.now.addSecs(75));
        QCOMPARE(unstamped.timerText(), QStringLiteral("01:15"));

        // Back to cooking: the ticket's age again, and a new wait when it is ready once more.
        KitchenOrder cooking = order;
        // Only the ticket's status goes back; the lines keep theirs. That is enough to return to
        // the cooking scale, and at 22 minutes the card is late at once.
        cooking.status = KitchenStatus::preparing;
        inputs = cardInputs(cooking, 22);
        unstamped.update(inputs);
        QCOMPARE(unstamped.timerText(), QStringLiteral("22:00"));
        QCOMPARE(unstamped.headerCalloutText(), QStringLiteral("RETARD"));
        // Ready again at minute 23. The wait restarts at 00:00; had the first sighting at minute
        // 20 been kept through the cooking, it would read 03:00.
        inputs = cardInputs(order, 23);
        unstamped.update(inputs);
        QCOMPARE(unstamped.timerText(), QStringLiteral("00:00"));
    }

    // The pulse needs both a void notice and the permission to animate. The test removes one
    // condition at a time: first the permission, then the void notice.
    void voidNoticeHasStripesAndPulsesOnlyWhenAnimationsAreAllowed() {
        KitchenOrder order = sampleTicket();
        order.isVoidNotice = true;
        KdsTicketCardInputs inputs = cardInputs(order);
        KdsTicketCardViewModel vm;
        vm.update(inputs);
        QVERIFY(vm.isVoidNotice());
        QVERIFY(vm.voidPulseRunning());
        QCOMPARE(vm.stripeBaseColor(), rgb(0xFFDC2626));
        QCOMPARE(vm.stripePulseColor(), rgb(0xFF991B1B));
        QCOMPARE(vm.stripeColor(), QColor(0, 0, 0, 41)); // black at 16 %
        // A void notice has neither the ordinary header key nor tappable rows. The plain ticket at
        // the end shows both values the other way round.
        QVERIFY(vm.headerKey().isEmpty());
        QVERIFY(!vm.rowsTappable());

        inputs.animationsAllowed = false;
        // The spy is attached after the first update, so it counts only what the switch of
        // animationsAllowed sends: one signal for the whole update.
        QSignalSpy changed(&vm, &KdsTicketCardViewModel::changed);
        vm.update(inputs);
        QVERIFY(!vm.voidPulseRunning());
        QCOMPARE(changed.count(), 1);

        KdsTicketCardViewModel plain;
        plain.update(cardInputs(sampleTicket()));
        QVERIFY(!plain.voidPulseRunning());
        QCOMPARE(plain.headerKey(), QStringLiteral("kds_ticket_header_o1"));
        QVERIFY(plain.rowsTappable());
    }

    void titleOfCounterDineInOrders_data() {
        QTest::addColumn<QString>("orderType");
        QTest::addColumn<QString>("number");
        QTest::addColumn<std::optional<QString>>("tableId");
        QTest::addColumn<QString>("title");
        // An empty optional with its full type. The streamed type has to match the column's
        // exactly, so std::nullopt would not do in its place.
        const std::optional<QString> none;
        // Dine-in with no table id is an order taken at the counter, and the title says so in
        // place of a table.
        QTest::newRow("counter dine-in") << "dineIn"
                                         << "#7" << none << "#7 · Sur place";
        // The type "table" counts as dine-in as well. The number is trimmed, and a table id
        // holding only a space is treated as absent.
        QTest::newRow("blank table id is no table")
            << "table"
            << " #7 " << std::optional<QString>(QStringLiteral(" ")) << "#7 · Sur place";
        // Without a usable number the title falls back to the order id, o1, so that a card can
        // still be told from its neighbours.
        QTest::newRow("blank number") << "dineIn"
                                      << "  " << none << "#o1 · Sur place";
        // With a table id the table label comes back. The takeaway row shows the same T4 with no
        // table id set, so that label does not come from tableId: the id only decides whether a
        // dine-in order is at a table.
        QTest::newRow("at a table") << "dineIn"
                                    << "#7" << std::optional<QString>(QStringLiteral("t4")) << "#7 / T4";
        QTest::newRow("takeaway") << "takeaway"
                                  << "#7" << none << "#7 / T4";
    }

    void titleOfCounterDineInOrders() {
        QFETCH(QString, orderType);
        QFETCH(QString, number);
        QFETCH(std::optional<QString>, tableId);
        QFETCH(QString, title);
        KitchenOrder order = sampleTicket();
        order.orderType = orderType;
        order.orderNumber = number;
        order.tableId = tableId;
        KdsTicketCardViewModel vm;
        vm.update(cardInputs(order));
        QCOMPARE(vm.title(), title);
    }

    // ---- metadata strip ----

    void metadataChipsInOrderEachOnlyWhenItHasSomethingToSay() {
        KitchenOrder order = sampleTicket();
        // The spaces around the values are deliberate. The type is trimmed before it is matched,
        // or it would not find its delivery icon, and the names are trimmed before they are
        // displayed.
        order.orderType = QStringLiteral(" Livraison ");
        order.guestCount = 4;
        order.serverName = QStringLiteral("  Léa ");
        order.tentNumber = QStringLiteral(" 14 ");
        order.floorName = QStringLiteral("Terrasse");
        order.isPaid = true;
        order.status = KitchenStatus::ready;
        KdsTicketCardInputs inputs = cardInputs(order);
        // The paid chip needs both a paid order and this setting. The bare ticket further down is
        // paid with the setting off and shows no chip.
        inputs.showPaidBadge = true;
        KdsTicketCardViewModel vm;
        vm.update(inputs);
        // Ready is told by the header ("PRÊT AU PASSE" and its wait), not by a chip here too.
        QCOMPARE(chipTexts(vm),
                 (QStringList{"Livraison", "4 couv.", "Léa", "Chevalet 14", "Terrasse", "PAYÉ"}));
        QCOMPARE(vm.headerCalloutText(), QStringLiteral("PRÊT AU PASSE"));
        // The order channel leads the strip and is the emphasized chip; the guest count follows
        // with tabular figures.
        const QVariantMap channel = vm.metadataChips().first().toMap();
        QCOMPARE(channel.value("icon").toString(), QStringLiteral("delivery_dining"));
        QVERIFY(channel.value("emphasized").toBool());
        QVERIFY(vm.metadataChips().at(1).toMap().value("tabular").toBool());
        const QVariantMap paid = chipOfKind(vm, QStringLiteral("paid"));
        QCOMPARE(paid.value("key").toString(), QStringLiteral("kds_paid_badge_o1"));
        QCOMPARE(paid.value("fill").value<QColor>(), rgb(0xFF065F46));
        QCOMPARE(paid.value("border").value<QColor>(), rgb(0xFF34D399)); // dark palette
        // Only the theme changes before this second update. The chips carry their own colours, so
        // they have to be rebuilt when the theme flips; a strip kept from the dark theme would
        // fail here.
        inputs.isLight = true;
        vm.update(inputs);
        QCOMPARE(chipOfKind(vm, QStringLiteral("paid")).value("border").value<QColor>(), rgb(0xFF047857));

        // Nothing optional: the channel alone.
        KitchenOrder bare = sampleTicket();
        // An unknown order type is displayed as the dine-in channel and not as its raw text. This
        // keeps the strip from ever being empty.
        bare.orderType = QStringLiteral("weird");
        bare.serverName = QStringLiteral("   ");
        bare.tentNumber = QStringLiteral(" ");
        bare.floorName = QString();
        bare.isPaid = true; // but the store hides the badge
        // The view-model that held six chips is used again, so this also shows that old chips are
        // replaced and not added to.
        vm.update(cardInputs(bare));
        QCOMPARE(chipTexts(vm), QStringList{"Sur Place"});
    }

    void voidNoticeShowsNeitherPaidNorReadyBadge() {
        KitchenOrder order = sampleTicket();
        order.isVoidNotice = true;
        order.isPaid = true;
        // Paid and ready are both set, each of which would otherwise mark the card, so that the
        // void notice is seen to suppress them.
        order.status = KitchenStatus::ready;
        KdsTicketCardInputs inputs = cardInputs(order);
        inputs.showPaidBadge = true;
        KdsTicketCardViewModel vm;
        vm.update(inputs);
        QVERIFY(chipOfKind(vm, QStringLiteral("paid")).isEmpty());
        QVERIFY(chipOfKind(vm, QStringLiteral("ready")).isEmpty());
        // isReady() is false although the status is ready: it speaks for the card's state, where
        // void comes first, and not for the raw status.
        QVERIFY(!vm.isReady());
        QCOMPARE(vm.borderColor(), rgb(0xFFDC2626)); // the void border, not the ready one
    }

    // ---- callouts and body ----

    void voidReasonCallout_data() {
        QTest::addColumn<bool>("isVoid");
        QTest::addColumn<std::optional<QString>>("reason");
        QTest::addColumn<bool>("light");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRgb>("ink");
        QTest::addColumn<qreal>("fillAlpha");
        // Builds a filled optional from a UTF-8 literal, so that the value streamed has the
        // column's exact type and accents survive.
        const auto text = [](const char* t) { return std::optional<QString>(QString::fromUtf8(t)); };
        QTest::newRow("dark") << true << text(" Client parti ") << false << "MOTIF : Client parti"
                              << QRgb(0xFFFECACA) << 0.22;
        QTest::newRow("light") << true << text("Erreur") << true << "MOTIF : Erreur" << QRgb(0xFF991B1B)
                               << 0.12;
        // A reason made only of spaces counts as none: no bare "MOTIF :" prefix is displayed. The
        // colours are still checked, because they follow the theme and not the presence of a text.
        QTest::newRow("blank reason") << true << text("  ") << false << "" << QRgb(0xFFFECACA) << 0.22;
        QTest::newRow("no reason") << true << std::optional<QString>() << false << "" << QRgb(0xFFFECACA)
                                   << 0.22;
        // The reason is kept on the order, but an order that is not a void notice does not display
        // it.
        QTest::newRow("not a void notice")
            << false << text("Client parti") << false << "" << QRgb(0xFFFECACA) << 0.22;
    }

    void voidReasonCallout() {
        QFETCH(bool, isVoid);
        QFETCH(std::optional<QString>, reason);
        QFETCH(bool, light);
        QFETCH(QString, text);
        QFETCH(QRgb, ink);
        QFETCH(qreal, fillAlpha);
        KitchenOrder order = sampleTicket();
        order.isVoidNotice = isVoid;
        order.voidReason = reason;
        KdsTicketCardInputs inputs = cardInputs(order);
        inputs.isLight = light;
        KdsTicketCardViewModel vm;
        vm.update(inputs);
        QCOMPARE(vm.voidReasonText(), text);
        QCOMPARE(vm.hasVoidReason(), !text.isEmpty());
        QCOMPARE(vm.voidCalloutInk(), rgb(ink));
        QCOMPARE(vm.voidCalloutBorder(), rgb(0xFFDC2626));
        // rgb() drops the alpha, so this compares the hue alone and the next check the
        // transparency.
        QCOMPARE(vm.voidCalloutFill().rgb(), rgb(0xFFDC2626).rgb());
        // QColor stores alpha as an integer, so 0.22 does not come back exactly. Both sides are
        // rounded to whole percents, 22 and 22, before they are compared.
        QCOMPARE(qRound(vm.voidCalloutFill().alphaF() * 100), qRound(fillAlpha * 100));
    }

    void ticketNoteIsAnAllergenBannerOrAModifierCallout_data() {
        QTest::addColumn<std::optional<QString>>("note");
        QTest::addColumn<bool>("light");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("allergen");
        QTest::addColumn<QRgb>("fill");
        QTest::addColumn<QRgb>("ink");
        const auto text = [](const char* t) { return std::optional<QString>(QString::fromUtf8(t)); };
        // The note is recognised as an allergen warning from its own text. It then takes the
        // strong red with white ink.
        QTest::newRow("allergen") << text("  Allergie noix ") << false << "Allergie noix" << true
                                  << QRgb(0xFFDC2626) << QRgb(0xFFFFFFFF);
        QTest::newRow("plain dark") << text("Anniversaire") << false << "Anniversaire" << false
                                    << QRgb(0xFF2E2311) << QRgb(0xFFFDE68A);
        QTest::newRow("plain light") << text("Anniversaire") << true << "Anniversaire" << false
                                     << QRgb(0xFFFEF3C7) << QRgb(0xFF78350F);
        // Spaces alone give no note, and the colours stay those of the plain dark callout.
        QTest::newRow("blank") << text("   ") << false << "" << false << QRgb(0xFF2E2311) << QRgb(0xFFFDE68A);
    }

    void ticketNoteIsAnAllergenBannerOrAModifierCallout() {
        QFETCH(std::optional<QString>, note);
        QFETCH(bool, light);
        QFETCH(QString, text);
        QFETCH(bool, allergen);
        QFETCH(QRgb, fill);
        QFETCH(QRgb, ink);
        KitchenOrder order = sampleTicket();
        order.generalNotes = note;
        KdsTicketCardInputs inputs = cardInputs(order);
        inputs.isLight = light;
        KdsTicketCardViewModel vm;
        vm.update(inputs);
        QCOMPARE(vm.noteText(), text);
        QCOMPARE(vm.hasNote(), !text.isEmpty());
        QCOMPARE(vm.noteIsAllergen(), allergen);
        // Only the banner has a key, built from the order id. An ordinary note has an empty one,
        // so looking the key up finds allergen notes alone.
        QCOMPARE(vm.noteAllergenKey(), allergen ? QStringLiteral("kds_general_note_allergen_o1") : QString());
        QCOMPARE(vm.noteFill(), rgb(fill));
        QCOMPARE(vm.noteInk(), rgb(ink));
    }

    void bodyWithoutLines_data() {
        QTest::addColumn<bool>("isVoid");
        QTest::addColumn<QString>("text");
        QTest::newRow("void notice") << true << "Commande annulée — stoppez la préparation.";
        QTest::newRow("ticket") << false << "Aucun plat détaillé sur ce ticket.";
    }

    void bodyWithoutLines() {
        QFETCH(bool, isVoid);
        QFETCH(QString, text);
        KitchenOrder order = sampleTicket();
        order.isVoidNotice = isVoid;
        // With no lines there are no sections, and the body text takes their place. The wording
        // depends on whether the ticket is a void notice.
        order.items.clear();
        KdsTicketCardViewModel vm;
        vm.update(cardInputs(order));
        QCOMPARE(vm.bodyEmptyText(), text);
        QVERIFY(vm.sections().isEmpty());
    }

    void courseSectionsInServiceOrderWithTheirColours() {
        KitchenOrder order = sampleTicket();
        // The lines arrive out of service order, with the two mains apart, so the test fails if
        // sections follow the order of arrival or if a course is opened twice.
        order.items = {
            dish({.id = "d", .course = CourseType::dessert}), dish({.id = "s", .course = CourseType::side}),
            dish({.id = "m1", .course = CourseType::main}),   dish({.id = "b", .course = CourseType::drinks}),
            dish({.id = "e", .course = CourseType::starter}), dish({.id = "m2", .course = CourseType::main})};
        KdsTicketCardViewModel vm;
        vm.update(cardInputs(order));
        QVERIFY(vm.bodyEmptyText().isEmpty());
        QStringList titles;
        QList<QColor> bars;
        // Titles and bar colours are gathered in the same pass, so the colour at an index belongs
        // to the title at that index.
        for (const QVariant& section : vm.sections()) {
            titles.append(section.toMap().value("title").toString());
            bars.append(section.toMap().value("barColor").value<QColor>());
        }
        QCOMPARE(titles, (QStringList{"BOISSONS", "ENTRÉE", "PLAT", "ACCOMPAGNEMENT", "DESSERT"}));
        QCOMPARE(bars, (QList<QColor>{rgb(0xFF0284C7), rgb(0xFF059669), rgb(0xFFD97706), rgb(0xFF475569),
                                      rgb(0xFF9333EA)}));
        // The two mains keep their order; a rule separates them, none sits above the first.
        const QVariantList mains = vm.sections().at(2).toMap().value("lines").toList();
        QCOMPARE(mains.size(), 2);
        QCOMPARE(mains.at(0).toMap().value("itemId").toString(), QStringLiteral("m1"));
        // The rule goes between lines, so it depends on the position within the section: index 0
        // has none, index 1 has one.
        QVERIFY(!mains.at(0).toMap().value("ruleAbove").toBool());
        QVERIFY(mains.at(1).toMap().value("ruleAbove").toBool());
    }

    void bodyShowsTheSelectedStationsLines() {
        KitchenOrder order = sampleTicket();
        // One line for each of two stations, so a filter that lets everything through gives two
        // lines and a working one gives one.
        order.items = {dish({.id = "g", .station = KitchenStation::grill}),
                       dish({.id = "b", .course = CourseType::drinks, .station = KitchenStation::bar})};
        KdsTicketCardInputs inputs = cardInputs(order);
        inputs.selectedStation = KitchenStation::grill;
        KdsTicketCardViewModel vm;
        vm.update(inputs);
        QCOMPARE(linesOf(vm).size(), 1);
        QCOMPARE(onlyLine(vm).value("itemId").toString(), QStringLiteral("g"));
        // A station with none of the lines shows them all.
        inputs.selectedStation = KitchenStation::dessert;
        vm.update(inputs);
        QCOMPARE(linesOf(vm).size(), 2);
    }

    // ---- busy ----

    void busyTicketDimsTheBumpColour() {
        // The same ticket is updated idle and then busy, so the only difference that can change
        // the colour is the busy flag.
        KdsTicketCardInputs inputs = cardInputs(sampleTicket());
        KdsTicketCardViewModel vm;
        vm.update(inputs);
        QCOMPARE(vm.bumpColor(), rgb(0xFF0F766E));
        inputs.busy = true;
        vm.update(inputs);
        QVERIFY(vm.busy());
        // The hue must stay the same and only the alpha drop, to 60 %. The alpha is rounded to a
        // percent because of its integer storage.
        QCOMPARE(vm.bumpColor().rgb(), rgb(0xFF0F766E).rgb());
        QCOMPARE(qRound(vm.bumpColor().alphaF() * 100), 60);
        QCOMPARE(vm.reprintTooltip(), QStringLiteral("Réimprimer le ticket #12"));
    }

    void busyLineIsMarkedByItsKey() {
        // One line, l1, on ticket o1. A busy key joins the two as "o1:l1", because line ids may
        // repeat from one ticket to another.
        KdsTicketCardInputs inputs = withLine({});
        inputs.busyItemKeys = {QStringLiteral("o1:l1"), QStringLiteral("o2:l1")};
        KdsTicketCardViewModel vm;
        vm.update(inputs);
        QVERIFY(onlyLine(vm).value("busy").toBool());
        inputs.busyItemKeys = {QStringLiteral("o2:l1")}; // the same line id on another ticket
        // With the first key gone the mark has to clear, even though a key ending in the same line
        // id is still in the set.
        vm.update(inputs);
        QVERIFY(!onlyLine(vm).value("busy").toBool());
    }

    void controlKeysCarryTheOrderId() {
        KdsTicketCardViewModel vm;
        // An id unlike the fixtures' default proves that the keys are built from the order and not
        // fixed. Tests and tools that look controls up depend on these exact prefixes.
        vm.update(cardInputs(sampleTicket(QStringLiteral("a-9"))));
        QCOMPARE(vm.cardKey(), QStringLiteral("kds_ticket_card_a-9"));
        QCOMPARE(vm.timerKey(), QStringLiteral("kds_ticket_timer_a-9"));
        QCOMPARE(vm.reprintKey(), QStringLiteral("kds_reprint_btn_a-9"));
        QCOMPARE(vm.bumpKey(), QStringLiteral("kds_bump_btn_a-9"));
    }
};

// Provides main() and runs the class. As the class with Q_OBJECT is declared in this .cpp file,
// the moc output has to be included after it, or its meta-object would be missing at link time.
QTEST_MAIN(TestKdsTicketCardViewModel)
#include "tst_kds_ticket_card_view_model.moc"
