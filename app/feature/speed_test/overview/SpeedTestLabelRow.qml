import QtQuick
import Tavrel.App

// A label on the left, dimmed, and its value aligned to the end.
Item {
    id: row

    property string label: ""
    property string value: ""
    property color valueColor: PagePalette.textMain

    height: Math.max(labelText.height, valueText.height) + 8

    Text {
        id: labelText
        anchors.verticalCenter: parent.verticalCenter
        text: row.label
        color: PagePalette.textSecondary
        font.pixelSize: 14
    }
    Text {
        id: valueText
        anchors.right: parent.right
        anchors.left: labelText.right
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: Text.AlignRight
        text: row.value
        color: row.valueColor
        elide: Text.ElideMiddle
        font.pixelSize: 14
        font.weight: Font.Medium
    }
}
