import QtQuick
import QtQuick.Layouts
import Tavrel.App

// One item of face A's bottom bar: its icon over its label, in the accent on a faint tint while
// selected; the whole item takes the tap.
Rectangle {
    id: item

    property string label
    property string icon
    property bool selected: false

    signal tapped()

    objectName: "faceATab_" + label
    Layout.fillWidth: true
    Layout.preferredWidth: 1
    Layout.fillHeight: true
    Layout.margins: 6
    radius: 12
    color: selected ? "#1F6366F1" : "transparent"
    Behavior on color { ColorAnimation { duration: 200 } }

    Column {
        anchors.centerIn: parent
        spacing: 2
        FaceAMark {
            anchors.horizontalCenter: parent.horizontalCenter
            icon: item.icon
            tint: item.selected ? FaceATheme.accentText : FaceATheme.textSecondary
            size: 18
            font.pixelSize: 12
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: item.label
            color: item.selected ? FaceATheme.accentText : FaceATheme.textSecondary
            font.weight: item.selected ? Font.DemiBold : Font.Normal
        }
    }
    MouseArea { anchors.fill: parent; onClicked: item.tapped() }
}
