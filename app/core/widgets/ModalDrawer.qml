import QtQuick
import QtQuick.Controls.Basic
import Tavrel.App

// The drawer form of WindowLayer: a panel that slides in from an edge over the dimmed window.
// A press beside it closes it, and the rest of that gesture (the second click of a double
// click) reaches nothing that lay beneath.
Drawer {
    id: drawer

    DialogClickShield {
        id: clickShield
        item: drawer.parent
    }
    onAboutToShow: clickShield.opened()
    onClosed: clickShield.closed()
}
