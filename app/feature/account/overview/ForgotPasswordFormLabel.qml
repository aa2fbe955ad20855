import QtQuick
import Tavrel.App

// The small bold label above each field of the recovery page.
Text {
    color: AuthDesign.ink
    font.pixelSize: 12
    font.bold: true
}
