import QtQuick
import Tavrel.App

// What the three legal pages share: the header with its back arrow and title, then a
// scrolling body that starts with the update date and the page's introduction.
PalettePage {
    id: frame

    property string title: ""
    property string intro: ""
    /// The width the sections are laid out in.
    readonly property real contentWidth: frame.width - 32
    default property alias sections: sectionColumn.data

    colors: PagePalette

    Item {
        id: header
        objectName: "legalHeader"
        width: parent.width
        height: 48

        Item {
            id: back
            objectName: "legalBackButton"
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 32
            height: 32
            AppSvgIcon {
                anchors.centerIn: parent
                assetName: "assets/icons/arrow-back.svg"
                size: 20
                color: PagePalette.textMain
            }
            TapHandler {
                onTapped: Navigator.pop()
            }
        }
        Text {
            anchors.left: back.right
            anchors.leftMargin: 8
            anchors.right: parent.right
            anchors.rightMargin: 48
            anchors.verticalCenter: parent.verticalCenter
            text: frame.title
            elide: Text.ElideRight
            font: Theme.text.titleMedium.font
            color: PagePalette.textMain
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: PagePalette.divider
        }
    }

    Flickable {
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: body.height + 32
        clip: true

        Column {
            id: body
            x: 16
            y: 16
            width: frame.contentWidth
            spacing: 12

            Text {
                objectName: "legalUpdateDate"
                width: parent.width
                text: LegalPageTexts.updateDate
                wrapMode: Text.Wrap
                font: Theme.text.bodySmall.font
                color: PagePalette.textSecondary
            }
            Text {
                objectName: "legalIntro"
                width: parent.width
                text: frame.intro
                wrapMode: Text.Wrap
                font: Theme.text.bodyMedium.font
                color: PagePalette.textMain
            }
            Column {
                id: sectionColumn
                width: parent.width
                topPadding: 12
                spacing: 24
            }
        }
    }
}
