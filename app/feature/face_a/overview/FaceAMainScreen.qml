import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrel.App

// Face A's shell: the page area (hub, HTTP, DNS, Ping) over the bottom bar with the theme
// button. Tools opened from the hub are pushed above the whole shell (bar included); the shell
// stays underneath, so going back finds the hub as it was.
// The palette reaches every control below, the tab pages and the pushed tools alike.
PalettePage {
    id: screen

    colors: FaceATheme

    StackView {
        id: tools
        objectName: "faceAToolStack"
        anchors.fill: parent
        initialItem: shell
    }

    Component {
        id: shell

        Rectangle {
            id: shellPage

            // The bar's mirror of the page shown; starts at 0 each time the shell is built.
            property int currentIndex: 0
            // The HTTP and DNS tools keep what was typed and their last result while the shell
            // lives: once shown, their pages stay (hidden) when another tab is chosen. The hub
            // and the ping page are built afresh each time.
            property bool httpShown: false
            property bool dnsShown: false

            onCurrentIndexChanged: {
                if (currentIndex === 1) httpShown = true
                if (currentIndex === 2) dnsShown = true
            }

            color: FaceATheme.pageBackground

            Item {
                id: pageArea
                objectName: "faceAPageArea"
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: bar.top

                Loader {
                    anchors.fill: parent
                    active: shellPage.currentIndex === 0
                    sourceComponent: hubPage
                }
                Loader {
                    anchors.fill: parent
                    active: shellPage.httpShown || shellPage.currentIndex === 1
                    visible: shellPage.currentIndex === 1
                    sourceComponent: httpPage
                }
                Loader {
                    anchors.fill: parent
                    active: shellPage.dnsShown || shellPage.currentIndex === 2
                    visible: shellPage.currentIndex === 2
                    sourceComponent: dnsPage
                }
                Loader {
                    anchors.fill: parent
                    active: shellPage.currentIndex === 3
                    sourceComponent: pingPage
                }
            }

            Component {
                id: hubPage
                NetworkToolsHomeScreen {
                    onOpen: (page, title, tab) => tools.push(Qt.resolvedUrl(page + ".qml"),
                                                             tab >= 0 ? { showBack: true, title: title, initialTab: tab }
                                                                      : { showBack: true, title: title })
                }
            }
            Component { id: httpPage; HttpTestScreen {} }
            Component { id: dnsPage; DnsTestScreen {} }
            Component { id: pingPage; PingTestScreen {} }

            Rectangle {
                id: bar
                objectName: "faceABottomBar"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 64
                color: FaceATheme.surface

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 8
                    anchors.rightMargin: 8
                    spacing: 4
                    FaceANavItem { label: "首页"; icon: "assets/icons/dashboard.svg"; selected: shellPage.currentIndex === 0; onTapped: shellPage.currentIndex = 0 }
                    FaceANavItem { label: "HTTP"; icon: "HTTP"; selected: shellPage.currentIndex === 1; onTapped: shellPage.currentIndex = 1 }
                    FaceANavItem { label: "DNS"; icon: "DNS"; selected: shellPage.currentIndex === 2; onTapped: shellPage.currentIndex = 2 }
                    FaceANavItem { label: "Ping"; icon: "assets/icons/ping.svg"; selected: shellPage.currentIndex === 3; onTapped: shellPage.currentIndex = 3 }
                    ToolIconButton {
                        objectName: "faceAThemeButton"
                        iconName: FaceATheme.dark ? "light-mode" : "dark-mode"
                        tint: FaceATheme.accentText
                        tip: FaceATheme.dark ? "切换到浅色" : "切换到深色"
                        onClicked: FaceATheme.toggle()
                    }
                }
            }
        }
    }

    // A pushed tool's back arrow returns to the shell.
    Connections {
        target: tools.currentItem
        ignoreUnknownSignals: true
        function onBack() { tools.pop() }
    }
}
