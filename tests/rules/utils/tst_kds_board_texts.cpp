// How the board writes quantities, waiting times, the clock, channels, ticket titles and dish summaries,
// and how many columns a width allows.

#include "kds_ticket_builders.h"
#include "rules/kds_board_logic.h"

#include <QtTest>

#include <chrono>
#include <cmath>
#include <limits>

using namespace velta;
using namespace velta::testing;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Test columns carry their values through Qt's meta-type system, which this registers the duration
// type with. The macro specialises a Qt template, so it has to stand outside any namespace and
// before the first use of the type as a column.
Q_DECLARE_METATYPE(std::chrono::milliseconds)

namespace {

// Builds a ticket without lines, for texts that depend only on number, table and id. The default
// id a1 appears in a title when the number is blank, so a row that cares about the id passes its
// own.
KitchenOrder titled(QString number, std::optional<QString> table, QString id = u"a1"_s) {
    KitchenOrder order = ticket(std::move(id));
    order.orderNumber = std::move(number);
    order.tableName = std::move(table);
    return order;
}

} // namespace

// The expected texts are written out in full, down to decimal comma, multiplication sign and
// blanks, so changing a wording or separator in the rules means changing the matching rows here
// too.
class TestKdsBoardTexts : public QObject {
    Q_OBJECT

private slots:
    // Three rules meet in this table: a quantity that is not a positive finite number is written
    // as one, a value very close to a whole number loses its decimals, and anything else is
    // rounded to one decimal with a comma.
    void formatQuantity_data() {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("text");

        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("whole") << 2.0 << u"2×"_s;
        QTest::newRow("just above whole") << 2.004 << u"2×"_s;
        // Close to whole works from both sides: 2.996 lies 0.004 below 3 and is written without a
        // decimal, just as 2.004 is for 2.
        QTest::newRow("just below whole") << 2.996 << u"3×"_s;
        QTest::newRow("half") << 1.5 << u"1,5×"_s;
        // 0.25 lies halfway between 0.2 and 0.3. Rounding half to even would give 0,2, and in the
        // next row 2,4 for 2.45.
        QTest::newRow("tie rounds up, not to even") << 0.25 << u"0,3×"_s;
        QTest::newRow("another tie") << 2.45 << u"2,5×"_s;
        // 1.96 is 0.04 away from 2, too far to count as whole, so it goes through the rounding to
        // tenths and keeps its decimal. The tolerance must therefore lie between 0.004 and 0.04.
        QTest::newRow("rounds to a whole tenth") << 1.96 << u"2,0×"_s;
        // The value is above zero, so the replacement by one does not apply, and being close to
        // the whole number 0 it is written as such.
        QTest::newRow("tiny but positive") << 0.004 << u"0×"_s;
        QTest::newRow("zero counts as one") << 0.0 << u"1×"_s;
        QTest::newRow("negative counts as one") << -1.0 << u"1×"_s;
        QTest::newRow("not a number counts as one") << nan << u"1×"_s;
        QTest::newRow("infinite counts as one") << inf << u"1×"_s;
        // 1e20 is larger than a 64-bit integer can hold, so a conversion to an integer type on the
        // way to the text would break this row.
        QTest::newRow("large whole, no exponent") << 1e20 << u"100000000000000000000×"_s;
        // Covers more than six significant digits, where a general number format would shorten the
        // value or switch to an exponent. The thousands are not grouped either.
        QTest::newRow("large fractional") << 123456.75 << u"123456,8×"_s;
    }

    void formatQuantity() {
        QFETCH(double, quantity);
        QFETCH(QString, text);
        QCOMPARE(KdsBoardLogic::formatQuantity(quantity), text);
    }

    // Minutes and seconds have at least two digits each, and the minutes simply keep growing.
    void formatElapsedDuration_data() {
        QTest::addColumn<std::chrono::milliseconds>("duration");
        QTest::addColumn<QString>("text");

        // The value must have exactly the type of the column. A literal such as -3s is of type
        // seconds and is therefore converted explicitly, while 59900ms already fits.
        QTest::newRow("negative is zero") << std::chrono::milliseconds(-3s) << u"00:00"_s;
        QTest::newRow("zero") << 0ms << u"00:00"_s;
        QTest::newRow("seconds padded") << std::chrono::milliseconds(5s) << u"00:05"_s;
        // 59.9 seconds would round up to a full minute; the display counts only seconds that have
        // completely passed.
        QTest::newRow("truncated, not rounded") << 59900ms << u"00:59"_s;
        QTest::newRow("ten minutes") << std::chrono::milliseconds(600s) << u"10:00"_s;
        // Two hours and five minutes are 2 × 60 + 5 = 125 minutes.
        QTest::newRow("no roll-over into hours") << std::chrono::milliseconds(2h + 5min) << u"125:00"_s;
    }

    void formatElapsedDuration() {
        QFETCH(std::chrono::milliseconds, duration);
        QFETCH(QString, text);
        QCOMPARE(KdsBoardLogic::formatElapsedDuration(duration), text);
    }

    void formatLiveClock_data() {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("text");

        QTest::newRow("padded") << at(9, 5, 7) << u"09:05:07"_s;
        QTest::newRow("midnight") << at(0, 0, 0) << u"00:00:00"_s;
        QTest::newRow("24-hour") << at(23, 59, 59) << u"23:59:59"_s;
        // The same instant given in UTC still shows the kitchen's wall clock.
        QTest::newRow("instant given in UTC") << at(14, 30, 1).toUTC() << u"14:30:01"_s;
    }

    void formatLiveClock() {
        QFETCH(QDateTime, time);
        QFETCH(QString, text);
        QCOMPARE(KdsBoardLogic::formatLiveClock(time), text);
    }

    // Label and icon stand in the same row because both are looked up from the same order type and
    // must agree on the channel, including for aliases and unknown values.
    void channel_data() {
        QTest::addColumn<QString>("orderType");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("icon");

        QTest::newRow("dineIn") << u"dineIn"_s << u"Sur Place"_s << u"restaurant"_s;
        QTest::newRow("table") << u"table"_s << u"Sur Place"_s << u"restaurant"_s;
        // The other rows have no outer blanks, so this is the one that fails if trimming is lost;
        // the upper-case livraison row also covers the letter case.
        QTest::newRow("takeaway, trimmed and case-blind")
            << u"  TakeAway "_s << u"À Emporter"_s << u"shopping_bag"_s;
        QTest::newRow("emporter") << u"emporter"_s << u"À Emporter"_s << u"shopping_bag"_s;
        QTest::newRow("delivery") << u"delivery"_s << u"Livraison"_s << u"delivery_dining"_s;
        QTest::newRow("livraison") << u"LIVRAISON"_s << u"Livraison"_s << u"delivery_dining"_s;
        QTest::newRow("kiosk") << u"kiosk"_s << u"Borne"_s << u"touch_app"_s;
        QTest::newRow("borne") << u"borne"_s << u"Borne"_s << u"touch_app"_s;
        QTest::newRow("counter") << u"counter"_s << u"Comptoir"_s << u"storefront"_s;
        QTest::newRow("comptoir") << u"comptoir"_s << u"Comptoir"_s << u"storefront"_s;
        // An order type the board does not know must still give a usable card, so it gets the same
        // label and icon as dineIn and not an empty text.
        QTest::newRow("unknown is eaten in") << u"drive"_s << u"Sur Place"_s << u"restaurant"_s;
        QTest::newRow("empty is eaten in") << QString() << u"Sur Place"_s << u"restaurant"_s;
    }

    void channel() {
        QFETCH(QString, orderType);
        QFETCH(QString, label);
        QFETCH(QString, icon);
        QCOMPARE(KdsBoardLogic::formatChannelLabel(orderType), label);
        QCOMPARE(KdsBoardLogic::channelIcon(orderType), icon);
    }

    void formatOrderHeaderTitle_data() {
        QTest::addColumn<KitchenOrder>("order");
        QTest::addColumn<QString>("title");

        QTest::newRow("number and table") << titled(u"#12"_s, u"T4"_s) << u"#12 / T4"_s;
        QTest::newRow("both trimmed") << titled(u" #12 "_s, u"  T4 "_s) << u"#12 / T4"_s;
        // A stored number such as #12 brings its own hash sign, whereas the id has none and gets
        // one put in front. A number of blanks only counts as missing.
        QTest::newRow("blank number falls back to the id") << titled(u"   "_s, std::nullopt) << u"#a1"_s;
        QTest::newRow("blank table left out") << titled(u"#7"_s, u"   "_s) << u"#7"_s;
        QTest::newRow("no table") << titled(u"#7"_s, std::nullopt) << u"#7"_s;
        // The fallback to the id replaces just the first half of the title; the table is appended
        // as usual.
        QTest::newRow("id and table") << titled(QString(), u"Terrasse 2"_s, u"k9"_s) << u"#k9 / Terrasse 2"_s;
    }

    void formatOrderHeaderTitle() {
        QFETCH(KitchenOrder, order);
        QFETCH(QString, title);
        QCOMPARE(KdsBoardLogic::formatOrderHeaderTitle(order), title);
    }

    void buildDishSummary_data() {
        QTest::addColumn<KitchenOrder>("order");
        QTest::addColumn<QString>("summary");

        // Builds a void notice with a free choice of reason and lines, because the summary depends
        // on which of the two are present. Without the second argument the notice has no lines.
        const auto voided = [](std::optional<QString> reason, QList<KitchenOrderItem> items = {}) {
            KitchenOrder order = voidNotice(u"v"_s);
            order.voidReason = std::move(reason);
            order.items = std::move(items);
            return order;
        };
        const QList<KitchenOrderItem> lines{line({.label = u"Entrecôte"_s, .quantity = 2}),
                                            line({.label = u"Tiramisu"_s, .quantity = 1})};

        QTest::newRow("lines joined by a middle dot")
            << ticket(u"t"_s, lines) << u"2× Entrecôte · 1× Tiramisu"_s;
        // The quantity is written as formatQuantity writes it, with the decimal comma, so a change
        // there shows up in the summaries too.
        QTest::newRow("fractional quantity")
            << ticket(u"t"_s, {line({.label = u"Vin"_s, .quantity = 0.5})}) << u"0,5× Vin"_s;
        QTest::newRow("no lines") << ticket(u"t"_s) << u"Aucun plat détaillé"_s;
        QTest::newRow("void notice: its reason, trimmed")
            << voided(u"  Client parti "_s) << u"Client parti"_s;
        // A blank reason is treated like a missing one, as the next row shows; otherwise the card
        // would carry an empty summary.
        QTest::newRow("void notice, blank reason") << voided(u"  "_s) << u"Avis d'annulation cuisine"_s;
        QTest::newRow("void notice, no reason") << voided(std::nullopt) << u"Avis d'annulation cuisine"_s;
        // The lines take precedence: the reason is given but does not appear in the expected text.
        QTest::newRow("void notice with lines lists them")
            << voided(u"Erreur"_s, lines) << u"2× Entrecôte · 1× Tiramisu"_s;
    }

    void buildDishSummary() {
        QFETCH(KitchenOrder, order);
        QFETCH(QString, summary);
        QCOMPARE(KdsBoardLogic::buildDishSummary(order), summary);
    }

    // The limits are 560, 960, 1200 and 1680, and each belongs to the wider layout. The rows sit
    // on both sides of every limit, so 559.9 gives one column and 560 gives two.
    void resolveColumnCount_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");

        // Every ordering comparison with NaN is false, so the result depends on how the tests in
        // the rule are written. This row pins it to one column.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 1;
        QTest::newRow("negative") << -10.0 << 1;
        QTest::newRow("559.9") << 559.9 << 1;
        QTest::newRow("560") << 560.0 << 2;
        QTest::newRow("959.9") << 959.9 << 2;
        QTest::newRow("960") << 960.0 << 3;
        QTest::newRow("1199.9") << 1199.9 << 3;
        QTest::newRow("1200") << 1200.0 << 4;
        QTest::newRow("1679") << 1679.0 << 4;
        QTest::newRow("1680") << 1680.0 << 5;
        QTest::newRow("very wide") << 8000.0 << 5;
    }

    void resolveColumnCount() {
        QFETCH(double, width);
        QFETCH(int, columns);
        QCOMPARE(KdsBoardLogic::resolveColumnCount(width), columns);
    }
    // The double blanks in the messages are intended: the stored number has a blank on either
    // side, and the sentence adds its own around it.
    void bumpOutcome_data() {
        QTest::addColumn<bool>("voidNotice");
        QTest::addColumn<KitchenStatus>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("launched") << false << KitchenStatus::preparing
                                  << QStringLiteral("Ticket  #12  lancé en cuisine.");
        QTest::newRow("ready") << false << KitchenStatus::ready
                               << QStringLiteral("Ticket  #12  prêt au passe.");
        QTest::newRow("served") << false << KitchenStatus::served << QStringLiteral("Ticket  #12  servi.");
        // The same status as in the row before gives another wording, because a notice is
        // acknowledged and not served. The void flag must be looked at before the status.
        QTest::newRow("void acknowledged")
            << true << KitchenStatus::served << QStringLiteral("Ticket  #12  acquitté.");
        QTest::newRow("anything else")
            << false << KitchenStatus::cancelled << QStringLiteral("Ticket  #12  mis à jour.");
    }

    // QFETCH declares a local variable called voidNotice, which hides the builder function of that
    // name inside this test. The order is therefore built with titled and its flag is set by hand.
    void bumpOutcome() {
        QFETCH(bool, voidNotice);
        QFETCH(KitchenStatus, status);
        QFETCH(QString, message);
        // The number exactly as stored, blanks included.
        KitchenOrder order = titled(u" #12 "_s, std::nullopt, u"12"_s);
        order.isVoidNotice = voidNotice;
        QCOMPARE(KdsBoardLogic::bumpSuccessMessage(order, status), message);
    }
};

// Provides a main function of its own, so these tests form a separate executable from the other
// test sources.
QTEST_APPLESS_MAIN(TestKdsBoardTexts)
#include "tst_kds_board_texts.moc"
