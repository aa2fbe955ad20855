import QtQuick
import Tavrel.App

// The tools' floating snack bar: one line, 4 s.
Rectangle {
    id: bar

    function show(text) {
        label.text = text
        bar.visible = true
        hideTimer.restart()
    }

    visible: false
    z: 100
    radius: 8
    color: FaceATheme.snackBar
    width: Math.min(parent ? parent.width - 32 : 320, label.implicitWidth + 32)
    height: label.implicitHeight + 24
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.bottomMargin: 24

    Text {
        id: label
        objectName: "snackText"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, bar.width - 32)
        elide: Text.ElideRight
        color: "#FAFAFA"
        font.pixelSize: 14
    }
    Timer {
        id: hideTimer
        interval: 4000
        onTriggered: bar.visible = false
    }
}
