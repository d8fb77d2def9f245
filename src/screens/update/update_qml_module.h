#pragma once

namespace velta {

// Keeps the Velta.Update QML module in a program built from static libraries. The module registers its types
// itself when `import Velta.Update` is first read; whatever loads its QML calls this once beforehand (it does
// nothing at run time).
void useUpdateQmlModule();

} // namespace velta
