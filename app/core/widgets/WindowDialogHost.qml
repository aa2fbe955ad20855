import QtQuick
import Tavrel.App

// A dialog of the root window over the whole window, above any open popup (a dialog asked for
// from the drawer shows over it). The dialog itself, the QML file `content` given `controller`,
// is built each time it is `showing` (the controller's to say), so a window that never shows it
// pays nothing for it at start-up. The layer draws the barrier; what a tap on it does is the
// user's (`onBarrierTapped`), what Escape does the content's.
Item {
    id: host

    // Handed to the content as its `controller`.
    property QtObject controller: null
    // Bound by the user to its controller's word.
    property bool showing: false
    // The file that draws the dialog, in this module.
    property string content: ""
    // Orders the layer among the window's other layers.
    property int layerZ: 900
    // The barrier's fill.
    property color dimColor: Qt.rgba(0, 0, 0, 0.54)

    signal barrierTapped()

    visible: showing
    onShowingChanged: build()
    Component.onCompleted: build()

    function build() {
        if (showing) dialog.setSource(host.content, { controller: host.controller })
        else dialog.source = ""
    }

    WindowLayer {
        shown: host.showing
        z: host.layerZ
        dimColor: host.dimColor
        onBarrierTapped: host.barrierTapped()

        Loader {
            id: dialog
            anchors.fill: parent
            focus: true
        }
    }
}
