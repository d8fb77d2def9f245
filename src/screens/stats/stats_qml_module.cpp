#include "screens/stats/stats_qml_module.h"

// Generated with the module from its QML_ELEMENT declarations.
void qml_register_types_Velta_Stats();

namespace velta {

void useStatsQmlModule() {
    // A static build leaves out an object file nothing refers to, and with it the module's
    // registration: this reference keeps it in.
    static void (*volatile keep)() = &qml_register_types_Velta_Stats;
    (void)keep;
}

} // namespace velta
