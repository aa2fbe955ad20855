import QtQuick
import Tavrel.App

// The pill button of the campaign dialogs. Disabled, it is grey and ignores taps whatever
// gradient it was given.
Rectangle {
    id: button

    property string label: ""
    property bool enabledAction: true
    property color gradientStart: Theme.palette.accent
    property color gradientEnd: Theme.palette.info
    property color textColor: "white"

    signal tapped()

    implicitHeight: 46
    radius: height / 2

    // Black at 0.16, offset (0, 8), blur 18.
    SoftShadow {
        target: button
        color: Qt.rgba(0, 0, 0, 0.16)
        offsetY: 8
        blur: 18
    }
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: button.enabledAction ? button.gradientStart : Qt.rgba(0.580, 0.639, 0.722, 0.78) }
        GradientStop { position: 1; color: button.enabledAction ? button.gradientEnd : Qt.rgba(0.392, 0.455, 0.545, 0.78) }
    }

    Text {
        anchors.centerIn: parent
        text: button.label
        color: button.textColor
        font.pixelSize: 15
        font.weight: Font.ExtraBold
    }

    MouseArea {
        anchors.fill: parent
        enabled: button.enabledAction
        onClicked: button.tapped()
    }
}
