#pragma once

namespace velta {

// Keeps the Velta.Stats QML module in a program built from static libraries. The module registers its types
// itself when `import Velta.Stats` is first read; whatever loads its QML calls this once beforehand (it does
// nothing at run time).
void useStatsQmlModule();

} // namespace velta
