import QtQuick
import Tavrel.App

// A page (or a sheet's body) in the colours of a palette object (`FaceATheme` in face A's tools,
// `PagePalette` on the pages both faces open): its background, and the colours the standard
// controls inside take from it. Fields, flat buttons' text, checked segments, busy indicators,
// progress bars and sliders (the palette's `dark`) would keep the style's light-theme greys
// otherwise, which vanish on a dark page. (A field's hint takes `placeholderTextColor` itself:
// this Qt has no hint colour in an item's palette.)
Rectangle {
    id: page

    // Any object with the palette roles (see FaceAPaletteObject).
    property FaceAPaletteObject colors: PagePalette

    color: colors.pageBackground

    palette.window: colors.pageBackground
    palette.windowText: colors.textMain
    palette.base: colors.fieldFill
    palette.alternateBase: colors.surface
    palette.text: colors.textMain
    palette.button: colors.chipFill
    palette.buttonText: colors.chipText
    palette.brightText: colors.onButton
    palette.highlight: colors.accent
    palette.highlightedText: colors.onButton
    palette.link: colors.accentText
    palette.dark: colors.buttonFill
    palette.mid: colors.divider
    palette.midlight: colors.divider
    palette.light: colors.surface
    palette.toolTipBase: colors.snackBar
    palette.toolTipText: colors.toolTipText
}
