import QtQuick
import QtQuick.Templates as T
import Tavrel.App

// The one modal surface of the program: every dialog, sheet and pop-up is shown on one of these
// (the drawer, which slides, on its sibling ModalDrawer). It lies over the whole window and over
// every popup that is open (the drawer, a campaign dialog, a menu), draws the barrier and owns
// it: presses, the wheel and the hover stay with it, so nothing beneath takes them or closes on
// them, and the gesture that closes it (a double or triple click on its button or its barrier)
// ends on it too: the rest of that gesture reaches nothing that lay beneath, whatever listens
// there. The gesture that opened it is its own as well: its second click is no tap on the
// barrier. `z` orders the layers among themselves.
//
// Shown while `shown` (or between open() and close()) and while its `owner`, the page that
// asked for it, is shown: a page that is left takes its surfaces with it.
T.Popup {
    id: layer

    property bool shown: false
    // The page (or any item of it) whose surface this is: by default the item the layer is
    // given as its parent, the window's overlay for the window's own.
    property Item owner: parent
    // The barrier's fill: transparent for a surface whose contents draw the whole window.
    property color dimColor: "transparent"
    // The window's overlay is hidden while nothing lies on it: a layer of the window's own is
    // shown by `shown` alone, or it would wait for itself.
    readonly property bool ownerShown: owner === null || owner === T.Overlay.overlay || owner.visible

    // Escape (or the back key) that nothing shown on the layer took: the owner closes what it
    // shows, as a tap on its barrier would; an owner that must stay open ignores it.
    signal escapePressed()
    // A click on the barrier beside whatever the layer shows: one on a card, its texts or its
    // gaps keeps the layer up.
    signal barrierTapped()

    function sync() {
        if (layer.shown && layer.ownerShown) layer.open()
        else if (layer.visible) layer.close()
    }
    onShownChanged: sync()
    onOwnerShownChanged: if (!layer.ownerShown) layer.close(); else if (layer.shown) layer.open()
    Component.onCompleted: sync()

    // The rest of the gesture that opened it stays off it, and the rest of the one that closed
    // it (however it went: hidden, unloaded, destroyed) reaches nothing that lay beneath.
    DialogClickShield {
        id: clickShield
        item: layer.parent
    }
    onAboutToShow: clickShield.opened()
    onClosed: clickShield.closed()
    // What the layer draws, told from the barrier beneath it.
    ModalSurface {
        id: surface
        content: layer.contentItem
    }

    // Always over the whole window, the bars of a face's shell included: a page names itself
    // the layer's `owner`, never its parent. It keeps the page's colours all the same.
    parent: T.Overlay.overlay
    readonly property Item overlayItem: T.Overlay.overlay
    palette: layer.owner ? layer.owner.palette : layer.overlayItem.palette
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    padding: 0
    modal: true
    dim: false
    focus: true
    closePolicy: T.Popup.NoAutoClose
    background: Rectangle {
        color: layer.dimColor
    }
    contentItem: FocusScope {
        focus: true
        Keys.onEscapePressed: layer.escapePressed()
        Keys.onBackPressed: layer.escapePressed()

        // The barrier lies under whatever the layer shows, inside the popup's own item: the
        // popup's background is stacked below that item, which takes every press itself, so a
        // catcher there would never hear a tap. It hears the presses on the layer's cards too
        // (their fills, texts and gaps take none): only a click beside all the layer draws is a
        // tap on it.
        MouseArea {
            objectName: "modalBarrier"
            anchors.fill: parent
            hoverEnabled: true
            onPressed: mouse => surface.pressed(Qt.point(mouse.x, mouse.y))
            onClicked: mouse => { if (surface.tapped(Qt.point(mouse.x, mouse.y))) layer.barrierTapped() }
            onWheel: wheel => wheel.accepted = true
        }
    }
}
