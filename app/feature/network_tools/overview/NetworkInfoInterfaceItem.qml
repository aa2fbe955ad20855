import QtQuick
import QtQuick.Layouts
import Tavrel.App

// One interface of the network-information page: its kind, name and addresses.
Rectangle {
    id: item

    required property var modelData
    readonly property var kinds: ({
        wifi: { glyph: "wifi", colour: Theme.palette.info },
        mobile: { glyph: "mobile-alt", colour: Theme.palette.success },
        ethernet: { glyph: "plug", colour: Theme.palette.caution },
        vpn: { glyph: "key", colour: Theme.palette.accentSoft },
        other: { glyph: "link", colour: Theme.palette.iconNeutral }
    })
    readonly property var kind: kinds[modelData.type] || kinds.other
    // The kind's colour as words on this row.
    readonly property color kindInk: FaceATheme.markInk(kind.colour, FaceATheme.surface)

    implicitHeight: body.implicitHeight + 20
    radius: 10
    color: FaceATheme.rowFill

    ColumnLayout {
        id: body
        x: 10
        y: 10
        width: parent.width - 20
        spacing: 4
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            AppSvgIcon { assetName: "assets/icons/" + item.kind.glyph + ".svg"; size: 16; color: item.kind.colour }
            Text { objectName: "networkInfoInterfaceName"; Layout.fillWidth: true; text: item.modelData.name; textFormat: Text.PlainText; color: FaceATheme.textMain; font.bold: true; elide: Text.ElideRight }
            Rectangle {
                implicitWidth: tag.implicitWidth + 12
                implicitHeight: tag.implicitHeight + 4
                radius: 6
                color: Qt.rgba(0, 0, 0, 0)
                border.color: item.kindInk
                Text { id: tag; anchors.centerIn: parent; text: item.modelData.label; color: item.kindInk; font.pixelSize: 11 }
            }
        }
        Repeater {
            model: item.modelData.addresses
            delegate: Text {
                required property string modelData
                text: modelData
                textFormat: Text.PlainText
                color: FaceATheme.textSecondary
                font.family: "monospace"
                font.pixelSize: 12
            }
        }
    }
}
