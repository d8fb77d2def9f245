#pragma once

#include <QStringView>

namespace velta {

// Whether a modifier or a note must be called out in red on the ticket: an exclusion ("sans oignon",
// a bare "Sans") or a mention of an allergen or an intolerance. The test is case-blind and ignores the
// French accents, so "Œuf", "oeuf" and "OEUF" all count.
bool isAllergenOrExclusionModifier(QStringView text);

} // namespace velta
