pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.App

// "/order-list": the user's orders as cards, in the order the service sends them; the loading
// view for at least a second per load, the empty and error views, and a pull that loads again.
Rectangle {
    id: page

    readonly property color muted: Theme.colors.onSurfaceVariant

    color: Theme.pageBackground

    OrderListPageController {
        id: ctl
        onRefreshFinished: refresher.finishRefresh()
    }

    Item {
        id: header
        width: parent.width
        height: 56
        Item {
            id: back
            objectName: "orderListBack"
            x: 8
            width: 40
            height: parent.height
            AppSvgIcon {
                anchors.centerIn: parent
                assetName: "assets/icons/arrow-back.svg"
                size: 22
                color: Theme.text.bodyMedium.color
            }
            TapHandler {
                onTapped: Navigator.pop()
            }
        }
        Text {
            anchors.left: back.right
            anchors.verticalCenter: parent.verticalCenter
            text: "我的订单"
            font.pixelSize: 18
            font.weight: Font.Bold
            color: Theme.text.bodyMedium.color
        }
    }

    CustomRefreshIndicator {
        id: refresher
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        flickable: stateView.visible ? stateView : list
        onRefresh: ctl.refresh()

        LoadingSwitcherModel {
            id: switcher
            minimumDuration: 1000
            isLoading: ctl.loading
        }

        // The loading, empty and error views in a view that always scrolls, so that a pull
        // works on them too.
        Flickable {
            id: stateView
            anchors.fill: parent
            visible: switcher.showLoading || ctl.view !== ListPageView.List
            contentHeight: height + 1
            boundsBehavior: Flickable.DragOverBounds

            Item {
                width: stateView.width
                height: stateView.height

                BrandLoadingIndicator {
                    anchors.centerIn: parent
                    visible: switcher.showLoading
                }

                Column {
                    anchors.centerIn: parent
                    spacing: 8
                    visible: !switcher.showLoading && ctl.view === ListPageView.Empty
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 76
                        height: 76
                        radius: 38
                        color: Theme.palette.veilStrong
                        AppSvgIcon {
                            anchors.centerIn: parent
                            assetName: "assets/icons/fa-box-open.svg"
                            size: 30
                            color: page.muted
                        }
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "暂无订单"
                        font.pixelSize: 16
                        font.weight: Font.Bold
                        color: Theme.text.bodyMedium.color
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "您还没有任何订单记录"
                        font.pixelSize: 13
                        color: page.muted
                    }
                }

                Column {
                    anchors.centerIn: parent
                    width: parent.width - 48
                    spacing: 8
                    visible: !switcher.showLoading && ctl.view === ListPageView.Error
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 68
                        height: 68
                        radius: 34
                        color: "#1AB95050"
                        AppSvgIcon {
                            anchors.centerIn: parent
                            assetName: "assets/icons/warning.svg"
                            size: 28
                            color: "#B95050"
                        }
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "加载失败"
                        font.pixelSize: 16
                        font.weight: Font.Bold
                        color: "#B95050"
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: ctl.errorMessage
                        font.pixelSize: 13
                        color: "#B95050"
                    }
                    AppButton {
                        anchors.horizontalCenter: parent.horizontalCenter
                        variant: "outlined"
                        text: "重试"
                        onClicked: ctl.refresh()
                    }
                }
                    }
        }

        ListView {
            id: list
            objectName: "orderList"
            anchors.fill: parent
            visible: !stateView.visible
            boundsBehavior: Flickable.DragOverBounds
            model: !switcher.showLoading && ctl.view === ListPageView.List ? ctl.orders : []
            spacing: 10
            topMargin: 12
            bottomMargin: 12
            delegate: Rectangle {
                id: card
                required property int index
                required property var modelData
                x: 16
                width: list.width - 32
                height: cardColumn.height + 28
                radius: 14
                color: Theme.colors.surface
                border.color: Theme.components.dividerColor

                Column {
                    id: cardColumn
                    x: 14
                    y: 14
                    width: card.width - 28
                    spacing: 8

                    Item {
                        width: parent.width
                        height: 24
                        Text {
                            id: orderLine
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, parent.width - pill.width - (copy.visible ? copy.width : 0) - 12)
                            elide: Text.ElideRight
                            text: card.modelData.orderLine
                            font.pixelSize: 13
                            color: page.muted
                        }
                        Item {
                            id: copy
                            objectName: "orderCopy-" + card.index
                            anchors.left: orderLine.right
                            anchors.leftMargin: 4
                            anchors.verticalCenter: parent.verticalCenter
                            width: 22
                            height: 22
                            visible: card.modelData.canCopy
                            AppSvgIcon {
                                anchors.centerIn: parent
                                assetName: "assets/icons/copy.svg"
                                size: 14
                                color: page.muted
                            }
                            TapHandler {
                                onTapped: ctl.copyOrderId(card.index)
                            }
                        }
                        Rectangle {
                            id: pill
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            width: statusText.implicitWidth + 18
                            height: 22
                            radius: 11
                            readonly property color tone: card.modelData.statusColor
                            color: Qt.rgba(tone.r, tone.g, tone.b, 0.09)
                            border.color: Qt.rgba(tone.r, tone.g, tone.b, 0.18)
                            Text {
                                id: statusText
                                anchors.centerIn: parent
                                text: card.modelData.statusText
                                font.pixelSize: 12
                                font.weight: Font.Bold
                                // The status hue, as deep (light) as small type on its wash needs.
                                color: Theme.readableShade(pill.tone, Qt.tint(card.color, pill.color))
                            }
                        }
                    }
                    Text {
                        width: parent.width
                        visible: card.modelData.name !== ""
                        elide: Text.ElideRight
                        text: card.modelData.name
                        font.pixelSize: 15
                        font.weight: Font.Bold
                        color: Theme.text.bodyMedium.color
                    }
                    Item {
                        width: parent.width
                        height: amount.height
                        Text {
                            id: amount
                            text: card.modelData.amount
                            font.pixelSize: 20
                            font.weight: Font.Black
                            color: Theme.text.bodyMedium.color
                        }
                        Text {
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, parent.width - amount.width - 12)
                            horizontalAlignment: Text.AlignRight
                            elide: Text.ElideRight
                            visible: card.modelData.createdAt !== ""
                            text: card.modelData.createdAt
                            font.pixelSize: 12
                            color: page.muted
                        }
                    }
                }
            }
        }
    }
}
