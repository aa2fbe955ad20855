import QtQuick
import QtWebEngine

// The profile every hosted page of one account shares.
WebEngineProfile {
    // Downloads are never started from a hosted page.
    onDownloadRequested: function(download) { download.cancel() }
}
