import QtQuick
import Tavrel.App

// Shows `loading` instead of `content` while `isLoading`, and keeps it for at least one
// second once it has appeared so that fast loads do not flicker.
Item {
    id: switcher

    property bool isLoading: false
    // The content and the loading view, as components.
    property Component content: null
    property Component loading: defaultLoading
    property int minimumDuration: 1000
    readonly property bool showingLoading: model.showLoading

    implicitWidth: view.implicitWidth
    implicitHeight: view.implicitHeight

    LoadingSwitcherModel {
        id: model
        minimumDuration: switcher.minimumDuration
        isLoading: switcher.isLoading
    }

    Component {
        id: defaultLoading
        Item {
            implicitWidth: 64
            implicitHeight: 64
            BrandLoadingIndicator {
                anchors.centerIn: parent
            }
        }
    }

    Loader {
        id: view
        anchors.fill: parent
        sourceComponent: model.showLoading ? switcher.loading : switcher.content
    }
}
