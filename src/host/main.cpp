// velta_kds: the program the user starts. It owns the window and the event loop and holds no application
// logic: everything the window shows comes from the application module data/app.so, loaded at run time
// (the self-updater replaces that file, so the host never links it).

#include "app/module_entry/velta_module_api.h"
#include "host/renderer_choice.h"
#include "host/window_placement.h"
#include "platform/app_identity.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibrary>
#include <QList>
#include <QLoggingCategory>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPair>
#include <QPoint>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QScreen>
#include <QSettings>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#ifdef Q_OS_WIN
#include "host/win32/win32_host.h"
#else
#include "host/close_requests.h"
#endif

namespace {

constexpr char kModulePath[] = "data/app.so";

// Host-only diagnostic for the start-up benchmark and the host's own tests.
constexpr char kReportFirstFrameVariable[] = "VELTA_KDS_REPORT_FIRST_FRAME";

Q_LOGGING_CATEGORY(lcHost, "velta.host")

QtMessageHandler qtMessageHandler = nullptr;

// While the application object is being created, Qt's lines are held back: when no platform can be
// opened Qt ends the process with a fatal message (an abort and a core dump); the host ends it instead
// with exit code 1 and one line that says what failed and how to run without a screen.
bool creatingApplication = false;
QList<QPair<QtMsgType, QString>> heldStartLines;

[[noreturn]] void endForMissingPlatform(const QString& fatalMessage) {
    // Qt's first line names the cause ("could not connect to display"); its fatal line only the plugin.
    QString reason = heldStartLines.isEmpty() ? fatalMessage : heldStartLines.first().second;
    reason = reason.simplified();
    const QString platform = qEnvironmentVariableIsSet("QT_QPA_PLATFORM")
                                 ? QStringLiteral(" \"%1\"").arg(qEnvironmentVariable("QT_QPA_PLATFORM"))
                                 : QString();
    std::fprintf(stderr,
                 "velta_kds: cannot open the display platform%s (%s); to run without a screen use "
                 "xvfb-run or QT_QPA_PLATFORM=offscreen\n",
                 platform.toLocal8Bit().constData(), reason.toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(1);
}

// The application's categories (velta.*) are there to switch parts on and off (QT_LOGGING_RULES); their
// lines read as they always have, without the category name Qt would put in front. Qt's own lines, or
// everything when QT_MESSAGE_PATTERN asks for a layout, go through Qt's handler.
void writeLogLine(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (creatingApplication) {
        if (type == QtFatalMsg) {
            endForMissingPlatform(message);
        }
        heldStartLines.append({type, message});
        return;
    }
    const bool ours = context.category != nullptr && std::strncmp(context.category, "velta.", 6) == 0;
    if (!ours || qEnvironmentVariableIsSet("QT_MESSAGE_PATTERN")) {
        qtMessageHandler(type, context, message);
        return;
    }
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
}

void reportFailure(const QString& reason) {
    qCWarning(lcHost).noquote() << QStringLiteral("velta_kds: ") + reason;
    qCWarning(lcHost, "Failed to create view controller.");
}

// The arguments handed to the module: the command line without the program name, in UTF-8, as the user
// typed them (taken before Qt removes the options it understands).
std::vector<std::string> moduleArguments(int argc, char** argv) {
#ifdef Q_OS_WIN
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return velta::win32::commandLineArgumentsUtf8();
#else
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.emplace_back(argv[i]);
    }
    return arguments;
#endif
}

// One line on standard error once the first frame is on screen. steady_ns is the monotonic clock, which a
// launcher on the same machine reads too, so it can measure the whole start including process creation.
void reportFirstFrame(QQuickView& view, std::chrono::steady_clock::time_point mainStarted) {
    // Direct: with the threaded render loop the signal comes from the render thread, and the time of the
    // swap is what counts, not when the UI thread gets round to it.
    const auto connection = static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::SingleShotConnection);
    QObject::connect(
        &view, &QQuickWindow::frameSwapped, &view,
        [mainStarted] {
            const auto now = std::chrono::steady_clock::now();
            const long long steadyNs =
                std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
            const double sinceMainMs = std::chrono::duration<double, std::milli>(now - mainStarted).count();
            qCInfo(lcHost, "velta_kds: first frame steady_ns=%lld since_main_ms=%.1f", steadyNs, sinceMainMs);
        },
        connection);
}

// The GL_RENDERER text of the default OpenGL driver; none when no context can be made.
std::optional<QString> probeGlRenderer() {
    QOpenGLContext context;
    if (!context.create()) {
        return std::nullopt;
    }
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) {
        return std::nullopt;
    }
    const auto* text = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    const QString renderer = text != nullptr ? QString::fromLatin1(text) : QString();
    context.doneCurrent();
    return renderer;
}

// Linux: a DRM render node or an NVIDIA device; elsewhere not told.
std::optional<bool> gpuDevicePresent() {
#ifdef Q_OS_LINUX
    const QStringList nodes =
        QDir(QStringLiteral("/dev/dri")).entryList({QStringLiteral("renderD*")}, QDir::System);
    const QStringList nvidia =
        QDir(QStringLiteral("/dev")).entryList({QStringLiteral("nvidia[0-9]*")}, QDir::System);
    return !nodes.isEmpty() || !nvidia.isEmpty();
#else
    return std::nullopt;
#endif
}

// The display's own preferences (the module keeps them under these names).
std::unique_ptr<QSettings> displaySettings() {
#ifdef Q_OS_WIN
    const QSettings::Format format = QSettings::NativeFormat;
#else
    const QSettings::Format format = QSettings::IniFormat;
#endif
    return std::make_unique<QSettings>(format, QSettings::UserScope, velta::appOrganizationName(),
                                       velta::appFolderName());
}

// The stored override.
QString rendererSetting() {
    return displaySettings()->value(QLatin1String(velta::host::kRendererSettingKey)).toString();
}

// Full screen or the remembered place, before the window is shown; the windowed place is stored again
// when the application ends.
velta::host::WindowPlacement placeWindow(QQuickView& view, const std::vector<std::string>& arguments) {
    using namespace velta::host;
    const std::unique_ptr<QSettings> settings = displaySettings();
    PlacementFacts facts;
    facts.arguments = arguments;
    facts.fullScreenSetting = settings->value(QLatin1String(kFullScreenSettingKey)).toString();
    facts.geometrySetting = settings->value(QLatin1String(kWindowGeometrySettingKey)).toString();
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        facts.availableScreens.append(primary->availableGeometry());
    }
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen()) {
            facts.availableScreens.append(screen->availableGeometry());
        }
    }
    facts.defaultGeometry = view.geometry();
    const WindowPlacement placement = choosePlacement(facts);
    if (placement.geometry != facts.defaultGeometry) {
        view.setGeometry(placement.geometry);
    }
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &view, [&view] {
        if (view.visibility() == QWindow::Windowed) {
            displaySettings()->setValue(QLatin1String(kWindowGeometrySettingKey),
                                        formatGeometry(view.geometry()));
        }
    });
    return placement;
}

// Before the window exists: a process's first Qt Quick window fixes its scene graph backend.
void chooseSceneGraphBackend() {
    using namespace velta::host;
    RendererFacts facts;
    facts.overrideVariable = qEnvironmentVariable(kRendererVariable);
    facts.qtBackendVariable = qEnvironmentVariable("QT_QUICK_BACKEND");
    facts.setting = rendererSetting();
    facts.gpuDevicePresent = gpuDevicePresent();
    facts.probeGlRenderer = probeGlRenderer;
    const RendererChoice choice = chooseRenderer(facts);
    // Qt reads its own variable itself.
    if (facts.qtBackendVariable.trimmed().isEmpty() && choice.backend == QuickBackend::software) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
    qCInfo(lcHost).noquote()
        << QStringLiteral("velta_kds: renderer %1 (%2)").arg(backendName(choice.backend), choice.reason);
}

} // namespace

int main(int argc, char** argv) {
    const auto mainStarted = std::chrono::steady_clock::now();
    qtMessageHandler = qInstallMessageHandler(writeLogLine);

#ifdef Q_OS_WIN
    velta::win32::attachConsole();
    const velta::win32::ComApartment comApartment;
#endif

    const std::vector<std::string> arguments = moduleArguments(argc, argv);
    std::vector<const char*> argumentPointers;
    for (const std::string& argument : arguments) {
        argumentPointers.push_back(argument.c_str());
    }
    argumentPointers.push_back(nullptr);

    // A process started with an empty argv still gets a program name for Qt.
    char fallbackName[] = "velta_kds";
    char* fallbackArgv[] = {fallbackName, nullptr};
    int qtArgc = argc;
    char** qtArgv = argv;
    if (argc < 1) {
        qtArgc = 1;
        qtArgv = fallbackArgv;
    }
    creatingApplication = true;
    QGuiApplication application(qtArgc, qtArgv);
    creatingApplication = false;
    // The platform opened: what Qt said meanwhile is shown as usual.
    for (const auto& [type, line] : std::exchange(heldStartLines, {})) {
        qtMessageHandler(type, QMessageLogContext(), line);
    }

#ifndef Q_OS_WIN
    // Installed before the module starts, so that a stop request during start-up is kept for the loop.
    CloseRequests closeRequests;
#endif

    chooseSceneGraphBackend();

    // The window is created hidden: a hidden Qt Quick window renders nothing, so it is shown only once the
    // module has loaded its root and set the window colour to the theme background.
    QQuickView view;
    view.setTitle(QStringLiteral("velta_kds"));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    // Logical pixels: Qt applies the monitor's scale factor.
    view.resize(1280, 720);
    view.setFramePosition(QPoint(10, 10));
    const velta::host::WindowPlacement placement = placeWindow(view, arguments);

    // Resolve everything at load: a module with a missing dependency is refused here instead of failing
    // half-way through the service. Never unloaded: its types and QML live until the process ends.
    const QString modulePath =
        QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(kModulePath));
    if (!QFileInfo(modulePath).isFile()) {
        // Checked here because QLibrary would go on to try other names and report the last one.
        reportFailure(QStringLiteral("%1 not found").arg(QDir::toNativeSeparators(modulePath)));
        return 1;
    }
    QLibrary module(modulePath);
    module.setLoadHints(QLibrary::ResolveAllSymbolsHint | QLibrary::PreventUnloadHint);
    if (!module.load()) {
        reportFailure(module.errorString());
        return 1;
    }
    const auto entry = reinterpret_cast<VeltaAppEntryFn>(module.resolve(VELTA_APP_ENTRY_SYMBOL));
    if (entry == nullptr) {
        reportFailure(QStringLiteral("%1 does not export %2")
                          .arg(QDir::toNativeSeparators(modulePath), QLatin1String(VELTA_APP_ENTRY_SYMBOL)));
        return 1;
    }

    int entryResult = 1;
    try {
        entryResult = entry(&view, static_cast<int>(arguments.size()), argumentPointers.data());
    } catch (const std::exception& error) {
        reportFailure(
            QStringLiteral("the module's entry point threw: %1").arg(QString::fromUtf8(error.what())));
        return 1;
    } catch (...) {
        reportFailure(QStringLiteral("the module's entry point threw"));
        return 1;
    }
    if (entryResult != 0) {
        reportFailure(QStringLiteral("the module's entry point returned %1").arg(entryResult));
        return 1;
    }

#ifdef Q_OS_WIN
    // winId() creates the native window, still hidden: after the module has configured the window (a
    // surface format only applies before creation) and before the first paint, so the title bar never
    // flashes in the wrong colour.
    velta::win32::followSystemTitleBarTheme(reinterpret_cast<void*>(view.winId()));
#else
    QObject::connect(&closeRequests, &CloseRequests::requested, &view, [&view] {
        view.close();
        // A window that refuses to close (its content asked to stay) keeps the process running; a closed
        // one ends the loop as the last window.
        if (!view.isVisible()) {
            QCoreApplication::quit();
        }
    });
    closeRequests.startReporting();
#endif

    if (qEnvironmentVariable(kReportFirstFrameVariable) == QLatin1String("1")) {
        reportFirstFrame(view, mainStarted);
    }
    if (placement.fullScreen) {
        view.showFullScreen();
    } else {
        view.show();
    }

    // Closing the window (the last one) ends the loop with 0; the module's updater may end it itself.
    return application.exec();
}
