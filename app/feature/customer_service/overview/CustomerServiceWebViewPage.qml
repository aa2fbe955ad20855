import QtQuick
import Tavrel.App

// The customer-service page. This build embeds no web view: the page names the service's
// page and opens it in the system browser on request, through the shared external page.
Item {
    id: page

    // The resolved customer-service address.
    property string url: ""

    WebViewPage {
        anchors.fill: parent
        url: page.url
        title: "在线客服"
    }
}
