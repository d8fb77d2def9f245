/*
 * Checks how a stored language code becomes the display's locale, and how translations follow that
 * locale. The rule is tested first as a plain function and then through VeltaLocaleNotifier, which
 * loads the code from a preferences store. The last tests install real catalogues and look texts
 * up through QCoreApplication::translate(). Installed translators are shared by the whole process,
 * so these tests also check that the texts return to their source form once the owner is destroyed
 * or disposed.
 */
#include "app/control_translations.h"
#include "app/velta_locale_notifier.h"
#include "support/fake_platform.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using velta::ControlTranslations;
using velta::VeltaLocaleNotifier;
using velta::testing::FakePreferencesStore;

namespace {
// With their country, these are the locales whose names read "fr_FR" and "ar_MA" in the tests
// below.
const QLocale kFrench(QLocale::French, QLocale::France);
const QLocale kArabic(QLocale::Arabic, QLocale::Morocco);
} // namespace

class TestUiLocale : public QObject {
    Q_OBJECT

private slots:
    void supportedLocalesInOrder() {
        // The comparison covers the order too: the locales with a country come before those with a
        // language alone.
        const QList<QLocale> expected = {kFrench, kArabic, QLocale(QLocale::French),
                                         QLocale(QLocale::Arabic)};
        QCOMPARE(velta::supportedUiLocales(), expected);
    }

    // The rows pin the rule down. A missing, empty or blank code changes nothing; "  AR-ma " and
    // "Arabic" give ar_MA; other text, such as "en_US", "a r" or the number 42, falls back to
    // fr_FR.
    void storedCodeSelectsLocale_data() {
        QTest::addColumn<QVariant>("stored");  // invalid = key missing
        QTest::addColumn<QString>("expected"); // empty = the locale stays

        QTest::newRow("missing") << QVariant() << QString();
        QTest::newRow("empty") << QVariant(QString()) << QString();
        QTest::newRow("blank") << QVariant(QStringLiteral("   ")) << QString();
        QTest::newRow("ar") << QVariant(QStringLiteral("ar")) << QStringLiteral("ar_MA");
        QTest::newRow("ar_MA") << QVariant(QStringLiteral("ar_MA")) << QStringLiteral("ar_MA");
        QTest::newRow("upper case, spaces")
            << QVariant(QStringLiteral("  AR-ma ")) << QStringLiteral("ar_MA");
        QTest::newRow("arabic word") << QVariant(QStringLiteral("Arabic")) << QStringLiteral("ar_MA");
        QTest::newRow("fr") << QVariant(QStringLiteral("fr")) << QStringLiteral("fr_FR");
        QTest::newRow("english code") << QVariant(QStringLiteral("en_US")) << QStringLiteral("fr_FR");
        QTest::newRow("a then space") << QVariant(QStringLiteral("a r")) << QStringLiteral("fr_FR");
        QTest::newRow("number") << QVariant(42) << QStringLiteral("fr_FR");
    }

    void storedCodeSelectsLocale() {
        QFETCH(QVariant, stored);
        QFETCH(QString, expected);

        // Keeps a missing key (nullopt) apart from a stored empty text. A number is passed on as
        // its text, so 42 becomes "42".
        const std::optional<QString> code =
            stored.isValid() ? std::optional<QString>(stored.toString()) : std::nullopt;
        const std::optional<QLocale> rule = velta::uiLocaleForStoredCode(code);
        // An empty expectation means that the rule must return no locale at all, which differs
        // from returning French.
        QCOMPARE(rule.has_value(), !expected.isEmpty());
        if (rule.has_value()) {
            QCOMPARE(rule->name(), expected);
        }

        // The same through the holder, which starts in French and loads from the store.
        FakePreferencesStore store;
        if (stored.isValid()) {
            store.values.insert(VeltaLocaleNotifier::localeKey, stored);
        }
        VeltaLocaleNotifier holder;
        QSignalSpy changed(&holder, &VeltaLocaleNotifier::changed);
        holder.loadFrom(&store);
        // When the rule gives no locale, the holder keeps the French it started with.
        const QString effective = expected.isEmpty() ? QStringLiteral("fr_FR") : expected;
        QCOMPARE(holder.localeName(), effective);
        QCOMPARE(holder.rightToLeft(), effective == QStringLiteral("ar_MA"));
        // Only a real change notifies: French over French is silent.
        QCOMPARE(changed.count(), effective == QStringLiteral("ar_MA") ? 1 : 0);
        // Loading must not write a tidied code back: "  AR-ma " stays in the store as it was.
        QCOMPARE(store.totalWrites(), 0);
    }

    void unreadableStoreLeavesFrench() {
        FakePreferencesStore store;
        // The stored code would select Arabic if it could be read, so French at the end shows that
        // the failed read was taken as no choice. A null store is accepted in the same way.
        store.values.insert(VeltaLocaleNotifier::localeKey, QStringLiteral("ar"));
        store.failReads = true;
        VeltaLocaleNotifier holder;
        holder.loadFrom(&store);
        holder.loadFrom(nullptr);
        QCOMPARE(holder.localeName(), QStringLiteral("fr_FR"));
    }

    void disposedHolderIgnoresTheLoad() {
        FakePreferencesStore store;
        store.values.insert(VeltaLocaleNotifier::localeKey, QStringLiteral("ar"));
        VeltaLocaleNotifier holder;
        // After dispose() neither way of changing the locale may have an effect, so the load and
        // the direct call are both tried.
        holder.dispose();
        holder.loadFrom(&store);
        holder.setLocale(kArabic);
        QCOMPARE(holder.localeName(), QStringLiteral("fr_FR"));
    }

    // Qt's own control texts follow the locale, and a switch replaces the previous catalogues.
    void controlTranslationsFollowTheLocale() {
        const QString folder = ControlTranslations::translationsPath();
        // Qt's catalogues come from the system, so the test is skipped where they are absent.
        if (!QFile::exists(folder + QStringLiteral("/qtbase_fr.qm"))) {
            QSKIP("qt6-translations-l10n is not installed");
        }
        // Looks the text up anew at each call, so it shows which translators are installed at that
        // moment. With none, translate() returns the source text "Cancel".
        auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
        {
            // Lives in an inner block, so that its destructor has run before the last check of the
            // test.
            ControlTranslations translations;
            QCOMPARE(translations.install(kFrench), 2);
            QCOMPARE(translations.installedCatalogues(),
                     QStringList({QStringLiteral("qtbase_fr"), QStringLiteral("qtdeclarative_fr")}));
            QCOMPARE(cancel(), QStringLiteral("Annuler"));

            QCOMPARE(translations.install(kArabic), 2);
            QVERIFY(translations.installedCatalogues().contains(QStringLiteral("qtbase_ar")));
            const QString arabic = cancel();
            // front() must not be called on an empty string, so this check has to come first. The
            // script is compared instead of the wording, which belongs to Qt's own catalogue.
            QVERIFY(!arabic.isEmpty());
            QCOMPARE(arabic.front().script(), QChar::Script_Arabic);
        }
        // Gone with their owner.
        QCOMPARE(cancel(), QStringLiteral("Cancel"));
    }

    // The display's own catalogue comes with Arabic and goes with it; listeners already read the new
    // language when the holder notifies.
    void holderInstallsTheDisplayCatalogueForArabicOnly() {
        // The source texts are French already, so without a catalogue translate() returns
        // "Annuler" unchanged. That is why French needs no catalogue of its own.
        auto validate = [] { return QCoreApplication::translate("VeltaPairingScreen", "Annuler"); };
        QCOMPARE(validate(), QStringLiteral("Annuler"));
        VeltaLocaleNotifier holder;
        QCOMPARE(holder.installedCatalogue(), QString());

        QString readOnNotify;
        // Stores what a listener reads during the signal. If the holder notified before it had
        // exchanged the catalogue, the old language would be caught here.
        connect(&holder, &VeltaLocaleNotifier::changed, this, [&] { readOnNotify = validate(); });
        holder.setLocale(kArabic);
        QCOMPARE(holder.installedCatalogue(), QStringLiteral("velta_kds_ar"));
        QCOMPARE(readOnNotify, QStringLiteral("إلغاء"));

        // Arabic without a country uses the same catalogue.
        holder.setLocale(QLocale(QLocale::Arabic));
        QCOMPARE(holder.installedCatalogue(), QStringLiteral("velta_kds_ar"));

        holder.setLocale(kFrench);
        QCOMPARE(holder.installedCatalogue(), QString());
        QCOMPARE(readOnNotify, QStringLiteral("Annuler"));

        // Arabic is installed once more so that dispose() has a catalogue to remove; from French
        // the last check would pass without it.
        holder.setLocale(kArabic);
        QCOMPARE(validate(), QStringLiteral("إلغاء"));
        holder.dispose();
        QCOMPARE(validate(), QStringLiteral("Annuler"));
    }
};

QTEST_GUILESS_MAIN(TestUiLocale)
#include "tst_ui_locale.moc"
