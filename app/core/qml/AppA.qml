import QtQuick

// Face A's root: the network toolbox.
Rectangle {
    color: "#FFF7F8FA"

    Text {
        anchors.centerIn: parent
        text: "Tavrel"
        font.pixelSize: 28
        color: "#FF111827"
    }
}
