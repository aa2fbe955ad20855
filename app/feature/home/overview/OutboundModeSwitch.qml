import QtQuick
import Tavrel.App

// Smart routing or global proxy, as a two-segment pill.
CapsuleToggle {
    id: modeSwitch

    items: ["智能分流", "全局代理"]
    selectedIndex: model.selectedIndex
    onChanged: index => model.choose(index)

    OutboundModeModel {
        id: model
    }
}
