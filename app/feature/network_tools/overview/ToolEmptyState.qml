import QtQuick
import QtQuick.Layouts
import Tavrel.App

// A tool's empty state: its drawing (or short letters), a title and a line, in the middle of
// the room it is given. In a tool page's scrolling column (`scroll` set) it takes the rest of
// the page below what comes before it; elsewhere the page sizes it.
Item {
    id: state

    // The scrolling column it lies in, if any.
    property ToolPageScroll scroll: null
    // One of the two: an icon of ours, or short letters drawn large ("DNS").
    property string iconName
    property string glyph
    property string title
    property string line

    implicitHeight: content.implicitHeight
    Layout.fillWidth: true
    // The column's content is its height and 32 more: filling the rest, it still fits the page.
    Layout.preferredHeight: scroll ? Math.max(content.implicitHeight, scroll.height - 32 - state.y) : content.implicitHeight

    Column {
        id: content
        anchors.centerIn: parent
        width: parent.width
        spacing: 6

        AppSvgIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: state.iconName.length > 0
            assetName: state.iconName
            size: 52
            color: FaceATheme.textSecondary
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: state.glyph.length > 0
            text: state.glyph
            font.pixelSize: 40
            color: FaceATheme.textSecondary
        }
        Text {
            objectName: state.objectName + "Title"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: state.title
            color: FaceATheme.textMain
            font.bold: true
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: state.line
            color: FaceATheme.textSecondary
        }
    }
}
