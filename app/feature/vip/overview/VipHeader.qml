pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.App

// The membership page's header: back, the tier tabs (or "会员中心") and "我的订单".
Item {
    id: header

    property var groups: []
    property int tierIndex: 0
    property bool chips: false

    signal tierSelected(int index)
    signal ordersTapped()

    height: 56

    Item {
        id: back
        objectName: "vipBack"
        x: 8
        width: 40
        height: parent.height
        AppSvgIcon {
            anchors.centerIn: parent
            assetName: "assets/icons/arrow-back.svg"
            size: 22
            color: Theme.text.bodyMedium.color
        }
        TapHandler {
            onTapped: Navigator.pop()
        }
    }

    Text {
        anchors.left: back.right
        anchors.verticalCenter: parent.verticalCenter
        visible: header.groups.length === 0
        text: "会员中心"
        font.pixelSize: 18
        font.weight: Font.Bold
        color: Theme.text.bodyMedium.color
    }

    // The tabs: the program's tab row, one segment per tier, the chosen one lit in its colours.
    TabRow {
        id: track
        anchors.left: back.right
        anchors.right: orders.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        height: 40
        radius: 20
        visible: header.groups.length > 0 && !header.chips
        readonly property var style: header.groups.length > 0 ? header.groups[header.tierIndex].style : null
        labels: header.groups.map(group => group.name)
        current: header.tierIndex
        namePrefix: "vipTierTab_"
        trackColor: Theme.palette.veilTrack
        // The lit pill is the tier's own colour, as deep (light) as its words are on the page,
        // so it stands out of the track in every look; its label is written in the pill's ink.
        litColor: style ? style.readableAccent : "transparent"
        litInk: Theme.readableShade(Theme.palette.onAccent, litColor)
        ink: Theme.palette.textMuted
        labelSize: segment >= 72 ? 14 : 12
        labelWeight: Font.Bold
        onChosen: index => header.tierSelected(index)
    }

    // More tiers than the track can hold: separate chips in a row that scrolls sideways.
    ListView {
        id: chipRow
        objectName: "vipTierChips"
        anchors.left: back.right
        anchors.right: orders.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        height: 36
        visible: header.groups.length > 0 && header.chips
        orientation: ListView.Horizontal
        spacing: 8
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        currentIndex: header.tierIndex
        highlightFollowsCurrentItem: false
        model: header.chips ? header.groups : []
        delegate: Rectangle {
            id: chip
            required property int index
            required property var modelData
            readonly property bool chosen: index === header.tierIndex
            readonly property var style: modelData.style
            readonly property color body: Theme.text.bodyMedium.color
            width: Math.max(72, chipLabel.implicitWidth + 24)
            height: chipRow.height
            radius: height / 2
            color: chosen ? style.chosenFill : Theme.palette.veil
            border.color: chosen ? style.selectedBorder : "transparent"
            Behavior on color {
                ColorAnimation { duration: 220 }
            }
            Text {
                id: chipLabel
                anchors.centerIn: parent
                text: chip.modelData.name
                font.pixelSize: 14
                font.weight: chip.chosen ? Font.Bold : Font.Normal
                color: chip.chosen ? chip.style.readableAccent : Qt.rgba(chip.body.r, chip.body.g, chip.body.b, 0.65)
                Behavior on color {
                    ColorAnimation { duration: 220 }
                }
            }
            TapHandler {
                onTapped: header.tierSelected(chip.index)
            }
        }
        onCurrentIndexChanged: positionViewAtIndex(currentIndex, ListView.Contain)
    }

    Text {
        id: orders
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: "我的订单"
        font.pixelSize: 14
        color: Theme.palette.accentText
        TapHandler {
            onTapped: header.ordersTapped()
        }
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.components.dividerColor
    }
}
