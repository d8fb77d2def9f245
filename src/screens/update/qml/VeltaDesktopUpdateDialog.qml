import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T

// The update dialog: the offer's version, title and change list, the progress of the install, and
// "Plus tard" / "Installer & Redémarrer". Modal; an outside tap closes it unless the update is mandatory.
Popup {
    id: dialog
    objectName: "velta_desktop_update_dialog"

    required property QtObject model

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(460, (parent ? parent.width : 460) - 32)
    modal: true
    focus: true
    padding: 24
    closePolicy: dialog.model.closableByOutsideTap ? (Popup.CloseOnPressOutside | Popup.CloseOnEscape)
                                                   : Popup.NoAutoClose

    onOpened: dialog.model.setShown(true)
    onClosed: dialog.model.setShown(false)

    T.Overlay.modal: Rectangle {
        color: dialog.model.scrimColor
    }

    background: Rectangle {
        radius: 16
        color: dialog.model.surfaceColor
    }

    contentItem: ColumnLayout {
        // The overlay is outside the root's mirrored tree: follow the application's direction, which
        // the root sets with the locale.
        LayoutMirroring.enabled: Qt.application.layoutDirection === Qt.RightToLeft
        LayoutMirroring.childrenInherit: true
        spacing: 14
        visible: dialog.model.hasUpdate

        RowLayout {
            spacing: 14
            Layout.fillWidth: true

            Rectangle {
                Layout.preferredWidth: 52
                Layout.preferredHeight: 52
                radius: 12
                color: dialog.model.trackColor

                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: "system_update"
                    font.family: "Material Icons"
                    font.pixelSize: 30
                    color: dialog.model.actionColor
                }
            }

            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true

                Text {
                    textFormat: Text.PlainText
                    objectName: "velta_desktop_update_headline"
                    horizontalAlignment: Text.AlignLeft // set, so that it mirrors
                    Layout.fillWidth: true
                    text: dialog.model.headline
                    color: dialog.model.inkColor
                    font.pixelSize: 22
                    font.weight: Font.Black
                    elide: Text.ElideRight
                }

                Text {
                    textFormat: Text.PlainText
                    objectName: "velta_desktop_update_current_version"
                    horizontalAlignment: Text.AlignLeft // set, so that it mirrors
                    Layout.fillWidth: true
                    text: dialog.model.currentVersionLine
                    color: dialog.model.secondaryInkColor
                    font.pixelSize: 13
                }
            }
        }

        Text {
            textFormat: Text.PlainText
            objectName: "velta_desktop_update_title"
            horizontalAlignment: Text.AlignLeft // set, so that it mirrors
            Layout.fillWidth: true
            text: dialog.model.updateTitle
            color: dialog.model.inkColor
            font.pixelSize: 16
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }

        ListView {
            id: changes
            objectName: "velta_desktop_update_changelog"
            visible: dialog.model.showChangelog
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(contentHeight, 180)
            clip: true
            spacing: 6
            boundsBehavior: Flickable.StopAtBounds
            model: dialog.model.changelog

            delegate: RowLayout {
                width: ListView.view.width
                spacing: 10

                Rectangle {
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 6
                    Layout.preferredWidth: 7
                    Layout.preferredHeight: 7
                    radius: 3.5
                    color: dialog.model.actionColor
                }

                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignLeft // set, so that it mirrors
                    text: modelData
                    color: dialog.model.inkColor
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                }
            }
        }

        ColumnLayout {
            spacing: 8
            Layout.fillWidth: true
            visible: dialog.model.installing || dialog.model.showMessage

            ProgressBar {
                id: progress
                objectName: "velta_desktop_update_progress"
                visible: dialog.model.showProgressBar
                Layout.fillWidth: true
                from: 0
                to: 1
                value: dialog.model.progress
                indeterminate: dialog.model.progressIndeterminate

                background: Rectangle {
                    implicitHeight: 7
                    radius: 3.5
                    color: dialog.model.trackColor
                }

                contentItem: Item {
                    implicitHeight: 7
                    clip: true

                    Rectangle {
                        visible: !progress.indeterminate
                        width: progress.visualPosition * parent.width
                        height: parent.height
                        radius: 3.5
                        color: dialog.model.actionColor
                    }

                    Rectangle {
                        id: runner
                        visible: progress.indeterminate
                        width: parent.width * 0.3
                        height: parent.height
                        radius: 3.5
                        color: dialog.model.actionColor

                        NumberAnimation on x {
                            running: progress.indeterminate && progress.visible
                            loops: Animation.Infinite
                            from: -runner.width
                            to: progress.width
                            duration: 1200
                        }
                    }
                }
            }

            Text {
                textFormat: Text.PlainText
                objectName: "velta_desktop_update_message"
                visible: dialog.model.showMessage
                Layout.fillWidth: true
                text: dialog.model.message
                color: dialog.model.messageColor
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
        }

        RowLayout {
            spacing: 10
            Layout.fillWidth: true
            Layout.topMargin: 4

            Item {
                Layout.fillWidth: true
            }

            Button {
                id: later
                objectName: "velta_desktop_update_later_btn"
                visible: dialog.model.showLater
                text: qsTr("Plus tard")
                flat: true
                onClicked: dialog.close()

                contentItem: Text {
                    text: later.text
                    color: dialog.model.secondaryInkColor
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    implicitHeight: 56
                    radius: 10
                    color: dialog.model.trackColor
                    opacity: later.down ? 1 : 0
                }
            }

            Button {
                id: install
                objectName: "velta_desktop_update_install_btn"
                enabled: dialog.model.installEnabled
                text: dialog.model.installText
                onClicked: dialog.model.installAndRestart()

                contentItem: Row {
                    spacing: 8

                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: "restart_alt"
                        font.family: "Material Icons"
                        font.pixelSize: 18
                        color: dialog.model.onActionColor
                    }

                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: install.text
                        color: dialog.model.onActionColor
                        font.pixelSize: 14
                        font.weight: Font.Bold
                    }
                }
                background: Rectangle {
                    implicitHeight: 56
                    radius: 10
                    color: dialog.model.actionColor
                    opacity: install.enabled ? (install.down ? 0.85 : 1) : 0.6
                }
            }
        }
    }
}
