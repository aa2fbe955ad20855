pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrel.App

// The tabs of a tool's sheet: one button per label, the one at `current` lit. A click asks for
// its tab (`chosen`); what is lit follows `current` only, so it is always the pane shown.
RowLayout {
    id: row

    property var labels: []
    property int current: 0
    // Object names of the buttons: <namePrefix><index>.
    property string namePrefix

    signal chosen(int index)

    spacing: 0

    Repeater {
        model: row.labels
        delegate: TabButton {
            required property string modelData
            required property int index
            objectName: row.namePrefix + index
            Layout.fillWidth: true
            text: modelData
            checkable: false
            checked: row.current === index
            onClicked: row.chosen(index)
        }
    }
}
