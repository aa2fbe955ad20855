import QtQuick
import Tavrel.App

// A muted box with an optional bold title over its content, for dialogs.
Rectangle {
    id: box

    property string title: ""
    default property alias content: body.data
    readonly property var tokens: BrandDialogTokens.of(Theme.dark)

    implicitHeight: column.implicitHeight + 24
    color: tokens.surfaceMuted
    border.width: 1
    border.color: tokens.border
    radius: 12

    Column {
        id: column
        x: 12
        y: 12
        width: box.width - 24
        spacing: 4

        Text {
            visible: box.title.length > 0
            width: parent.width
            text: box.title
            wrapMode: Text.Wrap
            font.family: Theme.text.labelLarge.font.family
            font.pixelSize: Theme.text.labelLarge.size
            font.weight: Font.Bold
            color: box.tokens.textPrimary
        }
        Item {
            id: body
            width: parent.width
            height: childrenRect.height
        }
    }
}
