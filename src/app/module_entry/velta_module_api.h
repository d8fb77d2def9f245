#pragma once

// The one crossing between the host program and the application module data/app.so.
//
// The host creates the QGuiApplication and a hidden QQuickView (title "velta_kds", 1280x720 at 10,10),
// resolves VELTA_APP_ENTRY_SYMBOL with QLibrary and calls it with the view and the command-line
// arguments (UTF-8). The module registers its platform back ends, creates the root, loads the root QML
// into the view and sets the view's colour to the theme background. It returns 0 on success, anything
// else when the window content could not be created. The module keeps its root alive until the
// application quits and disposes it then.

class QQuickView;

#define VELTA_APP_ENTRY_SYMBOL "velta_app_entry"

extern "C" {
typedef int (*VeltaAppEntryFn)(QQuickView* view, int argc, const char* const* argv);
}
