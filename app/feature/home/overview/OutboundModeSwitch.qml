import QtQuick
import Tavrel.App

// Smart routing or global proxy, as a two-segment pill. While connected a line under it says
// that a change applies at the next connection.
Column {
    id: modeSwitch

    spacing: 6

    OutboundModeModel {
        id: model
    }

    CapsuleToggle {
        anchors.horizontalCenter: parent.horizontalCenter
        items: ["智能分流", "全局代理"]
        selectedIndex: model.selectedIndex
        onChanged: index => model.choose(index)
    }

    Text {
        objectName: "outbound-mode-hint"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: model.hint.length > 0
        text: model.hint
        font: Theme.text.bodySmall.font
        color: Theme.text.bodySmall.color
    }
}
