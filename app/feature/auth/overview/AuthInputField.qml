import QtQuick
import QtQuick.Controls.Basic
import Tavrel.App

// The sign-in field: tinted while unfocused, white with a soft glow while focused, an icon
// slot on the left and, for hidden text, an eye toggle on the right.
Rectangle {
    id: field

    property alias text: input.text
    property string hint: ""
    property var icon: null
    property bool obscure: false
    property bool hidden: obscure
    property int inputHints: Qt.ImhNone
    property alias input: input
    signal submitted(string text)

    implicitHeight: 42
    radius: 12
    clip: true
    color: input.activeFocus ? AuthDesign.fieldFocused : AuthDesign.tint
    border.width: 1
    border.color: input.activeFocus ? AuthDesign.focusBorder : AuthDesign.hairline

    AppSvgIcon {
        x: 13
        anchors.verticalCenter: parent.verticalCenter
        preset: field.icon
        size: 16
        visible: field.icon !== null
    }
    TextField {
        id: input
        anchors.left: parent.left
        anchors.leftMargin: 42
        anchors.right: eye.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        placeholderText: field.hint
        placeholderTextColor: AuthDesign.faint
        color: AuthDesign.ink
        font.pixelSize: 14
        font.weight: Font.DemiBold
        echoMode: field.hidden ? TextInput.Password : TextInput.Normal
        inputMethodHints: field.inputHints
        background: null
        onAccepted: field.submitted(text)
    }
    Text {
        id: eye
        anchors.right: parent.right
        anchors.rightMargin: field.obscure ? 12 : 0
        anchors.verticalCenter: parent.verticalCenter
        width: field.obscure ? implicitWidth : 0
        visible: field.obscure
        text: field.hidden ? "显示" : "隐藏"
        color: AuthDesign.muted
        font.pixelSize: 12
        TapHandler {
            onTapped: field.hidden = !field.hidden
        }
    }
}
