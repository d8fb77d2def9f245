// Which modifiers and notes are called out in red: exclusions and allergens, case- and accent-blind.

#include "rules/kds_allergen.h"

#include <QtTest>

using namespace velta;
using namespace Qt::StringLiterals;

// Two data-driven tests pin down how a modifier or note is judged: a plain yes or no, then a kind
// with the character runs to highlight. Each `_data` slot fills a table, and Qt Test runs the slot
// of the same name once per row, fetching columns by name and type. The second test also asks the
// yes/no function about its own texts, so the two answers cannot drift apart. This macro has to
// come before the first column of the enum type, because the table stores values through Qt's
// meta-type system.
Q_DECLARE_METATYPE(velta::KdsAllergenKind)

class TestKdsAllergen : public QObject {
    Q_OBJECT

private slots:
    void isAllergenOrExclusionModifier_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("calledOut");

        QTest::newRow("exclusion") << u"sans oignon"_s << true;
        QTest::newRow("bare sans") << u"Sans"_s << true;
        QTest::newRow("bare sans with blanks") << u"  SANS  "_s << true;
        // "Sans" counts when it stands alone or has something after it. Here it closes the text
        // behind another word, so nothing is being left out.
        QTest::newRow("sans at the end is a dish name") << u"Burger sans"_s << false;
        QTest::newRow("ligature capital") << u"Œuf"_s << true;
        QTest::newRow("ligature small") << u"jaune d'œuf"_s << true;
        QTest::newRow("grave and acute accents") << u"Crème de sésame"_s << true;
        QTest::newRow("allergy word") << u"allergie noix"_s << true;
        // Matching works on fragments, not whole words: "Laitue" holds "lait" and is expected to
        // be called out although lettuce is no milk. Tightening this to whole words breaks this
        // row.
        QTest::newRow("fragment inside a word") << u"Laitue"_s << true;
        QTest::newRow("accented fragment") << u"Céleri rémoulade"_s << true;
        // Here the accent is a separate combining character after a plain "e", so a fold that
        // knows just the single-character "é" would miss it.
        QTest::newRow("decomposed accent") << u"Ce\u0301leri"_s << true;
        QTest::newRow("coeliac with ligature") << u"cœliaque"_s << true;
        QTest::newRow("intolerance") << u"Intolérant"_s << true;
        QTest::newRow("peanuts") << u"Arachides"_s << true;
        QTest::newRow("mustard") << u"moutarde à part"_s << true;
        QTest::newRow("gluten") << u"sans-gluten"_s << true;
        QTest::newRow("soy") << u"Sauce SOJA"_s << true;
        QTest::newRow("cedilla") << u"Crustacés"_s << true;
        QTest::newRow("bare sans between no-break spaces") << u"\u00A0Sans\u00A0"_s << true;
        // The ligature is one character that becomes two in upper case, so the folded text can be
        // longer than the input and positions in the two no longer line up.
        QTest::newRow("ligature fi upper-cases to FI") << u"Sulﬁtes"_s << true;
        QTest::newRow("sharp s upper-cases to SS") << u"Poißon"_s << true;
        QTest::newRow("fragment beside other scripts") << u"Soja 大豆"_s << true;
        QTest::newRow("other accents are not folded") << u"Ñoquis"_s << false;
        QTest::newRow("cooking instruction") << u"Bien cuit"_s << false;
        QTest::newRow("sauce") << u"Sauce Poivre Vert"_s << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("blanks") << u"   "_s << false;

        // Arabic, as cooks in Morocco write it.
        QTest::newRow("ar peanut allergy") << u"حساسية من الفول السوداني"_s << true;
        // Two spelling variants at once: a doubling mark in the middle of the word and a plain
        // final haa in place of taa marbuta. Both have to fold away before the comparison.
        QTest::newRow("ar allergy with shadda, taa marbuta as haa") << u"حساسيّه"_s << true;
        QTest::newRow("ar allergy with tatweel") << u"حســاسية"_s << true;
        QTest::newRow("ar peanut in darija") << u"بلا كاوكاو"_s << true;
        QTest::newRow("ar gluten") << u"الغلوتين"_s << true;
        // Arabic has no single agreed letter for the hard g of this loanword, so the rows around
        // this one spell it with ghayn, jim and the Moroccan letter.
        QTest::newRow("ar gluten with jim") << u"جلوتين"_s << true;
        QTest::newRow("ar gluten with moroccan g") << u"ڭلوتين"_s << true;
        QTest::newRow("ar lactose") << u"اللاكتوز"_s << true;
        QTest::newRow("ar milk with and-article") << u"والحليب"_s << true;
        QTest::newRow("ar fermented milk") << u"لبن"_s << true;
        QTest::newRow("ar egg") << u"البيض"_s << true;
        QTest::newRow("ar one egg") << u"بيضة"_s << true;
        QTest::newRow("ar sesame") << u"سمسم"_s << true;
        QTest::newRow("ar sesame in darija") << u"الجلجلان"_s << true;
        QTest::newRow("ar nuts") << u"المكسرات"_s << true;
        QTest::newRow("ar almonds with bi-article") << u"باللوز"_s << true;
        QTest::newRow("ar walnut in darija") << u"الكركاع"_s << true;
        QTest::newRow("ar shellfish") << u"القشريات"_s << true;
        QTest::newRow("ar shrimp in darija") << u"الكروفيط"_s << true;
        QTest::newRow("ar fish") << u"السمك"_s << true;
        QTest::newRow("ar fish in darija") << u"الحوت"_s << true;
        QTest::newRow("ar soy") << u"صلصة الصويا"_s << true;
        QTest::newRow("ar mustard") << u"الخردل"_s << true;
        QTest::newRow("ar mustard from french") << u"موطارد"_s << true;
        QTest::newRow("ar celery") << u"الكرافس"_s << true;
        QTest::newRow("ar sulphites") << u"كبريتيت"_s << true;
        QTest::newRow("ar mixed with french") << u"Pas de حليب"_s << true;
        QTest::newRow("ar exclusion without allergen") << u"بدون بصل"_s << true;
        // "White" begins with the same three letters as "egg", so a bare fragment match on those
        // letters would raise a false alarm here while still passing the two egg rows.
        QTest::newRow("ar white is not egg") << u"صلصة بيضاء"_s << false;
        QTest::newRow("ar well done") << u"مطهي جيدا"_s << false;
        // Cocoa differs from the darija word for peanut by a single missing waw, so any loosening
        // of the letter comparison shows up here.
        QTest::newRow("ar cocoa is not peanut") << u"كاكاو"_s << false;
    }

    void isAllergenOrExclusionModifier() {
        QFETCH(QString, text);
        QFETCH(bool, calledOut);
        // The namespace is required: inside the class the plain name finds this slot, which hides
        // the free function.
        QCOMPARE(velta::isAllergenOrExclusionModifier(text), calledOut);
    }

    // The kind of a text and the runs a long note highlights. Spans are written "start+length:kind"
    // with a for allergen and x for exclusion.
    void matchAllergens_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<KdsAllergenKind>("kind");
        QTest::addColumn<QString>("spans");

        using K = KdsAllergenKind;
        QTest::newRow("nothing") << u"Bien cuit"_s << K::none << QString();
        QTest::newRow("salt left out") << u"Sans sel"_s << K::exclusion << u"0+8:x"_s;
        // The article is skipped when looking for what is left out, yet the run still covers it: 4
        // + 1 + 3 + 1 + 7 = 16 characters, from "sans" to the end of "tomates".
        QTest::newRow("tomato left out, article skipped")
            << u"sans les tomates"_s << K::exclusion << u"0+16:x"_s;
        // When the thing left out is itself an allergen, the whole phrase becomes one allergen run
        // instead of an exclusion with an allergen inside it.
        QTest::newRow("gluten left out is an allergen") << u"Sans gluten"_s << K::allergen << u"0+11:a"_s;
        QTest::newRow("hyphenated") << u"sans-gluten"_s << K::allergen << u"0+11:a"_s;
        QTest::newRow("milk left out, accents") << u"SANS LAIT écrémé"_s << K::allergen << u"0+9:a"_s;
        // Offsets refer to the text as given, not to a trimmed copy, hence the start at 2.
        QTest::newRow("bare sans") << u"  Sans "_s << K::exclusion << u"2+4:x"_s;
        QTest::newRow("sans at the end") << u"Burger sans"_s << K::none << QString();
        // Kind and runs are separate answers: the onion keeps its exclusion run at 0, while the
        // two allergen words at 13 and 22 decide the kind of the whole text.
        QTest::newRow("allergen beats exclusion")
            << u"sans oignon, allergie noix"_s << K::allergen << u"0+11:x 13+8:a 22+4:a"_s;
        // A run covers the whole word around a fragment. "lait" starts at 63, and "plaît" at 85 is
        // expected as well, since without its accent it contains the same four letters.
        QTest::newRow("long note: only the word") << u"Client habitué, table du fond, servir le café "
                                                     u"avec un nuage de lait à part s'il vous plaît"_s
                                                  << K::allergen << u"63+4:a 85+5:a"_s;
        QTest::newRow("ar peanut allergy")
            << u"حساسية من الفول السوداني"_s << K::allergen << u"0+6:a 16+8:a"_s;
        QTest::newRow("ar without onion") << u"بدون بصل"_s << K::exclusion << u"0+8:x"_s;
        QTest::newRow("ar without milk") << u"بلا حليب"_s << K::allergen << u"0+8:a"_s;
        QTest::newRow("ar beside french") << u"Tajine حساسية"_s << K::allergen << u"7+6:a"_s;
    }

    void matchAllergens() {
        QFETCH(QString, text);
        QFETCH(KdsAllergenKind, kind);
        QFETCH(QString, spans);
        const KdsAllergenMatch match = velta::matchAllergens(text);
        QCOMPARE(match.kind, kind);
        QStringList written;
        for (const KdsAllergenSpan& span : match.spans) {
            // A run outside the original text would break whatever cuts the string by it, so the
            // bounds are checked before the run is written down.
            QVERIFY(span.start >= 0 && span.start + span.length <= text.size());
            written << u"%1+%2:%3"_s.arg(span.start)
                           .arg(span.length)
                           .arg(span.kind == KdsAllergenKind::allergen ? u"a"_s : u"x"_s);
        }
        // Comparing one joined string checks the number of runs, their order, their bounds and
        // their kinds in a single step.
        QCOMPARE(written.join(u' '), spans);
        // The boolean the card uses today agrees with the kind.
        QCOMPARE(velta::isAllergenOrExclusionModifier(text), kind != KdsAllergenKind::none);
    }
};

QTEST_APPLESS_MAIN(TestKdsAllergen)
#include "tst_kds_allergen.moc"
