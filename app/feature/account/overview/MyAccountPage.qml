pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Shapes
import Tavrel.App

// "/my-account": who is signed in (avatar, facts with copy actions) and the account's devices,
// where another device can be signed out. Follows the light/dark theme; MyAccountPageController
// decides every text, colour and row.
Rectangle {
    id: page

    readonly property color cardColor: Theme.components.card.color
    readonly property color divider: Theme.components.dividerColor
    readonly property color bodyText: Theme.text.bodyMedium.color
    readonly property color secondaryText: Theme.text.bodySmall.color
    readonly property color accent: Theme.palette.accent

    color: Theme.pageBackground

    MyAccountPageController {
        id: controller
    }

    // Top bar: back, title, gear.
    Rectangle {
        id: topBar
        width: parent.width
        height: 52
        color: page.cardColor
        z: 1
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: page.divider
        }
        AbstractButton {
            objectName: "my-account-back"
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 32
            height: 32
            onClicked: Navigator.pop()
            contentItem: AppSvgIcon {
                assetName: "assets/icons/arrow-back.svg"
                size: 20
                color: page.bodyText
            }
            background: Item {}
        }
        Text {
            anchors.centerIn: parent
            text: "我的账户"
            font.pixelSize: 17
            font.weight: Font.DemiBold
            color: page.bodyText
        }
        AbstractButton {
            objectName: "my-account-settings"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 32
            height: 32
            onClicked: Navigator.push("/settings")
            contentItem: AppSvgIcon {
                assetName: "assets/icons/settings-gear.svg"
                size: 20
                color: page.bodyText
            }
            background: Item {}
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
            spacing: 16

            // Avatar section.
            Column {
                width: parent.width
                spacing: 8

                Rectangle {
                    id: ring
                    objectName: "my-account-avatar"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 72
                    height: 72
                    radius: 36
                    color: "transparent"
                    // The ring's gradient runs top left to bottom right, or left to right.
                    Shape {
                        anchors.fill: parent
                        ShapePath {
                            strokeWidth: 0
                            strokeColor: "transparent"
                            fillGradient: LinearGradient {
                                x1: 0
                                y1: controller.gradientDiagonal ? 0 : 36
                                x2: 72
                                y2: controller.gradientDiagonal ? 72 : 36
                                GradientStop { position: 0; color: controller.gradientStart }
                                GradientStop { position: 1; color: controller.gradientEnd }
                            }
                            PathAngleArc {
                                centerX: 36
                                centerY: 36
                                radiusX: 36
                                radiusY: 36
                                startAngle: 0
                                sweepAngle: 360
                            }
                        }
                    }
                    Rectangle {
                        anchors.fill: parent
                        anchors.margins: 3
                        radius: width / 2
                        color: page.cardColor
                        Text {
                            anchors.centerIn: parent
                            text: controller.avatarLetter
                            font.pixelSize: 28
                            font.weight: Font.Bold
                            color: Theme.readableShade(controller.initialColor, page.cardColor)
                        }
                    }
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: controller.name
                    font.pixelSize: 20
                    font.weight: Font.DemiBold
                    color: page.bodyText
                }
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: controller.badgeText !== ""
                    width: badge.implicitWidth + 16
                    height: badge.implicitHeight + 6
                    radius: 10
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: controller.gradientStart }
                        GradientStop { position: 1; color: controller.gradientEnd }
                    }
                    Text {
                        id: badge
                        anchors.centerIn: parent
                        text: controller.badgeText
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        color: "white"
                    }
                }
            }

            // Information card.
            Rectangle {
                width: parent.width
                height: infoColumn.height
                radius: 16
                color: page.cardColor
                border.width: 1
                border.color: Qt.rgba(page.divider.r, page.divider.g, page.divider.b, 0.5)

                Column {
                    id: infoColumn
                    width: parent.width
                    Repeater {
                        model: controller.infoRows
                        delegate: Item {
                            id: infoRow
                            required property var modelData
                            required property int index
                            width: infoColumn.width
                            height: 48
                            Rectangle {
                                visible: infoRow.index > 0
                                x: 16
                                width: parent.width - 32
                                height: 1
                                color: Qt.rgba(page.divider.r, page.divider.g, page.divider.b, 0.5)
                            }
                            Text {
                                anchors.left: parent.left
                                anchors.leftMargin: 16
                                anchors.verticalCenter: parent.verticalCenter
                                text: infoRow.modelData.label
                                font.pixelSize: 13
                                color: page.secondaryText
                            }
                            Row {
                                anchors.right: parent.right
                                anchors.rightMargin: 16
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 6
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: infoRow.modelData.value
                                    font.pixelSize: 14
                                    font.weight: Font.Medium
                                    color: page.bodyText
                                }
                                AbstractButton {
                                    objectName: "copy-" + infoRow.modelData.label
                                    visible: infoRow.modelData.copyable
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 24
                                    height: 24
                                    onClicked: controller.copy(infoRow.modelData.value)
                                    contentItem: AppSvgIcon {
                                        assetName: "assets/icons/copy.svg"
                                        size: 14
                                        color: page.secondaryText
                                    }
                                    background: Item {}
                                }
                            }
                        }
                    }
                }
            }

            MyAccountDeviceCard {
                width: parent.width
                view: controller.deviceView
                loading: controller.devicesLoading
                devices: controller.devices
                onRetry: controller.retryDevices()
                onRevoke: (id, name) => controller.revokeDevice(id, name)
            }
        }
    }
}
