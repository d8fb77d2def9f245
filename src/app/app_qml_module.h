#pragma once

namespace velta {

// Keeps the Velta.App QML module in a program built from static libraries. The module registers its types
// itself when `import Velta.App` is first read; whatever loads its QML calls this once beforehand (it does
// nothing at run time).
void useAppQmlModule();

} // namespace velta
