// The board's view models when the language changes under them: each one writes its texts again from
// the inputs it already has and notifies, so that a live board reads Arabic without waiting for new
// tickets, and reads exactly the French texts again once the catalogue is gone.

#include "rules/kds_ticket_changes.h"
#include "screens/board/views/kds_all_day_bar_view_model.h"
#include "screens/board/views/kds_header_bar_view_model.h"
#include "screens/board/views/kds_ticket_card_view_model.h"
#include "ui/velta_language.h"
#include "view_fixtures.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

#include <functional>
#include <memory>

using namespace velta;
using namespace velta::testing;

namespace {

// The Arabic catalogue installed the way the locale holder does it, then announced.
class ArabicCatalogue {
public:
    // The change is announced only after the translator is in place, because the view models look
    // their texts up while they handle it. If loading or installing fails, nothing is announced
    // and installed() stays false, which each test checks before going on.
    ArabicCatalogue() {
        if (_translator.load(QStringLiteral(":/velta/i18n/velta_kds_ar.qm")) &&
            QCoreApplication::installTranslator(&_translator)) {
            _installed = true;
            VeltaLanguage::instance()->announceChange();
        }
    }
    // Puts French back when the object leaves its scope, also when a failed check returns early,
    // so no later test starts in Arabic.
    ~ArabicCatalogue() { remove(); }
    ArabicCatalogue(const ArabicCatalogue&) = delete;
    ArabicCatalogue& operator=(const ArabicCatalogue&) = delete;

    bool installed() const { return _installed; }
    // The translator goes first and the announcement comes last, so listeners find the French
    // texts again. Clearing the flag makes a second call do nothing: after an explicit remove()
    // the destructor sends no further announcement.
    void remove() {
        if (_installed) {
            QCoreApplication::removeTranslator(&_translator);
            _installed = false;
            VeltaLanguage::instance()->announceChange();
        }
    }

private:
    // The application keeps only a pointer to an installed translator, so this object must live
    // until remove() has taken it out.
    QTranslator _translator;
    bool _installed = false;
};

// Isolates around a register text inside an Arabic line.
QString isolated(const QString& text) {
    // U+2068 opens an isolate whose direction follows its own first strong character, and U+2069
    // closes it. "#42" or "12:10" then keeps its inner order and does not disturb the Arabic
    // around it.
    return QChar(0x2068) + text + QChar(0x2069);
}

QString label(const QVariantMap& look) {
    return look.value(QStringLiteral("label")).toString();
}

// The text of the card's metadata chip with this icon.
QString chipText(const KdsTicketCardViewModel& vm, const QString& icon) {
    // Chips are found by icon because the icon does not change with the language, while the text
    // is the very thing under test.
    for (const QVariant& chip : vm.metadataChips()) {
        if (chip.toMap().value(QStringLiteral("icon")).toString() == icon) {
            return chip.toMap().value(QStringLiteral("text")).toString();
        }
    }
    // A visible marker instead of an empty string, so a failed comparison tells a missing chip
    // from a chip without text.
    return QStringLiteral("<no chip>");
}

using Reader = std::function<QString()>;

} // namespace

Q_DECLARE_METATYPE(Reader)

class TestKdsViewsLanguage : public QObject {
    Q_OBJECT

private slots:
    // A ticket card with something in every part that has words: a changed, late dish-in ticket with
    // a guest count, a tent number, a paid badge, a held course and more lines than the card draws.
    void cardTextsFollowTheLanguage_data() {
        // Names the reader to use from the map in cardTextsFollowTheLanguage(); the next two
        // columns hold what it must return before and after the switch.
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("french");
        QTest::addColumn<QString>("arabic");
        QTest::newRow("bump") << QStringLiteral("bump") << QStringLiteral("PRÊT AU PASSE")
                              << QStringLiteral("جاهز");
        // The previous count first in reading order, the arrow pointing the way Arabic reads.
        QTest::newRow("quantity change") << QStringLiteral("quantity") << QStringLiteral("1 → 3")
                                         << QChar(0x061C) + QStringLiteral("1 ← 3");
        QTest::newRow("guests") << QStringLiteral("guests") << QStringLiteral("4 couv.")
                                << QStringLiteral("4 أشخاص");
        // The Arabic word is translated, but the tent number comes from the register and must be
        // wrapped in isolates.
        QTest::newRow("tent") << QStringLiteral("tent") << QStringLiteral("Chevalet 14")
                              << QStringLiteral("حامل ") + isolated(QStringLiteral("14"));
        QTest::newRow("course") << QStringLiteral("course") << QStringLiteral("ENTRÉE")
                                << QStringLiteral("مقبلات");
        QTest::newRow("line change") << QStringLiteral("lineChange") << QStringLiteral("NOUVEAU")
                                     << QStringLiteral("جديد");
        // The time comes from serviceTime(10), which is written as 12:10 in both languages and
        // isolated in the Arabic one.
        QTest::newRow("change mark") << QStringLiteral("changeMark") << QStringLiteral("MODIFIÉ 12:10")
                                     << QStringLiteral("معدَّل ") + isolated(QStringLiteral("12:10"));
        // Eleven tests the plural form: Arabic counts 11 to 99 with a singular noun, unlike 3 to
        // 10, so a catalogue with a single plural form would fail.
        QTest::newRow("hidden lines, eleven")
            << QStringLiteral("hidden") << QStringLiteral("+11 lignes") << QStringLiteral("11 سطراً إضافياً");
        QTest::newRow("allergen caption")
            << QStringLiteral("allergen") << QStringLiteral("ALLERGÈNE / ATTENTION")
            << QStringLiteral("حساسية / انتباه");
        QTest::newRow("reprint") << QStringLiteral("reprint") << QStringLiteral("Réimprimer le ticket #42")
                                 << QStringLiteral("أعد طباعة الطلب ") + isolated(QStringLiteral("#42"));
    }

    void cardTextsFollowTheLanguage() {
        QFETCH(QString, part);
        QFETCH(QString, french);
        QFETCH(QString, arabic);
        KitchenOrder order = sampleTicket();
        order.orderNumber = QStringLiteral("#42");
        order.guestCount = 4;
        order.tentNumber = QStringLiteral("14");
        order.items.clear();
        // Eleven lines more than the card draws gives the "+11" count. They all share one course,
        // so they land in a single section and the readers can use section 0 with line indexes 0
        // and 1.
        for (int i = 0; i < kKdsCardLineLimit + 11; ++i) {
            order.items.append(dish({.id = QString::number(i),
                                     .label = QStringLiteral("Plat %1").arg(i),
                                     .course = CourseType::starter}));
        }
        // This copy must be taken before the quantity below is changed. Taken afterwards, both
        // versions would hold 3 and there would be no "1 → 3" to show.
        QList<KitchenOrderItem> firstSeen = order.items.mid(1); // the first line is new
        order.items[1].quantity = 3;                            // and the second went from 1 to 3
        KdsTicketCardInputs inputs = cardInputs(order, 3);
        const KdsTicketChanges changes = diffKdsTicketLines(firstSeen, inputs.order.items);
        inputs.lineMarks = changes.lines;
        inputs.changedAt = serviceTime(10);

        KdsTicketCardViewModel vm;
        vm.update(inputs);
        // The lambdas hold the view model by reference and read it when called, so one reader
        // serves before, during and after the Arabic catalogue.
        const QMap<QString, Reader> readers{
            {QStringLiteral("bump"), [&] { return vm.bumpLabel(); }},
            {QStringLiteral("guests"), [&] { return chipText(vm, QStringLiteral("group")); }},
            {QStringLiteral("tent"), [&] { return chipText(vm, QStringLiteral("confirmation_number")); }},
            {QStringLiteral("course"),
             [&] { return vm.sections().value(0).toMap().value(QStringLiteral("title")).toString(); }},
            {QStringLiteral("lineChange"),
             [&] {
                 // value() returns an empty variant for an index that is not there, so a missing
                 // section or line ends in a failed comparison and not in a crash.
                 const QVariantList lines =
                     vm.sections().value(0).toMap().value(QStringLiteral("lines")).toList();
                 return lines.value(0).toMap().value(QStringLiteral("changeText")).toString();
             }},
            {QStringLiteral("quantity"),
             [&] {
                 const QVariantList lines =
                     vm.sections().value(0).toMap().value(QStringLiteral("lines")).toList();
                 return lines.value(1).toMap().value(QStringLiteral("quantityText")).toString();
             }},
            {QStringLiteral("changeMark"), [&] { return vm.changeMarkText(); }},
            {QStringLiteral("hidden"), [&] { return vm.hiddenLinesText(); }},
            {QStringLiteral("allergen"), [&] { return vm.allergenCaption(); }},
            {QStringLiteral("reprint"), [&] { return vm.reprintTooltip(); }},
        };
        const Reader read = readers.value(part);
        // An unknown part gives an empty std::function, and calling that would throw. This stops
        // the row with a clear failure first.
        QVERIFY(read);
        QCOMPARE(read(), french);

        // The spies start after the first update, so they count only what the language change
        // sends.
        QSignalSpy changed(&vm, &KdsTicketCardViewModel::changed);
        QSignalSpy sections(&vm, &KdsTicketCardViewModel::sectionsChanged);
        ArabicCatalogue arabicTexts;
        QVERIFY(arabicTexts.installed());
        QCOMPARE(read(), arabic);
        // One announcement gives one signal of each kind. update() is not called again, so the
        // Arabic text must come from inputs the view model has kept.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(sections.count(), 1);

        // Removed by hand and not at the end of a scope, so that the return to French can be read
        // and counted here.
        arabicTexts.remove();
        QCOMPARE(read(), french);
        QCOMPARE(changed.count(), 2);
    }

    // The void notice and the held ticket: their callouts and bump buttons.
    void cardStatesFollowTheLanguage_data() {
        QTest::addColumn<bool>("voidNotice");
        QTest::addColumn<QString>("frenchCallout");
        QTest::addColumn<QString>("arabicCallout");
        QTest::addColumn<QString>("frenchBump");
        QTest::addColumn<QString>("arabicBump");
        QTest::newRow("void notice") << true << QStringLiteral("ANNULATION CUISINE")
                                     << QStringLiteral("إلغاء في المطبخ") << QStringLiteral("ACQUITTER")
                                     << QStringLiteral("إقرار");
        QTest::newRow("held") << false << QStringLiteral("EN ATTENTE SUITE")
                              << QStringLiteral("في انتظار التالي") << QStringLiteral("LANCER SUITE")
                              << QStringLiteral("أطلق التالي");
    }

    void cardStatesFollowTheLanguage() {
        QFETCH(bool, voidNotice);
        QFETCH(QString, frenchCallout);
        QFETCH(QString, arabicCallout);
        QFETCH(QString, frenchBump);
        QFETCH(QString, arabicBump);
        KitchenOrder order = sampleTicket();
        order.isVoidNotice = voidNotice;
        // The void notice keeps the sample ticket's dishes and needs only its flag. The held case
        // sets both the ticket and its one dish to held.
        if (!voidNotice) {
            order.status = KitchenStatus::held;
            order.items = {dish({.status = KitchenStatus::held})};
        }
        KdsTicketCardViewModel vm;
        vm.update(cardInputs(order));
        QCOMPARE(vm.headerCalloutText(), frenchCallout);
        QCOMPARE(vm.bumpLabel(), frenchBump);
        {
            // The inner block bounds the catalogue's life: its destructor runs at the closing
            // brace, and the checks after it expect the French callout and button again.
            ArabicCatalogue arabicTexts;
            QVERIFY(arabicTexts.installed());
            QCOMPARE(vm.headerCalloutText(), arabicCallout);
            QCOMPARE(vm.bumpLabel(), arabicBump);
        }
        QCOMPARE(vm.headerCalloutText(), frenchCallout);
        QCOMPARE(vm.bumpLabel(), frenchBump);
    }

    // A card that has had no inputs yet stays silent: there is nothing to write again.
    void cardWithoutInputsIgnoresTheLanguage() {
        KdsTicketCardViewModel vm;
        // No update() comes before the language change, so a signal here would mean the card tried
        // to build texts from a ticket it never received.
        QSignalSpy changed(&vm, &KdsTicketCardViewModel::changed);
        ArabicCatalogue arabicTexts;
        QVERIFY(arabicTexts.installed());
        QCOMPARE(changed.count(), 0);
        QVERIFY(vm.bumpLabel().isEmpty());
    }

    void headerTextsFollowTheLanguage() {
        KdsHeaderBarViewModel vm;
        KdsHeaderBarInputs inputs;
        inputs.storeName = QStringLiteral("Chez Léon");
        // The counts end up in the labels, as "(2)" and "(3)", which shows that the header
        // rewrites its texts with the numbers it already holds.
        inputs.outOfStockCount = 2;
        inputs.completedTicketCount = 3;
        vm.setInputs(inputs);
        QCOMPARE(label(vm.stockButton()), QStringLiteral("86 / Stock (2)"));
        QCOMPARE(label(vm.recallButton()), QStringLiteral("RAPPEL (3)"));
        // Index 6 is the seventh pill, the desserts. Reading the same index in both languages also
        // shows that the order of the pills does not depend on the language.
        QCOMPARE(vm.stationPills().value(6).toMap().value(QStringLiteral("label")).toString(),
                 QStringLiteral("Desserts"));

        QSignalSpy changed(&vm, &KdsHeaderBarViewModel::changed);
        {
            ArabicCatalogue arabicTexts;
            QVERIFY(arabicTexts.installed());
            // All the header's texts change under a single signal, so bindings are refreshed once
            // for each switch.
            QCOMPARE(changed.count(), 1);
            QCOMPARE(label(vm.stockButton()), QStringLiteral("86 / المخزون (2)"));
            QCOMPARE(label(vm.recallButton()), QStringLiteral("استرجاع (3)"));
            QCOMPARE(label(vm.themeButton()), QStringLiteral("فاتح"));
            QCOMPARE(vm.overflowTooltip(), QStringLiteral("خيارات أخرى"));
            QCOMPARE(vm.stationPills().value(6).toMap().value(QStringLiteral("label")).toString(),
                     QStringLiteral("الحلويات"));
            // The brand and the register's store name stay as they are.
            QCOMPARE(vm.brandText(), QStringLiteral("VELTA KDS · Chez Léon"));
        }
        // The second signal comes from the catalogue's destructor at the end of the block above.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(label(vm.stockButton()), QStringLiteral("86 / Stock (2)"));
        QCOMPARE(label(vm.themeButton()), QStringLiteral("CLAIR"));
    }

    void allDayTextsFollowTheLanguage_data() {
        QTest::addColumn<int>("ready");
        QTest::addColumn<QString>("french");
        QTest::addColumn<QString>("arabic");
        // With nothing ready the strip shows another sentence altogether, not a count of zero.
        QTest::newRow("nothing ready") << 0 << QStringLiteral("Aucun plat à lancer sur ce poste")
                                       << QStringLiteral("لا أطباق للإطلاق في هذا القسم");
        // These rows walk through the Arabic plural forms: one and two are words of their own
        // without a digit, and five takes the digit with the plural noun. French uses one form,
        // "ticket(s)", for them all.
        QTest::newRow("one ready") << 1
                                   << QStringLiteral(
                                          "Aucune cuisson en attente · 1 ticket(s) prêt(s) au passe")
                                   << QStringLiteral("لا طهي في الانتظار · طلب واحد جاهز للتسليم");
        QTest::newRow("two ready") << 2
                                   << QStringLiteral(
                                          "Aucune cuisson en attente · 2 ticket(s) prêt(s) au passe")
                                   << QStringLiteral("لا طهي في الانتظار · طلبان جاهزان للتسليم");
        QTest::newRow("five ready") << 5
                                    << QStringLiteral(
                                           "Aucune cuisson en attente · 5 ticket(s) prêt(s) au passe")
                                    << QStringLiteral("لا طهي في الانتظار · 5 طلبات جاهزة للتسليم");
    }

    void allDayTextsFollowTheLanguage() {
        QFETCH(int, ready);
        QFETCH(QString, french);
        QFETCH(QString, arabic);
        KdsAllDayBarViewModel vm;
        // No dishes are ever given to this view model, so the strip is empty from the start and
        // emptyText() is what it has to show.
        vm.setReadyTicketCount(ready);
        QCOMPARE(vm.emptyText(), french);
        QCOMPARE(vm.titleText(), QStringLiteral("À PRODUIRE"));
        QSignalSpy changed(&vm, &KdsAllDayBarViewModel::changed);
        {
            ArabicCatalogue arabicTexts;
            QVERIFY(arabicTexts.installed());
            // The count given before the switch is kept, so the Arabic sentence is built from it
            // without another call to setReadyTicketCount().
            QCOMPARE(changed.count(), 1);
            QCOMPARE(vm.emptyText(), arabic);
            QCOMPARE(vm.titleText(), QStringLiteral("للتحضير"));
        }
        QCOMPARE(vm.emptyText(), french);
    }
};

QTEST_MAIN(TestKdsViewsLanguage)
#include "tst_kds_views_language.moc"
