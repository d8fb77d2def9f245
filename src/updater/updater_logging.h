#pragma once

#include <QLoggingCategory>

namespace velta {

// The updater's log lines ("[VeltaDesktopUpdater] ..."): checks, downloads and the restart.
Q_DECLARE_LOGGING_CATEGORY(lcUpdater)

} // namespace velta
