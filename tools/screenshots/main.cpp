// Renders the key screens of the display offscreen into PNG files, for reviewing the look without a
// kitchen PC: velta_screenshots [output folder] (default: ./screenshots).

#include "app/app_startup.h"
#include "app/velta_kds_app.h"
#include "memory_platform.h"
#include "mesh_client/velta_satellite_client.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QQuickView>
#include <QTextStream>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

using velta::PlatformServices;
using velta::SatelliteConnectionState;

struct Scene {
    QString file;
    bool lightMode = false;
    QString locale;
    SatelliteConnectionState state = SatelliteConnectionState::disconnected;
};

void pump(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        pump(10);
    }
    return true;
}

bool render(const Scene& scene, const QDir& folder, QTextStream& out) {
    PlatformServices services = velta::screenshots::makeMemoryPlatform();
    if (scene.lightMode) {
        services.preferences->setBool(QStringLiteral("velta_kds_light_mode"), true);
    }
    if (!scene.locale.isEmpty()) {
        services.preferences->setString(QStringLiteral("pos_app_locale"), scene.locale);
    }
    auto view = std::make_unique<QQuickView>();
    view->setGeometry(10, 10, 1280, 720);
    velta::VeltaKdsApp* app = velta::startVeltaKds(view.get(), services);
    if (app == nullptr) {
        out << "failed to create the root for " << scene.file << Qt::endl;
        return false;
    }
    view->show();
    if (scene.state != SatelliteConnectionState::disconnected) {
        app->client()->setConnectionState(scene.state);
    }
    const bool exposed = waitUntil([&] { return view->isExposed(); }, 5000);
    // Lets the queued screen choice, the loads and any theme blend finish before the grab.
    pump(400);
    const QImage image = view->grabWindow();
    app->dispose();
    const QString path = folder.filePath(scene.file);
    if (!exposed || image.isNull() || !image.save(path)) {
        out << "failed to render " << path << Qt::endl;
        return false;
    }
    out << path << Qt::endl;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
    velta::prepareVeltaApplication();

    const QStringList args = QCoreApplication::arguments();
    const QDir folder(args.size() > 1 ? args.at(1) : QStringLiteral("screenshots"));
    if (!folder.mkpath(QStringLiteral("."))) {
        QTextStream(stderr) << "cannot create " << folder.path() << Qt::endl;
        return 1;
    }

    const QList<Scene> scenes = {
        {QStringLiteral("pairing_dark.png"), false, QString(), SatelliteConnectionState::disconnected},
        {QStringLiteral("pairing_light.png"), true, QString(), SatelliteConnectionState::disconnected},
        {QStringLiteral("pairing_arabic_rtl.png"), false, QStringLiteral("ar"),
         SatelliteConnectionState::revoked},
        {QStringLiteral("board_placeholder_dark.png"), false, QString(), SatelliteConnectionState::connected},
        {QStringLiteral("board_placeholder_light.png"), true, QString(), SatelliteConnectionState::connected},
    };
    QTextStream out(stdout);
    bool allRendered = true;
    for (const Scene& scene : scenes) {
        allRendered = render(scene, folder, out) && allRendered;
    }
    return allRendered ? 0 : 1;
}
