#pragma once

#include <QCoreApplication>
#include <QString>

namespace velta {

// `source` (a %n pattern) for `count` in the plural form of the installed catalogue's language; empty
// when no catalogue translates it. French, the language the texts are written in, agrees its words by
// hand ("1 caisse détectée", "2 caisses détectées"), so the caller writes the French wording itself.
inline QString countedText(const char* context, const char* source, int count) {
    const QString translated = QCoreApplication::translate(context, source, nullptr, count);
    QString untranslated = QString::fromUtf8(source);
    untranslated.replace(QStringLiteral("%n"), QString::number(count));
    return translated == untranslated ? QString() : translated;
}

} // namespace velta
