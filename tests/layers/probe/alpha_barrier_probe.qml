import QtQuick

// A barrier of the page's own, sized by the window's width and height and dimmed by Qt.alpha:
// qml_modal_check must find one.
Item {
    id: page

    Rectangle {
        width: page.width
        height: page.height
        visible: false
        color: Qt.alpha("black", 0.5)
    }

    // Part of the width only: a band, no barrier: no finding.
    Rectangle {
        width: page.width - 20
        height: page.height
        color: Qt.alpha("black", 0.1)
    }
}
