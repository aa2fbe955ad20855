// Every form of a colour chosen by the page that qml_colour_check must find, one per flagged
// line (the test expects six), and the lines it must leave alone. Never loaded.
import QtQuick

Rectangle {
    id: probe
    property bool dark
    property color accent

    // Found: the theme's brightness picks the colour.
    color: Theme.dark ? "#101010" : "white"
    // Found: another palette object's brightness picks an opacity.
    opacity: FaceATheme.dark ? 0.12 : 0.06
    // Found: a local flag, the `?` on the next line.
    border.color: dark
                  ? accent : "black"
    // Found: a palette role's value spelled out (six digits).
    property color ink: "#64748b"
    // Found: with its alpha (eight digits).
    property color veil: '#0A000000'
    // Found: a choice whose branches are a colour text.
    property color line: probe.dark ? "#123456" : "red"

    // Left alone: texts that are not colours, a colour only this page draws, a comment.
    property string icon: Theme.dark ? "light-mode" : "dark-mode"
    property color own: "#7A4A1F"
    // Theme.dark ? "#000" : "#fff"
}
