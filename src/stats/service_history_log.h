#pragma once

#include <QLoggingCategory>

namespace velta {

// Lines begin with "[VeltaServiceHistory] ".
Q_DECLARE_LOGGING_CATEGORY(lcServiceHistory)

} // namespace velta
