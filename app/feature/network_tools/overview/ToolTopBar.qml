import QtQuick
import QtQuick.Controls.Basic
import Tavrel.App

// A tool screen's top bar: the back arrow when the screen was pushed from the hub, the title
// (not centred) and the screen's action buttons at the right.
Rectangle {
    id: bar

    property string title
    property bool showBack: false
    default property alias actions: actionRow.data

    signal back()

    height: 56
    color: FaceATheme.pageBackground

    Row {
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        ToolIconButton {
            objectName: "toolBackButton"
            visible: bar.showBack
            iconName: "arrow-back"
            tip: "返回"
            onClicked: bar.back()
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            leftPadding: bar.showBack ? 0 : 8
            text: bar.title
            color: FaceATheme.textMain
            font.pixelSize: 20
            font.bold: true
        }
    }
    Row {
        id: actionRow
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
    }
}
