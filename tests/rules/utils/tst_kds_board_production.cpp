// Course sections of a ticket and the all-day sums of what a station still has to produce.

#include "kds_ticket_builders.h"
#include "rules/kds_board_logic.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace velta;
using namespace velta::testing;
using namespace Qt::StringLiterals;

// Two pure calculations of the board are checked by table: splitting a ticket's lines into course
// sections, and summing what remains to be produced over many tickets. Inputs come from the shared
// builders; results are compared as whole lists, so order counts as much as content. Sections are
// first reduced to a course and its line ids, which keeps the expected values short, while
// production sums are compared directly. The text conversions further down serve the failure
// messages.
Q_DECLARE_METATYPE(velta::AllDayProductionItem)

namespace {

using S = KitchenStation;
using St = KitchenStatus;
using C = CourseType;

// Puts the label and quantity first, as those vary most in the sums. Designated initialisers must
// follow the order in which the fields are declared; id and course keep their defaults.
KitchenOrderItem dish(QString label, double quantity, St status = St::pending, S station = S::hotKitchen) {
    return line({.station = station, .label = std::move(label), .quantity = quantity, .status = status});
}

// A comparable extract of a course group. The defaulted equality is what lets a list of these be
// compared in one step.
struct Section {
    CourseType course;
    QStringList ids;
    bool operator==(const Section&) const = default;
};

// Keeps the order of the groups and of the lines inside each, so a wrong sequence is not hidden by
// the conversion.
QList<Section> sectionsOf(const QList<CourseItemGroup>& groups) {
    QList<Section> sections;
    for (const CourseItemGroup& group : groups) {
        sections.append({group.course, idsOf(group.items)});
    }
    return sections;
}

} // namespace

namespace QTest {
// Qt Test takes ownership of the returned text and frees it with `delete[]`, which matches
// `qstrdup`. The copy is also needed because the UTF-8 buffer is a temporary that dies with this
// statement.
template <> char* toString(const Section& s) {
    return qstrdup(QStringLiteral("%1: %2").arg(name(s.course), s.ids.join(u',')).toUtf8().constData());
}
template <> char* toString(const AllDayProductionItem& item) {
    return qstrdup(QStringLiteral("%1 = %2").arg(item.label).arg(item.quantity).toUtf8().constData());
}
} // namespace QTest

// Has to wait until the type is complete, and must stand at global scope, outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Section)

class TestKdsBoardProduction : public QObject {
    Q_OBJECT

private slots:
    void groupItemsByCourse_data() {
        QTest::addColumn<QList<KitchenOrderItem>>("items");
        QTest::addColumn<QList<Section>>("sections");

        // No lines means no sections at all, not five empty ones; the next row shows likewise that
        // courses without lines are left out.
        QTest::newRow("empty") << QList<KitchenOrderItem>{} << QList<Section>{};
        QTest::newRow("service order, side before dessert")
            << QList{line(C::dessert, u"d"_s), line(C::side, u"s"_s), line(C::drinks, u"w"_s)}
            << QList<Section>{{C::drinks, {u"w"_s}}, {C::side, {u"s"_s}}, {C::dessert, {u"d"_s}}};
        // Lines of two courses alternate on input. Grouping must be stable: m1, m2, m3 stay in
        // that order although starters stood between them.
        QTest::newRow("lines keep their order within a course")
            << QList{line(C::main, u"m1"_s), line(C::starter, u"e1"_s), line(C::main, u"m2"_s),
                     line(C::starter, u"e2"_s), line(C::main, u"m3"_s)}
            << QList<Section>{{C::starter, {u"e1"_s, u"e2"_s}}, {C::main, {u"m1"_s, u"m2"_s, u"m3"_s}}};
        // Fixes the complete service order: drinks, starter, main, side, dessert. The input is
        // shuffled, so order of arrival cannot pass by chance.
        QTest::newRow("every course")
            << QList{line(C::side, u"s"_s), line(C::main, u"m"_s), line(C::dessert, u"d"_s),
                     line(C::starter, u"e"_s), line(C::drinks, u"w"_s)}
            << QList<Section>{{C::drinks, {u"w"_s}},
                              {C::starter, {u"e"_s}},
                              {C::main, {u"m"_s}},
                              {C::side, {u"s"_s}},
                              {C::dessert, {u"d"_s}}};
    }

    void groupItemsByCourse() {
        QFETCH(QList<KitchenOrderItem>, items);
        QFETCH(QList<Section>, sections);
        QCOMPARE(sectionsOf(KdsBoardLogic::groupItemsByCourse(items)), sections);
    }

    void aggregateAllDayProduction_data() {
        QTest::addColumn<QList<KitchenOrder>>("orders");
        QTest::addColumn<KitchenStation>("station");
        QTest::addColumn<QList<AllDayProductionItem>>("expected");

        using Items = QList<AllDayProductionItem>;
        const auto order = [](QString id, QList<KitchenOrderItem> items) {
            return ticket(std::move(id), std::move(items));
        };

        // Both labels reduce to the same key once trimmed and lower-cased, giving 2 + 1 = 3, while
        // the text shown is the one met first.
        QTest::newRow("case-blind trimmed label, first spelling kept, across tickets")
            << QList{order(u"1"_s, {dish(u"Frites"_s, 2)}), order(u"2"_s, {dish(u" frites "_s, 1)})} << S::all
            << Items{{u"Frites"_s, 3}};
        // Held, pending and preparing lines give 1 + 1 + 1 = 3. The others carry 5 each, so
        // letting even one of them in changes the total visibly.
        QTest::newRow("only what is still to cook counts")
            << QList{order(u"1"_s, {dish(u"Frites"_s, 1, St::held), dish(u"Frites"_s, 1, St::pending),
                                    dish(u"Frites"_s, 1, St::preparing), dish(u"Frites"_s, 5, St::ready),
                                    dish(u"Frites"_s, 5, St::served), dish(u"Frites"_s, 5, St::cancelled)})}
            << S::all << Items{{u"Frites"_s, 3}};
        QTest::newRow("blank labels are ignored")
            << QList{order(u"1"_s, {dish(u"   "_s, 4), dish(QString(), 2), dish(u"Soupe"_s, 1)})} << S::all
            << Items{{u"Soupe"_s, 1}};
        // The ticket's status filters differently from a line's: a ready ticket still counts if a
        // line in it is pending, which gives the 1 here. The other three tickets would add 2 each.
        QTest::newRow("void notices and finished tickets count for nothing")
            << QList{withStatus(order(u"s"_s, {dish(u"Pâtes"_s, 2)}), St::served),
                     withStatus(order(u"c"_s, {dish(u"Pâtes"_s, 2)}), St::cancelled),
                     [] {
                         // The builder makes a notice without lines, which would add nothing
                         // anyway. Giving it one makes the row depend on the void flag.
                         KitchenOrder v = voidNotice(u"v"_s);
                         v.items = {dish(u"Pâtes"_s, 2)};
                         return v;
                     }(),
                     withStatus(order(u"r"_s, {dish(u"Pâtes"_s, 1)}), St::ready)}
            << S::all << Items{{u"Pâtes"_s, 1}};
        // Sorted by quantity downwards, then by lower-case label: "burger" comes before "burger
        // bis" as its prefix. The input lists them the other way round, so keeping input order
        // would fail.
        QTest::newRow("largest first, ties by lower-case label")
            << QList{order(u"1"_s, {dish(u"burger bis"_s, 3), dish(u"Burger"_s, 3), dish(u"Salade"_s, 5)})}
            << S::all << Items{{u"Salade"_s, 5}, {u"Burger"_s, 3}, {u"burger bis"_s, 3}};
        // Halves and quarters are exact in binary, so 0.5 + 0.25 compares equal to 0.75 without a
        // tolerance.
        QTest::newRow("fractional quantities add up")
            << QList{order(u"1"_s, {dish(u"Vin"_s, 0.5), dish(u"vin"_s, 0.25)})} << S::all
            << Items{{u"Vin"_s, 0.75}};
        // The check applies to the sum, not to each line: 2 and -2 cancel out, and the entry
        // disappears instead of showing zero.
        QTest::newRow("totals that come to nothing are dropped")
            << QList{order(u"1"_s, {dish(u"Pain"_s, 2), dish(u"Pain"_s, -2), dish(u"Eau"_s, 1)})} << S::all
            << Items{{u"Eau"_s, 1}};
        // NaN compares false with everything, itself included, which breaks the strict ordering a
        // sort relies on. The entry is expected to be gone, with the other two in their proper
        // order.
        QTest::newRow("an unreadable quantity does not poison the sort")
            << QList{order(u"1"_s, {dish(u"A"_s, std::numeric_limits<double>::quiet_NaN()), dish(u"B"_s, 2),
                                    dish(u"C"_s, 1)})}
            << S::all << Items{{u"B"_s, 2}, {u"C"_s, 1}};
        QTest::newRow("only the station's lines")
            << QList{order(u"1"_s, {dish(u"Côte"_s, 2, St::pending, S::grill),
                                    dish(u"Mojito"_s, 3, St::pending, S::bar)})}
            << S::grill << Items{{u"Côte"_s, 2}};
        // The counterpart of the row above: there a grill line exists and the bar line is dropped,
        // here none exists and the whole ticket is taken, so its dishes still appear in the sum.
        QTest::newRow("a ticket without the station's lines counts whole")
            << QList{order(u"1"_s, {dish(u"Mojito"_s, 3, St::pending, S::bar)})} << S::grill
            << Items{{u"Mojito"_s, 3}};
        QTest::newRow("nothing") << QList<KitchenOrder>{} << S::all << Items{};
    }

    void aggregateAllDayProduction() {
        QFETCH(QList<KitchenOrder>, orders);
        QFETCH(KitchenStation, station);
        QFETCH(QList<AllDayProductionItem>, expected);
        QCOMPARE(KdsBoardLogic::aggregateAllDayProduction(orders, station), expected);
    }
};

QTEST_APPLESS_MAIN(TestKdsBoardProduction)
#include "tst_kds_board_production.moc"
