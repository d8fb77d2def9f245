/*
 * Builds a reduced copy of the application's root pane and finds the dialogs opened over it. The
 * constructor prepares the process, installs the Arabic texts when asked, creates the palette and
 * then the root that requires it, and at the end looks up the screen item and shows the window.
 * Lookups start from that item: a dialog is a direct child of it, and its visual tree is reached
 * through its content item. When the root fails to load, the screen stays null, isValid() is false
 * and dialog() finds nothing.
 */
#include "dialog_qml_host.h"

#include "screens/board/board_qml_module.h"
#include "screens/board/dialogs/kds_dialog_types.h"
#include "screens/board/kds_board_screen.h"

#include <QCoreApplication>
#include <QTest>

#ifndef VELTA_DIALOGS_SCREENSHOT_DIR
#define VELTA_DIALOGS_SCREENSHOT_DIR "screenshots/dialogs"
#endif

namespace velta::testing {

namespace {

// The root of the application, reduced to what the dialogs inherit from it, around a board backdrop.
const char kHostQml[] = R"(
import QtQuick
import QtQuick.Controls.Basic
import Velta.Ui
import Velta.Board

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

} // namespace

void prepareDialogsTestEnvironment() {
    prepareQmlTestEnvironment([] { useBoardQmlModule(); });
}

// Translator and palette both come before the root: QML evaluates its translated texts while the
// root is created, and `theme` is a required property without which creation fails.
DialogQmlHost::DialogQmlHost(DialogHostOptions options) {
    prepareDialogsTestEnvironment();
    // The root takes the screen and every dialog over it; their popups and models go before the engine.
    setFlushDeferredDeletes(true);
    if (options.arabic) {
        _catalogue = std::make_unique<QTranslator>();
        if (_catalogue->load(QStringLiteral(":/velta/i18n/velta_kds_ar.qm"))) {
            QCoreApplication::installTranslator(_catalogue.get());
        } else {
            qWarning() << "the Arabic catalogue is missing";
        }
    }
    // The engine owns the palette, so the plain pointer is never deleted here.
    _palette = new KdsLivePalette(options.light, _engine.get());
    QString error;
    _root = createInline(
        kHostQml, QUrl(QStringLiteral("file:///dialog_test_host.qml")),
        {{QStringLiteral("theme"), QVariant::fromValue(static_cast<QObject*>(_palette))},
         {QStringLiteral("localeName"), options.arabic ? QStringLiteral("ar_MA") : QStringLiteral("fr_FR")},
         {QStringLiteral("rtl"), options.arabic}},
        &error);
    // Leaving early keeps _screen null, which is how a test learns of the failure through
    // isValid().
    if (_root == nullptr) {
        qWarning().noquote() << "host failed:" << error;
        return;
    }
    _window->resize(options.width, options.height);
    // The root is created without a visual parent, so it must be placed in the window and sized by
    // hand to fill it.
    _root->setParentItem(_window->contentItem());
    _root->setSize(QSizeF(options.width, options.height));
    _screen = findIn(_root, QStringLiteral("kds_board_scaffold"));
    show();
}

DialogQmlHost::~DialogQmlHost() = default;

// `opened` is true only once a popup has finished its enter transition and until its exit begins,
// so a dialog on its way out is not returned. A dialog nested in another one is not a direct child
// of the screen and is not found either.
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

// A popup is not an item itself; the parent of its content item is the item that also holds the
// background.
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

QList<QQuickItem*> DialogQmlHost::findAll(QObject* dialog, const QString& prefix) {
    return findItems(dialogItem(dialog), prefix);
}

// The base is named in full because this overload hides its resize within the class.
void DialogQmlHost::resize(int width, int height) {
    QmlTestHost::resize(QSize(width, height));
}

void DialogQmlHost::settle() {
    settleWindow(_window.get());
}

QObject* DialogQmlHost::openedDialog(const QString& key) {
    settle();
    return dialog(key);
}

// QFAIL records the failure and returns from this helper only, so the calling test goes on.
// Settling comes before the click so that the centre is taken from the final layout.
void clickItem(QQuickItem* item) {
    if (item == nullptr || item->window() == nullptr) {
        QFAIL("no item to click");
    }
    settleWindow(item->window());
    clickCentre(item);
}

QString saveScreenshot(const QImage& image, const QString& name) {
    return saveScreenshotTo(image, QStringLiteral(VELTA_DIALOGS_SCREENSHOT_DIR), name);
}

} // namespace velta::testing
