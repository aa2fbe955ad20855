import QtQuick
import Tavrel.App

// Back button, centred title, and a trailing element or a 32-wide empty box.
Item {
    id: bar

    signal back()
    property string title: ""
    default property alias trailing: trailingBox.data

    implicitHeight: 32

    AuthIconButton {
        id: backButton
        // A bar with a name gives its back button the name with "-back" (tests click it by name).
        objectName: bar.objectName.length > 0 ? bar.objectName + "-back" : ""
        anchors.left: parent.left
        onTapped: bar.back()
    }
    Text {
        anchors.left: backButton.right
        anchors.right: trailingBox.left
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: Text.AlignHCenter
        text: bar.title
        visible: bar.title.length > 0
        color: AuthDesign.muted
        font.pixelSize: 13
        font.bold: true
        elide: Text.ElideRight
    }
    // The trailing element goes here as a child; without one the slot stays 32 wide so the
    // title keeps to the centre.
    Item {
        id: trailingBox
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: children.length > 0 ? Math.max(32, childrenRect.width) : 32
        height: 32
    }
}
