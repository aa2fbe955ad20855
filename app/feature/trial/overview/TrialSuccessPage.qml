pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.App

// "/trial-success": celebrates the grant the service confirmed; TrialSuccessPageController
// words the granted duration. Opened without a grant it says so and celebrates nothing.
Rectangle {
    id: page

    color: Theme.pageBackground

    TrialSuccessPageController {
        id: controller
    }

    Flickable {
        anchors.top: parent.top
        anchors.bottom: bottomBar.top
        width: parent.width
        contentHeight: body.height + 64
        clip: true

        Column {
            id: body
            y: 40
            x: 20
            width: parent.width - 40
            spacing: 24

            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 160
                height: 160
                visible: controller.granted
                Rectangle {
                    id: ring
                    property real a: 0
                    anchors.fill: parent
                    radius: 80
                    color: "transparent"
                    border.width: 2
                    border.color: Theme.palette.accentSoft
                    opacity: a
                    scale: 0.5 + 0.5 * a
                }
                Item {
                    id: giftBox
                    property real b: 0
                    anchors.centerIn: parent
                    width: 48
                    height: 48
                    scale: b
                    AppSvgIcon {
                        anchors.fill: parent
                        preset: AppIcons.faBoxOpen()
                        size: 48
                        color: Theme.palette.action
                    }
                    AppSvgIcon {
                        id: lid
                        property real c
                        preset: AppIcons.faBox()
                        size: 48
                        color: Theme.palette.info
                        opacity: 0.6
                        y: -c
                        transform: Rotation {
                            origin.x: 24
                            origin.y: 0
                            axis { x: 1; y: 0; z: 0 }
                            angle: -0.52 * lid.c * 180 / Math.PI
                        }
                        SequentialAnimation on c {
                            PauseAnimation { duration: 1000 }
                            NumberAnimation { from: 0; to: 1; duration: 1000; easing.type: Easing.OutCubic }
                        }
                    }
                    Repeater {
                        model: [{ top: -4, right: 0, delay: 0 }, { top: 4, right: -8, delay: 300 }, { top: -8, right: -4, delay: 600 }]
                        delegate: Text {
                            id: sparkle
                            required property var modelData
                            property real v
                            text: "*"
                            color: Theme.palette.premium
                            font.pixelSize: 10
                            x: giftBox.width - width - sparkle.modelData.right
                            y: sparkle.modelData.top
                            scale: v
                            opacity: 1.5 - v
                            SequentialAnimation on v {
                                running: WindowExposure.exposed
                                loops: Animation.Infinite
                                PauseAnimation { duration: sparkle.modelData.delay }
                                NumberAnimation { from: 0.5; to: 1.2; duration: Math.min(500, 1000 - sparkle.modelData.delay); easing.type: Easing.InOutQuad }
                                PauseAnimation { duration: Math.max(0, 500 - sparkle.modelData.delay) }
                            }
                        }
                    }
                }
                SequentialAnimation {
                    running: true
                    NumberAnimation { target: ring; property: "a"; from: 0; to: 1; duration: 800; easing.type: Easing.OutElastic }
                    NumberAnimation { target: giftBox; property: "b"; from: 0; to: 1; duration: 400; easing.type: Easing.OutElastic }
                }
            }

            Column {
                width: parent.width
                spacing: 8
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: controller.granted ? "领取成功" : "暂无领取记录"
                    color: Theme.palette.text
                    font.pixelSize: 26
                    font.weight: Font.Bold
                }
                Text {
                    objectName: "trialSuccessMessage"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: controller.message
                    color: Theme.palette.textNeutral
                    font.pixelSize: 14
                }
            }

            Rectangle {
                width: parent.width
                height: 76
                radius: 12
                clip: true
                visible: controller.granted
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Theme.palette.action }
                    GradientStop { position: 1; color: Theme.palette.actionSoft }
                }
                Column {
                    x: 20
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    Text {
                        text: "VIP会员"
                        color: "white"
                        font.pixelSize: 18
                        font.weight: Font.Bold
                    }
                    Text {
                        objectName: "trialSuccessRemaining"
                        text: controller.remainingText
                        color: "white"
                        font.pixelSize: 13
                    }
                }
                AppSvgIcon {
                    anchors.right: parent.right
                    anchors.rightMargin: 20
                    anchors.verticalCenter: parent.verticalCenter
                    assetName: "assets/icons/crown.svg"
                    size: 24
                    color: Qt.rgba(1, 1, 1, 0.8)
                }
                Rectangle {
                    id: cardShine
                    property real t
                    width: 60
                    height: parent.height * 2
                    y: -parent.height / 2
                    x: (2 * t - 1) * page.width + parent.width / 2 - width / 2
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
            }

            Rectangle {
                width: parent.width
                height: benefits.height + 16
                radius: 12
                color: Theme.palette.surface
                visible: controller.granted
                Column {
                    id: benefits
                    y: 8
                    width: parent.width
                    Repeater {
                        model: [
                            { icon: AppIcons.faGlobe(), title: "全球优质节点", description: "多地区高速节点任意切换" },
                            { icon: AppIcons.faBolt(), title: "极速稳定连接", description: "专属带宽通道加速体验" },
                            { icon: AppIcons.faHeadset(), title: "优先客服支持", description: "专业客服快速解决问题" }
                        ]
                        delegate: Item {
                            id: row
                            required property var modelData
                            width: benefits.width
                            height: 56
                            Rectangle {
                                id: rowIcon
                                x: 16
                                anchors.verticalCenter: parent.verticalCenter
                                width: 32
                                height: 32
                                radius: 16
                                gradient: Gradient {
                                    GradientStop { position: 0; color: "#DBEAFE" }
                                    GradientStop { position: 1; color: "#EFF6FF" }
                                }
                                AppSvgIcon {
                                    anchors.centerIn: parent
                                    preset: row.modelData.icon
                                    size: 14
                                    color: Theme.palette.action
                                }
                            }
                            Column {
                                anchors.left: rowIcon.right
                                anchors.leftMargin: 12
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 2
                                Text {
                                    text: row.modelData.title
                                    color: Theme.palette.text
                                    font.pixelSize: 15
                                    font.weight: Font.Medium
                                }
                                Text {
                                    text: row.modelData.description
                                    color: Theme.palette.textNeutral
                                    font.pixelSize: 12
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // Falling confetti over the page, made once 800 ms after it opened.
    Item {
        id: confetti
        anchors.fill: parent
        z: 10
        enabled: false
        property var pieces: []
        Timer {
            interval: 800
            running: controller.granted
            onTriggered: confetti.pieces = controller.makeConfetti(page.width)
        }
        Repeater {
            model: confetti.pieces
            delegate: Rectangle {
                id: piece
                required property var modelData
                property real p
                width: 8
                height: 8
                radius: 1
                color: piece.modelData.color
                x: piece.modelData.x
                y: (page.height + 100) * p - 50
                rotation: 360 * p
                opacity: 1 - p
                SequentialAnimation on p {
                    PauseAnimation { duration: Math.floor(piece.modelData.delay * 1000) }
                    NumberAnimation { from: 0; to: 1; duration: Math.floor(piece.modelData.duration * 1000) }
                }
            }
        }
    }

    Rectangle {
        id: bottomBar
        anchors.bottom: parent.bottom
        width: parent.width
        height: 80
        color: Theme.palette.surface
        Rectangle {
            width: parent.width
            height: 1
            color: Theme.palette.neutralLine
        }
        Rectangle {
            objectName: "trialStartButton"
            x: 20
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 40
            height: 48
            radius: 8
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Theme.palette.action }
                GradientStop { position: 1; color: Theme.palette.actionSoft }
            }
            Text {
                anchors.centerIn: parent
                text: "立即体验"
                color: "white"
                font.pixelSize: 16
                font.weight: Font.Bold
            }
            TapHandler {
                onTapped: controller.startExperience()
            }
        }
    }
}
