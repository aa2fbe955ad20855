import QtQuick
import Tavrel.App

// The primary button: ink-coloured when active, pale and still while loading or without an action;
// it shrinks a little while pressed.
Rectangle {
    id: button

    property string text: ""
    property bool loading: false
    property bool hasAction: true
    readonly property bool active: hasAction && !loading
    signal tapped()

    implicitHeight: 42
    radius: 12
    color: active ? AuthDesign.primary : AuthDesign.primaryDisabled
    border.color: "#2EFFFFFF"
    scale: tap.pressed && active ? 0.95 : 1.0
    Behavior on scale { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }

    Text {
        anchors.centerIn: parent
        visible: !button.loading
        text: button.text
        color: button.active ? AuthDesign.onPrimary : AuthDesign.onPrimaryDisabled
        font.pixelSize: 14
        font.weight: Font.ExtraBold
    }
    // The spinner: a faint ring with a half-turn arc going round once a second.
    Item {
        anchors.centerIn: parent
        width: 20
        height: 20
        visible: button.loading
        Rectangle {
            anchors.fill: parent
            radius: 10
            color: "transparent"
            border.color: Qt.rgba(AuthDesign.onPrimary.r, AuthDesign.onPrimary.g, AuthDesign.onPrimary.b, 0.2)
            border.width: 2
        }
        Rectangle {
            width: 4
            height: 4
            radius: 2
            x: 8
            y: 0
            color: AuthDesign.onPrimary
        }
        RotationAnimation on rotation {
            running: button.loading && WindowExposure.exposed
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
        }
    }
    TapHandler {
        id: tap
        enabled: button.active
        onTapped: button.tapped()
    }
}
