import QtQuick
import Velta.Ui
import Velta.Board

// A note laid out word by word, each word a plain text: allergen words on red, exclusions underlined,
// the rest in the note's own ink. Wraps like a paragraph and mirrors with the layout. A note with no
// word to pick out is one plain text, laid out like the words would be: an item per word only where a
// word is marked.
Flow {
    id: marked

    required property KdsLivePalette theme
    property var runs: []
    property real textSize: 14
    property color ink
    property bool italic: false
    property bool struck: false
    property int weight: Font.ExtraBold

    readonly property bool anyMarked: {
        for (let i = 0; i < runs.length; ++i) {
            if (runs[i].kind !== "plain")
                return true
        }
        return false
    }

    spacing: Math.round(textSize * 0.3)
    // The plain text's lines are as far apart as the rows of words would be; like them, its last line
    // leaves no gap under it.
    height: anyMarked ? implicitHeight : Math.max(0, plainNote.height - spacing)

    Text {
        id: plainNote
        objectName: "kds_note_plain"
        visible: !marked.anyMarked
        width: marked.width
        textFormat: Text.PlainText
        text: marked.anyMarked ? "" : marked.runs.map(run => run.text).join(" ")
        horizontalAlignment: Text.AlignLeft
        color: marked.ink
        font.pointSize: marked.textSize
        font.italic: marked.italic
        font.weight: marked.weight
        font.strikeout: marked.struck
        font.wordSpacing: marked.spacing - spaceWidth.advanceWidth
        // The gap the words would leave between lines.
        lineHeightMode: Text.FixedHeight
        lineHeight: spaceWidth.height + marked.spacing
        wrapMode: Text.Wrap
        TextMetrics {
            id: spaceWidth
            font.pointSize: marked.textSize
            font.italic: marked.italic
            font.weight: marked.weight
            text: " "
        }
    }

    Repeater {
        model: marked.anyMarked ? marked.runs : []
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
