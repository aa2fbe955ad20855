import QtQuick
import QtQuick.Controls.Basic
import Tavrel.App

// The bind sheet's own field: 42 high, rounded, no icon, a grey hint; white with a darker
// border and a soft shadow while focused, light grey otherwise; hidden text shows "•".
Rectangle {
    id: field

    property alias text: input.text
    property string hint: ""
    property bool obscure: false
    property int inputHints: Qt.ImhNone
    property alias input: input

    implicitHeight: 42
    radius: 12
    color: input.activeFocus ? AuthDesign.fieldFocused : AuthDesign.tint
    border.width: 1
    border.color: input.activeFocus ? AuthDesign.focusBorder : AuthDesign.hairline
    Behavior on color { ColorAnimation { duration: 180 } }
    Behavior on border.color { ColorAnimation { duration: 180 } }

    SoftShadow {
        target: field
        visible: input.activeFocus
        color: Qt.rgba(0.06, 0.09, 0.16, 0.08)
        offsetY: 4
        blur: 12
    }

    TextField {
        id: input
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        placeholderText: field.hint
        placeholderTextColor: AuthDesign.faint
        color: AuthDesign.ink
        font.pixelSize: 14
        echoMode: field.obscure ? TextInput.Password : TextInput.Normal
        passwordCharacter: "•"
        inputMethodHints: field.inputHints
        verticalAlignment: TextInput.AlignVCenter
        background: null
        padding: 0
    }
}
