// No bound components here: the list body builds the error and empty views in its own
// context, which this toolkit version refuses for a bound component.
// The views reach the page by its ids.
// qmllint disable unqualified
import QtQuick
import Tavrel.App

// "/announcement": the service's announcements under "系统公告". AnnouncementPageController
// decides the body, loads after the first frame and marks every shown list as read.
Rectangle {
    id: page

    color: Theme.pageBackground

    AnnouncementPageController {
        id: controller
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

    ListPageBody {
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        pageController: controller
        items: controller.announcements

        delegate: Rectangle {
            id: card
            required property var modelData
            x: 16
            width: card.ListView.view.width - 32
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

        errorView: Item {
            Column {
                anchors.centerIn: parent
                width: parent.width - 48
                spacing: 10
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
        }

        emptyView: Item {
            Column {
                anchors.centerIn: parent
                spacing: 8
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
