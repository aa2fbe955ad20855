import QtQuick
import QtQuick.Layouts
import Tavrel.App

// Stands for every route whose page has not been built yet.
Rectangle {
    id: page

    property string routeName
    property string location

    color: Theme.pageBackground

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 320)
        spacing: 8

        Text {
            Layout.fillWidth: true
            text: page.routeName
            horizontalAlignment: Text.AlignHCenter
            font: Theme.text.headlineLarge.font
            color: Theme.text.headlineLarge.color
        }
        Text {
            Layout.fillWidth: true
            text: page.location
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WrapAnywhere
            font: Theme.text.bodySmall.font
            color: Theme.text.bodySmall.color
        }
        AppButton {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 16
            visible: Navigator.canPop
            variant: "outlined"
            text: I18n.texts["common.back"]
            onClicked: Navigator.pop()
        }
    }
}
