/*
 * Copies the user's light or dark app preference from the registry to the title bar of a window.
 * It does so once at the call, then from a window subclass that repeats the copy on each
 * colourisation message and takes itself off when the window is destroyed.
 */
#include "host/win32/win32_host.h"

#include <windows.h>

#include <commctrl.h>
#include <dwmapi.h>

namespace velta::win32 {
namespace {

// DWMWA_USE_IMMERSIVE_DARK_MODE (Windows 10 20H1 and later); older SDK headers do not name it.
constexpr DWORD kImmersiveDarkModeAttribute = 20;

// Windows tells subclasses apart by procedure and id together, so a second call for the same
// window does not stack another one.
constexpr UINT_PTR kThemeSubclassId = 0x564B4453; // "VKDS"

constexpr wchar_t kPersonalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kLightThemeValue[] = L"AppsUseLightTheme";

void applyTitleBarTheme(HWND window) {
    DWORD appsUseLightTheme = 0;
    DWORD size = sizeof(appsUseLightTheme);
    if (RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, kLightThemeValue, RRF_RT_REG_DWORD, nullptr,
                     &appsUseLightTheme, &size) != ERROR_SUCCESS) {
        return;
    }
    // The two flags have opposite senses: a registry value of 0 (apps not light) gives TRUE for
    // dark.
    const BOOL dark = appsUseLightTheme == 0 ? TRUE : FALSE;
    DwmSetWindowAttribute(window, kImmersiveDarkModeAttribute, &dark, sizeof(dark));
}

LRESULT CALLBACK themeSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                   DWORD_PTR) {
    if (message == WM_DWMCOLORIZATIONCOLORCHANGED) {
        applyTitleBarTheme(window);
    } else if (message == WM_NCDESTROY) {
        // A subclass has to be removed before its window is gone. The message still goes on to
        // DefSubclassProc below.
        RemoveWindowSubclass(window, themeSubclassProc, id);
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

} // namespace

void followSystemTitleBarTheme(void* windowHandle) {
    const HWND window = static_cast<HWND>(windowHandle);
    if (window == nullptr) {
        return;
    }
    applyTitleBarTheme(window);
    SetWindowSubclass(window, themeSubclassProc, kThemeSubclassId, 0);
}

} // namespace velta::win32
