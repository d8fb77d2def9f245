/*
 * Keeps the display's current language together with the translator that serves it. A stored code
 * passes from loadFrom through uiLocaleForStoredCode to setLocale, which swaps the catalogue and
 * then emits changed. Once dispose has run, setLocale and loadFrom return without effect.
 */
#include "app/velta_locale_notifier.h"

#include "platform/preferences_store.h"

#include <QCoreApplication>
#include <QFileInfo>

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
    // A prefix test on the cleaned text: " AR-ma " becomes "ar-ma" and gives Arabic, while "fr",
    // "en" or an unknown code falls through to French.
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
    // _installCatalogue reads _locale, so the new value goes in first; the signal goes last so
    // that listeners find the new texts in place.
    _locale = locale;
    _installCatalogue();
    _safeNotify();
}

void VeltaLocaleNotifier::_installCatalogue() {
    // Clearing first means that the early returns below leave no catalogue of the previous
    // language behind.
    _removeCatalogue();
    if (_locale.language() == QLocale::French) {
        return; // the texts are written in French
    }
    auto catalogue = std::make_unique<QTranslator>();
    // "velta_kds_ar_MA", then "velta_kds_ar": one Arabic catalogue serves every Arabic locale.
    if (!catalogue->load(_locale, QStringLiteral("velta_kds"), QStringLiteral("_"), catalogueFolder())) {
        return; // no catalogue for this language: the texts stay French
    }
    if (QCoreApplication::installTranslator(catalogue.get())) {
        // The name is taken before the move, which empties catalogue; "velta_kds_ar.qm" gives
        // "velta_kds_ar".
        _catalogueName = QFileInfo(catalogue->filePath()).completeBaseName();
        _catalogue = std::move(catalogue);
    }
}

void VeltaLocaleNotifier::_removeCatalogue() {
    if (_catalogue != nullptr) {
        QCoreApplication::removeTranslator(_catalogue.get());
        _catalogue.reset();
    }
    _catalogueName.clear();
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
    // Set before the catalogue goes, so a later setLocale cannot install one again; _locale keeps
    // its last value.
    _disposed = true;
    _removeCatalogue();
    disconnect(this, &VeltaLocaleNotifier::changed, nullptr, nullptr);
}

void VeltaLocaleNotifier::_safeNotify() {
    if (!_disposed) {
        emit changed();
    }
}

} // namespace velta
