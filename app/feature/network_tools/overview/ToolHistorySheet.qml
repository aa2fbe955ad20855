pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrel.App

// The tools' history sheet: rises from the bottom at 60 % of the page, dragged by its handle
// between 30 % and 90 %; "历史记录" (with the count where `showCount`), a red "清空" while there
// is something to clear, then the cards (the wheel scrolls them) or "暂无历史记录". Esc or a
// click outside closes it.
WindowLayer {
    id: sheet

    // The copy of the history taken when the sheet opened.
    property var entries: []
    // One card per entry; it gets `modelData` and `index`.
    property Component card
    // In place of the one list (tabs of lists, say): it fills the room under the header.
    property Item body: null
    // How many entries "清空" would clear.
    property int count: entries.length
    // Object names of the parts, for the end-to-end tests: <prefix>ClearHistory,
    // <prefix>HistoryEmpty, <prefix>HistoryList.
    property string namePrefix
    property bool canClear: true
    property bool showCount: false
    // The share of the page's height the sheet takes.
    property real share: 0.6

    signal clearRequested()

    dimColor: Qt.rgba(0, 0, 0, 0.3)
    onBarrierTapped: sheet.close()
    onEscapePressed: sheet.close()
    onAboutToShow: sheet.share = 0.6

    Rectangle {
        width: parent.width
        height: parent.height * sheet.share
        y: parent.height - height
        color: FaceATheme.surface
        radius: 16

        PalettePage {
            anchors.fill: parent
            colors: FaceATheme
            color: "transparent"

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 16
                spacing: 8

                // The handle: dragging it up or down resizes the sheet.
                Item {
                    Layout.fillWidth: true
                    implicitHeight: 16
                    Rectangle { anchors.centerIn: parent; width: 40; height: 4; radius: 2; color: FaceATheme.textSecondary }
                    DragHandler {
                        target: null
                        yAxis.enabled: true
                        xAxis.enabled: false
                        property real startShare: 0.6
                        onActiveChanged: if (active) startShare = sheet.share
                        onTranslationChanged: {
                            const page = sheet.parent ? sheet.parent.height : 1
                            sheet.share = Math.max(0.3, Math.min(0.9, startShare - translation.y / page))
                        }
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    AppSvgIcon { assetName: "assets/icons/history.svg"; size: 20; color: FaceATheme.textMain }
                    Text { text: "历史记录"; color: FaceATheme.textMain; font.bold: true; font.pixelSize: 16; Layout.fillWidth: true }
                    Text { visible: sheet.showCount; text: sheet.count + " 条"; color: FaceATheme.textSecondary }
                    Button {
                        objectName: sheet.namePrefix + "ClearHistory"
                        visible: sheet.canClear && sheet.count > 0
                        flat: true
                        contentItem: Text { text: "清空"; color: FaceATheme.danger; font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                        onClicked: sheet.clearRequested()
                    }
                }
                Rectangle { Layout.fillWidth: true; height: 1; color: FaceATheme.divider }
                ToolHistoryList {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    visible: sheet.body === null
                    namePrefix: sheet.namePrefix
                    entries: sheet.entries
                    card: sheet.card
                }
                // The body takes the room's size from here: a binding of its own to its parent is
                // worked out before the sheet has a size, and a layout inside keeps that first width.
                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    visible: sheet.body !== null
                    children: sheet.body ? [sheet.body] : []
                    onWidthChanged: if (sheet.body) sheet.body.width = width
                    onHeightChanged: if (sheet.body) sheet.body.height = height
                }
            }
        }
    }
}
