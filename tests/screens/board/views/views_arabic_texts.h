#pragma once

#include "ui/velta_language.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTranslator>

namespace velta::testing {

// The Arabic catalogue and right-to-left layout while it lives, as the locale holder sets them; make
// it before the views.
class ArabicTexts {
public:
    ArabicTexts() {
        _loaded = _translator.load(QStringLiteral(":/velta/i18n/velta_kds_ar.qm")) &&
                  QCoreApplication::installTranslator(&_translator);
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        VeltaLanguage::instance()->announceChange();
    }
    ~ArabicTexts() {
        QCoreApplication::removeTranslator(&_translator);
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        VeltaLanguage::instance()->announceChange();
    }
    ArabicTexts(const ArabicTexts&) = delete;
    ArabicTexts& operator=(const ArabicTexts&) = delete;
    bool loaded() const { return _loaded; }

private:
    QTranslator _translator;
    bool _loaded = false;
};

} // namespace velta::testing
