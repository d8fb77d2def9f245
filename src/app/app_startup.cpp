#include "app/app_startup.h"

#include "app/app_qml_module.h"
#include "app/velta_locale_notifier.h"
#include "platform/app_identity.h"
#include "screens/board/board_qml_module.h"
#include "screens/pairing/pairing_qml_module.h"
#include "screens/stats/stats_qml_module.h"
#include "screens/update/update_qml_module.h"
#include "ui/kds_live_palette.h"
#include "ui/ui_qml_module.h"
#include "ui/velta_sound_cue.h"
#include "ui/velta_typography.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickStyle>
#include <QQuickView>

#include <exception>
#include <functional>

namespace velta {

namespace {

Q_LOGGING_CATEGORY(lcApp, "velta.app")

// The QML modules the root imports register their own types when first imported; in a module built from
// static libraries they are only there when referred to.
void useQmlModules() {
    useUiQmlModule();
    useBoardQmlModule();
    usePairingQmlModule();
    useUpdateQmlModule();
    useStatsQmlModule();
    useAppQmlModule();
}

void loadFonts() {
    if (QFontDatabase::addApplicationFont(QStringLiteral(":/velta/fonts/MaterialIcons-Regular.ttf")) < 0) {
        qCDebug(lcApp).noquote() << "[VeltaKdsApp] Icon font not available; icons fall back to text";
    }
    QGuiApplication::setFont(VeltaTypography::baseFont());
}

// Runs one registration; a failure is one line naming the back end.
template <typename Create> void tryRegister(const char* name, Create create) {
    try {
        create();
    } catch (const std::exception& error) {
        qCDebug(lcApp).noquote() << "[VeltaKdsApp] Failed to register" << name << "back end:" << error.what();
    } catch (...) {
        qCDebug(lcApp).noquote() << "[VeltaKdsApp] Failed to register" << name << "back end: unknown error";
    }
}

void printErrors(const QList<QQmlError>& errors) {
    for (const QQmlError& error : errors) {
        qCWarning(lcApp).noquote() << "[VeltaKdsApp]" << error.toString();
    }
}

} // namespace

void prepareVeltaApplication() {
    static bool prepared = false;
    if (prepared) {
        return;
    }
    prepared = true;
    QCoreApplication::setOrganizationName(appOrganizationName());
    QCoreApplication::setApplicationName(appFolderName());
    // No application display name: window systems append it to every window title, and the window's
    // title must read exactly "velta_kds".
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    useQmlModules();
    loadFonts();
}

PlatformServices registerPlatformBackEnds() {
    PlatformServices services;
    tryRegister("application folders", [&] { services.folders = createStandardAppFolders(); });
    tryRegister("preferences store", [&] { services.preferences = createSettingsPreferencesStore(); });
    tryRegister("credential store", [&] {
        const QString fallback = services.folders != nullptr ? services.folders->configDir() : QString();
        services.credentials = createKeychainCredentialStore(credentialServiceName(), fallback);
    });
    tryRegister("sound player", [&] { services.sound = createSystemSoundPlayer(); });
    tryRegister("network interfaces", [&] { services.networkInterfaces = createSystemNetworkInterfaces(); });
    tryRegister("process services", [&] { services.processes = createSystemProcessServices(); });
    tryRegister("motion settings", [&] { services.motion = createSystemMotionSettings(); });
    tryRegister("clipboard", [&] { services.clipboard = createSystemClipboard(); });
    return services;
}

VeltaKdsApp* startVeltaKds(QQuickView* view, PlatformServices services, VeltaKdsApp::Timings timings) {
    if (view == nullptr) {
        return nullptr;
    }
    auto* app = new VeltaKdsApp(std::move(services), view, timings);
    // The window keeps the host's title ("velta_kds"); the application's own title is the root's
    // `title`, for whatever shows the application by name.
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setColor(app->theme()->background());
    // The window's own colour shows before the first frame and at the edges while resizing.
    QObject::connect(app->theme(), &KdsLivePalette::changed, view,
                     [view, theme = app->theme()] { view->setColor(theme->background()); });
    QObject::connect(app->localeNotifier(), &VeltaLocaleNotifier::changed, view->engine(),
                     &QQmlEngine::retranslate);

    view->setInitialProperties({{QStringLiteral("app"), QVariant::fromValue(app)}});
    view->setSource(QUrl(QStringLiteral("qrc:/qt-project.org/imports/Velta/App/qml/Root.qml")));
    if (view->status() != QQuickView::Ready || view->rootObject() == nullptr) {
        printErrors(view->errors());
        app->dispose();
        delete app;
        return nullptr;
    }
    return app;
}

} // namespace velta
