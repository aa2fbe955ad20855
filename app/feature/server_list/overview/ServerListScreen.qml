import QtQuick
import QtQuick.Controls.Basic
import Tavrel.App

// "/server-list": the eight sample servers with search, region filter, sort and summary. A
// card's connect runs the demonstration connection dialog; SampleServerListController decides the
// list, the summary and the colours.
Rectangle {
    id: page
    color: Theme.colors.surface

    SampleServerListController {
        id: controller
        onConnected: (message, info) => snack.show(message, Theme.palette.metricPositiveSolid, "查看详情", function () {
            Navigator.pushPage("ConnectionDetailPage", info, outcome => controller.detailClosed(outcome))
        })
        onDisconnected: disconnectedLater.restart()
    }

    // The controller's maps, read by key at run time.
    function untyped(map: var): var { return map }
    readonly property var summary: controller.summary

    function finishConnect(result) {
        controller.finishConnect(result)
    }

    Timer {
        id: disconnectedLater
        interval: 100
        onTriggered: snack.show("已断开连接", Theme.palette.metricWarningSolid, "", null)
    }

    Rectangle {
        id: bar
        width: parent.width
        height: 52
        color: Theme.colors.surface

        ServerListIconButton {
            id: back
            objectName: "serverListBack"
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            icon: "arrow-back"
            tooltip: "返回"
            onTapped: wayBack.leave()
        }
        Text {
            anchors.left: back.right
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: "服务器列表"
            color: Theme.colors.onSurface
            font.pixelSize: 18
            font.bold: true
        }
        ServerListIconButton {
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            objectName: "server-list-refresh"
            icon: "refresh"
            tooltip: "刷新"
            onTapped: snack.show("服务器列表已刷新", Theme.palette.snackbar, "", null)
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.colors.outlineVariant
        }
    }

    Column {
        id: controls
        anchors.top: bar.bottom
        anchors.topMargin: 12
        x: 16
        width: page.width - 32
        spacing: 12

        Rectangle {
            width: parent.width
            height: 44
            radius: 22
            color: Theme.colors.surfaceContainerHighest
            AppSvgIcon {
                id: searchIcon
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                assetName: "assets/icons/search.svg"
                size: 14
            }
            TextField {
                objectName: "server-list-search"
                anchors.left: searchIcon.right
                anchors.leftMargin: 6
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                placeholderText: "搜索服务器..."
                placeholderTextColor: Theme.colors.onSurfaceVariant
                color: Theme.colors.onSurface
                background: Item {}
                onTextChanged: controller.search = text
            }
        }

        Row {
            width: parent.width
            spacing: 12
            ServerListSelector {
                objectName: "server-list-region"
                width: (parent.width - 12) / 2
                label: "地区"
                value: controller.region
                values: controller.regions
                onChosen: choice => controller.region = choice
            }
            ServerListSelector {
                objectName: "server-list-sort"
                width: (parent.width - 12) / 2
                label: "排序"
                value: controller.sortOrder
                values: controller.sortOrders
                onChosen: choice => controller.sortOrder = choice
            }
        }

        Rectangle {
            objectName: "server-list-summary"
            width: parent.width
            height: 72
            radius: 12
            color: Theme.colors.surfaceContainerHighest
            Row {
                anchors.fill: parent
                Repeater {
                    model: [["computer", page.summary.servers, "可用服务器"], ["star", page.summary.recommended, "推荐"],
                        ["crown", page.summary.premium, "高级"]]
                    delegate: Item {
                        id: figure
                        required property var modelData
                        required property int index
                        width: parent.width / 3
                        height: parent.height
                        Rectangle {
                            visible: figure.index > 0
                            width: 1
                            height: parent.height - 24
                            anchors.verticalCenter: parent.verticalCenter
                            color: Theme.colors.outlineVariant
                        }
                        Column {
                            anchors.centerIn: parent
                            spacing: 2
                            Row {
                                anchors.horizontalCenter: parent.horizontalCenter
                                spacing: 4
                                AppSvgIcon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    assetName: "assets/icons/" + figure.modelData[0] + ".svg"
                                    size: 16
                                    color: Theme.colors.onSurfaceVariant
                                }
                                Text {
                                    objectName: "server-list-summary-" + figure.index
                                    text: String(figure.modelData[1])
                                    font.bold: true
                                    font.pixelSize: 18
                                    color: Theme.colors.onSurface
                                }
                            }
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: figure.modelData[2]
                                font.pixelSize: 12
                                color: Theme.colors.onSurfaceVariant
                            }
                        }
                    }
                }
            }
        }
    }

    ListView {
        id: list
        objectName: "server-list-cards"
        anchors.top: controls.bottom
        anchors.topMargin: 12
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        spacing: 10
        model: controller.servers
        visible: count > 0
        // The cards and the dialog reach this page's ids; the page outlives both.
        // qmllint disable unqualified
        delegate: ServerListCard {
            required property var modelData
            required property int index
            x: 16
            width: list.width - 32
            server: modelData
            onConnectRequested: controller.connectTo(index)
        }
        footer: Item {
            height: 16
        }
    }

    Column {
        objectName: "server-list-empty"
        visible: list.count === 0
        anchors.top: controls.bottom
        anchors.topMargin: 64
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 8
        AppSvgIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            assetName: "assets/icons/search.svg"
            size: 48
            color: Theme.colors.onSurfaceVariant
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "没有找到服务器"
            font.pixelSize: 16
            font.bold: true
            color: Theme.colors.onSurface
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "尝试调整筛选条件或搜索关键词"
            font.pixelSize: 13
            color: Theme.colors.onSurfaceVariant
        }
    }

    // qmllint disable unqualified
    Component {
        id: dialogComponent
        Item {
            id: dialogItem
            // Read from the controller itself as the dialog is made: the connect that opens it
            // set both its server and the flag that loads it, and a copy held by the page would
            // still be the last connect's (none on a visit's first) when the loader acts on the
            // flag.
            readonly property var server: page.untyped(controller.connectingTo)
            ConnectionDialog {
                serverName: dialogItem.server.serverName
                location: dialogItem.server.location
                countryCode: dialogItem.server.countryCode
                ping: dialogItem.server.ping
                load: dialogItem.server.load
                // After the dialog's own signal has returned: finishing unloads the dialog.
                onFinished: result => Qt.callLater(page.finishConnect, result)
            }
        }
    }

    Loader {
        active: controller.connecting
        sourceComponent: dialogComponent
    }

    ServerListSnackBar {
        id: snack
    }

    PageWayBack {
        id: wayBack
    }
}
