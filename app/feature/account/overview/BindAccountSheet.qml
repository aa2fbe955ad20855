import QtQuick
import Tavrel.App

// The bind sheet (showBindAccountSheet): open("phone") or open("email") makes a fresh panel
// over the window; closing it (a tap outside, Escape, a successful binding) destroys the panel
// with its controller, so the texts are abandoned, the countdown stops, and a late answer
// finds nothing to change.
Item {
    id: sheet

    readonly property bool shown: loader.item !== null

    function open(kind) {
        loader.source = ""
        loader.setSource("BindAccountSheetPanel.qml", { "type": kind })
    }
    function close() { loader.source = "" }

    anchors.fill: parent

    Loader {
        id: loader
        anchors.fill: parent
    }
    Connections {
        target: loader.item
        ignoreUnknownSignals: true
        function onDismissed() { sheet.close() }
    }
}
