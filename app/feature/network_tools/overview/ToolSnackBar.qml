import QtQuick
import QtQuick.Templates as T
import Tavrel.App

// The tools' floating snack bar: one line, 4 s. Declared in a page; once shown it lies in the
// window's overlay, above any sheet the page has open, and only while its page is shown.
Rectangle {
    id: bar

    // The page that declared it, once it moved to the overlay.
    property Item page: null
    property bool shown: false

    function show(text) {
        if (!bar.page && T.Overlay.overlay) {
            bar.page = bar.parent
            bar.parent = T.Overlay.overlay
        }
        label.text = text
        bar.shown = true
        hideTimer.restart()
    }

    visible: shown && (!page || page.visible)
    z: 1000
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
        onTriggered: bar.shown = false
    }
}
