pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.App

// A section of the terms or the privacy policy: the heading, then each line as its own
// paragraph, indented.
Column {
    id: section

    property string heading: ""
    property var lines: []

    spacing: 8

    LegalSectionHeading {
        text: section.heading
    }
    Repeater {
        model: section.lines
        Text {
            required property string modelData
            x: 15
            width: section.width - 15
            text: modelData
            wrapMode: Text.Wrap
            lineHeight: 1.3
            font: Theme.text.bodyMedium.font
            color: PagePalette.textMain
        }
    }
}
