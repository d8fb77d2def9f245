#include "app/velta_locale_notifier.h"

#include "platform/preferences_store.h"

#include <exception>

namespace velta {

QList<QLocale> supportedUiLocales() {
    return {QLocale(QLocale::French, QLocale::France), QLocale(QLocale::Arabic, QLocale::Morocco),
            QLocale(QLocale::French), QLocale(QLocale::Arabic)};
}

std::optional<QLocale> uiLocaleForStoredCode(const std::optional<QString>& storedCode) {
    if (!storedCode.has_value()) {
        return std::nullopt;
    }
    const QString code = storedCode->trimmed().toLower();
    if (code.isEmpty()) {
        return std::nullopt;
    }
    if (code.startsWith(QLatin1String("ar"))) {
        return QLocale(QLocale::Arabic, QLocale::Morocco);
    }
    return QLocale(QLocale::French, QLocale::France);
}

VeltaLocaleNotifier::VeltaLocaleNotifier(QObject* parent)
    : QObject(parent)
    , _locale(QLocale::French, QLocale::France) {}

void VeltaLocaleNotifier::setLocale(const QLocale& locale) {
    if (_disposed || locale == _locale) {
        return;
    }
    _locale = locale;
    _safeNotify();
}

void VeltaLocaleNotifier::loadFrom(PreferencesStore* store) {
    if (_disposed || store == nullptr) {
        return;
    }
    std::optional<QString> stored;
    try {
        stored = store->getString(localeKey);
    } catch (const std::exception&) {
        return;
    }
    if (_disposed) {
        return;
    }
    if (const std::optional<QLocale> wanted = uiLocaleForStoredCode(stored)) {
        setLocale(*wanted);
    }
}

void VeltaLocaleNotifier::dispose() {
    _disposed = true;
    disconnect(this, &VeltaLocaleNotifier::changed, nullptr, nullptr);
}

void VeltaLocaleNotifier::_safeNotify() {
    if (!_disposed) {
        emit changed();
    }
}

} // namespace velta
