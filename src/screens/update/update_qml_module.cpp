#include "screens/update/update_qml_module.h"

// Generated with the module from its QML_ELEMENT declarations.
void qml_register_types_Velta_Update();

namespace velta {

void useUpdateQmlModule() {
    // A static build leaves out an object file nothing refers to, and with it the module's
    // registration: this reference keeps it in.
    static void (*volatile keep)() = &qml_register_types_Velta_Update;
    (void)keep;
}

} // namespace velta
