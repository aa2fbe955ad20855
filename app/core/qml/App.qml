import QtQuick

// Face B's root: the VPN client. Its router, theme and toasts settle in here.
Rectangle {
    id: root
    color: "#FFF7F8FA"

    Text {
        anchors.centerIn: parent
        text: "Tavrel"
        font.pixelSize: 28
        font.weight: Font.DemiBold
        color: "#FF111827"
    }
}
