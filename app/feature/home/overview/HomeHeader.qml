import QtQuick
import Tavrel.App

// The top of the home page: menu and announcement buttons, the home notice, the application
// name, and the chosen region and outbound mode.
Column {
    id: header

    // The home notice ({title, contentHtml, h5Url}) or an empty object.
    property var notice: ({})
    readonly property bool hasNotice: notice !== undefined && notice !== null && notice.title !== undefined

    signal menuRequested()
    signal announcementRequested()
    signal noticeTapped()

    spacing: 0

    HomeHeaderModel {
        id: model
    }

    Item {
        width: header.width
        height: 38

        HeaderIconButton {
            anchors.left: parent.left
            icon: "assets/icons/menu.svg"
            tooltip: "菜单"
            onClicked: header.menuRequested()
        }
        HeaderIconButton {
            anchors.right: parent.right
            icon: "assets/icons/bell.svg"
            tooltip: "系统公告"
            onClicked: header.announcementRequested()
        }
    }

    Item {
        width: header.width
        height: header.hasNotice ? banner.height + 24 : 12

        NoticeBanner {
            id: banner
            visible: header.hasNotice
            y: 12
            width: parent.width
            text: header.hasNotice ? header.notice.title : ""
            onTapped: header.noticeTapped()
        }
    }

    Text {
        width: header.width
        text: model.appName
        elide: Text.ElideRight
        color: Theme.colors.onSurface
        font.family: Theme.text.headlineMedium.font.family
        font.pixelSize: 28
        font.bold: true
    }

    Item {
        width: 1
        height: 8
    }

    Text {
        width: header.width
        text: "地区：" + model.regionText
        elide: Text.ElideRight
        color: Theme.colors.onSurfaceVariant
        font.family: Theme.text.bodyMedium.font.family
        font.pixelSize: 14
    }

    Item {
        width: 1
        height: 4
    }

    Text {
        width: header.width
        text: "模式：" + model.modeText
        elide: Text.ElideRight
        color: Theme.colors.onSurfaceVariant
        font.family: Theme.text.bodyMedium.font.family
        font.pixelSize: 14
    }
}
