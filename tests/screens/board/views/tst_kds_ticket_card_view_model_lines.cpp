/*
 * Feeds KdsTicketCardViewModel tickets of one dish line and compares the row it builds, read back
 * as a QVariantMap, with the exact text, colour, flag and key a QML delegate would bind to. Cases
 * come from the `_data` slots: Qt Test runs the slot of the same base name once per row, and
 * QFETCH takes each column by name. The usual path is withLine() for the inputs, update() on a
 * fresh view model, then onlyLine() for the row. Since each run builds its own view model, nothing
 * carries over from one row to the next.
 */
#include "screens/board/views/kds_ticket_card_view_model.h"
#include "support/record_texts.h"
#include "view_fixtures.h"

#include <QSignalSpy>
#include <QTest>

#include <limits>

using namespace velta;
using namespace velta::testing;

// The ticket card's line rows, decided in its view-model. What each line row shows: its quantity, its tick,
// its station tag, its modifiers and its note, as the dish row draws them.
class TestKdsTicketCardViewModelLines : public QObject {
    Q_OBJECT

private slots:
    // ---- line rows ----

    void quantityChip_data() {
        // The values streamed into a row must follow the order and exact types of these columns,
        // and the names must match the QFETCH calls in quantityChip().
        QTest::addColumn<double>("quantity");
        QTest::addColumn<KitchenStatus>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRgb>("fill");
        QTest::addColumn<QRgb>("ink");
        // Colours are 0xAARRGGBB, so the leading FF makes each of them opaque. Rows expect a
        // pending or preparing chip to turn amber with dark ink above one, and to stay neutral at
        // one or below.
        const QRgb amber = 0xFFD97706;
        const QRgb dark = 0xFF0F172A;
        const QRgb neutral = 0xFF222C3D; // dark palette neutral chip
        const QRgb main = 0xFFF8FAFC;
        QTest::newRow("two stand out") << 2.0 << KitchenStatus::pending << "2×" << amber << dark;
        QTest::newRow("one is neutral") << 1.0 << KitchenStatus::pending << "1×" << neutral << main;
        // This row and the next pin the tolerance around one. 1.004 is close enough to be written
        // as a whole "1×" on a neutral chip, while 1.006 already counts as more than one.
        QTest::newRow("1.004 is one") << 1.004 << KitchenStatus::preparing << "1×" << neutral << main;
        // The text has one decimal, so 1.006 reads "1,0×", yet the chip is amber: the colour
        // follows the quantity itself and not the rounded text. The decimal sign is a comma.
        QTest::newRow("1.006 stands out") << 1.006 << KitchenStatus::pending << "1,0×" << amber << dark;
        QTest::newRow("half") << 0.5 << KitchenStatus::pending << "0,5×" << neutral << main;
        // Being ticked wins over the quantity: 3 would be amber on a pending line, but a ready
        // line gets the muted fill and ink.
        QTest::newRow("ticked multiple is muted")
            << 3.0 << KitchenStatus::ready << "3×" << QRgb(0xFF10151E) << QRgb(0xFF8A9AB0);
        // A quantity that is not a finite number falls back to one, so the cook never reads "nan×"
        // or "inf×". Infinity needs its own row because it compares greater than one and could
        // otherwise turn the chip amber.
        QTest::newRow("not a number counts one")
            << std::numeric_limits<double>::quiet_NaN() << KitchenStatus::pending << "1×" << neutral << main;
        QTest::newRow("infinite counts one")
            << std::numeric_limits<double>::infinity() << KitchenStatus::pending << "1×" << neutral << main;
    }

    void quantityChip() {
        QFETCH(double, quantity);
        QFETCH(KitchenStatus, status);
        QFETCH(QString, text);
        QFETCH(QRgb, fill);
        QFETCH(QRgb, ink);
        KdsTicketCardViewModel vm;
        // Fields left out of the designated initializer keep the fixture's defaults, so only the
        // quantity and the status differ between rows.
        vm.update(withLine({.quantity = quantity, .status = status}));
        const QVariantMap line = onlyLine(vm);
        QCOMPARE(line.value("quantityText").toString(), text);
        QCOMPARE(line.value("quantityFill").value<QColor>(), rgb(fill));
        QCOMPARE(line.value("quantityInk").value<QColor>(), rgb(ink));
    }

    void tickedLinesAreStruckAndMuted_data() {
        QTest::addColumn<KitchenStatus>("status");
        QTest::addColumn<bool>("ticked");
        // Only ready and served count as ticked. A cancelled line does not, although nobody has to
        // cook it any more.
        QTest::newRow("pending") << KitchenStatus::pending << false;
        QTest::newRow("preparing") << KitchenStatus::preparing << false;
        QTest::newRow("held") << KitchenStatus::held << false;
        QTest::newRow("cancelled") << KitchenStatus::cancelled << false;
        QTest::newRow("ready") << KitchenStatus::ready << true;
        QTest::newRow("served") << KitchenStatus::served << true;
    }

    void tickedLinesAreStruckAndMuted() {
        QFETCH(KitchenStatus, status);
        QFETCH(bool, ticked);
        KdsTicketCardViewModel vm;
        // The second argument picks the light palette, so the label colours expected below are the
        // light ones, unlike the dark chip colours of quantityChip().
        vm.update(withLine({.status = status}, true));
        const QVariantMap line = onlyLine(vm);
        QCOMPARE(line.value("ticked").toBool(), ticked);
        QCOMPARE(line.value("labelColor").value<QColor>(), ticked ? rgb(0xFF556477) : rgb(0xFF0F172A));
        // The row key joins the order id and the line id, o1 and l1, while the check key carries
        // the line id alone. UI lookups by these keys break if either format changes.
        QCOMPARE(line.value("rowKey").toString(), QStringLiteral("kds_dish_row_o1_l1"));
        QCOMPARE(line.value("checkKey").toString(), QStringLiteral("kds_item_check_l1"));
    }

    void stationTagOnlyWhenAskedFor() {
        // The station is set from the start, so the empty tag after the first update comes from
        // the showStationTags flag and not from a missing station.
        KdsTicketCardInputs inputs = withLine({.station = KitchenStation::grill});
        KdsTicketCardViewModel vm;
        vm.update(inputs);
        QCOMPARE(onlyLine(vm).value("stationTag").toString(), QString());
        inputs.showStationTags = true;
        // The same view model gets the same ticket again with one flag changed. update() must
        // therefore rebuild the rows for a display option too, not just when the ticket itself
        // differs.
        vm.update(inputs);
        QCOMPARE(onlyLine(vm).value("stationTag").toString(), QStringLiteral("GRILL"));
    }

    void modifierBadges_data() {
        QTest::addColumn<QStringList>("modifiers");
        QTest::addColumn<KitchenStatus>("status");
        // The lists from here on are parallel: index i describes the i-th badge drawn, not the
        // i-th modifier given, because blank modifiers draw no badge.
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<bool>>("allergen");
        QTest::addColumn<QList<QColor>>("fills");
        QTest::addColumn<QStringList>("keys");
        const QColor red = rgb(0xFFDC2626);
        const QColor fadedRed = rgb(0xFF5B1717); // the dark palette's ticked allergen fill
        const QColor modifier = rgb(0xFF2E2311); // dark palette
        const QColor muted = rgb(0xFF10151E);    // dark band
        // Three modifiers go in and two badges come out. " Sans gluten " is trimmed before it is
        // shown and before it becomes part of the key, "   " is dropped, and the plain "Saignant"
        // has an empty key.
        QTest::newRow("allergen, plain, blank")
            << QStringList{" Sans gluten ", "Saignant", "   "} << KitchenStatus::pending
            << QStringList{"Sans gluten", "Saignant"} << QList<bool>{true, false}
            << QList<QColor>{red, modifier} << QStringList{"kds_allergen_badge_o1_Sans gluten", ""};
        // Ticking the line changes the fills only: the allergen badge keeps its flag and its key
        // and fades to a darker red, while the plain one takes the muted band colour.
        QTest::newRow("ticked") << QStringList{"Sans gluten", "Saignant"} << KitchenStatus::ready
                                << QStringList{"Sans gluten", "Saignant"} << QList<bool>{true, false}
                                << QList<QColor>{fadedRed, muted}
                                << QStringList{"kds_allergen_badge_o1_Sans gluten", ""};
    }

    void modifierBadges() {
        QFETCH(QStringList, modifiers);
        QFETCH(KitchenStatus, status);
        QFETCH(QStringList, texts);
        QFETCH(QList<bool>, allergen);
        QFETCH(QList<QColor>, fills);
        QFETCH(QStringList, keys);
        KdsTicketCardViewModel vm;
        vm.update(withLine({.status = status, .modifiers = modifiers}));
        const QVariantList badges = onlyLine(vm).value("modifiers").toList();
        // The sizes are compared first because QCOMPARE leaves the slot on a mismatch, which keeps
        // the at(i) calls below inside all the lists.
        QCOMPARE(badges.size(), texts.size());
        for (qsizetype i = 0; i < badges.size(); ++i) {
            const QVariantMap badge = badges.at(i).toMap();
            QCOMPARE(badge.value("text").toString(), texts.at(i));
            QCOMPARE(badge.value("allergen").toBool(), allergen.at(i));
            QCOMPARE(badge.value("fill").value<QColor>(), fills.at(i));
            QCOMPARE(badge.value("key").toString(), keys.at(i));
        }
    }

    // "sans X" is left off the plate: outlined, not red, unless X is an allergen; the ticked allergen
    // chip keeps readable ink on its toned-down fill.
    void modifierKinds_data() {
        QTest::addColumn<QString>("modifier");
        QTest::addColumn<KitchenStatus>("status");
        QTest::addColumn<bool>("light");
        // One word stands for two booleans of the badge: "allergen" and "exclusion" each set their
        // own flag and clear the other, and "plain" leaves both false.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QRgb>("fill");
        QTest::addColumn<QRgb>("ink");
        QTest::addColumn<QString>("key");
        QTest::newRow("sans tomate") << "Sans tomate" << KitchenStatus::pending << false << "exclusion"
                                     << QRgb(0xFF1B2331) << QRgb(0xFFE2E8F0)
                                     << "kds_exclusion_badge_o1_Sans tomate";
        QTest::newRow("sans sel light")
            << "Sans sel" << KitchenStatus::pending << true << "exclusion" << QRgb(0xFFF8FAFC)
            << QRgb(0xFF1E293B) << "kds_exclusion_badge_o1_Sans sel";
        // Same "Sans" prefix as the two rows above, but milk is an allergen, so the allergen
        // reading wins over the exclusion: red fill, white ink and the allergen key.
        QTest::newRow("sans lait is an allergen")
            << "Sans lait" << KitchenStatus::pending << false << "allergen" << QRgb(0xFFDC2626)
            << QRgb(0xFFFFFFFF) << "kds_allergen_badge_o1_Sans lait";
        QTest::newRow("arabic peanut") << QString::fromUtf8("بدون فول سوداني") << KitchenStatus::pending
                                       << false << "allergen" << QRgb(0xFFDC2626) << QRgb(0xFFFFFFFF)
                                       << QString::fromUtf8("kds_allergen_badge_o1_بدون فول سوداني");
        // In the light palette the ticked allergen goes to a pale red fill, so its ink turns dark
        // red; the white ink of the pending chip would be hard to read there.
        QTest::newRow("ticked allergen light")
            << "Allergie noix" << KitchenStatus::ready << true << "allergen" << QRgb(0xFFFECACA)
            << QRgb(0xFF7F1D1D) << "kds_allergen_badge_o1_Allergie noix";
        QTest::newRow("plain") << "Saignant" << KitchenStatus::pending << false << "plain" << QRgb(0xFF2E2311)
                               << QRgb(0xFFFDE68A) << "";
    }

    void modifierKinds() {
        QFETCH(QString, modifier);
        QFETCH(KitchenStatus, status);
        QFETCH(bool, light);
        QFETCH(QString, kind);
        QFETCH(QRgb, fill);
        QFETCH(QRgb, ink);
        QFETCH(QString, key);
        KdsTicketCardViewModel vm;
        vm.update(withLine({.status = status, .modifiers = {modifier}}, light));
        // first() needs a non-empty list, which holds because each row gives exactly one modifier
        // that is not blank.
        const QVariantMap badge = onlyLine(vm).value("modifiers").toList().first().toMap();
        QCOMPARE(badge.value("allergen").toBool(), kind == u"allergen");
        QCOMPARE(badge.value("exclusion").toBool(), kind == u"exclusion");
        QCOMPARE(badge.value("fill").value<QColor>(), rgb(fill));
        QCOMPARE(badge.value("ink").value<QColor>(), rgb(ink));
        QCOMPARE(badge.value("key").toString(), key);
        // An icon is what sets allergens and exclusions apart without relying on colour, so a
        // plain modifier is the only kind with none.
        QCOMPARE(badge.value("icon").toString().isEmpty(), kind == u"plain");
    }

    // A short allergen note is one red box; a long one stays a note whose allergen and exclusion words
    // alone are picked out, every word kept in order.
    void notesPickOutTheirAllergenWords_data() {
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("allergen");
        QTest::addColumn<bool>("banner");
        QTest::addColumn<QStringList>("marked"); // "kind:word" of the picked-out words
        const QString longNote = QStringLiteral(
            "Client habitué de la table du fond, il demande que la sauce soit servie à part et surtout "
            "aucune trace de lait dans la purée, merci de vérifier avec le chef avant d'envoyer le plat.");
        // Guards the row built from this note. If the limit were raised past its length, the note
        // would become a banner and the row would no longer cover the long case.
        QVERIFY(longNote.size() > kKdsAllergenBannerMaxChars);
        QTest::newRow("short allergen")
            << "Allergie noix" << true << true << QStringList{"allergen:Allergie", "allergen:noix"};
        // The note counts as an allergen note because of one word, "lait", and only that word is
        // marked. Its length alone keeps it from being a banner.
        QTest::newRow("long with lait") << longNote << true << false << QStringList{"allergen:lait"};
        // Short enough for a banner, but an exclusion is not an allergen, so it stays an ordinary
        // note with "Sans" and "sel" marked as two separate runs.
        QTest::newRow("exclusion only")
            << "Sans sel sur les frites" << false << false << QStringList{"exclusion:Sans", "exclusion:sel"};
        QTest::newRow("arabic") << QString::fromUtf8("حساسية من الفول السوداني") << true << true
                                << QStringList{QString::fromUtf8("allergen:حساسية"),
                                               QString::fromUtf8("allergen:السوداني")};
        // Tags are not interpreted. "<b>lait</b>" stays one word with its tags and is still
        // recognised as the allergen, while "<img" and "src=x>" are plain words.
        QTest::newRow("markup stays words")
            << "<b>lait</b> <img src=x>" << true << true << QStringList{"allergen:<b>lait</b>"};
    }

    void notesPickOutTheirAllergenWords() {
        QFETCH(QString, note);
        QFETCH(bool, allergen);
        QFETCH(bool, banner);
        QFETCH(QStringList, marked);
        // Shared by the ticket's note and the dish's note. A failing QCOMPARE returns from this
        // lambda only, so the calling slot still goes on to its later checks.
        const auto check = [&](const QVariantList& runs) {
            QStringList words;
            QStringList picked;
            for (const QVariant& run : runs) {
                const QVariantMap map = run.toMap();
                words.append(map.value("text").toString());
                if (map.value("kind").toString() != u"plain") {
                    picked.append(map.value("kind").toString() + u':' + map.value("text").toString());
                }
            }
            // Each run is one word, so joining them with single spaces must give back the note
            // with its whitespace collapsed. A lost, doubled or reordered word shows up here.
            QCOMPARE(words.join(u' '), note.simplified());
            QCOMPARE(picked, marked);
        };
        KitchenOrder order = sampleTicket();
        // The same text goes in as the ticket's general note and as the dish's note, which holds
        // both places to the same rules.
        order.generalNotes = note;
        order.items = {dish({.notes = note})};
        KdsTicketCardViewModel vm;
        vm.update(cardInputs(order));
        QCOMPARE(vm.noteIsAllergen(), allergen);
        QCOMPARE(vm.noteAsBanner(), banner);
        // Only the banner is red. A long allergen note keeps the brown of an ordinary note, with
        // noteIsAllergen still true.
        QCOMPARE(vm.noteFill(), banner ? rgb(0xFFDC2626) : rgb(0xFF2E2311));
        check(vm.noteRuns());
        const QVariantMap line = onlyLine(vm);
        QCOMPARE(line.value("noteIsAllergen").toBool(), allergen);
        QCOMPARE(line.value("noteAsBanner").toBool(), banner);
        check(line.value("noteRuns").toList());
    }

    void modifierBadgeInTheDarkPaletteIsBrownWithPaleYellowText() {
        KdsTicketCardViewModel vm;
        vm.update(withLine({.modifiers = {QStringLiteral("Saignant")}}));
        const QVariantMap badge = onlyLine(vm).value("modifiers").toList().first().toMap();
        QCOMPARE(badge.value("fill").value<QColor>(), rgb(0xFF2E2311));
        QCOMPARE(badge.value("ink").value<QColor>(), rgb(0xFFFDE68A));
        QCOMPARE(badge.value("border").value<QColor>(), rgb(0xFFB45309));
    }

    void lineNote_data() {
        QTest::addColumn<std::optional<QString>>("notes");
        QTest::addColumn<KitchenStatus>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("allergen");
        QTest::addColumn<qreal>("bannerAlpha");
        // Wraps the literal so that the streamed value has exactly the column's optional type; a
        // bare string literal would be stored as a QString and rejected.
        const auto text = [](const char* t) { return std::optional<QString>(QString::fromUtf8(t)); };
        QTest::newRow("allergen") << text(" allergie arachide ") << KitchenStatus::pending
                                  << "allergie arachide" << true << 1.0;
        // The banner drops to half opacity once the dish is ready, but the text, the flag and the
        // key stay, so the warning can still be read.
        QTest::newRow("allergen fades once ticked")
            << text("allergie arachide") << KitchenStatus::ready << "allergie arachide" << true << 0.5;
        QTest::newRow("plain") << text("Bien cuit") << KitchenStatus::pending << "Bien cuit" << false << 1.0;
        // A note of spaces alone gives the same result as no text: nothing shown and no allergen
        // key.
        QTest::newRow("blank") << text("  ") << KitchenStatus::pending << "" << false << 1.0;
    }

    void lineNote() {
        QFETCH(std::optional<QString>, notes);
        QFETCH(KitchenStatus, status);
        QFETCH(QString, text);
        QFETCH(bool, allergen);
        QFETCH(qreal, bannerAlpha);
        KdsTicketCardViewModel vm;
        vm.update(withLine({.status = status, .notes = notes}));
        const QVariantMap line = onlyLine(vm);
        QCOMPARE(line.value("noteText").toString(), text);
        QCOMPARE(line.value("noteIsAllergen").toBool(), allergen);
        QCOMPARE(line.value("noteAllergenKey").toString(),
                 allergen ? QStringLiteral("kds_item_note_allergen_o1_l1") : QString());
        // QColor keeps alpha as an integer, so 0.5 may come back slightly off. Comparing rounded
        // tenths absorbs this: 0.502 gives 5.02, which rounds to 5, as 0.5 does.
        QCOMPARE(qRound(line.value("noteBannerFill").value<QColor>().alphaF() * 10),
                 qRound(bannerAlpha * 10));
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included at
// the end for the slots to be found and the program to link.
QTEST_MAIN(TestKdsTicketCardViewModelLines)
#include "tst_kds_ticket_card_view_model_lines.moc"
