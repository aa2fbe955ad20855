import QtQuick
import Tavrel.App

// The home notice as a bottom sheet over the whole window: title, the HTML body (links drawn
// but inert, nothing fetched), "关闭" and, with a page address, "查看详情", which closes the
// sheet and opens WebViewPage over the window. Open it with show(contentHtml, h5Url, title);
// a tap outside or a downward drag closes it.
BottomSheet {
    id: sheet

    property string title: ""
    property string contentHtml: ""
    property string h5Url: ""
    // The page "查看详情" opened over the window, while it is there: it covers the page too.
    property string detailsUrl: ""
    property string detailsTitle: ""
    readonly property bool pageOpen: detailsUrl.length > 0
    readonly property color accent: NoticeStyle.accent(Theme.dark)
    readonly property color lineColor: Qt.rgba(Theme.components.dividerColor.r, Theme.components.dividerColor.g,
                                               Theme.components.dividerColor.b, Theme.tint.line)
    readonly property color highest: Theme.colors.surfaceContainerHighest ? Theme.colors.surfaceContainerHighest : Theme.colors.surface

    function show(html, url, heading) {
        sheet.contentHtml = html
        sheet.h5Url = url ? url : ""
        sheet.title = heading
        sheet.opened = true
    }

    inset: 16
    radius: 22
    fill: Theme.components.card.color
    borderColor: sheet.lineColor
    // Offset (0, -6), blur 24.
    shadowColor: Qt.rgba(0, 0, 0, Theme.tint.shadow)
    shadowOffsetY: -6
    shadowBlur: 24
    handleWidth: 34
    handleColor: Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g, Theme.colors.onSurface.b, 0.12)
    handleTop: 10
    handleGap: 14
    sideMargin: 0
    bottomMargin: 14

    // Owned by the page that holds the sheet (the sheet itself is closed by then): the page's
    // leaving takes it along. A fresh page each time it opens.
    WindowLayer {
        id: detailsLayer
        shown: sheet.pageOpen
        owner: sheet.parent
        z: 850
        onEscapePressed: sheet.detailsUrl = ""
        onClosed: sheet.detailsUrl = ""

        Loader {
            anchors.fill: parent
            active: sheet.pageOpen
            sourceComponent: WebViewPage {
                shownOnLayer: true
            }
            // A fresh page each time the layer opens, given the address and title it was
            // opened for (its title is fixed at its opening).
            onLoaded: {
                item.url = sheet.detailsUrl
                item.title = sheet.detailsTitle
                item.initialTitle = sheet.detailsTitle
                item.back.connect(() => sheet.detailsUrl = "")
            }
        }
    }

    Item {
        x: 20
        width: parent.width - 40
        height: Math.max(38, titleText.implicitHeight)

        Rectangle {
            id: warnBox
            width: 38
            height: 38
            radius: 12
            color: Qt.rgba(sheet.accent.r, sheet.accent.g, sheet.accent.b, Theme.tint.wash)
            border.width: 1
            border.color: Qt.rgba(sheet.accent.r, sheet.accent.g, sheet.accent.b, 0.14)
            AppSvgIcon {
                anchors.centerIn: parent
                assetName: "assets/icons/warning.svg"
                size: 21
                color: sheet.accent
            }
        }
        Text {
            id: titleText
            anchors.left: warnBox.right
            anchors.leftMargin: 12
            anchors.right: closeButton.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            text: sheet.title
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.pixelSize: 17
            font.weight: Font.Bold
            lineHeight: 1.2
            color: Theme.text.titleLarge.color
        }
        Rectangle {
            id: closeButton
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 32
            height: 32
            radius: 10
            color: Qt.rgba(sheet.highest.r, sheet.highest.g, sheet.highest.b, Theme.tint.fieldFill)
            border.width: 1
            border.color: Qt.rgba(Theme.components.dividerColor.r, Theme.components.dividerColor.g,
                                  Theme.components.dividerColor.b, 0.24)
            AppSvgIcon {
                anchors.centerIn: parent
                assetName: "assets/icons/close.svg"
                size: 18
                color: Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g, Theme.colors.onSurface.b, 0.6)
            }
            MouseArea {
                anchors.fill: parent
                onClicked: sheet.close()
            }
        }
    }

    Item { width: 1; height: 16 }

    Rectangle {
        x: 20
        width: parent.width - 40
        height: Math.min(sheet.height * 0.4, body.implicitHeight + 28)
        radius: 14
        border.width: 1
        border.color: sheet.lineColor
        color: NoticeStyle.bodyFill(Theme.dark, Theme.components.card.color, sheet.highest)
        clip: true

        Flickable {
            objectName: "noticeBody"
            anchors.fill: parent
            anchors.margins: 14
            contentHeight: body.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            Text {
                id: body
                width: parent.width
                textFormat: Text.RichText
                wrapMode: Text.Wrap
                text: NoticeStyle.html(sheet.contentHtml, Theme.dark, Theme.text.bodyMedium.color,
                                       Theme.components.dividerColor, sheet.highest)
                color: Theme.text.bodyMedium.color
                font.pixelSize: 14
            }
        }
    }

    Item { width: 1; height: 16 }

    Row {
        id: buttons
        x: 20
        width: parent.width - 40
        spacing: 12
        readonly property bool withDetails: sheet.h5Url.length > 0
        readonly property real share: withDetails ? (width - spacing) / 2 : width

        Rectangle {
            width: buttons.share
            height: 48
            radius: 14
            color: Theme.components.card.color
            border.width: 1
            border.color: sheet.lineColor
            Text {
                anchors.fill: parent
                text: "关闭"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                font.pixelSize: 15
                font.weight: Font.Bold
                color: Theme.text.bodyLarge.color
            }
            MouseArea {
                anchors.fill: parent
                onClicked: sheet.close()
            }
        }
        Rectangle {
            id: detailsButton
            visible: buttons.withDetails
            width: buttons.share
            height: 48
            radius: 14
            color: sheet.accent

            // Offset (0, 3), blur 10.
            SoftShadow {
                target: detailsButton
                color: Qt.rgba(sheet.accent.r, sheet.accent.g, sheet.accent.b, Theme.tint.tag)
                offsetY: 3
                blur: 10
            }
            Row {
                anchors.centerIn: parent
                spacing: 5
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "查看详情"
                    color: "white"
                    font.pixelSize: 15
                    font.weight: Font.Bold
                }
                AppSvgIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    assetName: "assets/icons/open-in-new.svg"
                    size: 16
                    color: "white"
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: {
                    sheet.detailsTitle = sheet.title
                    sheet.detailsUrl = sheet.h5Url
                    sheet.close()
                }
            }
        }
    }
    Item { width: 1; height: 8 }
}
