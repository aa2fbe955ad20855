import QtQuick
import QtQuick.Controls.Basic
import Tavrel.App

// A tool screen's icon button: one of our own drawings (never a font's glyph, which a fresh
// machine may not have), with its tool tip on hover.
ToolButton {
    id: button

    // The drawing's file under assets/icons/, without ".svg".
    property string iconName
    property string tip
    property color tint: FaceATheme.textMain

    icon.source: AppIcons.url("assets/icons/" + button.iconName + ".svg")
    icon.color: button.tint
    icon.width: 22
    icon.height: 22
    display: AbstractButton.IconOnly
    Accessible.name: button.tip
    AppToolTip {
        shown: button.hovered
        text: button.tip
    }
}
