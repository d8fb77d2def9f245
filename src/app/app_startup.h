#pragma once

#include "app/velta_kds_app.h"
#include "platform/platform_services.h"

class QQuickView;

namespace velta {

// Once per process, before the first QML is loaded: application names, the Basic controls style, the
// QML types and the fonts.
void prepareVeltaApplication();

// The real platform back ends, each registered on its own: one that fails is reported in one line
// naming it and left out, and start-up goes on.
PlatformServices registerPlatformBackEnds();

// Creates the root in `view`, loads the root QML into it, sets the window title and colour. Returns the
// root (owned by the view), or null when the QML could not be created; the errors are printed.
VeltaKdsApp* startVeltaKds(QQuickView* view, PlatformServices services, VeltaKdsApp::Timings timings = {});

} // namespace velta
