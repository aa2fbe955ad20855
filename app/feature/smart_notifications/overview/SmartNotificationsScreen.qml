pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tavrel.App

// "/smart-notifications": the local notification centre. SmartNotificationsController decides
// the body, the filtered cards, the badge, the statistics and the stored switches; the page
// lays them out and opens its small dialogs.
Rectangle {
    id: page

    property var detailsNotification: null
    property string openDialog: ""

    color: Theme.pageBackground

    SmartNotificationsController {
        id: controller
    }

    function showSnack(message) {
        snackText.text = message
        snackBar.visible = true
        snackTimer.restart()
    }

    // App bar: title with the unread badge, then the actions.
    Rectangle {
        id: header
        width: parent.width
        height: 56
        color: Theme.components.card.color
        Row {
            anchors.verticalCenter: parent.verticalCenter
            x: 8
            spacing: 6
            Rectangle {
                objectName: "smartNotificationsBack"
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
                text: "智能通知中心"
                color: Theme.colors.onSurface
                font.pixelSize: 17
                font.weight: Font.Medium
            }
            Rectangle {
                objectName: "smartNotificationsBadge"
                anchors.verticalCenter: parent.verticalCenter
                visible: controller.unreadCount > 0
                width: Math.max(20, badgeText.implicitWidth + 10)
                height: 20
                radius: 10
                color: Theme.palette.statRed
                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    text: controller.unreadCount
                    color: "white"
                    font.pixelSize: 11
                    font.bold: true
                }
            }
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Repeater {
                model: [
                    { key: "unread", shown: true, label: controller.unreadOnly ? "显示全部" : "只显示未读", icon: controller.unreadOnly ? "assets/icons/check.svg" : "assets/icons/email-envelope.svg" },
                    { key: "readAll", shown: controller.unreadCount > 0, label: "全部标记为已读", icon: "assets/icons/check.svg" },
                    { key: "settings", shown: true, label: "通知设置", icon: "assets/icons/settings-gear.svg" },
                    { key: "menu", shown: true, label: "更多", icon: "assets/icons/menu.svg" }
                ]
                delegate: Rectangle {
                    id: action
                    required property var modelData
                    objectName: "smartNotificationsAction-" + action.modelData.key
                    visible: action.modelData.shown
                    width: 34
                    height: 34
                    radius: 17
                    color: actionTap.pressed ? Qt.rgba(0.5, 0.5, 0.5, 0.15) : "transparent"
                    AppSvgIcon {
                        anchors.centerIn: parent
                        assetName: action.modelData.icon
                        size: 18
                        color: action.modelData.key === "unread" && controller.unreadOnly ? Theme.colors.primary : Theme.colors.onSurface
                    }
                    AppToolTip {
                        shown: actionHover.hovered
                        text: action.modelData.label
                    }
                    HoverHandler {
                        id: actionHover
                    }
                    TapHandler {
                        id: actionTap
                        onTapped: {
                            if (action.modelData.key === "unread")
                                controller.unreadOnly = !controller.unreadOnly
                            else if (action.modelData.key === "readAll")
                                controller.markAllAsRead()
                            else if (action.modelData.key === "settings")
                                page.openDialog = "settings"
                            else
                                page.openDialog = "menu"
                        }
                    }
                }
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.colors.outlineVariant
        }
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
                    onOpened: function(notification) {
                        if (!notification.isRead) controller.markAsRead(notification.id)
                        page.detailsNotification = notification
                        page.openDialog = "details"
                    }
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
    Rectangle {
        anchors.fill: parent
        visible: page.openDialog !== ""
        color: page.openDialog === "menu" ? "transparent" : Qt.rgba(0, 0, 0, 0.5)
        // Takes the clicks, so nothing under the dialog or menu is reached.
        MouseArea {
            anchors.fill: parent
            onClicked: page.openDialog = ""
        }
    }

    Rectangle {
        objectName: "smartNotificationsMenu"
        visible: page.openDialog === "menu"
        anchors.right: parent.right
        anchors.rightMargin: 8
        y: header.height - 4
        width: 150
        height: menuColumn.height + 8
        radius: 8
        color: Theme.components.card.color
        border.width: 1
        border.color: Theme.colors.outlineVariant
        Column {
            id: menuColumn
            y: 4
            width: parent.width
            Repeater {
                model: [
                    { value: "refresh", label: "刷新", icon: "assets/icons/refresh.svg" },
                    { value: "clear_all", label: "清空所有", icon: "assets/icons/delete-forever.svg" },
                    { value: "stats", label: "统计信息", icon: "assets/icons/speed.svg" }
                ]
                delegate: Rectangle {
                    id: entry
                    required property var modelData
                    width: menuColumn.width
                    height: 40
                    color: entryTap.pressed ? Qt.rgba(0.5, 0.5, 0.5, 0.15) : "transparent"
                    Row {
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 10
                        AppSvgIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            assetName: entry.modelData.icon
                            size: 18
                            color: Theme.colors.onSurface
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: entry.modelData.label
                            color: Theme.colors.onSurface
                            font.pixelSize: 14
                        }
                    }
                    MouseArea {
                        id: entryTap
                        anchors.fill: parent
                        onClicked: {
                            if (entry.modelData.value === "refresh") {
                                page.openDialog = ""
                                controller.load()
                                page.showSnack("正在刷新...")
                            } else if (entry.modelData.value === "clear_all") {
                                page.openDialog = "clear"
                            } else {
                                page.openDialog = "stats"
                            }
                        }
                    }
                }
            }
        }
    }

    BrandDialog {
        objectName: "smartNotificationsDetails"
        visible: page.openDialog === "details" && page.detailsNotification !== null
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 340)
        title: page.detailsNotification ? page.detailsNotification.title : ""
        message: page.detailsNotification ? page.detailsNotification.content : ""
        actions: [{ label: "关闭", isPrimary: true, onPressed: function() { page.openDialog = "" } }]
        Column {
            width: parent.width
            spacing: 6
            Repeater {
                model: page.detailsNotification ? [
                    { label: "类型", value: page.detailsNotification.detailsTypeLabel },
                    { label: "优先级", value: page.detailsNotification.priorityLabel },
                    { label: "创建时间", value: page.detailsNotification.detailsTime }
                ] : []
                delegate: Row {
                    id: detailRow
                    required property var modelData
                    Text {
                        width: 80
                        text: detailRow.modelData.label + ":"
                        color: Theme.colors.onSurfaceVariant
                        font.pixelSize: 13
                    }
                    Text {
                        text: detailRow.modelData.value
                        color: Theme.colors.onSurface
                        font.pixelSize: 13
                    }
                }
            }
        }
    }

    BrandDialog {
        objectName: "smartNotificationsStats"
        visible: page.openDialog === "stats"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 340)
        title: "通知统计"
        actions: [{ label: "关闭", isPrimary: true, onPressed: function() { page.openDialog = "" } }]
        Column {
            width: parent.width
            spacing: 8
            Repeater {
                model: [
                    { label: "总发送数", value: controller.totalSent },
                    { label: "已读数量", value: controller.totalRead },
                    { label: "已操作数", value: controller.totalActioned }
                ]
                delegate: Item {
                    id: statRow
                    required property var modelData
                    width: parent.width
                    height: 24
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: statRow.modelData.label
                        color: Theme.colors.onSurface
                        font.pixelSize: 14
                    }
                    Text {
                        objectName: "smartNotificationsStat-" + statRow.modelData.label
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: String(statRow.modelData.value)
                        color: Theme.colors.onSurface
                        font.pixelSize: 14
                        font.bold: true
                    }
                }
            }
        }
    }

    BrandDialog {
        objectName: "smartNotificationsClear"
        visible: page.openDialog === "clear"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 340)
        title: "清空所有通知"
        message: "确定要清空所有通知吗？此操作不可撤销。"
        actions: [
            { label: "取消", isPrimary: false, onPressed: function() { page.openDialog = "" } },
            { label: "清空", isPrimary: true, isDestructive: true, onPressed: function() { page.openDialog = ""; controller.clearAll() } }
        ]
    }

    BrandDialog {
        objectName: "smartNotificationsSettings"
        visible: page.openDialog === "settings"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 340)
        title: "通知设置"
        actions: [{ label: "关闭", isPrimary: true, onPressed: function() { page.openDialog = "" } }]
        Column {
            width: parent.width
            Repeater {
                model: [
                    { key: "enableNotifications", label: "启用通知" },
                    { key: "enableSound", label: "声音" },
                    { key: "enableVibration", label: "震动" }
                ]
                delegate: Item {
                    id: switchRow
                    required property var modelData
                    width: parent.width
                    height: 44
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: switchRow.modelData.label
                        color: Theme.colors.onSurface
                        font.pixelSize: 14
                    }
                    Switch {
                        objectName: "smartNotificationsSwitch-" + switchRow.modelData.key
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        checked: controller.settings[switchRow.modelData.key] !== false
                        onToggled: {
                            if (controller.setSwitch(switchRow.modelData.key, checked))
                                page.showSnack("设置已更新")
                            else
                                checked = Qt.binding(function() { return controller.settings[switchRow.modelData.key] !== false })
                        }
                    }
                }
            }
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
