import QtQuick
import QtQuick.Controls.Basic
import Tavrel.App

// An on/off switch drawn from the theme: the toolkit's grey tracks vanish on white and on dark
// pages, and its lit charcoal reads dimmer than the unlit grey there. The knob lies inside the
// track, so the track's colour alone tells on from off.
Switch {
    id: control

    padding: 4
    indicator: Rectangle {
        objectName: "switchTrack"
        implicitWidth: 44
        implicitHeight: 24
        x: control.leftPadding + (control.availableWidth - width) / 2
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: height / 2
        color: control.checked ? Theme.palette.toggleOn : Theme.palette.toggleOff
        opacity: control.enabled ? 1 : 0.5

        Rectangle {
            objectName: "switchKnob"
            x: 3 + control.visualPosition * (parent.width - width - 6)
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            radius: 9
            color: Theme.palette.onToggle

            Behavior on x {
                enabled: !control.down
                SmoothedAnimation { velocity: 200 }
            }
        }
    }
}
