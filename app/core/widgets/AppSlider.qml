import QtQuick
import QtQuick.Controls.Basic
import Tavrel.App

// A slider drawn from the theme: the toolkit's pale track and white knob all but vanish on a
// white card. The track is lit up to the knob in the lit colour of the theme's on/off controls
// and unlit past it in their grey, both 3:1 on the surfaces; the knob is filled in the ink that
// reads on both (so it stands out where it lies on the track) and ringed in the lit colour (so
// it stands out where it reaches past the track onto the card). A page with colours of its own
// (face A's) sets them.
Slider {
    id: control
    property color litColor: Theme.palette.toggleOn
    property color unlitColor: Theme.palette.toggleOff
    property color knobColor: Theme.palette.onToggle

    background: Rectangle {
        x: control.leftPadding
        y: control.topPadding + control.availableHeight / 2 - height / 2
        implicitWidth: 200
        implicitHeight: 4
        width: control.availableWidth
        height: implicitHeight
        radius: 2
        color: control.unlitColor
        opacity: control.enabled ? 1 : 0.5

        Rectangle {
            width: control.visualPosition * parent.width
            height: parent.height
            radius: 2
            color: control.litColor
        }
    }

    handle: Rectangle {
        x: control.leftPadding + control.visualPosition * (control.availableWidth - width)
        y: control.topPadding + control.availableHeight / 2 - height / 2
        implicitWidth: 20
        implicitHeight: 20
        radius: 10
        color: control.knobColor
        border.width: 3
        border.color: control.litColor
        opacity: control.enabled ? 1 : 0.5
    }
}
