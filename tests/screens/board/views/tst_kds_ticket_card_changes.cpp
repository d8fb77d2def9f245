// What a ticket card shows of the changes since the station first saw the ticket: each line's mark,
// where removed lines go, the header mark and its pulse, and the marks finding their lines when lines
// repeat or belong to another station.

#include "rules/kds_ticket_changes.h"
#include "screens/board/views/kds_ticket_card_view_model.h"
#include "support/record_texts.h"
#include "ui/kds_surface_palette.h"
#include "view_fixtures.h"

#include <QTest>

using namespace velta;
using namespace velta::testing;
using Lines = QList<KitchenOrderItem>;

namespace {

// The card of a ticket whose lines went from `firstSeen` to `current`, the change made at 12:07.
KdsTicketCardInputs changed(const Lines& firstSeen, const Lines& current, bool withChangeTime = true) {
    // The rest of the ticket comes from the sample and its lines are replaced, so header texts and
    // keys such as "o1" stay the same across the tests.
    KitchenOrder order = sampleTicket();
    order.items = current;
    KdsTicketCardInputs inputs = cardInputs(order);
    // The marks come from the real diff and are not written by hand, so these tests cover the diff
    // and the card together. Marks for current lines and the list of removed lines travel
    // separately, because a removed line has no place in the current order.
    const KdsTicketChanges changes = diffKdsTicketLines(firstSeen, current);
    inputs.lineMarks = changes.lines;
    inputs.removedLines = changes.removed;
    if (withChangeTime) {
        // The minute comes first and the hour second: 7, 12 is 12:07, the time the header mark
        // shows.
        inputs.changedAt = serviceTime(7, 12);
    }
    return inputs;
}

// "label:mark" per drawn line, in drawing order.
QStringList drawn(const KdsTicketCardViewModel& vm) {
    // Goes through the lines of the sections in turn, so the result also shows the grouping by
    // course. A line without a badge ends in a bare colon, as in "Steak:".
    QStringList out;
    for (const QVariant& row : linesOf(vm)) {
        const QVariantMap line = row.toMap();
        out << line.value("label").toString() + u':' + line.value("changeText").toString();
    }
    return out;
}

} // namespace

// The tests pass a first and a current list of lines through the diff into a card view model, then
// read back the maps it offers to QML. No QML is loaded, so what is checked is the data and not
// the drawing.
class TestKdsTicketCardChanges : public QObject {
    Q_OBJECT

private slots:
    void lineMark_data() {
        QTest::addColumn<Lines>("firstSeen");
        QTest::addColumn<Lines>("current");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("changeText");
        QTest::addColumn<QString>("quantityText");
        QTest::addColumn<QStringList>("emphasisedModifiers");
        QTest::addColumn<QStringList>("struckModifiers");
        QTest::addColumn<bool>("tappable");

        // The common starting line. The rows below alter one thing about it, so a failing row
        // points at the kind of change that broke.
        const Lines burger{dish({.id = "b", .label = "Burger", .quantity = 2, .modifiers = {"Saignant"}})};
        QTest::newRow("unchanged") << burger << burger << "Burger"
                                   << ""
                                   << "2×" << QStringList{} << QStringList{} << true;
        // With nothing seen before, the whole line is new. Its modifier is not emphasised as well,
        // since the badge already covers it.
        QTest::newRow("added") << Lines{} << burger << "Burger"
                               << "NOUVEAU"
                               << "2×" << QStringList{} << QStringList{} << true;
        // The quantity text carries this change itself, so changeText stays empty and the "×"
        // gives way to "2 → 3".
        QTest::newRow("quantity up: old and new value, no badge")
            << burger << Lines{dish({.id = "b", .label = "Burger", .quantity = 3, .modifiers = {"Saignant"}})}
            << "Burger"
            << ""
            << "2 → 3" << QStringList{} << QStringList{} << true;
        QTest::newRow("quantity down")
            << burger << Lines{dish({.id = "b", .label = "Burger", .quantity = 1, .modifiers = {"Saignant"}})}
            << "Burger"
            << ""
            << "2 → 1" << QStringList{} << QStringList{} << true;
        QTest::newRow("modifier added: emphasised")
            << burger
            << Lines{dish({.id = "b", .label = "Burger", .quantity = 2, .modifiers = {"Saignant", "Bacon"}})}
            << "Burger"
            << "MODIFIÉ"
            << "2×" << QStringList{"Bacon"} << QStringList{} << true;
        // The removed modifier is no longer in the current line, so it has to come from the diff.
        // It appears in both lists, as a change and as struck text.
        QTest::newRow("modifier removed: kept struck through")
            << burger << Lines{dish({.id = "b", .label = "Burger", .quantity = 2})} << "Burger"
            << "MODIFIÉ"
            << "2×" << QStringList{"Saignant"} << QStringList{"Saignant"} << true;
        // The current ticket is empty here, so the row comes entirely from the removed lines and
        // keeps the quantity it was first seen with.
        QTest::newRow("removed: struck, not tappable") << burger << Lines{} << "Burger"
                                                       << "SUPPRIMÉ"
                                                       << "2×" << QStringList{} << QStringList{} << false;
    }

    void lineMark() {
        QFETCH(Lines, firstSeen);
        QFETCH(Lines, current);
        QFETCH(QString, label);
        QFETCH(QString, changeText);
        QFETCH(QString, quantityText);
        QFETCH(QStringList, emphasisedModifiers);
        QFETCH(QStringList, struckModifiers);
        QFETCH(bool, tappable);
        KdsTicketCardViewModel vm;
        vm.update(changed(firstSeen, current));
        const QVariantList lines = linesOf(vm);
        // Checked before first() is used, and it also catches a changed line being drawn twice, as
        // one removed and one added.
        QCOMPARE(lines.size(), 1);
        const QVariantMap line = lines.first().toMap();
        QCOMPARE(line.value("label").toString(), label);
        QCOMPARE(line.value("changeText").toString(), changeText);
        QCOMPARE(line.value("quantityText").toString(), quantityText);
        QCOMPARE(line.value("tappable").toBool(), tappable);
        // In these rows a line is untappable exactly when it was removed, so one column serves for
        // both flags.
        QCOMPARE(line.value("removed").toBool(), !tappable);
        QStringList emphasised;
        QStringList struck;
        // The two flags are collected separately, because an added modifier is changed without
        // being struck, while a removed one is both.
        for (const QVariant& badge : line.value("modifiers").toList()) {
            if (badge.toMap().value("changed").toBool()) {
                emphasised << badge.toMap().value("text").toString();
            }
            if (badge.toMap().value("struck").toBool()) {
                struck << badge.toMap().value("text").toString();
            }
        }
        QCOMPARE(emphasised, emphasisedModifiers);
        QCOMPARE(struck, struckModifiers);
        if (!tappable) {
            // The error colour, no tick circle key: nothing on it reacts to a tap.
            QCOMPARE(line.value("labelColor").value<QColor>(), KdsSurfacePalette::danger());
            QCOMPARE(line.value("checkKey").toString(), QString());
            // The separate key prefix keeps a removed row from being found as one of the ticket's
            // live rows.
            QVERIFY(line.value("rowKey").toString().startsWith("kds_dish_row_removed_"));
        }
    }

    // An empty optional means the line has no note, so the three rows cover a note replaced, a
    // note added and a note removed.
    void noteChange_data() {
        QTest::addColumn<std::optional<QString>>("before");
        QTest::addColumn<std::optional<QString>>("after");
        QTest::addColumn<QString>("shownNote");
        QTest::addColumn<bool>("struck");
        QTest::newRow("changed") << std::optional<QString>("Bien cuit") << std::optional<QString>("Sans sel")
                                 << "Sans sel" << false;
        QTest::newRow("added") << std::optional<QString>() << std::optional<QString>("Sans sel") << "Sans sel"
                               << false;
        // Taken off: the cook still reads what to stop doing.
        QTest::newRow("taken off") << std::optional<QString>("Bien cuit") << std::optional<QString>()
                                   << "Bien cuit" << true;
    }

    void noteChange() {
        QFETCH(std::optional<QString>, before);
        QFETCH(std::optional<QString>, after);
        QFETCH(QString, shownNote);
        QFETCH(bool, struck);
        KdsTicketCardViewModel vm;
        // The two dishes differ in their note alone, so the diff pairs them as one modified line
        // instead of reporting a removal and an addition.
        vm.update(changed({dish({.notes = before})}, {dish({.notes = after})}));
        const QVariantMap line = linesOf(vm).first().toMap();
        QCOMPARE(line.value("changeText").toString(), QStringLiteral("MODIFIÉ"));
        QCOMPARE(line.value("noteText").toString(), shownNote);
        // The note is flagged as changed in the three cases, while the strike is kept for a note
        // that was taken off.
        QVERIFY(line.value("noteChanged").toBool());
        QCOMPARE(line.value("noteStruck").toBool(), struck);
    }

    // A removed line stays in its course after the lines still there; a course left with removed lines
    // only keeps its section.
    void removedLinesStayInTheirCourse() {
        // Soupe is the starter's single line and is about to go. Burger goes too, but leaves other
        // lines behind in its course.
        const Lines before{dish({.id = "s", .label = "Soupe", .course = CourseType::starter}),
                           dish({.id = "m1", .label = "Burger"}), dish({.id = "m2", .label = "Steak"}),
                           dish({.id = "d", .label = "Tarte", .course = CourseType::dessert})};
        // Poulet comes after the dessert in the ticket, yet must be drawn before it, since lines
        // are grouped by course.
        const Lines after{dish({.id = "m2", .label = "Steak"}),
                          dish({.id = "d", .label = "Tarte", .course = CourseType::dessert}),
                          dish({.id = "m3", .label = "Poulet"})};
        KdsTicketCardViewModel vm;
        vm.update(changed(before, after));
        // Three sections although the current lines fill just two courses: the starter survives on
        // its removed Soupe.
        QCOMPARE(vm.sections().size(), 3);
        QCOMPARE(vm.sections().first().toMap().value("course").toString(), QStringLiteral("starter"));
        // Within the middle course the current lines come first in ticket order, Steak then
        // Poulet, and the removed Burger follows them.
        QCOMPARE(drawn(vm),
                 (QStringList{"Soupe:SUPPRIMÉ", "Steak:", "Poulet:NOUVEAU", "Burger:SUPPRIMÉ", "Tarte:"}));
    }

    // Each shown line finds its own mark, even among identical lines and with another station's lines in
    // between (the card shows only the station's, the marks come one per line of the ticket).
    void marksFindTheirLines() {
        // The id is left empty so that the two Frites lines cannot be told apart by it.
        const KitchenOrderItem fries = dish({.id = {}, .label = "Frites"});
        const KitchenOrderItem drink = dish({.id = {}, .label = "Coca", .station = KitchenStation::bar});
        // The diff gives the marks none, none, new for Coca, Frites, Frites. The card hides Coca,
        // so counting marks by drawn position would give the two Frites the first two marks and
        // lose NOUVEAU.
        KdsTicketCardInputs inputs = changed({fries, drink}, {drink, fries, fries});
        inputs.selectedStation = KitchenStation::hotKitchen;
        KdsTicketCardViewModel vm;
        vm.update(inputs);
        QCOMPARE(drawn(vm), (QStringList{"Frites:", "Frites:NOUVEAU"}));
    }

    void headerMark() {
        const Lines before{dish({})};
        // One added line is enough for the header to say MODIFIÉ; the header mark speaks for the
        // ticket as a whole, not for the kind of change.
        const Lines after{dish({}), dish({.id = "l2", .label = "Frites"})};
        KdsTicketCardViewModel vm;
        vm.update(changed(before, after));
        QVERIFY(vm.hasChangeMark());
        QCOMPARE(vm.changeMarkText(), QStringLiteral("MODIFIÉ 12:07"));
        QCOMPARE(vm.changeMarkKey(), QStringLiteral("kds_ticket_change_mark_o1"));
        QVERIFY(vm.changePulseAllowed());

        // Same changes with animations off: the mark must stay readable and just its pulse goes.
        KdsTicketCardInputs reduced = changed(before, after);
        reduced.animationsAllowed = false;
        vm.update(reduced);
        QVERIFY(vm.hasChangeMark());
        QVERIFY(!vm.changePulseAllowed());

        // Acknowledged: no time, no marks.
        vm.update(cardInputs(sampleTicket()));
        // The same view model is used again on purpose, so marks left over from the earlier
        // updates would show up here.
        QVERIFY(!vm.hasChangeMark());
        QCOMPARE(vm.changeMarkText(), QString());
        QVERIFY(!vm.changePulseAllowed());
        QCOMPARE(drawn(vm), QStringList{"Entrecôte:"});
    }

    // Removed lines take their place under the card's line limit like any other line.
    void removedLinesCountTowardsTheLineLimit() {
        Lines before;
        for (int i = 0; i < kKdsCardLineLimit; ++i) {
            before << dish({.id = QStringLiteral("l%1").arg(i), .label = QStringLiteral("Plat %1").arg(i)});
        }
        // The first list is kept whole, because the diff needs it next to the altered copy.
        Lines after = before;
        after.removeFirst();
        after.removeFirst();
        // Two lines out and two in leave the current ticket exactly at the limit. The two removed
        // lines are drawn as well, making the limit plus 2, so 2 end up hidden.
        after << dish({.id = "n1", .label = "Neuf 1"}) << dish({.id = "n2", .label = "Neuf 2"});
        KdsTicketCardViewModel vm;
        vm.update(changed(before, after));
        QCOMPARE(linesOf(vm).size(), kKdsCardLineLimit);
        QCOMPARE(vm.hiddenLinesText(), QStringLiteral("+2 lignes"));
    }
};

QTEST_MAIN(TestKdsTicketCardChanges)
#include "tst_kds_ticket_card_changes.moc"
