import QtQuick
import QtQuick.Controls.Basic
import Tavrel.App

// A button in the theme's raised, outlined or text style.
Button {
    id: button

    // "raised", "outlined" or "text".
    property string variant: "raised"

    readonly property var style: variant === "outlined" ? Theme.components.outlinedButton
                                : variant === "text" ? Theme.components.textButton
                                : Theme.components.raisedButton

    leftPadding: style.paddingHorizontal
    rightPadding: style.paddingHorizontal
    topPadding: style.paddingVertical
    bottomPadding: style.paddingVertical
    font: style.label.font

    contentItem: Text {
        text: button.text
        font: button.font
        color: button.style.foreground
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        lineHeight: button.style.label.height
        lineHeightMode: Text.ProportionalHeight
        elide: Text.ElideRight
    }

    background: Rectangle {
        implicitHeight: 40
        radius: button.style.radius
        color: button.style.background
        border.width: button.variant === "outlined" ? 1 : 0
        border.color: button.style.border
        opacity: button.enabled ? (button.down ? 0.85 : 1) : 0.5
    }
}
