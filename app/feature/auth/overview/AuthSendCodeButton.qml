import QtQuick
import Tavrel.App

// 86 by 42; enabled it calls back, disabled it shows its label faint and ignores taps.
Rectangle {
    id: button

    property bool active: true
    property string label: ""
    signal tapped()

    width: 86
    height: 42
    radius: 12
    color: AuthDesign.surface
    border.color: AuthDesign.hairline

    Text {
        anchors.centerIn: parent
        width: parent.width - 8
        horizontalAlignment: Text.AlignHCenter
        text: button.label
        elide: Text.ElideRight
        font.pixelSize: 12
        font.bold: true
        color: button.active ? AuthDesign.ink : AuthDesign.faint
    }
    TapHandler {
        enabled: button.active
        onTapped: button.tapped()
    }
}
