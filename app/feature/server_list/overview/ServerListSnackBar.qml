import QtQuick
import Tavrel.App

// The sample server pages' floating snack bar: one line in a colour, an optional action, 4 s.
Rectangle {
    id: bar

    property var actionCallback: null

    function show(text, colour, action, callback) {
        label.text = text
        bar.color = colour
        actionLabel.text = action
        bar.actionCallback = callback
        bar.visible = true
        hideTimer.restart()
    }

    visible: false
    z: 100
    radius: 8
    width: parent ? parent.width - 32 : 320
    height: 48
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.bottomMargin: 24

    // The bar takes what lands on it: the action's tap handler only watches the press, which
    // would go on to the card beneath (its 连接 button) and click it too.
    MouseArea {
        anchors.fill: parent
    }
    Text {
        id: label
        objectName: "server-list-snack"
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.right: actionLabel.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        elide: Text.ElideRight
        color: "white"
        font.pixelSize: 14
    }
    Text {
        id: actionLabel
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        visible: text.length > 0
        color: "white"
        font.bold: true
        font.pixelSize: 14
        TapHandler {
            onTapped: {
                const callback = bar.actionCallback
                bar.visible = false
                if (callback) callback()
            }
        }
    }
    Timer {
        id: hideTimer
        interval: 4000
        onTriggered: bar.visible = false
    }
}
