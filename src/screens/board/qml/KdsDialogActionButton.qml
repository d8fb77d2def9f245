import QtQuick
import QtQuick.Controls.Basic

// A filled (or outlined) action button of the dialogs: an icon, or a small spinner while `busy`, and a
// heavy label. A busy button is disabled.
AbstractButton {
    id: button

    property color fill
    property color ink
    property color borderColor: fill
    property real borderWidth: 0
    property real radius: 9
    property string iconName
    property string label
    property bool busy: false
    property real fontSize: 14
    property real minimumHeight: 56
    property real inset: 14

    enabled: !busy
    focusPolicy: Qt.NoFocus
    Accessible.role: Accessible.Button
    Accessible.name: label
    implicitWidth: Math.max(minimumHeight, content.implicitWidth + 2 * inset)
    implicitHeight: minimumHeight

    background: Rectangle {
        radius: button.radius
        color: button.fill
        border.color: button.borderColor
        border.width: button.borderWidth
        opacity: button.busy ? 0.75 : (button.pressed ? 0.85 : 1)
    }

    contentItem: Item {
        Row {
            id: content
            anchors.centerIn: parent
            width: Math.min(implicitWidth, button.availableWidth)
            spacing: 8
            KdsIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: !button.busy && button.iconName.length > 0
                name: button.iconName
                size: 18
                color: button.ink
            }
            KdsDialogSpinner {
                anchors.verticalCenter: parent.verticalCenter
                visible: button.busy
                size: 16
                color: button.ink
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, button.availableWidth - 26)
                text: button.label
                textFormat: Text.PlainText
                color: button.ink
                font.pointSize: button.fontSize
                font.weight: Font.Black
                fontSizeMode: Text.HorizontalFit
                minimumPointSize: 10
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
        }
    }
}
