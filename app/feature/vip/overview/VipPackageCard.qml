import QtQuick
import Tavrel.App

// One package tile: name and badge, price (with the struck list price), description and the
// price per day; the chosen tile wears its tier's border.
Rectangle {
    id: card
    objectName: "vipPackageCard"

    property var pkg: ({})
    property bool chosen: false
    property var tierStyle: null

    signal tapped()

    readonly property color muted: Theme.colors.onSurfaceVariant

    radius: 12
    color: Theme.colors.surface
    border.width: chosen ? 1.5 : 1
    border.color: chosen && tierStyle ? tierStyle.selectedBorder : Theme.components.dividerColor
    Behavior on border.color { ColorAnimation { duration: 180 } }

    Column {
        x: 10
        y: 10
        width: card.width - 20
        spacing: 6
        Row {
            width: parent.width
            spacing: 4
            Text {
                width: Math.min(implicitWidth, parent.width - (badge.visible ? badge.width + 4 : 0))
                elide: Text.ElideRight
                text: card.pkg.name || ""
                font.pixelSize: 14
                font.weight: Font.Bold
                color: Theme.text.bodyMedium.color
            }
            Rectangle {
                id: badge
                visible: (card.pkg.badge || "") !== ""
                width: Math.min(44, badgeText.implicitWidth + 10)
                height: 16
                radius: 8
                border.color: "#47FFFFFF"
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: card.tierStyle ? card.tierStyle.badgeGradient[0] : "grey" }
                    GradientStop { position: 0.5; color: card.tierStyle ? card.tierStyle.badgeGradient[1] : "grey" }
                    GradientStop { position: 1; color: card.tierStyle ? card.tierStyle.badgeGradient[2] : "grey" }
                }
                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, 34)
                    elide: Text.ElideRight
                    text: card.pkg.badge || ""
                    font.pixelSize: 9
                    font.weight: Font.Bold
                    color: card.tierStyle ? card.tierStyle.badgeForeground : "white"
                }
            }
        }
        // The price and the struck list price on one line; the line shrinks as a whole to the
        // card's width rather than wrapping or running past its edge.
        Item {
            objectName: "vipPriceRow"
            width: parent.width
            height: priceRow.height * priceRow.scale
            clip: true
            Row {
                id: priceRow
                spacing: 4
                transformOrigin: Item.TopLeft
                scale: implicitWidth > 0 ? Math.min(1, parent.width / implicitWidth) : 1
                Text {
                    id: price
                    objectName: "vipPrice"
                    text: card.pkg.priceText || ""
                    font.pixelSize: 20
                    font.weight: Font.Bold
                    color: card.chosen && card.tierStyle ? card.tierStyle.readableAccent : Theme.text.bodyMedium.color
                }
                StruckText {
                    objectName: "vipBreakPrice"
                    anchors.baseline: price.baseline
                    visible: text !== ""
                    text: card.pkg.breakPriceText || ""
                    font.pixelSize: 11
                    color: card.muted
                }
            }
        }
        Text {
            width: parent.width
            elide: Text.ElideRight
            text: card.pkg.desc || ""
            font.pixelSize: 11
            color: card.muted
        }
        Rectangle {
            visible: (card.pkg.avgChip || "") !== ""
            width: chip.implicitWidth + 12
            height: 20
            radius: 10
            color: card.chosen && card.tierStyle ? card.tierStyle.chosenChipFill : Theme.palette.veil
            Text {
                id: chip
                anchors.centerIn: parent
                text: card.pkg.avgChip || ""
                font.pixelSize: 10
                color: card.chosen && card.tierStyle ? card.tierStyle.readableAccent : card.muted
            }
        }
    }

    TapHandler {
        onTapped: card.tapped()
    }
}
