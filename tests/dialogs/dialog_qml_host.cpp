/*
 * Hosts the dialogs in a real QML engine and window for the tests, and finds, clicks, measures and
 * photographs what they show. The host's constructor prepares the process once, builds the inline
 * root item with its palette and locale, and shows it in a window; dialogs are then looked up as
 * direct children of the board scaffold. Lookups by object name share one tree walk, and clicks
 * first settle the window so that positions are current. Warning guards share one process-wide
 * message list, kept under a mutex.
 */
#include "dialog_qml_host.h"

#include "kds/screens/kds_board_screen.h"
#include "kds/views/dialogs/kds_dialog_types.h"
#include "ui/velta_typography.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickStyle>
#include <QSet>
#include <QTest>

#include <functional>

#ifndef VELTA_DIALOGS_SCREENSHOT_DIR
// A default that the build can override; being relative, it resolves against the working directory
// of the test. It must stay a string literal because QStringLiteral wraps it.
#define VELTA_DIALOGS_SCREENSHOT_DIR "screenshots/dialogs"
#endif

namespace velta::testing {

namespace {

// Qt may call a message handler from any thread, such as a render thread, hence the mutex around
// the list.
QMutex g_mutex;
QStringList g_warnings;
QtMessageHandler g_previous = nullptr;
int g_guards = 0;

// Records warnings and worse, then passes every message on, so the usual test output stays intact.
// The lock ends with the inner block, so it is not held while the previous handler runs.
void guardHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) {
        QMutexLocker lock(&g_mutex);
        g_warnings.append(message);
    }
    if (g_previous != nullptr) {
        g_previous(type, context, message);
    }
}

// The root of the application, reduced to what the dialogs inherit from it, around a board backdrop.
const char kHostQml[] = R"(
import QtQuick
import QtQuick.Controls.Basic
import Velta 1.0

Pane {
    id: root
    required property KdsLivePalette theme
    property string localeName: "fr_FR"
    property bool rtl: false

    padding: 0
    locale: Qt.locale(localeName)
    LayoutMirroring.enabled: rtl
    LayoutMirroring.childrenInherit: true
    palette.window: theme.background
    palette.windowText: theme.mainInk
    palette.base: theme.surface
    palette.text: theme.mainInk
    palette.button: theme.idleButtonFill
    palette.buttonText: theme.mainInk
    palette.highlight: theme.primary
    palette.highlightedText: theme.onPrimary
    palette.mid: theme.strongLine
    palette.dark: theme.strongLine
    palette.shadow: theme.background
    palette.placeholderText: theme.mutedInk
    palette.toolTipBase: theme.messageBackground
    palette.toolTipText: theme.messageText
    background: Rectangle { color: root.theme.background }

    Item {
        objectName: "kds_board_scaffold"
        anchors.fill: parent

        Rectangle {
            width: parent.width
            height: 64
            color: root.theme.band
        }
        Row {
            x: 12
            y: 84
            spacing: 10
            Repeater {
                model: 4
                Rectangle {
                    width: 300
                    height: 260 + 40 * index
                    radius: 12
                    color: root.theme.surface
                    border.color: root.theme.line
                    Rectangle {
                        width: parent.width
                        height: 48
                        radius: 12
                        color: root.theme.accent
                    }
                }
            }
        }
    }
}
)";

// Visits an item before its descendants, through both visual children and QObject children, since
// an item can be in one list and not in the other. An item in both is visited once thanks to
// `seen`. When `visit` returns false, the walk skips what lies below that item but still goes on
// to its siblings.
void collect(QQuickItem* item, const std::function<bool(QQuickItem*)>& visit, QSet<QQuickItem*>& seen) {
    if (item == nullptr || seen.contains(item)) {
        return;
    }
    seen.insert(item);
    if (!visit(item)) {
        return;
    }
    for (QQuickItem* child : item->childItems()) {
        collect(child, visit, seen);
    }
    for (QObject* child : item->children()) {
        collect(qobject_cast<QQuickItem*>(child), visit, seen);
    }
}

} // namespace

QmlWarningGuard::QmlWarningGuard() {
    QMutexLocker lock(&g_mutex);
    // Only the first live guard installs the handler. Installing it again would return
    // guardHandler itself as the previous one, and forwarding would then call itself without end.
    if (g_guards++ == 0) {
        g_previous = qInstallMessageHandler(&guardHandler);
    }
    // The list is shared, so a nested guard also drops what the outer one had gathered.
    g_warnings.clear();
}

QmlWarningGuard::~QmlWarningGuard() {
    QMutexLocker lock(&g_mutex);
    if (--g_guards == 0) {
        qInstallMessageHandler(g_previous);
        g_previous = nullptr;
    }
}

QStringList QmlWarningGuard::warnings() const {
    QMutexLocker lock(&g_mutex);
    return g_warnings;
}

void prepareDialogsTestEnvironment() {
    static bool prepared = false;
    if (prepared) {
        return;
    }
    prepared = true;
    // The style has to be chosen before any Qt Quick Controls type is loaded, so this precedes the
    // first engine.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QFontDatabase::addApplicationFont(QStringLiteral(":/velta/fonts/MaterialIcons-Regular.ttf"));
    QGuiApplication::setFont(VeltaTypography::baseFont());
    const char* uri = "Velta";
    // Uncreatable types can be named in QML, as the host's required `theme` property does, but not
    // instantiated there.
    qmlRegisterUncreatableType<KdsLivePalette>(uri, 1, 0, "KdsLivePalette",
                                               QStringLiteral("made by the root"));
    qmlRegisterUncreatableType<KdsBoardScreen>(uri, 1, 0, "KdsBoardScreen",
                                               QStringLiteral("made by the root"));
    qmlRegisterSingletonType<VeltaTypography>(
        uri, 1, 0, "VeltaTypography",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new VeltaTypography(); });
    registerDialogQmlTypes(uri);
}

DialogQmlHost::DialogQmlHost(DialogHostOptions options) {
    prepareDialogsTestEnvironment();
    _engine = std::make_unique<QQmlEngine>();
    _window = std::make_unique<QQuickWindow>();
    _palette = new KdsLivePalette(options.light, _engine.get());
    QQmlComponent component(_engine.get());
    // Inline source has no file, so this URL is the name that QML errors and warnings carry.
    component.setData(kHostQml, QUrl(QStringLiteral("file:///dialog_test_host.qml")));
    // `theme` is a required property, so it must be supplied at creation; the locale and direction
    // are also in place before the first bindings run.
    QObject* made = component.createWithInitialProperties(
        {{QStringLiteral("theme"), QVariant::fromValue(static_cast<QObject*>(_palette))},
         {QStringLiteral("localeName"), options.arabic ? QStringLiteral("ar_MA") : QStringLiteral("fr_FR")},
         {QStringLiteral("rtl"), options.arabic}},
        _engine->rootContext());
    _root = qobject_cast<QQuickItem*>(made);
    if (_root == nullptr) {
        qWarning().noquote() << "host failed:" << component.errorString();
        delete made;
        return;
    }
    _window->resize(options.width, options.height);
    // This sets the visual parent, not the owner, which is why the destructor deletes the root
    // itself.
    _root->setParentItem(_window->contentItem());
    _root->setSize(QSizeF(options.width, options.height));
    _screen = findIn(_root, QStringLiteral("kds_board_scaffold"));
    _window->show();
    if (!QTest::qWaitForWindowExposed(_window.get())) {
        qWarning() << "window not exposed";
    }
}

DialogQmlHost::~DialogQmlHost() {
    delete _root; // takes the screen and every dialog over it
    _root = nullptr;
    _window.reset();
    // Popups and models released with deleteLater go before the engine.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    _engine.reset();
}

// Goes through every direct child with that name, so a closed dialog still awaiting deletion does
// not hide an open one. A Qt Quick Controls popup reports `opened` only once its enter transition
// has ended.
QObject* DialogQmlHost::dialog(const QString& key) const {
    if (_screen == nullptr) {
        return nullptr;
    }
    for (QObject* child : _screen->findChildren<QObject*>(key, Qt::FindDirectChildrenOnly)) {
        if (child->property("opened").toBool()) {
            return child;
        }
    }
    return nullptr;
}

// A popup is not an item itself. The parent of its content item is the item that also holds its
// background, so searches start there.
QQuickItem* DialogQmlHost::dialogItem(QObject* dialog) {
    if (dialog == nullptr) {
        return nullptr;
    }
    auto* content = dialog->property("contentItem").value<QQuickItem*>();
    return content != nullptr ? content->parentItem() : nullptr;
}

QQuickItem* DialogQmlHost::find(QObject* dialog, const QString& objectName) {
    return findIn(dialogItem(dialog), objectName);
}

// Returns the first match in walk order, the root included, whether or not it is visible. After a
// match the visitor returns false, so nothing deeper is searched.
QQuickItem* DialogQmlHost::findIn(QQuickItem* root, const QString& objectName) {
    QQuickItem* found = nullptr;
    QSet<QQuickItem*> seen;
    collect(
        root,
        [&](QQuickItem* item) {
            if (found == nullptr && item->objectName() == objectName) {
                found = item;
            }
            return found == nullptr;
        },
        seen);
    return found;
}

// The dialog's own item is left out, even when its name has the prefix.
QList<QQuickItem*> DialogQmlHost::findAll(QObject* dialog, const QString& prefix) {
    QList<QQuickItem*> found;
    QSet<QQuickItem*> seen;
    QQuickItem* root = dialogItem(dialog);
    collect(
        root,
        [&](QQuickItem* item) {
            if (item != root && item->objectName().startsWith(prefix)) {
                found.append(item);
            }
            return true;
        },
        seen);
    return found;
}

// Opacity is not inherited as a value: an item at 1 inside a parent at 0 still reads 1, so each
// ancestor is checked. Clipping and size play no part.
bool DialogQmlHost::isShown(const QQuickItem* item) {
    for (const QQuickItem* at = item; at != nullptr; at = at->parentItem()) {
        if (!at->isVisible() || at->opacity() <= 0) {
            return false;
        }
    }
    return item != nullptr;
}

void DialogQmlHost::resize(int width, int height) {
    _window->resize(width, height);
    // The root's size is not bound to the window, so both must be changed together.
    if (_root != nullptr) {
        _root->setSize(QSizeF(width, height));
    }
    QCoreApplication::processEvents();
}

void DialogQmlHost::settle() {
    settleWindow(_window.get());
}

QObject* DialogQmlHost::openedDialog(const QString& key) {
    settle();
    return dialog(key);
}

QImage DialogQmlHost::render() {
    QCoreApplication::processEvents();
    return _window->grabWindow();
}

void clickAt(QQuickWindow* window, QPointF scenePoint) {
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, scenePoint.toPoint());
}

// Grabbing forces polish and a render, which is when layouts place their items; the image is
// dropped. The second pass delivers events which that work posted.
void settleWindow(QQuickWindow* window) {
    QCoreApplication::processEvents();
    if (window != nullptr) {
        window->grabWindow();
    }
    QCoreApplication::processEvents();
}

void clickItem(QQuickItem* item) {
    if (item == nullptr || item->window() == nullptr) {
        // QFAIL records the failure and returns from this function only; the calling test carries
        // on unless it checks.
        QFAIL("no item to click");
    }
    settleWindow(item->window());
    // The click goes to the window, so an item lying on top receives it. An untransformed 100 by
    // 40 item at scene (20, 10) is clicked at (70, 30).
    clickAt(item->window(), item->mapToScene(QPointF(item->width() / 2, item->height() / 2)));
}

QRectF sceneRect(const QQuickItem* item) {
    return item == nullptr ? QRectF() : item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

QString saveScreenshot(const QImage& image, const QString& name) {
    const QString dir = QStringLiteral(VELTA_DIALOGS_SCREENSHOT_DIR);
    QDir().mkpath(dir);
    const QString path = dir + u'/' + name + QStringLiteral(".png");
    image.save(path);
    return path;
}

} // namespace velta::testing
