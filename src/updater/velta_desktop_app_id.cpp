/*
 * Maps the application enum to the fixed names the updater uses. The switches have no default, so
 * compilers that warn about unhandled enumerators point at each function to extend.
 */
#include "updater/velta_desktop_app_id.h"

namespace velta::desktop_app {

QString id(VeltaDesktopAppId app) {
    switch (app) {
    case VeltaDesktopAppId::kds:
        break;
    }
    return QStringLiteral("kds");
}

QString displayName(VeltaDesktopAppId app) {
    switch (app) {
    case VeltaDesktopAppId::kds:
        break;
    }
    return QStringLiteral("Velta KDS");
}

QStringList processNames(VeltaDesktopAppId app) {
    switch (app) {
    case VeltaDesktopAppId::kds:
        break;
    }
    // Without ".exe", because Get-Process in the update script matches names without the
    // extension.
    return {QStringLiteral("velta_kds"), QStringLiteral("VeltaKDS")};
}

QStringList exeNames(VeltaDesktopAppId app) {
    switch (app) {
    case VeltaDesktopAppId::kds:
        break;
    }
    return {QStringLiteral("velta_kds.exe"), QStringLiteral("VeltaKDS.exe")};
}

} // namespace velta::desktop_app
