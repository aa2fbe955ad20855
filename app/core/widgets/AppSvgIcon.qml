import QtQuick
import Tavrel.App

// One SVG asset drawn at a square size in one flat colour, keeping its shape:
// AppSvgIcon { assetName: "assets/icons/crown.svg"; size: 16; color: Theme.palette.warning } or
// AppSvgIcon { preset: AppIcons.faBolt() }.
BrandImage {
    id: icon

    // A named icon of AppIcons; its size and colour apply unless set here.
    property var preset: null
    property string assetName: preset ? preset.assetName : ""
    property real size: preset ? preset.size : 16

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size
    color: preset ? preset.color : "black"
    source: AppIcons.url(assetName)
}
