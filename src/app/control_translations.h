#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTranslator>

#include <memory>
#include <vector>

namespace velta {

// Qt's own translations of its controls (qtbase, qtdeclarative) for the current user-interface locale.
// Installing a locale replaces the catalogues of the previous one.
class ControlTranslations {
public:
    ControlTranslations() = default;
    ~ControlTranslations();
    ControlTranslations(const ControlTranslations&) = delete;
    ControlTranslations& operator=(const ControlTranslations&) = delete;

    // Where Qt's catalogues are installed (qt6-translations-l10n).
    static QString translationsPath();

    // Loads and installs the catalogues of `locale`; returns how many were found. A missing catalogue
    // leaves those controls in English, it does not stop the display.
    int install(const QLocale& locale);
    // Catalogue names installed last ("qtbase_fr", ...).
    QStringList installedCatalogues() const { return _names; }

private:
    void _removeAll();

    std::vector<std::unique_ptr<QTranslator>> _translators;
    QStringList _names;
};

} // namespace velta
