import QtQuick
import QtQuick.Templates as T
import Tavrel.App

// Shows a router's stack of pages. Every change comes from the router (C++): this view only
// mirrors it and animates. A covered page stays still while another one enters or leaves.
// (The templates' stack, not the controls' one: every transition is its own, and the first
// page then loads no control style.)
T.StackView {
    id: view

    property Router router: null

    // The running transition's lengths, taken from the page the router describes.
    property int forwardMs: 300
    property int reverseMs: 250

    function enterFor(page) {
        switch (page.transition) {
        case "slideFromRight": return slideFromRightIn
        case "slideFromBottom": return slideFromBottomIn
        case "fadeIn": return fadeIn
        case "scaleIn": return scaleIn
        default: return standardIn
        }
    }

    function exitFor(page) {
        switch (page.transition) {
        case "slideFromRight": return slideFromRightOut
        case "slideFromBottom": return slideFromBottomOut
        case "fadeIn": return fadeOut
        case "scaleIn": return scaleOut
        default: return standardOut
        }
    }

    // The router whose pages are on screen; each router's pages are built once.
    property Router shown: null

    function rebuild() {
        if (view.router === view.shown)
            return
        view.shown = view.router
        view.clear(T.StackView.Immediate)
        if (!view.router)
            return
        view.router.view = view
        const pages = view.router.pages()
        for (let i = 0; i < pages.length; ++i)
            view.push(pages[i].url, pages[i].properties, T.StackView.Immediate)
    }

    // The page a push brought in is on screen once its entry has ended: the click burst that
    // pushed it counts from then.
    onBusyChanged: if (!view.busy && view.router) view.router.pageOnScreen()

    onRouterChanged: rebuild()
    Component.onCompleted: rebuild()

    Connections {
        target: view.router
        function onPushed(page) {
            view.forwardMs = page.forwardMs
            view.pushEnter = view.enterFor(page)
            view.push(page.url, page.properties)
        }
        function onPopped(page) {
            view.reverseMs = page.reverseMs
            view.popExit = view.exitFor(page)
            view.pop()
        }
        function onReplaced(page) {
            view.forwardMs = page.forwardMs
            view.replaceEnter = view.enterFor(page)
            view.replace(page.url, page.properties)
        }
        function onReset(page) {
            view.forwardMs = page.forwardMs
            view.replaceEnter = view.enterFor(page)
            view.replace(null, page.url, page.properties)
        }
        function onRestacked(keep, pages, leaving) {
            if (pages.length === 0) {
                view.reverseMs = leaving.reverseMs
                view.popExit = view.exitFor(leaving)
                view.pop(view.get(keep - 1))
                return
            }
            const top = pages[pages.length - 1]
            const items = []
            for (let i = 0; i < pages.length; ++i)
                items.push(pages[i].url, pages[i].properties)
            view.forwardMs = top.forwardMs
            if (keep === 0) {
                view.replaceEnter = view.enterFor(top)
                view.replace(null, items)
                return
            }
            view.pop(view.get(keep - 1), T.StackView.Immediate)
            view.pushEnter = view.enterFor(top)
            view.push(items)
        }
    }

    pushExit: stayStill
    popEnter: revealed
    replaceExit: stayStill

    // A page covered, or shown again, while its own entry was cut short (a second navigation
    // inside the first one's transition) is put at rest first: never left faded out, shrunk or
    // off to the side, which showed a black window whose invisible page still took clicks.
    Transition {
        id: stayStill
        SequentialAnimation {
            PropertyAction { properties: "opacity,scale"; value: 1 }
            PropertyAction { properties: "x,y"; value: 0 }
            PauseAnimation { duration: view.forwardMs }
        }
    }
    Transition {
        id: revealed
        PropertyAction { properties: "opacity,scale"; value: 1 }
        PropertyAction { properties: "x,y"; value: 0 }
    }

    Transition {
        id: slideFromRightIn
        NumberAnimation { property: "x"; from: view.width; to: 0; duration: view.forwardMs; easing.type: Easing.OutCubic }
    }
    Transition {
        id: slideFromRightOut
        NumberAnimation { property: "x"; from: 0; to: view.width; duration: view.reverseMs; easing.type: Easing.InCubic }
    }
    Transition {
        id: slideFromBottomIn
        NumberAnimation { property: "y"; from: view.height; to: 0; duration: view.forwardMs; easing.type: Easing.OutCubic }
    }
    Transition {
        id: slideFromBottomOut
        NumberAnimation { property: "y"; from: 0; to: view.height; duration: view.reverseMs; easing.type: Easing.InCubic }
    }
    Transition {
        id: fadeIn
        NumberAnimation {
            property: "opacity"; from: 0; to: 1; duration: view.forwardMs
            easing.type: Easing.BezierSpline; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
        }
    }
    Transition {
        id: fadeOut
        NumberAnimation {
            property: "opacity"; from: 1; to: 0; duration: view.reverseMs
            easing.type: Easing.BezierSpline; easing.bezierCurve: [0.42, 0, 1, 1, 1, 1]
        }
    }
    Transition {
        id: scaleIn
        ParallelAnimation {
            NumberAnimation { property: "scale"; from: 0.8; to: 1; duration: view.forwardMs; easing.type: Easing.OutCubic }
            NumberAnimation {
                property: "opacity"; from: 0; to: 1; duration: view.forwardMs
                easing.type: Easing.BezierSpline; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
            }
        }
    }
    Transition {
        id: scaleOut
        ParallelAnimation {
            NumberAnimation { property: "scale"; from: 1; to: 0.8; duration: view.reverseMs; easing.type: Easing.InCubic }
            NumberAnimation {
                property: "opacity"; from: 1; to: 0; duration: view.reverseMs
                easing.type: Easing.BezierSpline; easing.bezierCurve: [0.42, 0, 1, 1, 1, 1]
            }
        }
    }
    // The toolkit's own page: a short zoom and fade, the same length both ways.
    Transition {
        id: standardIn
        ParallelAnimation {
            NumberAnimation { property: "scale"; from: 0.92; to: 1; duration: view.forwardMs; easing.type: Easing.OutCubic }
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: view.forwardMs; easing.type: Easing.OutCubic }
        }
    }
    Transition {
        id: standardOut
        ParallelAnimation {
            NumberAnimation { property: "scale"; from: 1; to: 0.92; duration: view.reverseMs; easing.type: Easing.InCubic }
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: view.reverseMs; easing.type: Easing.InCubic }
        }
    }
}
