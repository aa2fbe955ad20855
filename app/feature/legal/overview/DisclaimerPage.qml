pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.App

// "/disclaimer": numbered clauses per section, then dotted sub-items where a section has them.
LegalPageFrame {
    id: page

    title: "免责声明"
    intro: LegalPageTexts.disclaimerIntro

    Repeater {
        model: LegalPageTexts.disclaimerSections
        Column {
            id: section
            required property var modelData
            width: page.contentWidth
            spacing: 8

            LegalSectionHeading {
                text: section.modelData.title
            }
            Repeater {
                model: section.modelData.clauses
                Text {
                    required property string modelData
                    width: section.width
                    text: modelData
                    wrapMode: Text.Wrap
                    font: Theme.text.bodyMedium.font
                    color: PagePalette.textMain
                }
            }
            Column {
                objectName: "disclaimerBullets"
                visible: section.modelData.hasBullets
                width: section.width
                topPadding: -4
                spacing: 4
                Repeater {
                    model: section.modelData.bullets
                    Row {
                        id: bullet
                        required property string modelData
                        x: 16
                        spacing: 8
                        Rectangle {
                            y: 8
                            width: 4
                            height: 4
                            radius: 2
                            color: PagePalette.textMain
                        }
                        Text {
                            width: section.width - 28
                            text: bullet.modelData
                            wrapMode: Text.Wrap
                            font: Theme.text.bodyMedium.font
                            color: PagePalette.textMain
                        }
                    }
                }
            }
        }
    }
}
