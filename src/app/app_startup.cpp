#include "app/app_startup.h"

#include "app/kds_preferences_controller.h"
#include "app/velta_locale_notifier.h"
#include "kds/screens/kds_board_screen.h"
#include "kds/screens/kds_bottom_message_host.h"
#include "kds/screens/kds_ticket_card_list_model.h"
#include "kds/theme/kds_live_palette.h"
#include "kds/views/dialogs/kds_dialog_types.h"
#include "kds/views/kds_view_types.h"
#include "mesh_client/pairing/pairing_qml_types.h"
#include "platform/app_identity.h"
#include "ui/velta_sound_cue.h"
#include "ui/velta_typography.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickStyle>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>

#include <exception>
#include <functional>

// The QML modules linked in statically.
Q_IMPORT_QML_PLUGIN(Velta_StatsPlugin)

namespace velta {

namespace {

const char* const kQmlUri = "Velta";

void registerQmlTypes() {
    const QString reason = QStringLiteral("created by the application root");
    qmlRegisterUncreatableType<VeltaKdsApp>(kQmlUri, 1, 0, "VeltaKdsApp", reason);
    qmlRegisterUncreatableType<KdsPreferencesController>(kQmlUri, 1, 0, "KdsPreferencesController", reason);
    qmlRegisterUncreatableType<KdsLivePalette>(kQmlUri, 1, 0, "KdsLivePalette", reason);
    qmlRegisterUncreatableType<KdsBoardScreen>(kQmlUri, 1, 0, "KdsBoardScreen", reason);
    qmlRegisterUncreatableType<KdsBottomMessageHost>(kQmlUri, 1, 0, "KdsBottomMessageHost", reason);
    qmlRegisterUncreatableType<KdsTicketCardListModel>(kQmlUri, 1, 0, "KdsTicketCardListModel",
                                                       QStringLiteral("created by the board screen"));
    registerKdsViewTypes(kQmlUri);
    registerDialogQmlTypes(kQmlUri);
    registerPairingQmlTypes(kQmlUri);
    qmlRegisterSingletonType<VeltaTypography>(
        kQmlUri, 1, 0, "VeltaTypography",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new VeltaTypography(); });
}

void loadFonts() {
    if (QFontDatabase::addApplicationFont(QStringLiteral(":/velta/fonts/MaterialIcons-Regular.ttf")) < 0) {
        qDebug().noquote() << "[VeltaKdsApp] Icon font not available; icons fall back to text";
    }
    QGuiApplication::setFont(VeltaTypography::baseFont());
}

// Runs one registration; a failure is one line naming the back end.
template <typename Create> void tryRegister(const char* name, Create create) {
    try {
        create();
    } catch (const std::exception& error) {
        qDebug().noquote() << "[VeltaKdsApp] Failed to register" << name << "back end:" << error.what();
    } catch (...) {
        qDebug().noquote() << "[VeltaKdsApp] Failed to register" << name << "back end: unknown error";
    }
}

void printErrors(const QList<QQmlError>& errors) {
    for (const QQmlError& error : errors) {
        qWarning().noquote() << "[VeltaKdsApp]" << error.toString();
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
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Velta KDS"));
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    registerQmlTypes();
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
    VeltaSoundCue::setPlayer(services.sound);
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
    view->setSource(QUrl(QStringLiteral("qrc:/velta/app/qml/Root.qml")));
    if (view->status() != QQuickView::Ready || view->rootObject() == nullptr) {
        printErrors(view->errors());
        app->dispose();
        delete app;
        return nullptr;
    }
    return app;
}

} // namespace velta
