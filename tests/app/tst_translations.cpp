// The Arabic catalogue against the sources: every text the display writes itself is in it, translated,
// with the same placeholders, so that a new French text cannot reach an Arabic screen untranslated.

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// One message element of a .ts file, together with the context it stands in.
struct CatalogueEntry {
    QString context;
    QString source;
    // Set by numerus="yes": the translation then holds a list of plural forms instead of a single
    // text.
    bool numerus = false;
    QString translationType; // "unfinished", "vanished", "obsolete" or empty
    QStringList forms;       // the translation, or its plural forms
};

// What readCatalogue() returns. Look at error first: after a parse error, entries still holds the
// messages read up to that point.
struct Catalogue {
    QString language;
    QList<CatalogueEntry> entries;
    QString error;
};

// Reads a .ts file as a stream. The fields of a message are gathered in one entry, which joins the
// list at the message's end tag. Failures are not thrown but returned in error.
Catalogue readCatalogue(const QString& path) {
    Catalogue catalogue;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        catalogue.error = QStringLiteral("cannot open ") + path;
        return catalogue;
    }
    QXmlStreamReader xml(&file);
    // Stays in force for the messages that follow, until the next name element replaces it.
    QString context;
    CatalogueEntry entry;
    // atEnd() also turns true on malformed XML, so the loop stops there and hasError() below picks
    // up the reason.
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) {
            // The end tag is the moment when source and translation have both been read.
            // readElementText() consumes the end tags of the child elements, so those do not pass
            // through here.
            if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
                catalogue.entries.append(entry);
            }
            continue;
        }
        const auto name = xml.name();
        if (name == QLatin1String("TS")) {
            catalogue.language = xml.attributes().value(QLatin1String("language")).toString();
        } else if (name == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (name == QLatin1String("message")) {
            // Starts from a blank entry; otherwise the plural forms of the previous message would
            // be carried into this one, as they are appended.
            entry = CatalogueEntry{};
            entry.context = context;
            entry.numerus = xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
        } else if (name == QLatin1String("source")) {
            entry.source = xml.readElementText();
        } else if (name == QLatin1String("translation")) {
            entry.translationType = xml.attributes().value(QLatin1String("type")).toString();
            // With plural forms the text sits in child elements, on which readElementText() would
            // raise an error. They are left to the numerusform branch, which the next turns of the
            // loop reach.
            if (!entry.numerus) {
                // An empty translation still counts as one form, so it is reported later as empty
                // and not as a wrong number of forms.
                entry.forms = {xml.readElementText()};
            }
        } else if (name == QLatin1String("numerusform")) {
            entry.forms.append(xml.readElementText());
        }
    }
    if (xml.hasError()) {
        catalogue.error = xml.errorString();
    }
    return catalogue;
}

// The same French text may occur in several contexts with different translations, so both parts
// identify a message, as in "VeltaPairingScreen|Annuler".
QString keyOf(const CatalogueEntry& entry) {
    return entry.context + QLatin1Char('|') + entry.source;
}

// "%1", "%2"... (not %n: a plural form may write the count as a word).
QSet<QString> placeholders(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("%[1-9]"));
    // A set, so order and repetition do not count: "%2 / %1" matches "%1 / %2", while a dropped or
    // added number makes a difference.
    QSet<QString> found;
    for (const QRegularExpressionMatch& match : pattern.globalMatch(text)) {
        found.insert(match.captured());
    }
    return found;
}

} // namespace

// The two tests complete each other. The first judges the stored catalogue on its own; the second
// compares its keys with those extracted from the sources, without looking at the translations.
class TestTranslations : public QObject {
    Q_OBJECT

private slots:
    void catalogueIsArabicAndComplete() {
        const Catalogue catalogue = readCatalogue(QStringLiteral(VELTA_ARABIC_CATALOGUE));
        QVERIFY2(catalogue.error.isEmpty(), qPrintable(catalogue.error));
        QCOMPARE(catalogue.language, QStringLiteral("ar_MA"));
        QVERIFY(!catalogue.entries.isEmpty());

        // Faults are collected and reported together at the end, so one run lists them all instead
        // of stopping at the first.
        QStringList faults;
        QSet<QString> seen;
        for (const CatalogueEntry& entry : catalogue.entries) {
            const QString where = entry.context + QStringLiteral(": \"") + entry.source + u'"';
            // A finished translation carries no type attribute, so whatever is written there is a
            // fault.
            if (!entry.translationType.isEmpty()) {
                faults << where + QStringLiteral(" is marked ") + entry.translationType;
            }
            if (seen.contains(keyOf(entry))) {
                faults << where + QStringLiteral(" appears twice");
            }
            seen.insert(keyOf(entry));
            // Arabic has six plural forms: none, one, two, a few, many, other.
            const qsizetype expectedForms = entry.numerus ? 6 : 1;
            // With a wrong count the texts are not examined further. A plural message with two
            // forms, for example, is reported just as "has 2 forms".
            if (entry.forms.size() != expectedForms) {
                faults << where + QStringLiteral(" has %1 forms").arg(entry.forms.size());
                continue;
            }
            for (const QString& form : entry.forms) {
                // The branches form one chain, so a form is reported for the first of these faults
                // that applies.
                if (form.trimmed().isEmpty()) {
                    faults << where + QStringLiteral(" has an empty translation");
                } else if (placeholders(form) != placeholders(entry.source)) {
                    faults << where + QStringLiteral(" -> \"") + form +
                                  QStringLiteral("\" changes the placeholders");
                } else if (!form.contains(QRegularExpression(QStringLiteral("[\\x{0600}-\\x{06FF}]"))) &&
                           form != entry.source) {
                    // A translation equal to its source is let through without Arabic letters,
                    // which leaves room for texts that are the same in both languages.
                    faults << where + QStringLiteral(" -> \"") + form + QStringLiteral("\" has no Arabic");
                }
            }
            // Western digits, as the kitchen's tickets print them.
            for (const QString& form : entry.forms) {
                // These digits lie inside the 0600-06FF range accepted above, so a text written
                // with them would pass as Arabic; they need a check of their own.
                if (form.contains(QRegularExpression(QStringLiteral("[\\x{0660}-\\x{0669}]")))) {
                    faults << where + QStringLiteral(" uses Arabic-Indic digits");
                }
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // lupdate reads the sources as the build's own update target does; every text it finds must be in
    // the catalogue in the repository, and nothing else.
    void catalogueHoldsEveryTextOfTheSources() {
        // lupdate writes into a temporary folder that is removed at the end of the test, so the
        // stored catalogue is not touched. Since the output file does not exist beforehand, it
        // holds just what the sources yield.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString fresh = folder.filePath(QStringLiteral("velta_kds_ar.ts"));
        QProcess lupdate;
        // Brings lupdate's error output into readAll(), and so into the failure message below.
        lupdate.setProcessChannelMode(QProcess::MergedChannels);
        lupdate.start(QStringLiteral(VELTA_LUPDATE),
                      {QStringLiteral("-locations"), QStringLiteral("none"), QStringLiteral("-no-ui-lines"),
                       QStringLiteral("-silent"), QStringLiteral("-I"), QStringLiteral(VELTA_SOURCE_DIR),
                       QStringLiteral(VELTA_SOURCE_DIR), QStringLiteral("-ts"), fresh});
        // Also false when the program could not be started, so the exit code is read only after a
        // run that ended.
        QVERIFY2(lupdate.waitForFinished(60000), "lupdate did not finish");
        QVERIFY2(lupdate.exitCode() == 0, lupdate.readAll().constData());

        const Catalogue fromSources = readCatalogue(fresh);
        const Catalogue stored = readCatalogue(QStringLiteral(VELTA_ARABIC_CATALOGUE));
        QVERIFY2(fromSources.error.isEmpty(), qPrintable(fromSources.error));
        // An extraction that found nothing would otherwise show up as each stored text being "no
        // longer in the sources".
        QVERIFY(!fromSources.entries.isEmpty());

        // Maps a key to its plural flag, so that a text which turned from singular to plural is
        // noticed although its key is unchanged.
        QHash<QString, bool> storedKeys;
        for (const CatalogueEntry& entry : stored.entries) {
            storedKeys.insert(keyOf(entry), entry.numerus);
        }
        QSet<QString> sourceKeys;
        QStringList faults;
        for (const CatalogueEntry& entry : fromSources.entries) {
            sourceKeys.insert(keyOf(entry));
            const auto found = storedKeys.constFind(keyOf(entry));
            if (found == storedKeys.cend()) {
                faults << QStringLiteral("not in the catalogue: ") + keyOf(entry);
            } else if (found.value() != entry.numerus) {
                faults << QStringLiteral("plural forms differ: ") + keyOf(entry);
            }
        }
        // The opposite direction: the loop above finds texts that the catalogue lacks, this one
        // finds entries that no source uses any more.
        for (const CatalogueEntry& entry : stored.entries) {
            if (!sourceKeys.contains(keyOf(entry))) {
                faults << QStringLiteral("no longer in the sources: ") + keyOf(entry);
            }
        }
        QVERIFY2(faults.isEmpty(),
                 qPrintable(faults.join(u'\n') +
                            QStringLiteral("\n(update translations/velta_kds_ar.ts: build the target "
                                           "velta_ui_lupdate, then translate the new texts)")));
    }
};

QTEST_GUILESS_MAIN(TestTranslations)
#include "tst_translations.moc"
