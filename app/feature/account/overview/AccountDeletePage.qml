pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.App

// "/account-delete": the warnings, the process and three confirmations; "申请注销" sends the
// cancellation once all three are ticked. AccountDeletePageController decides.
AuthBackground {
    id: page

    color: AuthDesign.tint

    AccountDeletePageController {
        id: controller
    }

    AuthTopBar {
        id: bar
        x: 20
        y: 16
        width: page.width - 40
        title: "账号注销"
        onBack: Navigator.pop()
    }

    Flickable {
        objectName: "account-delete-scroll"
        anchors.top: bar.bottom
        anchors.topMargin: 12
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: bottomBar.top
        contentHeight: card.height + 16
        clip: true

        AuthSurfaceCard {
            id: card
            width: Math.min(page.width - 40, 480)
            x: (page.width - width) / 2
            spacing: 12

            Text {
                width: parent.width
                text: "注销前请确认"
                font.pixelSize: 18
                font.bold: true
                color: AuthDesign.ink
            }
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                text: "账号注销属于不可逆操作，请在提交前确认数据、会员权益与重新注册限制。"
                font.pixelSize: 13
                color: AuthDesign.muted
            }

            // Warning card.
            Rectangle {
                width: parent.width
                height: warningColumn.height + 24
                radius: 14
                color: AuthDesign.dangerFill
                border.width: 1
                border.color: AuthDesign.dangerBorder
                Column {
                    id: warningColumn
                    x: 12
                    y: 12
                    width: parent.width - 24
                    spacing: 8
                    Row {
                        spacing: 6
                        AppSvgIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            assetName: "assets/icons/warning.svg"
                            size: 16
                            color: AuthDesign.danger
                        }
                        Text {
                            text: "注销提示"
                            font.pixelSize: 14
                            font.bold: true
                            color: AuthDesign.danger
                        }
                    }
                    Repeater {
                        model: controller.warnings
                        delegate: Row {
                            id: warning
                            required property string modelData
                            width: warningColumn.width
                            spacing: 8
                            Rectangle {
                                y: 6
                                width: 6
                                height: 6
                                radius: 3
                                color: Theme.palette.danger
                            }
                            Text {
                                width: parent.width - 14
                                wrapMode: Text.Wrap
                                text: warning.modelData
                                font.pixelSize: 13
                                color: Theme.palette.dangerInk
                            }
                        }
                    }
                }
            }

            Rectangle { width: parent.width; height: 1; color: AuthDesign.hairline }

            Text {
                text: "注销流程"
                font.pixelSize: 14
                font.bold: true
                color: AuthDesign.ink
            }
            Repeater {
                model: controller.steps
                delegate: Rectangle {
                    id: step
                    required property var modelData
                    width: card.width - card.padding * 2
                    height: 56
                    radius: 12
                    color: AuthDesign.middle
                    border.width: 1
                    border.color: AuthDesign.hairline
                    Rectangle {
                        id: badge
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        width: 24
                        height: 24
                        radius: 12
                        color: AuthDesign.primary
                        Text {
                            anchors.centerIn: parent
                            text: step.modelData.number
                            font.pixelSize: 12
                            font.bold: true
                            color: AuthDesign.onPrimary
                        }
                    }
                    Column {
                        anchors.left: badge.right
                        anchors.leftMargin: 10
                        anchors.right: parent.right
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        Text {
                            text: step.modelData.title
                            font.pixelSize: 13
                            font.bold: true
                            color: AuthDesign.ink
                        }
                        Text {
                            width: parent.width
                            elide: Text.ElideRight
                            text: step.modelData.text
                            font.pixelSize: 12
                            color: AuthDesign.muted
                        }
                    }
                }
            }

            Rectangle { width: parent.width; height: 1; color: AuthDesign.hairline }

            Text {
                text: "确认事项"
                font.pixelSize: 14
                font.bold: true
                color: AuthDesign.ink
            }
            Repeater {
                model: controller.confirmationTexts
                delegate: Rectangle {
                    id: confirmation
                    required property string modelData
                    required property int index
                    readonly property bool on: controller.confirmations[index] === true
                    objectName: "account-delete-confirm-" + index
                    width: card.width - card.padding * 2
                    height: Math.max(44, confirmText.implicitHeight + 20)
                    radius: 12
                    color: on ? AuthDesign.surface : AuthDesign.middle
                    border.width: 1
                    border.color: on ? AuthDesign.focusBorder : AuthDesign.hairline
                    SoftShadow {
                        visible: confirmation.on
                        target: confirmation
                        color: Qt.rgba(0, 0, 0, 0.06)
                    }
                    Rectangle {
                        id: box
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        width: 18
                        height: 18
                        radius: 5
                        color: confirmation.on ? AuthDesign.primary : AuthDesign.surface
                        border.width: confirmation.on ? 0 : 1
                        border.color: AuthDesign.focusBorder
                        AppSvgIcon {
                            visible: confirmation.on
                            anchors.centerIn: parent
                            assetName: "assets/icons/check.svg"
                            size: 12
                            color: AuthDesign.onPrimary
                        }
                    }
                    Text {
                        id: confirmText
                        anchors.left: box.right
                        anchors.leftMargin: 10
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        wrapMode: Text.Wrap
                        textFormat: Text.StyledText
                        text: confirmation.index === 2 ? confirmation.modelData + "<b>账号注销协议</b>" : confirmation.modelData
                        font.pixelSize: 13
                        color: Theme.palette.textBody
                    }
                    TapHandler {
                        onTapped: controller.toggle(confirmation.index)
                    }
                }
            }
        }
    }

    Column {
        id: bottomBar
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        width: Math.min(page.width - 40, 480)
        x: (page.width - width) / 2
        spacing: 8
        GradientButton {
            objectName: "account-delete-submit"
            width: parent.width
            height: 42
            text: "申请注销"
            hasAction: controller.canSubmit
            loading: controller.busy
            onTapped: controller.submit()
        }
        Row {
            width: parent.width
            spacing: 4
            AppSvgIcon {
                id: shield
                anchors.verticalCenter: parent.verticalCenter
                assetName: "assets/icons/shield-solid.svg"
                size: 12
                color: AuthDesign.muted
            }
            Text {
                width: parent.width - shield.width - 4
                elide: Text.ElideRight
                maximumLineCount: 1
                text: "注销申请提交后将无法撤销，请谨慎操作"
                font.pixelSize: 11
                color: AuthDesign.muted
            }
        }
    }
}
