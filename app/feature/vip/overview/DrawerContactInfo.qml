pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tavrel.App

// The drawer's contact rows (customer and company e-mail, website) from the product
// configuration. A tap opens the row, a long press or the copy button copies it. With nothing
// to show it takes no room.
Column {
    id: block

    width: parent ? parent.width : 280
    visible: contacts.rows.length > 0
    height: visible ? implicitHeight : 0
    spacing: 2

    DrawerContactInfoController {
        id: contacts
    }

    Repeater {
        model: contacts.rows

        Item {
            id: row

            required property var modelData
            required property int index

            width: block.width
            height: 30

            MouseArea {
                id: area
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: contacts.activate(row.index)
                onPressAndHold: contacts.copy(row.index)
                AppToolTip {
                    shown: area.containsMouse
                    delay: 600
                    text: row.modelData.hint
                }
            }

            Text {
                id: label
                anchors.verticalCenter: parent.verticalCenter
                width: 56
                text: row.modelData.label
                color: Theme.colors.onSurfaceVariant
                font.pixelSize: 12
            }
            Text {
                id: value
                anchors.left: label.right
                anchors.right: arrow.visible ? arrow.left : copyButton.left
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                text: row.modelData.display
                elide: Text.ElideRight
                maximumLineCount: 1
                color: row.modelData.isLink ? Theme.palette.accentText : Theme.colors.onSurface
                font.pixelSize: 12
                font.underline: row.modelData.isLink
            }
            AppSvgIcon {
                id: arrow
                visible: row.modelData.isLink
                anchors.right: copyButton.left
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                assetName: "assets/icons/open-in-new.svg"
                size: 12
                color: Theme.palette.accentText
            }
            Item {
                id: copyButton
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 26
                height: 26

                // Two overlapping sheets: the copy mark.
                Rectangle {
                    x: 9; y: 6
                    width: 9; height: 11
                    radius: 2
                    color: "transparent"
                    border.width: 1.4
                    border.color: Theme.colors.onSurfaceVariant
                }
                Rectangle {
                    x: 6; y: 9
                    width: 9; height: 11
                    radius: 2
                    color: Theme.colors.surface
                    border.width: 1.4
                    border.color: Theme.colors.onSurfaceVariant
                }
                MouseArea {
                    id: copyArea
                    objectName: "copyButton"
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: contacts.copy(row.index)
                    AppToolTip {
                        shown: copyArea.containsMouse
                        text: "复制"
                    }
                }
            }
        }
    }
}
