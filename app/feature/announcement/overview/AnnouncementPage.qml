pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.App

// "/announcement": the service's announcements under "系统公告". AnnouncementPageController
// decides the body, loads after the first frame and marks every shown list as read.
Rectangle {
    id: page

    color: Theme.pageBackground

    AnnouncementPageController {
        id: controller
        onRefreshFinished: refresher.finishRefresh()
    }

    Rectangle {
        id: header
        width: parent.width
        height: 56
        color: Theme.components.card.color
        Row {
            anchors.verticalCenter: parent.verticalCenter
            x: 12
            spacing: 8
            Rectangle {
                objectName: "announcementBack"
                width: 36
                height: 36
                radius: 18
                color: backTap.pressed ? Qt.rgba(0.5, 0.5, 0.5, 0.15) : "transparent"
                AppSvgIcon {
                    anchors.centerIn: parent
                    assetName: "assets/icons/arrow-back.svg"
                    size: 20
                    color: Theme.colors.onSurface
                }
                TapHandler {
                    id: backTap
                    onTapped: Navigator.pop()
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "系统公告"
                color: Theme.colors.onSurface
                font.pixelSize: 17
                font.weight: Font.Medium
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.colors.outlineVariant
        }
    }

    CustomRefreshIndicator {
        id: refresher
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        flickable: controller.view === ListPageView.List ? list : states
        onRefresh: controller.refresh()

        ListView {
            id: list
            anchors.fill: parent
            clip: true
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.DragOverBounds
            spacing: 12
            topMargin: 16
            bottomMargin: 16
            visible: controller.view === ListPageView.List
            model: controller.view === ListPageView.List ? controller.announcements : []
            delegate: Rectangle {
                id: card
                required property var modelData
                x: 16
                width: list.width - 32
                height: cardColumn.height + 32
                radius: 14
                color: Theme.components.card.color
                border.color: Theme.colors.outlineVariant
                border.width: 1
                Column {
                    id: cardColumn
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 8
                    Item {
                        width: parent.width
                        height: Math.max(titleText.height, timeText.height)
                        Text {
                            id: titleText
                            width: parent.width - timeText.width - 12
                            text: card.modelData.title
                            wrapMode: Text.Wrap
                            color: Theme.colors.onSurface
                            font.pixelSize: 16
                            font.weight: Font.DemiBold
                        }
                        Text {
                            id: timeText
                            anchors.right: parent.right
                            text: card.modelData.time
                            color: Theme.colors.onSurfaceVariant
                            font.pixelSize: 12
                        }
                    }
                    Text {
                        width: parent.width
                        visible: text.length > 0
                        text: card.modelData.content
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        lineHeight: 1.5
                        color: Theme.colors.onSurface
                        font.pixelSize: 14
                    }
                }
            }
        }

        // Loading, error and empty views: always draggable, so a pull works on each.
        Flickable {
            id: states
            anchors.fill: parent
            visible: controller.view !== ListPageView.List
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.DragOverBounds
            contentHeight: height + 1

            Item {
                width: states.width
                height: states.height

                BrandLoadingIndicator {
                    anchors.centerIn: parent
                    visible: controller.view === ListPageView.Loading
                }
                Column {
                    anchors.centerIn: parent
                    width: parent.width - 48
                    spacing: 10
                    visible: controller.view === ListPageView.Error
                    AppSvgIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        assetName: "assets/icons/warning.svg"
                        size: 48
                        color: Theme.colors.error
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "加载失败"
                        color: Theme.colors.error
                        font.pixelSize: 16
                        font.weight: Font.Medium
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "请检查网络连接后重试"
                        color: Theme.colors.onSurfaceVariant
                        font.pixelSize: 13
                    }
                    AppButton {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "重新加载"
                        onClicked: controller.load()
                    }
                }
                Column {
                    anchors.centerIn: parent
                    spacing: 8
                    visible: controller.view === ListPageView.Empty
                    AppSvgIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        assetName: "assets/icons/bell.svg"
                        size: 48
                        color: Theme.colors.onSurfaceVariant
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "暂无系统公告"
                        color: Theme.colors.onSurface
                        font.pixelSize: 16
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "下拉刷新查看最新公告"
                        color: Theme.colors.onSurfaceVariant
                        font.pixelSize: 13
                    }
                }
            }
        }
    }
}
