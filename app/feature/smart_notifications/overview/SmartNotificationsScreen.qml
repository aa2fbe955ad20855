pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tavrel.App

// "/smart-notifications": the local notification centre. SmartNotificationsController decides
// the body, the filtered cards, the badge, the statistics, the stored switches and which dialog
// shows; the page lays them out (app bar, menu and dialogs in SmartNotifications*.qml).
Rectangle {
    id: page

    color: Theme.pageBackground

    SmartNotificationsController {
        id: controller
        onSnackRequested: message => page.showSnack(message)
    }

    function showSnack(message) {
        snackText.text = message
        snackBar.visible = true
        snackTimer.restart()
    }

    SmartNotificationsHeader {
        id: header
        width: parent.width
        centre: controller
    }

    // Type filter row.
    ListView {
        id: filterRow
        anchors.top: header.bottom
        anchors.topMargin: 8
        x: 12
        width: parent.width - 24
        height: 34
        orientation: ListView.Horizontal
        spacing: 8
        clip: true
        model: controller.typeChips
        delegate: Rectangle {
            id: chip
            required property var modelData
            readonly property bool selected: controller.selectedType === chip.modelData.index
            objectName: "smartNotificationsChip-" + chip.modelData.label
            width: chipText.implicitWidth + 24
            height: 32
            radius: 16
            color: selected ? Theme.colors.primary : Theme.components.card.color
            border.width: 1
            border.color: selected ? Theme.colors.primary : Theme.colors.outlineVariant
            Text {
                id: chipText
                anchors.centerIn: parent
                text: chip.modelData.label
                color: chip.selected ? "white" : Theme.colors.onSurface
                font.pixelSize: 13
            }
            TapHandler {
                onTapped: controller.selectedType = chip.selected ? -1 : chip.modelData.index
            }
        }
    }

    // The loading view stays at least a second once shown, so fast loads do not flicker.
    LoadingSwitcherModel {
        id: loadingModel
        minimumDuration: 1000
        isLoading: controller.view === ListPageView.Loading
    }

    Item {
        id: body
        anchors.top: filterRow.bottom
        anchors.topMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        Column {
            visible: loadingModel.showLoading
            width: parent.width
            spacing: 12
            Item {
                width: 1
                height: 80
            }
            BrandLoadingIndicator {
                anchors.horizontalCenter: parent.horizontalCenter
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "正在加载通知..."
                color: Theme.colors.onSurfaceVariant
                font.pixelSize: 13
            }
        }

        CustomRefreshIndicator {
            id: refresher
            anchors.fill: parent
            visible: !loadingModel.showLoading
            flickable: controller.view === ListPageView.List ? list : states
            onRefresh: {
                controller.load()
                refresher.finishRefresh()
            }

            ListView {
                id: list
                anchors.fill: parent
                visible: controller.view === ListPageView.List
                clip: true
                boundsBehavior: Flickable.DragOverBounds
                spacing: 10
                topMargin: 4
                bottomMargin: 16
                model: controller.view === ListPageView.List ? controller.notifications : []
                delegate: SmartNotificationCard {
                    width: list.width - 24
                    x: 12
                    onOpened: function(notification) { controller.openDetails(notification) }
                    onMarkRead: function(id) { controller.markAsRead(id) }
                    onRemove: function(id) { controller.deleteNotification(id) }
                }
            }

            Flickable {
                id: states
                anchors.fill: parent
                visible: controller.view !== ListPageView.List
                contentHeight: height + 1
                boundsBehavior: Flickable.DragOverBounds
                Column {
                    anchors.centerIn: parent
                    width: parent.width - 48
                    spacing: 12
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: controller.view === ListPageView.Error ? "加载失败" : controller.emptyTitle
                        color: Theme.colors.onSurface
                        font.pixelSize: 18
                        font.weight: Font.Medium
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: controller.view === ListPageView.Error ? controller.errorMessage : controller.emptySubtitle
                        color: Theme.colors.onSurfaceVariant
                        font.pixelSize: 13
                    }
                    AppButton {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: controller.view === ListPageView.Error ? "重试" : "刷新"
                        onClicked: controller.load()
                    }
                }
            }
        }
    }

    // The dialogs and the menu, each over a barrier that closes it.
    WindowLayer {
        shown: controller.openDialog !== NotificationDialog.None
        owner: page
        dimColor: controller.openDialog === NotificationDialog.Menu ? "transparent" : Qt.rgba(0, 0, 0, 0.5)
        onBarrierTapped: controller.closeDialog()
        onEscapePressed: controller.closeDialog()

        SmartNotificationsMenu {
            visible: controller.openDialog === NotificationDialog.Menu
            anchors.right: parent.right
            anchors.rightMargin: 8
            y: header.height - 4
            centre: controller
        }

        SmartNotificationsDetailsDialog {
            visible: controller.openDialog === NotificationDialog.Details
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 340)
            centre: controller
        }

        SmartNotificationsStatsDialog {
            visible: controller.openDialog === NotificationDialog.Stats
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 340)
            centre: controller
        }

        SmartNotificationsClearDialog {
            visible: controller.openDialog === NotificationDialog.Clear
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 340)
            centre: controller
        }

        SmartNotificationsSettingsDialog {
            visible: controller.openDialog === NotificationDialog.Settings
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 340)
            centre: controller
            onUpdated: page.showSnack("设置已更新")
        }
    }

    Rectangle {
        id: snackBar
        objectName: "smartNotificationsSnackBar"
        visible: false
        z: 20
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 32
        height: 44
        radius: 8
        color: Theme.palette.snackbar
        Text {
            id: snackText
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            color: "white"
            font.pixelSize: 14
        }
        Timer {
            id: snackTimer
            interval: 4000
            onTriggered: snackBar.visible = false
        }
    }
}
