#include "rules/kds_allergen.h"

#include <QChar>
#include <QString>
#include <QVarLengthArray>

#include <array>
#include <cstdint>
#include <string_view>

namespace velta {

namespace {

// Already in folded form (upper case, no accents). "SANS " keeps its trailing blank: "Burger sans"
// alone is a dish name, not an exclusion.
constexpr std::array<std::string_view, 23> kFragments{
    "SANS ", "ALLERG", "GLUTEN",  "ARACHID", "CACAHU",  "NOIX",   "AMANDE",    "LACTOSE",
    "LAIT",  "OEUF",   "CRUSTAC", "POISSON", "MOLLUSQ", "CELERI", "MOUTARD",   "SULFIT",
    "LUPIN", "COQUE",  "SOJA",    "SESAME",  "INTOLER", "CELIAC", "COELIAQUE",
};

// The folded text is kept as ASCII bytes: the fragments are ASCII, so every other character only has
// to be something no fragment contains. Unicode spaces stay distinct from the plain blank of "SANS "
// but still count as blanks when the text is trimmed.
constexpr char kOther = '\x01';
constexpr char kOtherSpace = '\x02';

using Folded = QVarLengthArray<char, 128>;

bool isCombiningAccent(char16_t c) {
    return c >= 0x0300 && c <= 0x036F;
}

// The French accented letters, small or capital, and their base letter once upper-cased; 0 otherwise.
char frenchBaseLetter(char16_t c) {
    switch (c) {
    case u'é':
    case u'è':
    case u'ê':
    case u'ë':
    case u'É':
    case u'È':
    case u'Ê':
    case u'Ë':
        return 'E';
    case u'à':
    case u'â':
    case u'ä':
    case u'À':
    case u'Â':
    case u'Ä':
        return 'A';
    case u'î':
    case u'ï':
    case u'Î':
    case u'Ï':
        return 'I';
    case u'ô':
    case u'ö':
    case u'Ô':
    case u'Ö':
        return 'O';
    case u'ù':
    case u'û':
    case u'ü':
    case u'Ù':
    case u'Û':
    case u'Ü':
        return 'U';
    case u'ç':
    case u'Ç':
        return 'C';
    default:
        return 0;
    }
}

// Appends the folded form of one character that is already upper case, or whose upper case is
// settled by the callers: printable ASCII and blanks as they are, French accents to their base
// letter, "Œ" to "OE", combining accents dropped (a decomposed "É" folds like the precomposed one),
// anything else a placeholder.
void appendFolded(Folded& out, char16_t c) {
    if (c < 0x80) {
        const bool asciiSpace = c == u' ' || (c >= u'\t' && c <= u'\r');
        out.append(c >= 0x20 || asciiSpace ? static_cast<char>(c) : kOther);
    } else if (const char base = frenchBaseLetter(c)) {
        out.append(base);
    } else if (c == u'Œ' || c == u'œ') {
        out.append('O');
        out.append('E');
    } else if (!isCombiningAccent(c)) {
        out.append(QChar::isSpace(c) ? kOtherSpace : kOther);
    }
}

// Whether every character's upper case is a single character that appendFolded settles: ASCII,
// Latin-1 except "ß" (whose upper case is "SS"), "œ", and the combining accents. Anything else goes
// through Qt's full upper-casing ("ﬁ" becomes "FI"), which costs an allocation.
bool hasSimpleUpperCase(QStringView text) {
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c >= 0x100 && c != u'Œ' && c != u'œ' && !isCombiningAccent(c)) {
            return false;
        }
        if (c == u'ß') {
            return false;
        }
    }
    return true;
}

Folded fold(QStringView text) {
    Folded out;
    if (hasSimpleUpperCase(text)) {
        // Only small ASCII letters need upper-casing here: appendFolded takes the French accents in
        // both cases, and every other Latin-1 letter has an upper case outside ASCII, which folds to
        // the same placeholder as the letter itself.
        for (const QChar qc : text) {
            const char16_t c = qc.unicode();
            appendFolded(out, c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - (u'a' - u'A')) : c);
        }
        return out;
    }
    const QString upper = text.toString().toUpper();
    for (const QChar qc : upper) {
        appendFolded(out, qc.unicode());
    }
    return out;
}

bool isBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r') || c == kOtherSpace;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// For each first letter, the fragments that begin with it, so one pass over the text tries only the
// fragments that can start at each position.
struct FragmentIndex {
    std::array<std::array<std::uint8_t, kFragments.size()>, 128> byFirst{};
    std::array<std::uint8_t, 128> count{};
};

constexpr FragmentIndex buildFragmentIndex() {
    FragmentIndex index;
    for (std::size_t i = 0; i < kFragments.size(); ++i) {
        const auto first = static_cast<std::size_t>(kFragments[i].front());
        index.byFirst[first][index.count[first]++] = static_cast<std::uint8_t>(i);
    }
    return index;
}

constexpr FragmentIndex kFragmentIndex = buildFragmentIndex();

// The fragments are a few letters long: a plain loop beats a call to memcmp.
bool startsWithAt(std::string_view text, std::size_t pos, std::string_view fragment) {
    if (text.size() - pos < fragment.size()) {
        return false;
    }
    for (std::size_t i = 1; i < fragment.size(); ++i) { // the first letter already matched
        if (text[pos + i] != fragment[i]) {
            return false;
        }
    }
    return true;
}

bool containsFragment(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        const auto first = static_cast<unsigned char>(text[pos]);
        if (first >= 128) {
            continue;
        }
        for (std::uint8_t k = 0; k < kFragmentIndex.count[first]; ++k) {
            if (startsWithAt(text, pos, kFragments[kFragmentIndex.byFirst[first][k]])) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

bool isAllergenOrExclusionModifier(QStringView text) {
    const Folded folded = fold(text);
    const std::string_view view(folded.constData(), static_cast<std::size_t>(folded.size()));
    return trimmed(view) == "SANS" || containsFragment(view);
}

} // namespace velta
