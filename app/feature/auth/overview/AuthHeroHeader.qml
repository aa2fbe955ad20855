import QtQuick
import Tavrel.App

// The logo tile, the application's name when known, and the page title.
Column {
    id: header

    property string title: ""
    property bool compact: false
    property string appName: ""

    width: parent ? parent.width : implicitWidth
    spacing: 8
    topPadding: compact ? 8 : 24
    bottomPadding: compact ? 8 : 16

    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        width: header.compact ? 68 : 74
        height: width
        radius: 18
        color: AuthDesign.surface
        border.color: AuthDesign.hairline
        BrandLogo {
            anchors.centerIn: parent
            logoSize: parent.width * 0.7
        }
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        visible: header.appName.trim().length > 0
        text: header.appName
        color: AuthDesign.muted
        font.pixelSize: 13
        font.bold: true
    }
    Text {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: header.title
        color: AuthDesign.ink
        font.pixelSize: 26
        font.weight: Font.ExtraBold
        elide: Text.ElideRight
    }
}
