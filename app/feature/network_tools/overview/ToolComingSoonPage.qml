import QtQuick
import QtQuick.Controls.Basic
import Tavrel.App

// The page a hub card opens while its tool is not built yet: its title and "即将推出", no result.
Rectangle {
    id: page

    property string title
    property bool showBack: false

    signal back()

    color: FaceATheme.pageBackground

    ToolTopBar {
        id: topBar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        title: page.title
        showBack: page.showBack
        onBack: page.back()
    }
    Text {
        objectName: "comingSoonText"
        anchors.centerIn: parent
        text: "即将推出"
        color: FaceATheme.textSecondary
        font.pixelSize: 16
    }
}
