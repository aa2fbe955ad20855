pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tavrel.App

// "/security", opened only by its route: the protection status and switch, today's counts,
// the protection features and the recent blocks. Nothing in the client blocks hosts, so the
// counts read 0 and the recent blocks are empty; SecurityScreenController decides.
Rectangle {
    id: page

    readonly property color cardColor: Theme.components.card.color
    readonly property color bodyText: Theme.text.bodyMedium.color
    readonly property color secondaryText: Theme.text.bodySmall.color
    readonly property color divider: Theme.components.dividerColor

    // A tone's ink: the shade of its colour that reads as words on the cards of this theme.
    function toneColor(tone) {
        return tone === "red" ? Theme.palette.dangerText : tone === "orange" ? Theme.palette.warningText : tone === "purple" ? Theme.palette.accentText : Theme.palette.metricPrimaryText
    }

    color: Theme.pageBackground

    SecurityScreenController {
        id: controller
    }

    Item {
        id: topBar
        width: parent.width
        height: 52
        AbstractButton {
            objectName: "security-back"
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 32
            height: 32
            onClicked: Navigator.pop()
            background: Item {}
            contentItem: AppSvgIcon {
                assetName: "assets/icons/arrow-back.svg"
                size: 20
                color: page.bodyText
            }
        }
        Text {
            anchors.centerIn: parent
            text: "安全防护"
            font.pixelSize: 17
            font.bold: true
            color: page.bodyText
        }
    }

    Flickable {
        anchors.top: topBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: body.height + 32
        clip: true

        Column {
            id: body
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 24

            // Status card.
            Rectangle {
                objectName: "security-status"
                width: parent.width
                height: statusColumn.height + 40
                radius: 20
                gradient: Gradient {
                    GradientStop { position: 0; color: controller.protectedNow ? Theme.palette.successSolid : Theme.palette.neutralSolid }
                    GradientStop { position: 1; color: Qt.darker(controller.protectedNow ? Theme.palette.successSolid : Theme.palette.neutralSolid, 1.2) }
                }
                Column {
                    id: statusColumn
                    anchors.centerIn: parent
                    width: parent.width - 40
                    spacing: 8
                    AppSvgIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        assetName: controller.protectedNow ? "assets/icons/shield-solid.svg" : "assets/icons/shield-outline.svg"
                        size: 48
                        color: "white"
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: controller.statusTitle
                        font.pixelSize: 20
                        font.bold: true
                        color: "white"
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: controller.statusText
                        font.pixelSize: 13
                        color: "white"
                    }
                }
            }

            // Switch card.
            Rectangle {
                width: parent.width
                height: 72
                radius: 16
                color: page.cardColor
                AppSvgIcon {
                    id: switchIcon
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    assetName: "assets/icons/shield-solid.svg"
                    size: 24
                    color: Theme.palette.info
                }
                Column {
                    anchors.left: switchIcon.right
                    anchors.leftMargin: 12
                    anchors.right: protectionSwitch.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Text {
                        text: "实时防护"
                        font.pixelSize: 15
                        font.bold: true
                        color: page.bodyText
                    }
                    Text {
                        width: parent.width
                        elide: Text.ElideRight
                        text: "自动拦截恶意网站、广告和跟踪器"
                        font.pixelSize: 12
                        color: page.secondaryText
                    }
                }
                AppSwitch {
                    id: protectionSwitch
                    objectName: "security-switch"
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    checked: controller.protectionOn
                    onToggled: snackBar.show(controller.setProtection(checked), checked)
                }
            }

            // Today's counts.
            Column {
                width: parent.width
                spacing: 12
                Text {
                    text: "今日拦截统计"
                    font.pixelSize: 16
                    font.bold: true
                    color: page.bodyText
                }
                Grid {
                    width: parent.width
                    columns: 2
                    spacing: 12
                    Repeater {
                        model: controller.stats
                        delegate: Rectangle {
                            id: stat
                            required property var modelData
                            width: (body.width - 12) / 2
                            height: 96
                            radius: 16
                            color: page.cardColor
                            Column {
                                anchors.centerIn: parent
                                spacing: 4
                                AppSvgIcon {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    assetName: stat.modelData.icon
                                    size: 22
                                    color: page.toneColor(stat.modelData.tone)
                                }
                                Text {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: stat.modelData.count
                                    font.pixelSize: 22
                                    font.bold: true
                                    color: page.toneColor(stat.modelData.tone)
                                }
                                Text {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: stat.modelData.label
                                    font.pixelSize: 12
                                    color: page.secondaryText
                                }
                            }
                        }
                    }
                }
            }

            // Protection features: always shown as active.
            Column {
                width: parent.width
                spacing: 12
                Text {
                    text: "防护功能"
                    font.pixelSize: 16
                    font.bold: true
                    color: page.bodyText
                }
                Rectangle {
                    width: parent.width
                    height: features.height
                    radius: 16
                    color: page.cardColor
                    Column {
                        id: features
                        width: parent.width
                        Repeater {
                            model: [
                                { icon: "assets/icons/shield-solid.svg", title: "恶意软件防护", text: "实时检测和拦截恶意软件" },
                                { icon: "assets/icons/block.svg", title: "广告拦截", text: "屏蔽烦人的广告和弹窗" },
                                { icon: "assets/icons/eye-off.svg", title: "隐私保护", text: "阻止网站跟踪您的行为" },
                                { icon: "assets/icons/dns.svg", title: "DNS过滤", text: "过滤恶意和钓鱼网站" }
                            ]
                            delegate: Item {
                                id: feature
                                required property var modelData
                                width: features.width
                                height: 60
                                AppSvgIcon {
                                    id: featureIcon
                                    x: 16
                                    anchors.verticalCenter: parent.verticalCenter
                                    assetName: feature.modelData.icon
                                    size: 22
                                    color: Theme.palette.success
                                }
                                Column {
                                    anchors.left: featureIcon.right
                                    anchors.leftMargin: 12
                                    anchors.right: featureCheck.left
                                    anchors.verticalCenter: parent.verticalCenter
                                    Text {
                                        text: feature.modelData.title
                                        font.pixelSize: 14
                                        font.bold: true
                                        color: page.bodyText
                                    }
                                    Text {
                                        text: feature.modelData.text
                                        font.pixelSize: 12
                                        color: page.secondaryText
                                    }
                                }
                                AppSvgIcon {
                                    id: featureCheck
                                    anchors.right: parent.right
                                    anchors.rightMargin: 16
                                    anchors.verticalCenter: parent.verticalCenter
                                    assetName: "assets/icons/check.svg"
                                    size: 18
                                    color: Theme.palette.success
                                }
                            }
                        }
                    }
                }
            }

            // Recent blocks: none, as nothing is blocked.
            Column {
                width: parent.width
                spacing: 12
                Text {
                    text: "最近拦截"
                    font.pixelSize: 16
                    font.bold: true
                    color: page.bodyText
                }
                Rectangle {
                    width: parent.width
                    height: Math.max(64, blocks.height)
                    radius: 16
                    color: page.cardColor
                    Text {
                        visible: controller.recentBlocks.length === 0
                        anchors.centerIn: parent
                        text: controller.recentBlocksEmptyText
                        font.pixelSize: 13
                        color: page.secondaryText
                    }
                    Column {
                        id: blocks
                        width: parent.width
                        Repeater {
                            model: controller.recentBlocks
                            delegate: Item {
                                id: block
                                required property var modelData
                                width: blocks.width
                                height: 56
                                AppSvgIcon {
                                    id: blockIcon
                                    x: 16
                                    anchors.verticalCenter: parent.verticalCenter
                                    assetName: "assets/icons/block.svg"
                                    size: 20
                                    color: page.toneColor(block.modelData.tone)
                                }
                                Column {
                                    anchors.left: blockIcon.right
                                    anchors.leftMargin: 12
                                    anchors.verticalCenter: parent.verticalCenter
                                    Text {
                                        text: block.modelData.host
                                        font.pixelSize: 14
                                        font.bold: true
                                        color: page.bodyText
                                    }
                                    Text {
                                        text: block.modelData.category
                                        font.pixelSize: 12
                                        color: page.toneColor(block.modelData.tone)
                                    }
                                }
                                Text {
                                    anchors.right: parent.right
                                    anchors.rightMargin: 16
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: block.modelData.time
                                    font.pixelSize: 12
                                    color: page.secondaryText
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // The page's own snack bar at the bottom: green when turned on, orange when turned off.
    Rectangle {
        id: snackBar
        objectName: "security-snack-bar"
        property alias text: snackText.text
        function show(message, on) {
            snackText.text = message
            color = on ? Theme.palette.successSolid : Theme.palette.warningSolid
            visible = true
            hideTimer.restart()
        }
        visible: false
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 32
        height: 48
        radius: 8
        Text {
            id: snackText
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            font.pixelSize: 14
            color: "white"
        }
        Timer {
            id: hideTimer
            interval: 4000
            onTriggered: snackBar.visible = false
        }
    }
}
