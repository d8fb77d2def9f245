#pragma once

#include <QLocale>
#include <QObject>
#include <QString>
#include <QTranslator>

#include <memory>
#include <optional>

namespace velta {

class PreferencesStore;

// The user-interface locales, in order of preference: French (France), Arabic (Morocco), French, Arabic.
QList<QLocale> supportedUiLocales();

// The locale a stored "pos_app_locale" asks for: none when it is missing or blank (the current locale
// stays); Arabic (Morocco) when its trimmed, lower-cased text starts with "ar"; French (France) otherwise.
std::optional<QLocale> uiLocaleForStoredCode(const std::optional<QString>& storedCode);

// Holds the current user-interface locale (French (France) at first) and notifies when it changes.
// French is the language the display's texts are written in; for any other locale the holder installs
// the display's own catalogue of that language (compiled into the module) before it notifies, and removes
// it when the locale changes back, so every listener already reads the new language.
class VeltaLocaleNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString localeName READ localeName NOTIFY changed)
    Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY changed)

public:
    static inline const QString localeKey = QStringLiteral("pos_app_locale");

    explicit VeltaLocaleNotifier(QObject* parent = nullptr);

    QLocale locale() const { return _locale; }
    QString localeName() const { return _locale.name(); }
    bool rightToLeft() const { return _locale.textDirection() == Qt::RightToLeft; }
    bool isDisposed() const { return _disposed; }
    // Where the display's compiled catalogues are ("velta_kds_ar.qm").
    static QString catalogueFolder() { return QStringLiteral(":/velta/i18n"); }
    // The display's catalogue installed for the current locale ("velta_kds_ar"); empty in French.
    QString installedCatalogue() const { return _catalogueName; }

    // Stores `locale` and notifies when it differs from the current one.
    void setLocale(const QLocale& locale);
    // Applies the stored locale code, if any. Read errors are swallowed: the locale stays as it is.
    void loadFrom(PreferencesStore* store);
    void dispose();

signals:
    void changed();

private:
    void _safeNotify();
    void _installCatalogue();
    void _removeCatalogue();

    QLocale _locale;
    std::unique_ptr<QTranslator> _catalogue;
    QString _catalogueName;
    bool _disposed = false;
};

} // namespace velta
