pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.App

// The body of a page that shows one list from the service: the list, and the loading, error
// and empty views, each of which a pull refreshes. The page's ListPageController says which
// view shows; the page gives the delegate and the error and empty views (each filling the
// body, as its root item).
CustomRefreshIndicator {
    id: body

    required property ListPageController pageController
    /// What the list shows (the controller's items).
    property var items: []
    property Component delegate
    property Component errorView
    property Component emptyView
    property real listTopMargin: 16
    property real listBottomMargin: 16

    flickable: body.pageController.view === ListPageView.List ? list : states
    onRefresh: body.pageController.refresh()

    Connections {
        target: body.pageController
        function onRefreshFinished() { body.finishRefresh() }
    }

    ListView {
        id: list
        anchors.fill: parent
        clip: true
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.DragOverBounds
        spacing: 12
        topMargin: body.listTopMargin
        bottomMargin: body.listBottomMargin
        visible: body.pageController.view === ListPageView.List
        model: body.pageController.view === ListPageView.List ? body.items : []
        delegate: body.delegate
    }

    // Loading, error and empty views: always draggable, so a pull works on each.
    Flickable {
        id: states
        anchors.fill: parent
        visible: body.pageController.view !== ListPageView.List
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.DragOverBounds
        contentHeight: height + 1

        Item {
            width: states.width
            height: states.height

            BrandLoadingIndicator {
                anchors.centerIn: parent
                visible: body.pageController.view === ListPageView.Loading
            }
            Loader {
                anchors.fill: parent
                active: body.pageController.view === ListPageView.Error || body.pageController.view === ListPageView.Empty
                sourceComponent: body.pageController.view === ListPageView.Error ? body.errorView : body.emptyView
            }
        }
    }
}
