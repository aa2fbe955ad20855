import QtQuick
import QtQuick.Controls.Basic
import Tavrel.App

// A check box drawn from the theme: the toolkit's grey hairline all but vanishes on white, so an
// empty box takes the theme's control ring (3:1 on its surfaces) and a ticked one the lit colour
// of the theme's on/off controls.
CheckBox {
    id: control

    indicator: Rectangle {
        implicitWidth: 20
        implicitHeight: 20
        x: control.text ? (control.mirrored ? control.width - width - control.rightPadding : control.leftPadding)
                        : control.leftPadding + (control.availableWidth - width) / 2
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: 5
        color: control.checked ? Theme.palette.toggleOn : "transparent"
        border.width: 2
        border.color: control.checked ? Theme.palette.toggleOn : Theme.palette.controlBorder
        opacity: control.enabled ? 1 : 0.5

        AppSvgIcon {
            anchors.centerIn: parent
            visible: control.checked
            assetName: "assets/icons/check.svg"
            size: 14
            color: Theme.palette.onToggle
        }
    }
}
