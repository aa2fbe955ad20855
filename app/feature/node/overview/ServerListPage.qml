pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tavrel.App

// The region list: automatic selection or one line of one region, grouped by line group, with
// the outbound-mode switch on top. ServerListController decides what shows and what a tap does.
Rectangle {
    id: page

    readonly property color accent: controller.accent
    readonly property color textColor: Theme.colors.onSurface
    readonly property color subText: Theme.colors.onSurfaceVariant
    readonly property color cardFill: Theme.dark ? Qt.lighter(Theme.colors.surface, 1.25) : Theme.palette.white
    readonly property color divider: Theme.components.dividerColor
    readonly property color cardBorder: Theme.palette.hairline

    color: Theme.pageBackground

    ServerListController {
        id: controller
        dark: Theme.dark
        onCloseRequested: result => Navigator.pop(result)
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
        property color offColor: Theme.palette.slate300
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

            Flickable {
                id: list
                visible: controller.view === ListPageView.List
                anchors.fill: parent
                contentHeight: column.implicitHeight + 32
                clip: true
                boundsBehavior: Flickable.StopAtBounds

                Column {
                    id: column
                    x: 16
                    y: 8
                    width: list.width - 32
                    spacing: 12

                    OutboundModeSwitch {
                        anchors.horizontalCenter: parent.horizontalCenter
                    }

                    // Automatic selection.
                    Rectangle {
                        id: autoCard
                        objectName: "auto-select-card"
                        width: column.width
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
                            offColor: page.divider
                        }
                        TapHandler { onTapped: controller.chooseAuto() }
                    }

                    Repeater {
                        model: controller.sections
                        delegate: Column {
                            id: section
                            required property var modelData
                            width: column.width
                            spacing: 10

                            // The section title and a thin line filling the row.
                            Row {
                                width: section.width
                                spacing: 8
                                topPadding: 6
                                Text {
                                    id: sectionTitle
                                    text: section.modelData.title
                                    font.pixelSize: 13
                                    font.weight: Font.DemiBold
                                    color: page.subText
                                }
                                Rectangle {
                                    anchors.verticalCenter: sectionTitle.verticalCenter
                                    width: section.width - sectionTitle.width - 8
                                    height: 1
                                    color: page.divider
                                }
                            }

                            Repeater {
                                model: section.modelData.regions
                                delegate: Rectangle {
                                    id: card
                                    required property var modelData
                                    readonly property bool compact: modelData.compact
                                    readonly property bool selected: controller.selectedRegions[modelData.key] === true
                                    width: section.width
                                    height: cardColumn.implicitHeight
                                    radius: 16
                                    color: page.cardFill
                                    border.width: selected ? 1.35 : 1.0
                                    border.color: selected ? page.accent : page.cardBorder

                                    Column {
                                        id: cardColumn
                                        width: parent.width

                                        // Header: flag, name, subtitle, mark or arrow.
                                        Item {
                                            width: parent.width
                                            height: 60
                                            CountryFlag {
                                                id: flag
                                                x: 14
                                                anchors.verticalCenter: parent.verticalCenter
                                                isoCode: card.modelData.isoCode
                                            }
                                            Column {
                                                anchors.left: flag.right
                                                anchors.leftMargin: 12
                                                anchors.right: headerEnd.left
                                                anchors.rightMargin: 8
                                                anchors.verticalCenter: parent.verticalCenter
                                                spacing: 2
                                                Text {
                                                    width: parent.width
                                                    elide: Text.ElideRight
                                                    maximumLineCount: 1
                                                    text: card.modelData.countryName
                                                    font.pixelSize: 15
                                                    font.weight: Font.DemiBold
                                                    color: page.textColor
                                                }
                                                Text {
                                                    width: parent.width
                                                    visible: text !== ""
                                                    elide: Text.ElideRight
                                                    maximumLineCount: 1
                                                    text: card.modelData.subtitle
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
                                                    visible: card.compact
                                                    on: card.selected
                                                    accent: page.accent
                                                    offColor: page.divider
                                                }
                                                AppSvgIcon {
                                                    visible: !card.compact
                                                    anchors.centerIn: parent
                                                    assetName: "assets/icons/chevron-down.svg"
                                                    size: 18
                                                    color: page.subText
                                                }
                                            }
                                            TapHandler {
                                                enabled: card.compact
                                                onTapped: controller.chooseLine(card.modelData.key,
                                                                                card.modelData.lines[0].lineId)
                                            }
                                        }

                                        // Lines of an open card, always shown.
                                        Repeater {
                                            model: card.compact ? [] : card.modelData.lines
                                            delegate: Rectangle {
                                                id: lineRow
                                                required property var modelData
                                                readonly property bool selected: controller.selectedLines[modelData.lineId] === true
                                                width: cardColumn.width
                                                height: 44
                                                color: selected
                                                       ? Qt.rgba(page.accent.r, page.accent.g, page.accent.b, 0.08)
                                                       : "transparent"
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
                                                    color: lineRow.modelData.color
                                                }
                                                Text {
                                                    anchors.left: dot.right
                                                    anchors.leftMargin: 10
                                                    anchors.right: lineMark.left
                                                    anchors.rightMargin: 8
                                                    anchors.verticalCenter: parent.verticalCenter
                                                    elide: Text.ElideRight
                                                    maximumLineCount: 1
                                                    text: lineRow.modelData.name
                                                    font.pixelSize: 14
                                                    font.weight: lineRow.selected ? Font.Bold : Font.Normal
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
                                                    on: lineRow.selected
                                                    accent: page.accent
                                                    offColor: page.divider
                                                }
                                                TapHandler {
                                                    onTapped: controller.chooseLine(card.modelData.key,
                                                                                    lineRow.modelData.lineId)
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
        }
    }
}
