import QtQuick
import QtQuick.Templates as T
import Tavrel.App

// A layer over the whole window that also lies above every popup that is open (the drawer, a
// campaign dialog, a menu): it is a popup itself, open while `shown`, filling the window's
// overlay. Presses and keys stay with it, so a popup beneath neither takes them nor closes on
// them. The contents draw their own barrier; `z` orders the layers among themselves. (The
// templates' popup: it has no background or dimming of its own to style.)
T.Popup {
    id: layer

    property bool shown: false

    // Escape (or the back key) that nothing shown on the layer took: the owner closes what it
    // shows, as a tap on its barrier would; an owner that must stay open ignores it.
    signal escapePressed()

    parent: T.Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    padding: 0
    modal: true
    dim: false
    focus: true
    closePolicy: T.Popup.NoAutoClose
    // Takes the hover too: a tooltip of the page beneath never shows through the layer.
    background: MouseArea {
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
    }
    contentItem: FocusScope {
        focus: true
        Keys.onEscapePressed: layer.escapePressed()
        Keys.onBackPressed: layer.escapePressed()
    }
    visible: shown
}
