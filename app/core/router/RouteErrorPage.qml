import QtQuick
import QtQuick.Layouts
import Tavrel.App

// Shown for a location no route matches, or a navigation that redirected too often.
Rectangle {
    id: page

    // The routing error; face A's router leaves it empty.
    property string description

    color: Theme.pageBackground

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 360)
        spacing: 0

        // The error icon: a red disc with an exclamation mark, 64 across.
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 64
            implicitHeight: 64
            radius: 32
            color: "red"
            Text {
                anchors.centerIn: parent
                text: "!"
                color: "white"
                font.pixelSize: 40
                font.bold: true
            }
        }
        Text {
            Layout.fillWidth: true
            Layout.topMargin: 16
            text: "页面不存在"
            horizontalAlignment: Text.AlignHCenter
            font: Theme.text.headlineSmall.font
            color: Theme.text.headlineSmall.color
        }
        Text {
            Layout.fillWidth: true
            Layout.topMargin: 8
            visible: page.description.length > 0
            text: page.description
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font: Theme.text.bodyMedium.font
            color: Theme.text.bodyMedium.color
        }
        AppButton {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 24
            text: "返回首页"
            onClicked: Navigator.go("/")
        }
    }
}
