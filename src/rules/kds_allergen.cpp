#include "rules/kds_allergen.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QVarLengthArray>

#include <algorithm>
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

// --- Arabic --------------------------------------------------------------------------------------

bool isArabic(char16_t c) {
    return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0xFB50 && c <= 0xFDFF) ||
           (c >= 0xFE70 && c <= 0xFEFF);
}

bool containsArabic(QStringView text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return isArabic(c.unicode()); });
}

// Arabic as cooks type it: short vowels, shadda and tatweel dropped; the alef, taa marbuta and yaa
// variants made one; the Moroccan "g" letters (ڭ, ݣ) and the Persian kaf read as kaf.
QString normalisedArabic(QStringView word) {
    QString out;
    out.reserve(word.size());
    for (const QChar qc : word) {
        const char16_t c = qc.unicode();
        if ((c >= 0x064B && c <= 0x065F) || c == 0x0670 || c == 0x0640) {
            continue;
        }
        switch (c) {
        case u'أ':
        case u'إ':
        case u'آ':
        case u'ٱ':
            out.append(u'ا');
            break;
        case u'ة':
            out.append(u'ه');
            break;
        case u'ى':
        case u'ی':
            out.append(u'ي');
            break;
        case u'ڭ':
        case u'ݣ':
        case u'ک':
        case u'گ':
            out.append(u'ك');
            break;
        default:
            out.append(qc);
        }
    }
    return out;
}

// Stems written after normalisation. A long stem matches the start of a word ("حساسي" in
// "حساسيه"); a short one only the whole word or the word with a feminine or plural ending, so that
// "بيض" (eggs) does not catch "بيضاء" (white).
struct ArabicStem {
    std::u16string_view stem;
    bool wholeWord;
};

constexpr std::array<ArabicStem, 44> kArabicStems{{
    // allergy, intolerance
    {u"حساسي", false},
    {u"تحسس", false},
    // peanut: "فول سوداني" in the east, "كاوكاو" in Morocco
    {u"سوداني", false},
    {u"كاوكاو", false},
    // gluten, with the Moroccan g
    {u"غلوتين", false},
    {u"جلوتين", false},
    {u"كلوتين", false},
    {u"غلوتن", false},
    // lactose, milk (also the Moroccan fermented milk "لبن")
    {u"لاكتوز", false},
    {u"لاكتوس", false},
    {u"حليب", false},
    {u"لبن", true},
    {u"اجبان", false},
    // egg
    {u"بيض", true},
    // sesame: "جلجلان" in Morocco
    {u"سمسم", false},
    {u"جلجلان", false},
    {u"جنجلان", false},
    {u"زنجلان", false},
    // nuts: walnut ("كركاع" in Morocco), almond, hazelnut, pistachio, cashew
    {u"مكسرات", false},
    {u"جوز", true},
    {u"كركاع", false},
    {u"لوز", true},
    {u"بندق", false},
    {u"فستق", false},
    {u"كاجو", false},
    // shellfish: "كروفيط" (crevette) and "قمرون" in Morocco
    {u"قشريات", false},
    {u"محار", false},
    {u"روبيان", false},
    {u"قمرون", false},
    {u"كروفيت", false},
    {u"كروفيط", false},
    // fish: "حوت" in Morocco
    {u"سمك", true},
    {u"اسماك", false},
    {u"حوت", true},
    // soy, mustard, celery, sulphites
    {u"صويا", false},
    {u"صوجا", false},
    {u"خردل", false},
    {u"موتارد", false},
    {u"موطارد", false},
    {u"كرفس", false},
    {u"كرافس", false},
    {u"كبريتيت", false},
    {u"سلفيت", false},
    {u"سولفيت", false},
}};

// Endings a whole-word stem may carry: feminine, plural, dual.
constexpr std::array<std::u16string_view, 5> kArabicEndings{u"", u"ه", u"ات", u"ان", u"ين"};

// Clitics written onto the noun: "and", "with", "for", the article and their combinations.
constexpr std::array<std::u16string_view, 12> kArabicProclitics{
    u"", u"ال", u"وال", u"بال", u"فال", u"كال", u"لل", u"ول", u"و", u"ب", u"ف", u"ل",
};

bool matchesStem(QStringView word, const ArabicStem& stem) {
    const QStringView s(stem.stem.data(), static_cast<qsizetype>(stem.stem.size()));
    if (!stem.wholeWord) {
        return word.startsWith(s);
    }
    if (!word.startsWith(s)) {
        return false;
    }
    const QStringView rest = word.mid(s.size());
    return std::any_of(kArabicEndings.begin(), kArabicEndings.end(), [rest](std::u16string_view e) {
        return rest == QStringView(e.data(), static_cast<qsizetype>(e.size()));
    });
}

bool isArabicAllergenWord(QStringView normalised) {
    for (std::u16string_view clitic : kArabicProclitics) {
        const QStringView prefix(clitic.data(), static_cast<qsizetype>(clitic.size()));
        if (!normalised.startsWith(prefix) || normalised.size() - prefix.size() < 2) {
            continue;
        }
        const QStringView word = normalised.mid(prefix.size());
        const auto stemHit = [word](const ArabicStem& stem) { return matchesStem(word, stem); };
        if (std::any_of(kArabicStems.begin(), kArabicStems.end(), stemHit)) {
            return true;
        }
    }
    return false;
}

// --- Words ---------------------------------------------------------------------------------------

struct Word {
    qsizetype start;
    qsizetype length;
};

bool isWordCharacter(QChar c) {
    return c.isLetterOrNumber() || c.isMark();
}

QList<Word> wordsOf(QStringView text) {
    QList<Word> words;
    qsizetype i = 0;
    while (i < text.size()) {
        if (!isWordCharacter(text[i])) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < text.size() && isWordCharacter(text[i])) {
            ++i;
        }
        words.append({start, i - start});
    }
    return words;
}

std::string_view viewOf(const Folded& folded) {
    return {folded.constData(), static_cast<std::size_t>(folded.size())};
}

bool isAllergenWord(QStringView word) {
    if (containsArabic(word)) {
        return isArabicAllergenWord(normalisedArabic(word));
    }
    // One word never holds the blank of "SANS ", so only the allergen fragments can match here.
    return containsFragment(viewOf(fold(word)));
}

bool isExclusionWord(QStringView word) {
    if (containsArabic(word)) {
        const QString n = normalisedArabic(word);
        return n == u"بدون" || n == u"بلا" || n == u"وبدون" || n == u"وبلا";
    }
    return viewOf(fold(word)) == "SANS";
}

// Small words between "sans" and what it leaves out: "sans les oignons".
bool isArticle(QStringView word) {
    const Folded folded = fold(word);
    const std::string_view w = viewOf(folded);
    return w == "LE" || w == "LA" || w == "LES" || w == "DE" || w == "DU" || w == "DES" || w == "D" ||
           w == "L";
}

} // namespace

bool isAllergenOrExclusionModifier(QStringView text) {
    const Folded folded = fold(text);
    const std::string_view view(folded.constData(), static_cast<std::size_t>(folded.size()));
    if (trimmed(view) == "SANS" || containsFragment(view)) {
        return true;
    }
    // Arabic letters all fold to the same placeholder: only a text that has some needs the word pass.
    return containsArabic(text) && matchAllergens(text).kind != KdsAllergenKind::none;
}

KdsAllergenMatch matchAllergens(QStringView text) {
    KdsAllergenMatch match;
    const QList<Word> words = wordsOf(text);
    const auto wordAt = [&](qsizetype i) { return text.mid(words[i].start, words[i].length); };
    const auto add = [&match](qsizetype start, qsizetype end, KdsAllergenKind kind) {
        match.spans.append({start, end - start, kind});
        match.kind = std::max(match.kind, kind);
    };
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (isExclusionWord(wordAt(i))) {
            qsizetype next = i + 1;
            while (next < words.size() && isArticle(wordAt(next))) {
                ++next;
            }
            if (next < words.size()) {
                const KdsAllergenKind kind =
                    isAllergenWord(wordAt(next)) ? KdsAllergenKind::allergen : KdsAllergenKind::exclusion;
                add(words[i].start, words[next].start + words[next].length, kind);
                i = next;
                continue;
            }
            if (words.size() == 1) { // a bare "Sans": the cook is to ask what goes
                add(words[i].start, words[i].start + words[i].length, KdsAllergenKind::exclusion);
            }
            continue;
        }
        if (isAllergenWord(wordAt(i))) {
            add(words[i].start, words[i].start + words[i].length, KdsAllergenKind::allergen);
        }
    }
    return match;
}

} // namespace velta
