#include "app/app_startup.h"
#include "app/module_entry/velta_module_api.h"
#include "app/velta_kds_app.h"

#include <QCoreApplication>

extern "C" __attribute__((visibility("default"))) int velta_app_entry(QQuickView* view, int argc,
                                                                      const char* const* argv) {
    // The module has no command-line options.
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    if (view == nullptr || QCoreApplication::instance() == nullptr) {
        return 1;
    }
    velta::prepareVeltaApplication();
    velta::VeltaKdsApp* app = velta::startVeltaKds(view, velta::registerPlatformBackEnds());
    if (app == nullptr) {
        return 1;
    }
    // Disposed while the loop still runs; deleted with the view once the loop has drained.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, app,
                     [app] { app->dispose(); });
    return 0;
}
