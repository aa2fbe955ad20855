import QtQuick
import Tavrel.App

// The application's logo: the one brand mark of the splash tile and the drawer header. A paw
// stands in when the drawing cannot be read.
BrandImage {
    id: logo

    property real size: 48

    objectName: "app-logo"
    width: size
    height: size
    source: "qrc:/assets/images/cat.svg"
    fallbackSource: "qrc:/assets/icons/paw.svg"
    fallbackScale: 0.72
    fallbackColor: Theme.palette.iconNeutral
}
