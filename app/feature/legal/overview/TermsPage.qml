pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.App

// "/terms": the terms of service, built in.
LegalPageFrame {
    id: page

    title: "服务条款"
    intro: LegalPageTexts.termsIntro

    Repeater {
        model: LegalPageTexts.termsSections
        LegalLineSection {
            required property var modelData
            width: page.contentWidth
            heading: modelData.heading
            lines: modelData.lines
        }
    }
}
