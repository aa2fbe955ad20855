import QtQuick
import Tavrel.App

// A page (or a sheet's body) in the colours of a palette object (`FaceATheme` in face A's tools,
// `PagePalette` on the pages both faces open): its background, and the colours the standard
// controls inside take from it. Fields and their hints, flat buttons' text, checked segments,
// busy indicators, progress bars and sliders (the palette's `dark`) and tool tips would keep the
// style's light-theme greys otherwise, which vanish on a dark page.
Rectangle {
    id: page

    // Any object with the palette roles (see FaceAPaletteObject).
    property QtObject colors: PagePalette

    color: colors.pageBackground

    palette.window: colors.pageBackground
    palette.windowText: colors.textMain
    palette.base: colors.fieldFill
    palette.alternateBase: colors.surface
    palette.text: colors.textMain
    palette.placeholderText: colors.placeholder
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
    palette.toolTipText: colors.dark ? colors.textMain : colors.onButton
}
