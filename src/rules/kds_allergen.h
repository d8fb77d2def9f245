#pragma once

#include <QList>
#include <QStringView>

namespace velta {

// Whether a modifier or a note must be called out in red on the ticket: an exclusion ("sans oignon",
// a bare "Sans") or a mention of an allergen or an intolerance, in French or in Arabic. The test is
// case-blind and ignores the French accents, so "Œuf", "oeuf" and "OEUF" all count, and the Arabic
// short vowels, tatweel and letter variants, so "حساسيّة" and "حساسيه" both count.
bool isAllergenOrExclusionModifier(QStringView text);

enum class KdsAllergenKind {
    none,
    exclusion, // "sans sel": something left out, not a health risk
    allergen,  // an allergen or an intolerance named, also "sans gluten"
};

// One highlighted run of a text: [start, start + length) in UTF-16 code units of the text given.
struct KdsAllergenSpan {
    qsizetype start = 0;
    qsizetype length = 0;
    KdsAllergenKind kind = KdsAllergenKind::none;
    bool operator==(const KdsAllergenSpan&) const = default;
};

struct KdsAllergenMatch {
    // allergen when any span is one, else exclusion when any span is one, else none.
    KdsAllergenKind kind = KdsAllergenKind::none;
    // The words to highlight, in text order: each allergen word, and each exclusion with the thing it
    // leaves out ("sans tomate"; "sans lait" is one allergen span).
    QList<KdsAllergenSpan> spans;
};

// What a modifier or a note says about allergens, and where, so that a long note highlights only the
// words that matter.
KdsAllergenMatch matchAllergens(QStringView text);

} // namespace velta
