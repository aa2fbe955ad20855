pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.App

// "/privacy": the privacy policy, built in; its bullet lines carry their own "• ".
LegalPageFrame {
    id: page

    title: "隐私政策"
    intro: LegalPageTexts.privacyIntro

    Repeater {
        model: LegalPageTexts.privacySections
        LegalLineSection {
            required property var modelData
            width: page.contentWidth
            heading: modelData.heading
            lines: modelData.lines
        }
    }
}
