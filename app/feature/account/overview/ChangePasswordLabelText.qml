import QtQuick
import Tavrel.App

// A field label of the change-password page.
Text {
    topPadding: 4
    color: AuthDesign.ink
    font.pixelSize: 13
    font.bold: true
}
