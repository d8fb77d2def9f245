#pragma once

// The Win32 parts of the host program. They use no Qt, so that they compile on their own (the Linux
// build checks them with MinGW) and the host's Qt code only calls these few functions.

#include <string>
#include <vector>

namespace velta::win32 {

// The program is a GUI-subsystem executable, so it has no console of its own. Started from a command
// prompt, it attaches to that console so that its diagnostics show there; started under a debugger
// without a console, it opens a new one.
void attachConsole();

// COM single-threaded apartment for the user-interface thread, from construction to destruction.
class ComApartment {
public:
    ComApartment();
    ~ComApartment();

    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool _initialized = false;
};

// The process command line split by the system's rules, without the program name, each argument in
// UTF-8 (at most 32767 UTF-16 units are read of each; an argument that does not convert is empty).
std::vector<std::string> commandLineArgumentsUtf8();

// Gives the window's title bar the system's light or dark colour ("AppsUseLightTheme") now and again
// whenever the system's colourisation changes. windowHandle is the window's HWND. A missing registry
// value leaves the system default.
void followSystemTitleBarTheme(void* windowHandle);

} // namespace velta::win32
