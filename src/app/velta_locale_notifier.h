#pragma once

#include <QLocale>
#include <QObject>
#include <QString>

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

    // Stores `locale` and notifies when it differs from the current one.
    void setLocale(const QLocale& locale);
    // Applies the stored locale code, if any. Read errors are swallowed: the locale stays as it is.
    void loadFrom(PreferencesStore* store);
    void dispose();

signals:
    void changed();

private:
    void _safeNotify();

    QLocale _locale;
    bool _disposed = false;
};

} // namespace velta
