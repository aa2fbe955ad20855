pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.App

// The notification centre's app bar: back, the title with the unread badge, then the actions
// (the controller's headerActions, each with its tooltip).
Rectangle {
    id: header

    required property SmartNotificationsController centre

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
            visible: header.centre.unreadCount > 0
            width: Math.max(20, badgeText.implicitWidth + 10)
            height: 20
            radius: 10
            color: Theme.palette.metricNegative
            Text {
                id: badgeText
                anchors.centerIn: parent
                text: header.centre.unreadCount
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
            model: header.centre.headerActions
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
                    color: action.modelData.highlighted ? Theme.colors.primary : Theme.colors.onSurface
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
                    onTapped: header.centre.headerAction(action.modelData.key)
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
