import QtQuick
import Tavrel.App

// The bind sheet's panel over the window: the barrier, and the white panel with a rounded top
// holding the form. Its controller lives and dies with it. `dismissed` asks the sheet to close
// it (a tap outside, Escape, a successful binding).
Item {
    id: panel

    property string type: "phone"
    readonly property alias controller: controller
    signal dismissed()

    BindAccountSheetController {
        id: controller
        type: panel.type
        onCloseRequested: panel.dismissed()
    }

    WindowLayer {
        shown: true
        z: 850
        dimColor: Qt.rgba(0, 0, 0, 0.54)
        onBarrierTapped: panel.dismissed()

        Item {
            id: layer
            anchors.fill: parent
            focus: true
            Keys.onEscapePressed: panel.dismissed()
            Keys.onBackPressed: panel.dismissed()

            Rectangle {
                id: card
                objectName: "bindSheetPanel"
                width: parent.width
                height: column.implicitHeight + 40
                y: parent.height - height + (pull.active ? Math.max(0, pull.translation.y) : 0)
                color: AuthDesign.surface
                radius: 24

                // Square bottom corners.
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 24
                    color: AuthDesign.surface
                }
                // Taps on the panel stay on it.
                MouseArea {
                    anchors.fill: parent
                    onClicked: layer.forceActiveFocus()
                }
                // Dragging the top strip down far enough closes the sheet.
                Item {
                    width: parent.width
                    height: 28
                    DragHandler {
                        id: pull
                        target: null
                        xAxis.enabled: false
                        onActiveChanged: if (!active && pull.translation.y > 60) panel.dismissed()
                    }
                }

                Column {
                    id: column
                    x: 20
                    y: 12
                    width: parent.width - 40
                    spacing: 12

                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 36
                        height: 4
                        radius: 2
                        color: AuthDesign.hairline
                    }
                    Column {
                        width: parent.width
                        spacing: 4
                        Text {
                            width: parent.width
                            text: controller.title
                            color: AuthDesign.ink
                            font.pixelSize: 18
                            font.weight: Font.ExtraBold
                        }
                        Text {
                            width: parent.width
                            text: controller.subtitle
                            color: AuthDesign.muted
                            font.pixelSize: 12
                            wrapMode: Text.Wrap
                        }
                    }
                    BindAccountSheetField {
                        objectName: "bindAccountField"
                        width: parent.width
                        hint: controller.accountHint
                        inputHints: controller.isPhone ? Qt.ImhDialableCharactersOnly : Qt.ImhEmailCharactersOnly
                        onTextChanged: controller.account = text
                    }
                    BindAccountSheetField {
                        objectName: "bindPasswordField"
                        width: parent.width
                        hint: "请输入当前账号密码"
                        obscure: true
                        onTextChanged: controller.password = text
                    }
                    Row {
                        width: parent.width
                        spacing: 8
                        BindAccountSheetField {
                            objectName: "bindCodeField"
                            width: parent.width - sendButton.width - 8
                            hint: "请输入验证码"
                            inputHints: Qt.ImhDigitsOnly
                            onTextChanged: controller.code = text
                        }
                        AuthSendCodeButton {
                            id: sendButton
                            objectName: "bindSendCodeButton"
                            active: controller.canSendCode
                            label: controller.sendCodeLabel
                            onTapped: controller.sendCode()
                        }
                    }
                    GradientButton {
                        objectName: "bindConfirmButton"
                        width: parent.width
                        text: "确认绑定"
                        loading: controller.submitting
                        onTapped: controller.submit()
                    }
                }
            }
        }
    }
}
