pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tavrel.App

// One tier's page of the membership pager: the benefit comparison over every tier, this
// tier's packages, the payment channels (face B) and the footer lines. A pull refreshes.
CustomRefreshIndicator {
    id: tierPage

    property var tier: ({})
    property var allGroups: []
    property var comparison: ({})
    property int chosenPackage: 0
    property bool showChannels: true
    property int channelView: VipPageController.ChannelsLoading
    property var channels: []
    property string selectedChannelId: ""
    property bool rowsLocked: false

    signal packageTapped(int index)
    signal channelTapped(int index)
    signal refreshRequested()

    readonly property var tierStyle: tier && tier.style ? tier.style : null
    readonly property color muted: Theme.colors.onSurfaceVariant
    readonly property color grey: Theme.components.dividerColor

    flickable: scroller
    onRefresh: tierPage.refreshRequested()

    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: column.height + 24
        boundsBehavior: Flickable.DragOverBounds
        clip: true

        Column {
            id: column
            x: 16
            y: 12
            width: scroller.width - 32
            spacing: 14

            // Benefit comparison.
            Rectangle {
                width: parent.width
                height: comparisonColumn.height + 24
                radius: 14
                color: Theme.colors.surface
                border.color: tierPage.grey
                Column {
                    id: comparisonColumn
                    x: 12
                    y: 12
                    width: parent.width - 24
                    spacing: 6
                    Row {
                        spacing: 6
                        Text {
                            text: "会员权益对比"
                            font.pixelSize: 15
                            font.weight: Font.Bold
                            color: Theme.text.bodyMedium.color
                        }
                        AppSvgIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            assetName: "assets/icons/compare-arrows.svg"
                            size: 16
                            color: Theme.text.bodyMedium.color
                        }
                    }
                    Flickable {
                        id: table
                        readonly property int tiers: Math.max(1, (tierPage.comparison.headers || []).length)
                        readonly property real columnWidth: Math.max(82, (width - 82) / tiers)
                        width: parent.width
                        height: tableColumn.height
                        contentWidth: Math.max(width, 82 + tiers * columnWidth)
                        flickableDirection: Flickable.HorizontalFlick
                        interactive: contentWidth > width
                        clip: true
                        Column {
                            id: tableColumn
                            width: table.contentWidth
                            Row {
                                Item { width: 82; height: 28 }
                                Repeater {
                                    model: tierPage.comparison.headers || []
                                    Text {
                                        required property var modelData
                                        width: table.columnWidth
                                        height: 28
                                        horizontalAlignment: Text.AlignHCenter
                                        verticalAlignment: Text.AlignVCenter
                                        text: modelData.text
                                        font.weight: Font.Bold
                                        color: modelData.color
                                    }
                                }
                            }
                            Repeater {
                                model: tierPage.comparison.rows || []
                                Rectangle {
                                    id: benefitRow
                                    required property var modelData
                                    width: table.contentWidth
                                    height: 30
                                    radius: 6
                                    color: modelData.striped ? Theme.palette.stripe : "transparent"
                                    Row {
                                        Text {
                                            width: 82
                                            height: 30
                                            verticalAlignment: Text.AlignVCenter
                                            leftPadding: 6
                                            text: benefitRow.modelData.label
                                            font.pixelSize: 12
                                            color: tierPage.muted
                                        }
                                        Repeater {
                                            model: benefitRow.modelData.cells
                                            Item {
                                                id: cell
                                                required property var modelData
                                                width: table.columnWidth
                                                height: 30
                                                Rectangle {
                                                    anchors.centerIn: parent
                                                    visible: cell.modelData.pill
                                                    width: cellText.implicitWidth + 14
                                                    height: 22
                                                    radius: 11
                                                    color: cell.modelData.pillFill
                                                    border.color: cell.modelData.pillBorder
                                                }
                                                Text {
                                                    id: cellText
                                                    anchors.centerIn: parent
                                                    width: Math.min(implicitWidth, 82)
                                                    elide: Text.ElideRight
                                                    text: cell.modelData.text
                                                    font.pixelSize: 12
                                                    font.weight: Font.Bold
                                                    color: cell.modelData.color
                                                }
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }

            // The packages.
            Item {
                width: parent.width
                height: 100
                visible: (tierPage.tier.packages || []).length === 0
                Text {
                    anchors.centerIn: parent
                    text: "暂无套餐"
                    color: tierPage.muted
                }
            }
            Grid {
                id: grid
                readonly property int cols: width >= 300 ? 3 : 2
                width: parent.width
                columns: cols
                spacing: 8
                visible: (tierPage.tier.packages || []).length > 0
                Repeater {
                    model: tierPage.tier.packages || []
                    VipPackageCard {
                        required property int index
                        required property var modelData
                        width: (grid.width - (grid.cols - 1) * grid.spacing) / grid.cols
                        height: 138
                        pkg: modelData
                        chosen: index === tierPage.chosenPackage
                        tierStyle: tierPage.tierStyle
                        onTapped: tierPage.packageTapped(index)
                    }
                }
            }

            // The payment channels.
            Column {
                width: parent.width
                spacing: 8
                visible: tierPage.showChannels
                Text {
                    text: "选择支付方式"
                    font.pixelSize: 13
                    color: tierPage.muted
                }
                Rectangle {
                    width: parent.width
                    height: tierPage.channelView === VipPageController.ChannelsLoading ? 60
                          : tierPage.channels.length === 0 ? 60 : tierPage.channels.length * 50
                    radius: 12
                    color: Theme.colors.surface
                    border.color: tierPage.grey
                    clip: true
                    BusyIndicator {
                        anchors.centerIn: parent
                        width: 20
                        height: 20
                        visible: tierPage.channelView === VipPageController.ChannelsLoading
                        running: visible
                    }
                    Text {
                        anchors.centerIn: parent
                        visible: tierPage.channelView === VipPageController.ChannelList && tierPage.channels.length === 0
                        text: "暂无可用支付渠道"
                        color: tierPage.muted
                    }
                    Column {
                        id: channelColumn
                        width: parent.width
                        visible: tierPage.channelView === VipPageController.ChannelList
                        Repeater {
                            model: tierPage.channelView === VipPageController.ChannelList ? tierPage.channels : []
                            Rectangle {
                                id: channelRow
                                required property int index
                                required property var modelData
                                readonly property bool chosen: modelData.id === tierPage.selectedChannelId
                                objectName: "vipChannel-" + modelData.name
                                width: channelColumn.width
                                height: 50
                                color: chosen && tierPage.tierStyle
                                       ? tierPage.tierStyle.chosenRowFill
                                       : "transparent"
                                border.color: chosen && tierPage.tierStyle ? tierPage.tierStyle.selectedBorder : "transparent"
                                opacity: tierPage.rowsLocked ? 0.6 : 1
                                Behavior on color { ColorAnimation { duration: 180 } }
                                Rectangle {
                                    id: mark
                                    x: 12
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 26
                                    height: 26
                                    radius: 7
                                    color: Qt.rgba(channelRow.modelData.markColor.r, channelRow.modelData.markColor.g,
                                                   channelRow.modelData.markColor.b, channelRow.chosen ? 0.12 : 0.08)
                                    border.color: Qt.rgba(channelRow.modelData.markColor.r, channelRow.modelData.markColor.g,
                                                          channelRow.modelData.markColor.b, 0.16)
                                    Text {
                                        anchors.centerIn: parent
                                        text: channelRow.modelData.letter
                                        font.pixelSize: 13
                                        font.weight: Font.Bold
                                        color: channelRow.modelData.markColor
                                    }
                                }
                                Text {
                                    anchors.left: mark.right
                                    anchors.leftMargin: 10
                                    anchors.right: ring.left
                                    anchors.rightMargin: 10
                                    anchors.verticalCenter: parent.verticalCenter
                                    elide: Text.ElideRight
                                    text: channelRow.modelData.name
                                    font.pixelSize: 14
                                    font.weight: channelRow.chosen ? Font.Bold : Font.Medium
                                    color: channelRow.chosen && tierPage.tierStyle ? tierPage.tierStyle.readableAccent
                                                                                  : Theme.text.bodyMedium.color
                                }
                                Rectangle {
                                    id: ring
                                    anchors.right: parent.right
                                    anchors.rightMargin: 14
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 18
                                    height: 18
                                    radius: 9
                                    color: "transparent"
                                    border.width: 1.3
                                    border.color: channelRow.chosen && tierPage.tierStyle ? tierPage.tierStyle.readableAccent : Theme.palette.controlBorder
                                    Rectangle {
                                        anchors.centerIn: parent
                                        width: 8
                                        height: 8
                                        radius: 4
                                        visible: channelRow.chosen
                                        color: tierPage.tierStyle ? tierPage.tierStyle.readableAccent : "transparent"
                                    }
                                }
                                Rectangle {
                                    anchors.bottom: parent.bottom
                                    x: 12
                                    width: parent.width - 24
                                    height: 1
                                    visible: channelRow.index < tierPage.channels.length - 1
                                    color: tierPage.grey
                                }
                                TapHandler {
                                    enabled: !tierPage.rowsLocked
                                    onTapped: tierPage.channelTapped(channelRow.index)
                                }
                            }
                        }
                    }
                }
            }

            Column {
                width: parent.width
                spacing: 4
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "欢迎先试用再付费"
                    font.pixelSize: 12
                    color: tierPage.muted
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Tavrel是加密工具，请合理合法使用"
                    font.pixelSize: 12
                    color: tierPage.muted
                }
            }
        }
    }
}
