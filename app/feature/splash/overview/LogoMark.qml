pragma ComponentBehavior: Bound
import QtQuick

// The logo on the splash tile. The logo image belongs to the shared assets; until it is
// there, a paw stands in, as it does wherever a logo image cannot be loaded.
Item {
    id: mark

    readonly property color tone: "#FFE9E3FF"

    Rectangle {
        x: mark.width * 0.28
        y: mark.height * 0.46
        width: mark.width * 0.44
        height: mark.height * 0.36
        radius: width / 2
        color: mark.tone
    }
    Repeater {
        model: [[0.14, 0.34], [0.31, 0.16], [0.53, 0.16], [0.70, 0.34]]
        delegate: Rectangle {
            required property var modelData
            x: mark.width * modelData[0]
            y: mark.height * modelData[1]
            width: mark.width * 0.16
            height: mark.height * 0.2
            radius: width / 2
            color: mark.tone
        }
    }
}
