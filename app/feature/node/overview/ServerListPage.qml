import QtQuick
import QtQuick.Controls.Basic
import Tavrel.App

// The region list: automatic selection or one line of one region, grouped by line group, with
// the outbound-mode switch on top. ServerListController decides what shows and what a tap does.
// (No "ComponentBehavior: Bound" here: the toolkit's list view of this version makes its header,
// footer and rows outside the page's creation context, and a bound component refuses that.)
Rectangle {
    id: page

    readonly property color accent: controller.accent
    readonly property color textColor: Theme.colors.onSurface
    readonly property color subText: Theme.colors.onSurfaceVariant
    readonly property color cardFill: Theme.palette.surfaceRaised
    readonly property color divider: Theme.components.dividerColor
    readonly property color cardBorder: Theme.palette.divider

    color: Theme.pageBackground

    ServerListController {
        id: controller
        dark: Theme.dark
        onCloseRequested: result => {
            choiceShield.pageClosed()
            Navigator.pop(result)
        }
    }

    // The gesture whose choice closed the list: its further clicks reach nothing of the page
    // the list uncovers.
    DialogClickShield {
        id: choiceShield
        item: page
    }

    // Gone from the stack: a choice that completes later closes nothing. (Covered is not gone:
    // shown again, the page still closes itself after a choice.)
    StackView.onRemoved: controller.detach()
    // After the first frame: load only a list that was never loaded.
    Timer {
        interval: 0
        running: true
        onTriggered: controller.firstFrame()
    }

    // The mark of a selected card or line: a ring that fills with a check when on.
    component SelectionMark: Rectangle {
        id: mark
        property bool on: false
        property color accent: "#526277"
        // An unselected ring is a control's ring (3:1 on the page), not a divider's hairline.
        property color offColor: Theme.palette.controlBorder
        property real checkSize: 14
        implicitWidth: 20
        implicitHeight: 20
        width: implicitWidth
        height: implicitHeight
        radius: width / 2
        color: "transparent"
        border.width: 1.35
        border.color: on ? accent : offColor
        Behavior on border.color { ColorAnimation { duration: 160 } }
        AppSvgIcon {
            anchors.centerIn: parent
            assetName: "assets/icons/check.svg"
            size: mark.checkSize
            color: mark.accent
            opacity: mark.on ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 160 } }
        }
    }

    // Top bar: back, the centred title, refresh.
    Item {
        id: topBar
        width: parent.width
        height: 56

        PageIconButton {
            objectName: "server-list-back"
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            assetName: "assets/icons/arrow-back.svg"
            color: page.textColor
            tooltip: "返回"
            onClicked: Navigator.pop()
        }
        Text {
            anchors.centerIn: parent
            text: "地区列表"
            font.pixelSize: 18
            font.weight: Font.Bold
            color: page.textColor
        }
        PageIconButton {
            objectName: "server-list-refresh"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            assetName: "assets/icons/refresh.svg"
            color: page.textColor
            tooltip: "刷新"
            onClicked: controller.refresh()
        }
    }

    // The brand loading switch: the loading view stays at least 1 s once it appeared.
    LoadingSwitcherModel {
        id: switcher
        isLoading: controller.loading
        minimumDuration: 1000
    }

    Item {
        anchors.top: topBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        BrandLoadingIndicator {
            visible: switcher.showLoading
            anchors.centerIn: parent
        }

        Item {
            anchors.fill: parent
            visible: !switcher.showLoading
            // The empty and error views share their layout.
            Column {
                visible: controller.view === ListPageView.Empty || controller.view === ListPageView.Error
                anchors.centerIn: parent
                width: parent.width - 64
                spacing: 10

                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 56
                    height: 56
                    radius: 18
                    color: Qt.rgba(page.accent.r, page.accent.g, page.accent.b, 0.12)
                    AppSvgIcon {
                        anchors.centerIn: parent
                        visible: controller.view === ListPageView.Empty
                        assetName: "assets/icons/block.svg"
                        size: 28
                        color: page.accent
                    }
                    AppSvgIcon {
                        anchors.centerIn: parent
                        visible: controller.view === ListPageView.Error
                        assetName: "assets/icons/warning.svg"
                        size: 26
                        color: Theme.colors.error
                    }
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: controller.view === ListPageView.Error ? "加载失败" : "暂无可用服务器"
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    color: page.textColor
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: controller.view === ListPageView.Error ? controller.errorText : "请稍后刷新地区列表"
                    font.pixelSize: 13
                    color: page.subText
                }
                AppButton {
                    objectName: "server-list-retry"
                    visible: controller.view === ListPageView.Error
                    anchors.horizontalCenter: parent.horizontalCenter
                    variant: "outlined"
                    text: "重新加载"
                    leftPadding: 40
                    onClicked: controller.refresh()
                    AppSvgIcon {
                        x: 16
                        anchors.verticalCenter: parent.verticalCenter
                        assetName: "assets/icons/refresh.svg"
                        size: 16
                        color: Theme.components.outlinedButton.foreground
                    }
                }
            }

            // Only the rows in view are made: a list of thousands of regions and lines opens
            // and scrolls as fast as a short one. The switch and the automatic card head it.
            // Its header, footer and rows reach the page by its ids (not bound: see the top).
            // qmllint disable unqualified
            ListView {
                id: list
                objectName: "server-list-rows"
                visible: controller.view === ListPageView.List
                anchors.fill: parent
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: controller.rows
                header: listHead
                footer: Item { width: list.width; height: 24 }
                delegate: rowDelegate
                reuseItems: true
            }
        }
    }

    Component {
        id: listHead
        Column {
            width: list.width
            topPadding: 8
            spacing: 12

            OutboundModeSwitch {
                anchors.horizontalCenter: parent.horizontalCenter
            }

            // Automatic selection.
            Rectangle {
                id: autoCard
                objectName: "auto-select-card"
                x: 16
                width: parent.width - 32
                height: 72
                radius: 16
                color: page.cardFill
                border.width: controller.autoSelected ? 1.4 : 1.0
                border.color: controller.autoSelected ? page.accent : page.cardBorder

                Rectangle {
                    id: sparkleTile
                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                    width: 40
                    height: 40
                    radius: 12
                    color: Qt.rgba(page.accent.r, page.accent.g, page.accent.b, 0.12)
                    AppSvgIcon {
                        anchors.centerIn: parent
                        assetName: "assets/icons/sparkle.svg"
                        size: 20
                        color: page.accent
                    }
                }
                Column {
                    anchors.left: sparkleTile.right
                    anchors.leftMargin: 12
                    anchors.right: badge.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 3
                    Text {
                        text: "智能选择"
                        font.pixelSize: 15
                        font.weight: Font.Bold
                        color: page.textColor
                    }
                    Text {
                        width: parent.width
                        elide: Text.ElideRight
                        text: "自动连接最优节点"
                        font.pixelSize: 12
                        color: page.subText
                    }
                }
                Rectangle {
                    id: badge
                    anchors.right: autoMark.left
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: badgeText.implicitWidth + 14
                    height: 20
                    radius: 10
                    color: Qt.rgba(page.accent.r, page.accent.g, page.accent.b, 0.14)
                    Text {
                        id: badgeText
                        anchors.centerIn: parent
                        text: "推荐"
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        color: page.accent
                    }
                }
                SelectionMark {
                    id: autoMark
                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    on: controller.autoSelected
                    accent: page.accent
                }
                TapHandler { onTapped: controller.chooseAuto() }
            }
            Item { width: 1; height: 0.1 }
        }
    }

    // One row: a section title, a card's header, or a line of an open card. A card is drawn
    // across its rows: each row shows its slice of one rounded, bordered rectangle.
    Component {
        id: rowDelegate
        Item {
            id: row
            required property int kind
            required property string key
            required property string title
            required property string subtitle
            required property string flag
            required property string lineId
            required property color lineColor
            required property bool compact
            required property bool last
            required property bool selected
            required property bool cardSelected

            readonly property real rowHeight: kind === ServerListRowKind.Section ? 34 : kind === ServerListRowKind.Header ? 60 : 44
            width: ListView.view ? ListView.view.width : 0
            height: rowHeight + (kind !== ServerListRowKind.Section && last ? 12 : 0)

            // The section title and a thin line filling the row.
            Item {
                visible: row.kind === ServerListRowKind.Section
                x: 16
                width: row.width - 32
                height: row.rowHeight
                Text {
                    id: sectionTitle
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 10
                    width: Math.min(implicitWidth, parent.width - 24)
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    text: row.kind === ServerListRowKind.Section ? row.title : ""
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: page.subText
                }
                Rectangle {
                    anchors.verticalCenter: sectionTitle.verticalCenter
                    anchors.left: sectionTitle.right
                    anchors.leftMargin: 8
                    anchors.right: parent.right
                    height: 1
                    color: page.divider
                }
            }

            // This row's slice of the card.
            Item {
                id: slice
                visible: row.kind !== ServerListRowKind.Section
                x: 16
                width: row.width - 32
                height: row.rowHeight
                clip: true
                readonly property real radius: 16
                Rectangle {
                    y: row.kind === ServerListRowKind.Header ? 0 : -slice.radius
                    width: parent.width
                    height: parent.height + (row.kind === ServerListRowKind.Header ? 0 : slice.radius) + (row.last ? 0 : slice.radius)
                    radius: slice.radius
                    color: page.cardFill
                    border.width: row.cardSelected ? 1.35 : 1.0
                    border.color: row.cardSelected ? page.accent : page.cardBorder
                }
            }

            // Header: flag, name, subtitle, mark or arrow. A compact card's header picks its line.
            Item {
                visible: row.kind === ServerListRowKind.Header
                x: 16
                width: row.width - 32
                height: row.rowHeight
                CountryFlag {
                    id: flagTile
                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                    source: row.flag
                }
                Column {
                    anchors.left: flagTile.right
                    anchors.leftMargin: 12
                    anchors.right: headerEnd.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Text {
                        width: parent.width
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        text: row.kind === ServerListRowKind.Header ? row.title : ""
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        color: page.textColor
                    }
                    Text {
                        width: parent.width
                        visible: text !== ""
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        text: row.subtitle
                        font.pixelSize: 12
                        color: page.subText
                    }
                }
                Item {
                    id: headerEnd
                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    width: 20
                    height: 20
                    SelectionMark {
                        visible: row.compact
                        on: row.selected
                        accent: page.accent
                    }
                    AppSvgIcon {
                        visible: !row.compact
                        anchors.centerIn: parent
                        assetName: "assets/icons/chevron-down.svg"
                        size: 18
                        color: page.subText
                    }
                }
                TapHandler {
                    enabled: row.kind === ServerListRowKind.Header && row.compact
                    onTapped: controller.chooseLine(row.key, row.lineId)
                }
            }

            // A line of an open card.
            Item {
                id: lineRow
                readonly property bool selected: row.selected
                visible: row.kind === ServerListRowKind.Line
                x: 16
                width: row.width - 32
                height: row.rowHeight
                Rectangle {
                    anchors.fill: parent
                    anchors.leftMargin: 1
                    anchors.rightMargin: 1
                    color: row.selected ? Qt.rgba(page.accent.r, page.accent.g, page.accent.b, 0.08) : "transparent"
                }
                Rectangle {
                    x: 40
                    width: parent.width - 54
                    height: 1
                    color: page.divider
                    opacity: 0.6
                }
                Rectangle {
                    id: dot
                    x: 48
                    anchors.verticalCenter: parent.verticalCenter
                    width: 8
                    height: 8
                    radius: 4
                    color: row.lineColor
                }
                Text {
                    anchors.left: dot.right
                    anchors.leftMargin: 10
                    anchors.right: lineMark.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    text: row.kind === ServerListRowKind.Line ? row.title : ""
                    font.pixelSize: 14
                    font.weight: row.selected ? Font.Bold : Font.Normal
                    color: page.textColor
                }
                SelectionMark {
                    id: lineMark
                    anchors.right: parent.right
                    anchors.rightMargin: 15
                    anchors.verticalCenter: parent.verticalCenter
                    implicitWidth: 17
                    implicitHeight: 17
                    checkSize: 12
                    on: row.selected
                    accent: page.accent
                }
                TapHandler {
                    enabled: row.kind === ServerListRowKind.Line
                    onTapped: controller.chooseLine(row.key, row.lineId)
                }
            }
        }
    }
}
