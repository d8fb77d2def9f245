/*
 * Loads Qt's own catalogues for a locale and installs them in the application. The translators are
 * owned here, because installing one does not hand it over to Qt.
 */
#include "app/control_translations.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

namespace velta {

ControlTranslations::~ControlTranslations() {
    _removeAll();
}

QString ControlTranslations::translationsPath() {
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

int ControlTranslations::install(const QLocale& locale) {
    // Comes first, so a catalogue missing for the new locale does not leave the old language in
    // place.
    _removeAll();
    const QString folder = translationsPath();
    for (const QString& catalogue : {QStringLiteral("qtbase"), QStringLiteral("qtdeclarative")}) {
        auto translator = std::make_unique<QTranslator>();
        // Tries "qtbase_ar_MA", then "qtbase_ar", the way Qt looks up its own catalogues.
        if (!translator->load(locale, catalogue, QStringLiteral("_"), folder)) {
            continue;
        }
        if (QCoreApplication::installTranslator(translator.get())) {
            _names.append(QFileInfo(translator->filePath()).completeBaseName());
            _translators.push_back(std::move(translator));
        }
    }
    return static_cast<int>(_translators.size());
}

// Each translator leaves the application before it is destroyed, and the names are emptied along
// with them to stay in step.
void ControlTranslations::_removeAll() {
    for (const auto& translator : _translators) {
        QCoreApplication::removeTranslator(translator.get());
    }
    _translators.clear();
    _names.clear();
}

} // namespace velta
