pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.App

// "/trial": the new-user gift. TrialPageController claims it through the service and opens
// the success page only after the service granted it; the figures are the service's offer.
Rectangle {
    id: page

    color: Theme.pageBackground

    TrialPageController {
        id: controller
    }

    Rectangle {
        id: header
        width: parent.width
        height: 56
        color: Theme.palette.surface
        Row {
            anchors.verticalCenter: parent.verticalCenter
            x: 12
            spacing: 8
            Rectangle {
                objectName: "trialBack"
                width: 32
                height: 32
                radius: 6
                color: backTap.pressed ? Qt.rgba(0.5, 0.5, 0.5, 0.15) : "transparent"
                AppSvgIcon {
                    anchors.centerIn: parent
                    assetName: "assets/icons/arrow-back.svg"
                    size: 16
                    color: Theme.palette.textStrong
                }
                TapHandler {
                    id: backTap
                    onTapped: controller.back()
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "新用户福利"
                color: Theme.palette.textStrong
                font.pixelSize: 17
                font.weight: Font.Medium
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.palette.neutralLine
        }
    }

    Flickable {
        anchors.top: header.bottom
        anchors.bottom: bottomBar.top
        width: parent.width
        contentHeight: body.height + 48
        clip: true

        Column {
            id: body
            y: 24
            x: 20
            width: parent.width - 40
            spacing: 20

            Item {
                width: parent.width
                height: 140
                Rectangle {
                    id: giftCircle
                    property real t
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 10 - 10 * t
                    width: 120
                    height: 120
                    radius: 60
                    color: Theme.palette.accentTint
                    border.width: 6
                    border.color: Theme.palette.accentHalo
                    AppSvgIcon {
                        anchors.centerIn: parent
                        preset: AppIcons.faGift()
                        size: 56
                        color: Theme.palette.action
                    }
                    SequentialAnimation on t {
                        running: WindowExposure.exposed
                        loops: Animation.Infinite
                        NumberAnimation { from: 0; to: 1; duration: 3000; easing.type: Easing.InOutSine }
                        NumberAnimation { from: 1; to: 0; duration: 3000; easing.type: Easing.InOutSine }
                    }
                }
            }

            Column {
                width: parent.width
                spacing: 8
                Text {
                    objectName: "trialOfferTitle"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: controller.offerTitle
                    color: Theme.palette.text
                    font.pixelSize: 24
                    font.weight: Font.Bold
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: "新用户专享，立即体验VIP特权"
                    color: Theme.palette.textNeutral
                    font.pixelSize: 14
                }
            }

            Column {
                width: parent.width
                spacing: 10
                Repeater {
                    model: [
                        { icon: AppIcons.faGlobe(), title: "全球优质节点", description: "多地区高速节点任意切换" },
                        { icon: AppIcons.faBolt(), title: "极速稳定连接", description: "专属带宽通道加速体验" },
                        { icon: AppIcons.faHeadset(), title: "优先客服支持", description: "专业客服快速解决问题" }
                    ]
                    delegate: Rectangle {
                        id: benefit
                        required property var modelData
                        width: parent.width
                        height: 64
                        radius: 12
                        color: Theme.palette.surface
                        Rectangle {
                            id: benefitIcon
                            x: 16
                            anchors.verticalCenter: parent.verticalCenter
                            width: 32
                            height: 32
                            radius: 16
                            color: Theme.palette.accentTint
                            AppSvgIcon {
                                anchors.centerIn: parent
                                preset: benefit.modelData.icon
                                size: 14
                                color: Theme.palette.action
                            }
                        }
                        Column {
                            anchors.left: benefitIcon.right
                            anchors.leftMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 2
                            Text {
                                text: benefit.modelData.title
                                color: Theme.palette.text
                                font.pixelSize: 15
                                font.weight: Font.Medium
                            }
                            Text {
                                text: benefit.modelData.description
                                color: Theme.palette.textNeutral
                                font.pixelSize: 12
                            }
                        }
                    }
                }
            }

            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 6
                AppSvgIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    preset: AppIcons.faClock()
                }
                Text {
                    objectName: "trialValidity"
                    text: controller.validityText
                    color: Theme.palette.textNeutral
                    font.pixelSize: 13
                }
            }
        }
    }

    Rectangle {
        id: bottomBar
        anchors.bottom: parent.bottom
        width: parent.width
        height: 100
        color: Theme.palette.surface
        Rectangle {
            width: parent.width
            height: 1
            color: Theme.palette.neutralLine
        }
        Rectangle {
            id: claimButton
            objectName: "trialClaimButton"
            x: 20
            y: 16
            width: parent.width - 40
            height: 48
            radius: 8
            clip: true
            opacity: controller.claimDimmed ? 0.5 : 1
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Theme.palette.action }
                GradientStop { position: 1; color: Theme.palette.actionSoft }
            }
            Text {
                anchors.centerIn: parent
                visible: !controller.claiming
                text: controller.claimLabel
                color: "white"
                font.pixelSize: 16
                font.weight: Font.Bold
            }
            BrandLoadingIndicator {
                anchors.centerIn: parent
                visible: controller.claiming
                size: 24
                logoSize: 16
            }
            // The moving shine: a light band sweeping across once every 2 s.
            Rectangle {
                id: shine
                property real t
                visible: !controller.claiming
                width: 60
                height: parent.height * 2
                y: -parent.height / 2
                x: (2 * t - 1) * page.width + claimButton.width / 2 - width / 2
                rotation: 45
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: "transparent" }
                    GradientStop { position: 0.45; color: Qt.rgba(1, 1, 1, 0.1) }
                    GradientStop { position: 0.5; color: Qt.rgba(1, 1, 1, 0.3) }
                    GradientStop { position: 0.55; color: Qt.rgba(1, 1, 1, 0.1) }
                    GradientStop { position: 1; color: "transparent" }
                }
                NumberAnimation on t { from: 0; to: 1; duration: 2000; loops: Animation.Infinite; running: WindowExposure.exposed }
            }
            TapHandler {
                enabled: !controller.claiming && controller.canClaim
                onTapped: controller.claimTrial()
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: claimButton.bottom
            anchors.topMargin: 8
            spacing: 4
            AppSvgIcon {
                anchors.verticalCenter: parent.verticalCenter
                preset: AppIcons.faInfoCircle()
            }
            Text {
                text: controller.claimNote
                color: Theme.palette.textNeutral
                font.pixelSize: 12
            }
        }
    }
}
