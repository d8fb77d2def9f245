#include "ui/velta_language.h"

namespace velta {

VeltaLanguage* VeltaLanguage::instance() {
    // Never deleted: receivers disconnect themselves when they are destroyed, and a static QObject
    // destroyed after the application object would outlive the thread data it belongs to.
    static VeltaLanguage* const announcer = new VeltaLanguage;
    return announcer;
}

} // namespace velta
