pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.App

// "登录即表示同意 服务条款 和 隐私政策" (variant "login") or the registration sentence with the
// disclaimer (variant "register"); each link opens its legal page.
Flow {
    id: agreement

    property string variant: "login"
    property int alignment: Qt.AlignHCenter

    readonly property var pieces: variant === "register"
        ? [["我已阅读并同意 ", ""], ["服务条款", "/terms"], ["、", ""], ["隐私政策", "/privacy"], [" 和 ", ""], ["免责声明", "/disclaimer"]]
        : [["登录即表示同意 ", ""], ["服务条款", "/terms"], [" 和 ", ""], ["隐私政策", "/privacy"]]

    spacing: 0
    layoutDirection: Qt.LeftToRight

    Repeater {
        model: agreement.pieces
        Text {
            id: piece
            required property var modelData
            text: piece.modelData[0]
            // Ten-pixel type (the "、" above all) loses much of its ink to smoothing: the words
            // are written in the full ink, the links told apart by weight and underline.
            color: AuthDesign.ink
            font.pixelSize: 10
            font.bold: piece.modelData[1] !== ""
            font.underline: piece.modelData[1] !== ""
            TapHandler {
                enabled: piece.modelData[1] !== ""
                onTapped: Navigator.push(piece.modelData[1])
            }
        }
    }
}
