import QtQuick
import QtQuick.Templates as T
import Tavrel.App

// The tools' floating snack bar, 4 s. Declared in a page; once shown it lies in the window's
// overlay, above any sheet the page has open, and only while its page is shown. It floats
// above the page's bottom edge (the shell's tab bar lies below that) and above the room the
// page keeps there for its own controls (`clearance`), so it covers neither. Long texts (a
// whole path) wrap instead of being cut.
Rectangle {
    id: bar

    // The page that declared it, once it moved to the overlay.
    property Item page: null
    // The height of the page's own controls at its bottom (the HTTP tester's send bar).
    property real clearance: 0
    property bool shown: false

    function show(text) {
        if (!bar.page && T.Overlay.overlay) {
            bar.page = bar.parent
            bar.parent = T.Overlay.overlay
        }
        label.text = text
        bar.shown = true
        bar.place()
        hideTimer.restart()
    }
    // Just above the page's bottom controls, centred on the page.
    function place() {
        if (!bar.page || !bar.parent) return
        const corner = bar.page.mapToItem(bar.parent, 0, bar.page.height)
        bar.x = corner.x + (bar.page.width - bar.width) / 2
        bar.y = corner.y - bar.clearance - 16 - bar.height
    }

    visible: shown && (!page || page.visible)
    z: 1000
    radius: 8
    color: FaceATheme.snackBar
    // As wide as the text's own line (the advance its layout needs, rounded up; a text's ink
    // box is narrower and would wrap its last character), at most the page's width.
    width: Math.min((page ? page.width : (parent ? parent.width : 352)) - 32, Math.ceil(label.implicitWidth) + 32)
    height: label.implicitHeight + 24
    onHeightChanged: place()
    onWidthChanged: place()

    Connections {
        target: bar.page
        function onHeightChanged() { bar.place() }
        function onWidthChanged() { bar.place() }
    }

    Text {
        id: label
        objectName: "snackText"
        x: 16
        y: 12
        width: bar.width - 32
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        horizontalAlignment: Text.AlignHCenter
        color: "#FAFAFA"
        font.pixelSize: 14
    }
    Timer {
        id: hideTimer
        interval: 4000
        onTriggered: bar.shown = false
    }
}
