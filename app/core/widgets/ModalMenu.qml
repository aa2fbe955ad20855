import QtQuick
import QtQuick.Controls.Basic
import Tavrel.App

// The menu form of WindowLayer: a press beside the menu closes it and reaches nothing beneath,
// nor does the rest of that gesture (the second click of a double click).
Menu {
    id: menu

    modal: true
    dim: false

    DialogClickShield {
        id: clickShield
        item: menu.parent
    }
    onAboutToShow: clickShield.opened()
    onClosed: clickShield.closed()
}
