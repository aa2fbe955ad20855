import QtQuick
import Tavrel.App

// A region's flag by ISO 3166-1 alpha-2 or alpha-3 code, 36 × 24 with corners rounded by 2.
// An unknown or empty code shows a neutral tile.
Item {
    id: flag

    property string isoCode: ""
    // The image; a list that looked it up once per region hands it over instead of the code.
    property string source: CountryFlags.source(isoCode.toUpperCase())

    implicitWidth: 36
    implicitHeight: 24

    Rectangle {
        anchors.fill: parent
        visible: flag.source.length === 0
        radius: 2
        color: Theme.palette.divider
    }
    BrandImage {
        anchors.fill: parent
        visible: flag.source.length > 0
        source: flag.source
        stretch: true
        radius: 2
    }
}
