pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tavrel.App

// "/logout", opened only by its route: the same warnings, process and confirmations as the
// closing page, with a red button that cancels the account at the service.
// LogoutPageController decides.
Rectangle {
    id: page

    color: Theme.pageBackground

    LogoutPageController {
        id: controller
    }

    // Header: back arrow and title.
    Item {
        id: header
        width: parent.width
        height: 52
        AbstractButton {
            objectName: "logout-back"
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 32
            height: 32
            onClicked: Navigator.pop()
            background: Item {}
            contentItem: AppSvgIcon {
                assetName: "assets/icons/arrow-back.svg"
                size: 20
                color: Theme.palette.text
            }
        }
        Text {
            anchors.centerIn: parent
            text: "账号注销"
            font.pixelSize: 17
            font.bold: true
            color: Theme.palette.text
        }
    }

    Flickable {
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: bottomBar.top
        contentHeight: body.height + 16
        clip: true

        Column {
            id: body
            x: 16
            width: parent.width - 32
            spacing: 12

            Rectangle {
                width: parent.width
                height: warningColumn.height + 24
                radius: 12
                color: Theme.palette.dangerWash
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
                            color: Theme.palette.danger
                        }
                        Text {
                            text: "注销提示"
                            font.pixelSize: 14
                            font.bold: true
                            color: Theme.palette.dangerHeading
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
                                width: 16
                                height: 16
                                radius: 8
                                color: Theme.palette.dangerSolid
                                Text {
                                    anchors.centerIn: parent
                                    text: "!"
                                    font.pixelSize: 11
                                    font.bold: true
                                    color: "white"
                                }
                            }
                            Text {
                                width: parent.width - 24
                                wrapMode: Text.Wrap
                                text: warning.modelData
                                font.pixelSize: 13
                                color: Theme.palette.dangerInk
                            }
                        }
                    }
                }
            }

            Text {
                text: "注销流程"
                font.pixelSize: 14
                font.bold: true
                color: Theme.palette.text
            }
            Repeater {
                model: controller.steps
                delegate: Row {
                    id: step
                    required property var modelData
                    width: body.width
                    spacing: 10
                    Rectangle {
                        width: 22
                        height: 22
                        radius: 11
                        color: Theme.palette.infoSolid
                        Text {
                            anchors.centerIn: parent
                            text: step.modelData.number
                            font.pixelSize: 12
                            font.bold: true
                            color: "white"
                        }
                    }
                    Column {
                        width: parent.width - 32
                        Text {
                            text: step.modelData.title
                            font.pixelSize: 13
                            font.bold: true
                            color: Theme.palette.text
                        }
                        Text {
                            width: parent.width
                            wrapMode: Text.Wrap
                            text: step.modelData.text
                            font.pixelSize: 12
                            color: Theme.palette.textMuted
                        }
                    }
                }
            }

            Repeater {
                model: controller.confirmationTexts
                delegate: Item {
                    id: confirmation
                    required property string modelData
                    required property int index
                    readonly property bool on: controller.confirmations[index] === true
                    objectName: "logout-confirm-" + index
                    width: body.width
                    height: Math.max(32, label.implicitHeight + 12)
                    Rectangle {
                        id: box
                        anchors.verticalCenter: parent.verticalCenter
                        width: 14
                        height: 14
                        radius: 3
                        border.width: confirmation.on ? 0 : 1
                        border.color: Theme.palette.dividerStrong
                        gradient: Gradient {
                            GradientStop { position: 0; color: confirmation.on ? Theme.palette.info : Theme.palette.surface }
                            GradientStop { position: 1; color: confirmation.on ? Theme.palette.action : Theme.palette.surface }
                        }
                        AppSvgIcon {
                            visible: confirmation.on
                            anchors.centerIn: parent
                            assetName: "assets/icons/check.svg"
                            size: 10
                            color: "white"
                        }
                    }
                    Text {
                        id: label
                        anchors.left: box.right
                        anchors.leftMargin: 8
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        wrapMode: Text.Wrap
                        textFormat: Text.StyledText
                        // The agreement's name is emphasised, not coloured as a link: there is
                        // no agreement page to open, and a tap only ticks the row.
                        text: confirmation.index === 2 ? confirmation.modelData + "<b>账号注销协议</b>"
                                                       : confirmation.modelData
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
        x: 16
        width: parent.width - 32
        spacing: 8
        AbstractButton {
            objectName: "logout-submit"
            width: parent.width
            height: 42
            enabled: controller.canSubmit
            onClicked: controller.submit()
            background: Rectangle {
                radius: 12
                color: Theme.palette.dangerSolid
                opacity: controller.canSubmit ? 1.0 : 0.5
            }
            contentItem: Item {
                Text {
                    anchors.centerIn: parent
                    visible: !controller.busy
                    text: "申请注销"
                    font.pixelSize: 15
                    font.bold: true
                    color: "white"
                }
                Row {
                    anchors.centerIn: parent
                    visible: controller.busy
                    spacing: 6
                    BrandLoadingIndicator {
                        anchors.verticalCenter: parent.verticalCenter
                        size: 16
                    }
                    AppSvgIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        assetName: "assets/icons/fa-bolt.svg"
                        size: 14
                        color: "white"
                    }
                }
            }
        }
        Row {
            width: parent.width
            spacing: 4
            AppSvgIcon {
                id: shield
                anchors.verticalCenter: parent.verticalCenter
                assetName: "assets/icons/shield-solid.svg"
                size: 12
                color: Theme.palette.textMuted
            }
            Text {
                width: parent.width - shield.width - 4
                elide: Text.ElideRight
                maximumLineCount: 1
                text: "注销申请提交后将无法撤销，请谨慎操作"
                font.pixelSize: 11
                color: Theme.palette.textMuted
            }
        }
    }
}
