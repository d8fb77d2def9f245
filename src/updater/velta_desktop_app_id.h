#pragma once

#include <QString>
#include <QStringList>

namespace velta {

// The applications the desktop updater serves. This program is always `kds`.
enum class VeltaDesktopAppId { kds };

namespace desktop_app {

// Key of the application's entry in the manifest's "suite" object.
QString id(VeltaDesktopAppId app);
QString displayName(VeltaDesktopAppId app);
// Process names of the running program (other instances are stopped by these names on Windows).
QStringList processNames(VeltaDesktopAppId app);
// File names under which the program's executable may be installed on Windows.
QStringList exeNames(VeltaDesktopAppId app);

} // namespace desktop_app

} // namespace velta
