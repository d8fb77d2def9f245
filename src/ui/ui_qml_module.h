#pragma once

namespace velta {

// Keeps the Velta.Ui QML module in a program built from static libraries. The module registers its types
// itself when `import Velta.Ui` is first read; whatever loads its QML calls this once beforehand (it does
// nothing at run time).
void useUiQmlModule();

} // namespace velta
