import QtQuick
import QtQuick.Window
import QtWebEngine
import QtWebChannel
import Tavrel.App
import Tavrel.WebView

// A hosted page's window: the title strip above the web view. What the page does goes to the
// window's `host`, which decides; this file only lays out and forwards.
Window {
    id: win
    required property WebViewWindowHost host
    property string heading
    property string stripText: heading
    property int stripHeight: 44
    // Set from the window's configuration, by the theme on screen.
    property color stripColor
    property color stripTextColor
    property color dividerColor
    // False until the host says the first page has loaded: until then the window says it is
    // loading.
    property bool pageShown: false
    property alias view: web
    property alias channel: channel
    onClosing: win.host.windowClosing()

    Rectangle {
        id: strip
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: win.stripHeight
        color: win.stripColor
        Text {
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; leftMargin: 16; rightMargin: 16 }
            objectName: "stripText"
            text: win.stripText
            font.pixelSize: 14
            color: win.stripTextColor
            elide: Text.ElideRight
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: win.dividerColor }
    }
    WebEngineView {
        id: web
        anchors { left: parent.left; right: parent.right; top: strip.bottom; bottom: parent.bottom }
        webChannel: channel
        // No address ever goes from a page to another program of the system.
        settings.unknownUrlSchemePolicy: WebEngineSettings.DisallowUnknownUrlSchemes
        settings.javascriptCanOpenWindows: false
        onNavigationRequested: function(request) {
            if (!win.host.navigationAllowed(request.url, request.isMainFrame)) request.reject()
        }
        onUrlChanged: win.host.documentChanged(web.url)
        onNewWindowRequested: function(request) { win.host.popUp(request.requestedUrl, request.userInitiated) }
        onFeaturePermissionRequested: function(origin, feature) { web.grantFeaturePermission(origin, feature, false) }
        onCertificateError: function(error) { win.host.certificateError(error) }
        onLoadingChanged: function(info) {
            win.host.loadingChanged(info.status, info.url, info.errorDomain, info.errorCode, info.errorString)
        }
        onRegisterProtocolHandlerRequested: function(request) { request.reject() }
    }
    Rectangle {
        objectName: "loadingCover"
        anchors.fill: web
        visible: !win.pageShown
        color: win.color
        Text {
            anchors.centerIn: parent
            text: "正在加载..."
            font.pixelSize: 14
            color: win.stripTextColor
            SequentialAnimation on opacity {
                running: !win.pageShown && WindowExposure.exposed
                loops: Animation.Infinite
                NumberAnimation { from: 1; to: 0.35; duration: 700 }
                NumberAnimation { from: 0.35; to: 1; duration: 700 }
            }
        }
    }
    WebChannel { id: channel }
}
