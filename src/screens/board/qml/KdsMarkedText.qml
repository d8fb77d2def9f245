import QtQuick
import Velta.Ui
import Velta.Board

// A note laid out word by word, each word a plain text: allergen words on red, exclusions underlined,
// the rest in the note's own ink. Wraps like a paragraph and mirrors with the layout.
Flow {
    id: marked

    required property KdsLivePalette theme
    property var runs: []
    property real textSize: 14
    property color ink
    property bool italic: false
    property bool struck: false
    property int weight: Font.ExtraBold

    spacing: Math.round(textSize * 0.3)

    Repeater {
        model: marked.runs
        delegate: Rectangle {
            id: word
            required property var modelData
            readonly property bool allergen: modelData.kind === "allergen"
            readonly property bool exclusion: modelData.kind === "exclusion"
            objectName: "kds_note_word_" + modelData.kind
            width: Math.min(wordText.implicitWidth + (allergen ? 8 : 0), marked.width)
            height: wordText.implicitHeight
            radius: 4
            color: allergen ? marked.theme.danger : "transparent"
            Text {
                id: wordText
                textFormat: Text.PlainText
                x: word.allergen ? 4 : 0
                width: word.width - (word.allergen ? 8 : 0)
                text: word.modelData.text
                color: word.allergen ? marked.theme.onPrimary : marked.ink
                font.pointSize: marked.textSize
                font.italic: marked.italic && !word.allergen && !word.exclusion
                font.weight: word.allergen || word.exclusion ? Font.Black : marked.weight
                font.underline: word.exclusion
                font.strikeout: marked.struck
                wrapMode: Text.WrapAnywhere
            }
        }
    }
}
