import QtQuick

// A row's click that opens a layer behind a flag of the page's: qml_modal_check must find one.
Item {
    id: page

    property bool detailsOpen: false
    property bool highlighted: false

    Column {
        Repeater {
            model: 3
            delegate: Rectangle {
                width: 100
                height: 20
                MouseArea {
                    anchors.fill: parent
                    onClicked: page.detailsOpen = true
                }
            }
        }
    }

    // A flag no layer shows by, set from a row: no finding.
    Repeater {
        model: 2
        delegate: Item {
            MouseArea { onClicked: page.highlighted = true }
        }
    }

    Item {
        anchors.fill: parent
        visible: page.detailsOpen
    }
}
