pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tavrel.App

// "/ai-optimization": the server recommendation by usage scenario. AIOptimizationController
// decides which view shows, every figure, word and colour; this page lays them out.
Rectangle {
    id: page
    color: Theme.colors.background

    AIOptimizationController {
        id: controller
    }

    Item {
        id: topBar
        width: parent.width
        height: 56

        PageIconButton {
            id: back
            objectName: "aiOptimizationBack"
            anchors.left: parent.left
            anchors.leftMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            assetName: "assets/icons/arrow-back.svg"
            tooltip: "返回"
            onClicked: wayBack.leave()
        }
        Text {
            anchors.left: back.right
            anchors.leftMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            text: "智能测速"
            font.pixelSize: 18
            font.bold: true
            color: Theme.colors.onSurface
        }
        PageIconButton {
            id: refreshButton
            objectName: "aiOptimizationRefresh"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            assetName: "assets/icons/refresh.svg"
            tooltip: "刷新推荐"
            onClicked: controller.refresh()
        }
    }

    // A faint diagonal wash of the primary and secondary colours behind the body.
    Rectangle {
        id: body
        readonly property color washStart: Qt.rgba(Theme.colors.primary.r, Theme.colors.primary.g, Theme.colors.primary.b, 0.05)
        readonly property color washEnd: Qt.rgba(Theme.colors.secondary.r, Theme.colors.secondary.g, Theme.colors.secondary.b, 0.05)
        // What lies under a card anywhere on the wash, for reading: both colours over the page,
        // so it is never taken lighter than where the wash is strongest.
        readonly property color washGround: Qt.tint(Qt.tint(Theme.colors.background, washStart), washEnd)
        anchors.top: topBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop {
                position: 0
                color: body.washStart
            }
            GradientStop {
                position: 1
                color: body.washEnd
            }
        }

        Flickable {
            id: list
            objectName: "aiOptimizationList"
            anchors.fill: parent
            clip: true
            // Always scrolls, even when the content is shorter than the page.
            boundsBehavior: Flickable.DragOverBounds
            contentHeight: Math.max(height + 1, column.height + 32)

            Column {
                id: column
                x: 16
                y: 8
                width: list.width - 32
                spacing: 16

                // The introduction.
                Rectangle {
                    width: column.width
                    height: intro.implicitHeight + 40
                    radius: 16
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        // Deep violet only: the scheme's light purple container is too pale
                        // under the white words.
                        GradientStop {
                            position: 0
                            color: Theme.palette.accent
                        }
                        GradientStop {
                            position: 1
                            color: Qt.darker(Theme.palette.accent, 1.25)
                        }
                    }
                    Column {
                        id: intro
                        x: 20
                        y: 20
                        width: parent.width - 40
                        spacing: 12
                        Row {
                            spacing: 12
                            Rectangle {
                                width: 48
                                height: 48
                                radius: 12
                                color: Qt.rgba(1, 1, 1, 0.2)
                                AppSvgIcon {
                                    anchors.centerIn: parent
                                    assetName: "assets/icons/brain.svg"
                                    size: 24
                                    color: "white"
                                }
                            }
                            Column {
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 4
                                Text {
                                    text: "智能测速"
                                    font.pixelSize: 20
                                    font.bold: true
                                    color: "white"
                                }
                                Text {
                                    width: intro.width - 60
                                    wrapMode: Text.Wrap
                                    text: "基于您的使用习惯智能推荐最佳服务器"
                                    font.pixelSize: 13
                                    color: Qt.rgba(1, 1, 1, 0.9)
                                }
                            }
                        }
                        Rectangle {
                            width: intro.width
                            height: hint.implicitHeight + 20
                            radius: 10
                            color: Qt.rgba(1, 1, 1, 0.12)
                            Row {
                                x: 10
                                y: 10
                                spacing: 8
                                AppSvgIcon {
                                    assetName: "assets/icons/sparkle.svg"
                                    size: 16
                                    color: "white"
                                }
                                Text {
                                    id: hint
                                    width: intro.width - 48
                                    wrapMode: Text.Wrap
                                    text: "AI正在分析您的网络环境和使用场景，为您推荐最优测速节点"
                                    font.pixelSize: 12
                                    color: "white"
                                }
                            }
                        }
                    }
                }

                AIScenarioSelector {
                    width: column.width
                    scenarios: controller.scenarios
                    selected: controller.selected
                    onChosen: name => controller.chooseScenario(name)
                }

                // Loading and analysing.
                Column {
                    objectName: "aiOptimizationLoading"
                    visible: controller.view === AIOptimizationController.Loading || controller.view === AIOptimizationController.Analyzing
                    width: column.width
                    spacing: 12
                    topPadding: 24
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 72
                        height: 72
                        radius: 36
                        gradient: Gradient {
                            GradientStop {
                                position: 0
                                color: Theme.colors.primary
                            }
                            GradientStop {
                                position: 1
                                color: Theme.colors.primaryContainer
                            }
                        }
                        BusyIndicator {
                            anchors.centerIn: parent
                            width: 40
                            height: 40
                            running: parent.visible
                            palette.dark: "white"
                        }
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: controller.loadingText
                        font.weight: Font.DemiBold
                        color: Theme.colors.onSurface
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: "这可能需要几秒钟时间"
                        color: Theme.colors.onSurfaceVariant
                    }
                }

                // Nothing to recommend.
                Column {
                    objectName: "aiOptimizationEmpty"
                    visible: controller.view === AIOptimizationController.Empty
                    width: column.width
                    spacing: 12
                    topPadding: 24
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 72
                        height: 72
                        radius: 36
                        color: Theme.colors.surfaceContainerHighest
                        AppSvgIcon {
                            anchors.centerIn: parent
                            assetName: "assets/icons/search.svg"
                            size: 28
                            color: Theme.colors.onSurfaceVariant
                        }
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: "暂无推荐测速节点"
                        font.weight: Font.DemiBold
                        color: Theme.colors.onSurface
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: "请稍后重试或切换其他使用场景"
                        color: Theme.colors.onSurfaceVariant
                    }
                }

                // The request failed.
                Column {
                    objectName: "aiOptimizationError"
                    visible: controller.view === AIOptimizationController.Error
                    width: column.width
                    spacing: 12
                    topPadding: 24
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 72
                        height: 72
                        radius: 36
                        color: Qt.rgba(Theme.colors.error.r, Theme.colors.error.g, Theme.colors.error.b, 0.12)
                        AppSvgIcon {
                            anchors.centerIn: parent
                            assetName: "assets/icons/warning.svg"
                            size: 32
                            color: Theme.colors.error
                        }
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: "获取推荐失败"
                        font.weight: Font.DemiBold
                        color: Theme.colors.error
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: controller.errorMessage
                        color: Theme.colors.onSurfaceVariant
                    }
                    AppButton {
                        objectName: "aiOptimizationRetry"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "重试"
                        onClicked: controller.refresh()
                    }
                }

                // The ranked lines.
                Repeater {
                    model: controller.view === AIOptimizationController.List ? controller.cards : []
                    delegate: AIServerRecommendationCard {
                        required property var modelData
                        width: column.width
                        ground: body.washGround
                        card: modelData
                        connecting: controller.connectingId === modelData.serverId
                        onConnectRequested: id => controller.connectTo(id)
                    }
                }
            }
        }
    }

    PageWayBack {
        id: wayBack
    }
}
