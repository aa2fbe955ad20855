// No bound components here: the list body builds the error and empty views in its own
// context, which this toolkit version refuses for a bound component.
// The views reach the page by its ids.
// qmllint disable unqualified
import QtQuick
import Tavrel.App

// "/feedback-list": the user's earlier feedback with the service's replies, pull to refresh on
// every view. FeedbackListPageController decides the view, the cards and their times.
AuthBackground {
    id: page

    FeedbackListPageController {
        id: controller
    }

    AuthTopBar {
        id: topBar
        x: 16
        y: 12
        width: parent.width - 32
        title: "我的反馈"
        onBack: Navigator.pop()
    }

    ListPageBody {
        anchors.top: topBar.bottom
        anchors.topMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        pageController: controller
        items: controller.items
        listBottomMargin: 20

        delegate: FeedbackSectionCard {
            id: item
            required property var modelData
            x: 16
            width: item.ListView.view.width - 32
            padding: 16
            spacing: 10

            Row {
                spacing: 8
                FeedbackListChip {
                    text: item.modelData.typeLabel
                    dot: Theme.palette.info
                    emphasised: true
                }
                FeedbackListChip {
                    text: item.modelData.statusText
                    dot: item.modelData.replied ? Theme.palette.successStrong : Theme.palette.iconMuted
                }
            }
            Text {
                width: parent.width
                text: item.modelData.content
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: AuthDesign.ink
                font.pixelSize: 14
            }
            Rectangle {
                visible: item.modelData.reply.length > 0
                width: parent.width
                height: replyColumn.height + 20
                radius: 12
                color: AuthDesign.tint
                border.color: AuthDesign.hairline
                clip: true
                Rectangle { width: 3; height: parent.height; color: AuthDesign.ink }
                Column {
                    id: replyColumn
                    x: 14
                    y: 10
                    width: parent.width - 24
                    spacing: 6
                    Item {
                        width: parent.width
                        height: replyHeading.height
                        Row {
                            id: replyHeading
                            spacing: 6
                            AppSvgIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                assetName: "assets/icons/fa-headset.svg"
                                size: 13
                                color: AuthDesign.ink
                            }
                            Text {
                                text: "客服回复"
                                color: AuthDesign.ink
                                font.pixelSize: 12
                                font.bold: true
                            }
                        }
                        Text {
                            anchors.right: parent.right
                            text: item.modelData.replyTime
                            color: AuthDesign.faint
                            font.pixelSize: 11
                        }
                    }
                    Text {
                        width: parent.width
                        text: item.modelData.reply
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: AuthDesign.ink
                        font.pixelSize: 13
                    }
                }
            }
            Row {
                spacing: 6
                AppSvgIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    assetName: "assets/icons/fa-clock.svg"
                    size: 12
                    color: AuthDesign.faint
                }
                Text {
                    text: item.modelData.time
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: AuthDesign.faint
                    font.pixelSize: 12
                }
            }
        }

        // The error and the empty view: one card.
        errorView: stateCard
        emptyView: stateCard
    }

    Component {
        id: stateCard
        Item {
            FeedbackSectionCard {
                anchors.centerIn: parent
                width: parent.width - 48
                padding: 22
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 64
                    height: 64
                    radius: 14
                    color: controller.view === ListPageView.Error ? AuthDesign.dangerFill : AuthDesign.tint
                    border.color: AuthDesign.hairline
                    AppSvgIcon {
                        anchors.centerIn: parent
                        assetName: controller.view === ListPageView.Error ? "assets/icons/warning.svg" : "assets/icons/email-envelope.svg"
                        size: 28
                        color: controller.view === ListPageView.Error ? AuthDesign.danger : AuthDesign.ink
                    }
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: controller.view === ListPageView.Error ? "加载失败" : "暂无反馈记录"
                    color: AuthDesign.ink
                    font.pixelSize: 16
                    font.bold: true
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: controller.view === ListPageView.Error ? controller.errorMessage : "您还没有提交过任何反馈"
                    color: AuthDesign.muted
                    font.pixelSize: 13
                }
                GradientButton {
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: controller.view === ListPageView.Error
                    width: 132
                    height: 40
                    text: "重新加载"
                    onTapped: controller.load()
                }
            }
        }
    }
}
