#include "app/module_entry/velta_module_api.h"

// Replaced by the app shell work.
extern "C" __attribute__((visibility("default"))) int velta_app_entry(QQuickView*, int, const char* const*) {
    return 1;
}
