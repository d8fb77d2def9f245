// Which modifiers and notes are called out in red: exclusions and allergens, case- and accent-blind.

#include "rules/kds_allergen.h"

#include <QtTest>

using namespace velta;
using namespace Qt::StringLiterals;

class TestKdsAllergen : public QObject {
    Q_OBJECT

private slots:
    void isAllergenOrExclusionModifier_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("calledOut");

        QTest::newRow("exclusion") << u"sans oignon"_s << true;
        QTest::newRow("bare sans") << u"Sans"_s << true;
        QTest::newRow("bare sans with blanks") << u"  SANS  "_s << true;
        QTest::newRow("sans at the end is a dish name") << u"Burger sans"_s << false;
        QTest::newRow("ligature capital") << u"Œuf"_s << true;
        QTest::newRow("ligature small") << u"jaune d'œuf"_s << true;
        QTest::newRow("grave and acute accents") << u"Crème de sésame"_s << true;
        QTest::newRow("allergy word") << u"allergie noix"_s << true;
        QTest::newRow("fragment inside a word") << u"Laitue"_s << true;
        QTest::newRow("accented fragment") << u"Céleri rémoulade"_s << true;
        QTest::newRow("decomposed accent") << u"Ce\u0301leri"_s << true;
        QTest::newRow("coeliac with ligature") << u"cœliaque"_s << true;
        QTest::newRow("intolerance") << u"Intolérant"_s << true;
        QTest::newRow("peanuts") << u"Arachides"_s << true;
        QTest::newRow("mustard") << u"moutarde à part"_s << true;
        QTest::newRow("gluten") << u"sans-gluten"_s << true;
        QTest::newRow("soy") << u"Sauce SOJA"_s << true;
        QTest::newRow("cedilla") << u"Crustacés"_s << true;
        QTest::newRow("bare sans between no-break spaces") << u"\u00A0Sans\u00A0"_s << true;
        QTest::newRow("ligature fi upper-cases to FI") << u"Sulﬁtes"_s << true;
        QTest::newRow("sharp s upper-cases to SS") << u"Poißon"_s << true;
        QTest::newRow("fragment beside other scripts") << u"Soja 大豆"_s << true;
        QTest::newRow("other accents are not folded") << u"Ñoquis"_s << false;
        QTest::newRow("cooking instruction") << u"Bien cuit"_s << false;
        QTest::newRow("sauce") << u"Sauce Poivre Vert"_s << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("blanks") << u"   "_s << false;
    }

    void isAllergenOrExclusionModifier() {
        QFETCH(QString, text);
        QFETCH(bool, calledOut);
        QCOMPARE(velta::isAllergenOrExclusionModifier(text), calledOut);
    }
};

QTEST_APPLESS_MAIN(TestKdsAllergen)
#include "tst_kds_allergen.moc"
