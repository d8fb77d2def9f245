// What a card marks when the register resends a ticket: every kind of line change against the lines
// first seen, how lines are paired with and without ids, and the resends that must mark nothing.

#include "kds_ticket_builders.h"
#include "rules/kds_ticket_changes.h"

#include <QtTest>

using namespace velta;
using namespace Qt::StringLiterals;

namespace {

// Passing {} as id stands for a register that sends none. The product id is left unset, so lines
// made here are recognised as the same dish by their label.
KitchenOrderItem dish(const QString& id, const QString& label, double quantity = 1,
                      const QStringList& modifiers = {}, const std::optional<QString>& note = std::nullopt) {
    KitchenOrderItem item;
    item.id = id;
    item.productLabel = label;
    item.quantity = quantity;
    item.modifiers = modifiers;
    item.notes = note;
    return item;
}

// One text per current line ("label" alone when unmarked), then "-label" per removed line: a table row
// reads as the card would.
QStringList describe(const QList<KitchenOrderItem>& current, const KdsTicketChanges& changes) {
    // The marks run parallel to the current lines and are read by the same index, so there must be
    // one mark per line. The marks test compares the two sizes before calling this.
    QStringList out;
    for (qsizetype i = 0; i < current.size(); ++i) {
        const KdsLineMark& mark = changes.lines.at(i);
        QStringList parts{current.at(i).productLabel};
        if (mark.added) {
            parts << u"new"_s;
        }
        // The earlier quantity is present only if it differs in a way the cook can see, so its
        // presence is the mark. A change from 2 to 3 reads as "2>3".
        if (mark.previousQuantity) {
            parts << QString::number(*mark.previousQuantity) + u">"_s +
                         QString::number(current.at(i).quantity);
        }
        // Additions are written before removals, which fixes the text of a replaced modifier as
        // "Burger +À point -Saignant".
        for (const QString& m : mark.addedModifiers) {
            parts << u"+"_s + m;
        }
        for (const QString& m : mark.removedModifiers) {
            parts << u"-"_s + m;
        }
        if (mark.noteChanged) {
            // The question mark would show a change that came without an earlier note. The "note
            // added" row expects "(was )", so for a line that had no note the earlier text has to
            // be present and empty.
            parts << u"note(was "_s + mark.previousNote.value_or(u"?"_s) + u")"_s;
        }
        out << parts.join(u' ');
    }
    // Removed lines have no place among the current ones, so they follow at the end, in the order
    // in which the comparison lists them.
    for (const KitchenOrderItem& gone : changes.removed) {
        out << u"-"_s + gone.productLabel;
    }
    return out;
}

using Lines = QList<KitchenOrderItem>;

} // namespace

// The table covers pairing and marking together through one readable text per line. The separate
// productIdentity test sets product ids, which the table leaves out.
class TestKdsTicketChanges : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the lines as first seen, the lines as they are now, the text that describe
    // should make of them, and whether the ticket counts as changed at all.
    void marks_data() {
        QTest::addColumn<Lines>("firstSeen");
        QTest::addColumn<Lines>("current");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("anyChange");

        // The usual starting point: one Burger with id a and two Frites with id b. The quantities
        // differ so that a wrong pairing would show up as a quantity mark.
        const Lines two{dish(u"a"_s, u"Burger"_s), dish(u"b"_s, u"Frites"_s, 2)};

        QTest::newRow("resent unchanged") << two << two << QStringList{u"Burger"_s, u"Frites"_s} << false;
        // The list is copied before the Salade is appended, because the constant one is used again
        // by later rows.
        QTest::newRow("line added") << two << (Lines(two) << dish(u"c"_s, u"Salade"_s))
                                    << QStringList{u"Burger"_s, u"Frites"_s, u"Salade new"_s} << true;
        QTest::newRow("line removed")
            << two << Lines{dish(u"b"_s, u"Frites"_s, 2)} << QStringList{u"Frites"_s, u"-Burger"_s} << true;
        QTest::newRow("quantity up") << two << Lines{dish(u"a"_s, u"Burger"_s), dish(u"b"_s, u"Frites"_s, 3)}
                                     << QStringList{u"Burger"_s, u"Frites 2>3"_s} << true;
        QTest::newRow("quantity down")
            << two << Lines{dish(u"a"_s, u"Burger"_s), dish(u"b"_s, u"Frites"_s, 1)}
            << QStringList{u"Burger"_s, u"Frites 2>1"_s} << true;
        QTest::newRow("modifier added")
            << Lines{dish(u"a"_s, u"Burger"_s, 1, {u"Saignant"_s})}
            << Lines{dish(u"a"_s, u"Burger"_s, 1, {u"Saignant"_s, u"Sans oignon"_s})}
            << QStringList{u"Burger +Sans oignon"_s} << true;
        QTest::newRow("modifier removed")
            << Lines{dish(u"a"_s, u"Burger"_s, 1, {u"Saignant"_s, u"Sans oignon"_s})}
            << Lines{dish(u"a"_s, u"Burger"_s, 1, {u"Saignant"_s})} << QStringList{u"Burger -Sans oignon"_s}
            << true;
        // There is no mark for a replacement; it shows as one modifier added and one removed.
        QTest::newRow("modifier replaced") << Lines{dish(u"a"_s, u"Burger"_s, 1, {u"Saignant"_s})}
                                           << Lines{dish(u"a"_s, u"Burger"_s, 1, {u"À point"_s})}
                                           << QStringList{u"Burger +À point -Saignant"_s} << true;
        // Modifiers are counted, not just looked up. Two Bacon against one leaves one removed,
        // whereas a comparison as sets would find Bacon on both sides and mark nothing.
        QTest::newRow("one of two repeated modifiers removed")
            << Lines{dish(u"a"_s, u"Burger"_s, 1, {u"Bacon"_s, u"Bacon"_s})}
            << Lines{dish(u"a"_s, u"Burger"_s, 1, {u"Bacon"_s})} << QStringList{u"Burger -Bacon"_s} << true;
        // Three harmless differences at once: another order, blanks around Bacon and an empty
        // entry. Modifiers must be trimmed and empty ones dropped before they are counted.
        QTest::newRow("modifiers reordered, blanks and spaces: no mark")
            << Lines{dish(u"a"_s, u"Burger"_s, 1, {u"Saignant"_s, u"Bacon"_s})}
            << Lines{dish(u"a"_s, u"Burger"_s, 1, {u" Bacon "_s, u""_s, u"Saignant"_s})}
            << QStringList{u"Burger"_s} << false;
        QTest::newRow("note changed") << Lines{dish(u"a"_s, u"Burger"_s, 1, {}, u"Bien cuit"_s)}
                                      << Lines{dish(u"a"_s, u"Burger"_s, 1, {}, u"Sans sauce"_s)}
                                      << QStringList{u"Burger note(was Bien cuit)"_s} << true;
        QTest::newRow("note added") << Lines{dish(u"a"_s, u"Burger"_s)}
                                    << Lines{dish(u"a"_s, u"Burger"_s, 1, {}, u"Allergie noix"_s)}
                                    << QStringList{u"Burger note(was )"_s} << true;
        // Going from no note to one of blanks must not alarm the kitchen, so both count as no
        // note.
        QTest::newRow("blank note is no note")
            << Lines{dish(u"a"_s, u"Burger"_s)} << Lines{dish(u"a"_s, u"Burger"_s, 1, {}, u"  "_s)}
            << QStringList{u"Burger"_s} << false;
        QTest::newRow("reordered lines")
            << two << Lines{dish(u"b"_s, u"Frites"_s, 2), dish(u"a"_s, u"Burger"_s)}
            << QStringList{u"Frites"_s, u"Burger"_s} << false;
        // copyWith changes the status of the Frites line here. Progress in the kitchen is not a
        // change made by the register and must leave no mark.
        QTest::newRow("only a line's status moved")
            << two
            << Lines{dish(u"a"_s, u"Burger"_s), dish(u"b"_s, u"Frites"_s, 2).copyWith(KitchenStatus::ready)}
            << QStringList{u"Burger"_s, u"Frites"_s} << false;

        // Without ids: by product, then position.
        const Lines noIds{dish({}, u"Burger"_s), dish({}, u"Frites"_s), dish({}, u"Burger"_s, 2)};
        // The two Burger lines have quantities 1 and 2 and no ids. They can be told apart only by
        // their order, so pairing both with the first one would produce a false quantity mark.
        QTest::newRow("missing ids, resent unchanged")
            << noIds << noIds << QStringList{u"Burger"_s, u"Frites"_s, u"Burger"_s} << false;
        // Frites moves to the front, but the Burger lines keep their order among themselves, so
        // the first still pairs with the first and the second with the second.
        QTest::newRow("missing ids, reordered")
            << noIds << Lines{dish({}, u"Frites"_s), dish({}, u"Burger"_s), dish({}, u"Burger"_s, 2)}
            << QStringList{u"Frites"_s, u"Burger"_s, u"Burger"_s} << false;
        QTest::newRow("missing ids, second burger changed, a dish added")
            << noIds
            << Lines{dish({}, u"Burger"_s), dish({}, u"Frites"_s), dish({}, u"Burger"_s, 3),
                     dish({}, u"Salade"_s)}
            << QStringList{u"Burger"_s, u"Frites"_s, u"Burger 2>3"_s, u"Salade new"_s} << true;
        // Without Frites the second Burger moves from index 2 to index 1. It is still the second
        // Burger, so position has to be counted within the same product and not over the whole
        // list.
        QTest::newRow("missing ids, a dish removed")
            << noIds << Lines{dish({}, u"Burger"_s), dish({}, u"Burger"_s, 2)}
            << QStringList{u"Burger"_s, u"Burger"_s, u"-Frites"_s} << true;
        // Both lines share the id x and have changed places. Pairing by id alone would put Frites
        // against Burger; with the product taken into account Frites is unchanged and Burger goes
        // from 1 to 2.
        QTest::newRow("id reused on two lines")
            << Lines{dish(u"x"_s, u"Burger"_s), dish(u"x"_s, u"Frites"_s)}
            << Lines{dish(u"x"_s, u"Frites"_s), dish(u"x"_s, u"Burger"_s, 2)}
            << QStringList{u"Frites"_s, u"Burger 1>2"_s} << true;
        // The id b2 is unknown among the first lines, so the line is paired by its product
        // instead. Without that step the card would show one Frites added and another removed.
        QTest::newRow("line renumbered by the register: the same dish")
            << two << Lines{dish(u"a"_s, u"Burger"_s), dish(u"b2"_s, u"Frites"_s, 3)}
            << QStringList{u"Burger"_s, u"Frites 2>3"_s} << true;
        // The opposite case: the id b matches but the product does not, and the product wins.
        // Quantity 2 is the same on both sides, so only the new and the removed dish are shown.
        QTest::newRow("id kept on another product: another dish")
            << two << Lines{dish(u"a"_s, u"Burger"_s), dish(u"b"_s, u"Salade"_s, 2)}
            << QStringList{u"Burger"_s, u"Salade new"_s, u"-Frites"_s} << true;
        QTest::newRow("everything removed")
            << two << Lines{} << QStringList{u"-Burger"_s, u"-Frites"_s} << true;
        // The chip prints tenths: a difference it cannot show is no change to the cook.
        QTest::newRow("quantity difference the chip cannot show")
            << two << Lines{dish(u"a"_s, u"Burger"_s, 1.001), dish(u"b"_s, u"Frites"_s, 2)}
            << QStringList{u"Burger"_s, u"Frites"_s} << false;
        // An empty first ticket is a valid starting point, and each line that arrives later counts
        // as new.
        QTest::newRow("first seen empty")
            << Lines{} << two << QStringList{u"Burger new"_s, u"Frites new"_s} << true;
    }

    // The sizes are compared first, so that describe never reads a mark beyond the end of the
    // list. The last check makes sure that any() agrees with the marks, since it could be wrong
    // while they are right.
    void marks() {
        QFETCH(Lines, firstSeen);
        QFETCH(Lines, current);
        QFETCH(QStringList, expected);
        QFETCH(bool, anyChange);
        const KdsTicketChanges changes = diffKdsTicketLines(firstSeen, current);
        QCOMPARE(changes.lines.size(), current.size());
        QCOMPARE(describe(current, changes), expected);
        QCOMPARE(changes.any(), anyChange);
    }

    // The product names the dish: the register's product id first, its reference next, the label last.
    void productIdentity() {
        KitchenOrderItem seen = dish({}, u"Frites"_s);
        seen.productId = 7;
        KitchenOrderItem relabelled = dish({}, u"Frites maison"_s);
        relabelled.productId = 7;
        // Both lines have product id 7, so they are the same dish despite the new label. The
        // relabelling itself is not reported as a change either.
        QVERIFY(!diffKdsTicketLines({seen}, {relabelled}).any());

        KitchenOrderItem other = dish({}, u"Frites"_s);
        other.productId = 8;
        // Here the labels are equal but the product ids are 7 and 8, so one dish replaces the
        // other. The parentheses around the expected list are needed because the preprocessor
        // would take the comma inside its braces as separating macro arguments.
        QCOMPARE(describe({other}, diffKdsTicketLines({seen}, {other})),
                 (QStringList{u"Frites new"_s, u"-Frites"_s}));
    }
};

QTEST_APPLESS_MAIN(TestKdsTicketChanges)
#include "tst_kds_ticket_changes.moc"
