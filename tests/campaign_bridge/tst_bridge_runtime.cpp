// The page runtime (window.JSBridge, window.QuellixBridge) in a script engine over a small fake
// window that records what it posts and the events it dispatches, with a fixed Date.
#include <QCoreApplication>
#include <QJSEngine>
#include <QTest>

#include "app/feature/activity_webview/bridge/bridge_messages.h"
#include "app/feature/activity_webview/bridge/bridge_runtime.h"

using namespace tavrel;
using namespace tavrel::activity::bridge;
using Json = nlohmann::ordered_json;

namespace {

const char* kFakeWindow = R"(
var window = {
    posted: [],
    events: [],
    settled: [],
    chrome: { webview: { postMessage: function (p) { window.posted.push(p); } } },
    dispatchEvent: function (e) { window.events.push(e.type); return true; },
    Event: function (type) { this.type = type; },
    Date: { now: function () { return 1700000000000; } }
};
// Records how each call ended, in the order they ended.
function track(label, promise) {
    promise.then(function (v) { window.settled.push([label, 'ok', v === undefined ? '<undefined>' : v]); },
                 function (e) { window.settled.push([label, 'error', e]); });
}
)";

/// One document: the fake window, then whatever the test runs in it.
class Page {
public:
    Page() { run(kFakeWindow); }
    QJSValue run(const QString& script)
    {
        QJSValue v = m_engine.evaluate(script);
        // Promise reactions run as queued jobs of the event loop, as in a page.
        QCoreApplication::processEvents();
        if (v.isError()) QTest::qFail(qPrintable("script failed: " + v.toString()), __FILE__, __LINE__);
        return v;
    }
    void install() { run(bridgeRuntimeScript()); }
    /// `expression` as JSON text.
    QString json(const QString& expression) { return run("JSON.stringify(" + expression + ")").toString(); }
    /// What the client would run to deliver `message` (the window's delivery script).
    void deliver(const Json& message)
    {
        const std::string literal = Json(message.dump()).dump();
        run("window.JSBridge && window.JSBridge._onNative(" + QString::fromStdString(literal) + ")");
    }

private:
    QJSEngine m_engine;
};

} // namespace

class TestBridgeRuntime : public QObject {
    Q_OBJECT

private slots:
    void resourcePresent() { QVERIFY(bridgeRuntimeScript().contains("JSBridgeReady")); }

    void installs()
    {
        Page page;
        page.install();
        QCOMPARE(page.json("[window.JSBridge.__installed, window.JSBridge.version, window.__BRIDGE_INSTALLED__]"),
                 R"([true,"1.0",true])");
        QCOMPARE(page.json("window.events"), R"(["JSBridgeReady"])");
        QCOMPARE(page.json("typeof window.QuellixBridge.postMessage"), R"("function")");
    }

    void installedTwiceKeepsOneBridge()
    {
        Page page;
        page.install();
        page.run("var first = window.JSBridge; track('a', window.JSBridge.call('app.ready'));"
                 "window.JSBridge.on('loginChanged', function (d) { window.settled.push(['heard', d]); });");
        page.install();
        QCOMPARE(page.json("window.JSBridge === first"), "true");
        QCOMPARE(page.json("window.events"), R"(["JSBridgeReady"])");
        // The call made before the second run is still answered, and the listener still hears.
        page.deliver(BridgeResponse::ok("c_1700000000000_1", Json{{"x", 1}}).toJson());
        page.deliver(BridgeEvent{"loginChanged", Json{{"isLoggedIn", true}}}.toJson());
        QCOMPARE(page.json("window.settled"), R"([["a","ok",{"x":1}],["heard",{"isLoggedIn":true}]])");
    }

    void ownTransportKept()
    {
        Page page;
        page.run("window.own = []; window.QuellixBridge = { postMessage: function (p) { window.own.push(p); } };");
        page.install();
        page.run("window.JSBridge.call('app.getInfo')");
        QCOMPARE(page.json("window.own.length"), "1");
        QCOMPARE(page.json("window.posted.length"), "0");
    }

    void callIdsAndPostedText()
    {
        Page page;
        page.install();
        page.run("window.JSBridge.call('user.getInfo');"
                 "window.JSBridge.call('ui.showToast', {message: '\"引号\"\\\\'});"
                 "window.JSBridge.call('a', null); window.JSBridge.call('b', 0);"
                 "window.JSBridge.emit('shared', {n: 1});");
        const Json posted = Json::parse(page.json("window.posted").toStdString());
        QCOMPARE(posted.size(), std::size_t(5));
        QStringList ids;
        for (const auto& text : posted) {
            const auto request = BridgeRequest::tryParse(QByteArray::fromStdString(text.get<std::string>()));
            QVERIFY(request);
            ids << request->callId;
        }
        QCOMPARE(ids,
                 (QStringList{"c_1700000000000_1", "c_1700000000000_2", "c_1700000000000_3", "c_1700000000000_4",
                              "c_1700000000000_5"}));
        QCOMPARE(QString::fromStdString(posted[0].get<std::string>()),
                 R"({"callId":"c_1700000000000_1","method":"user.getInfo","params":{}})");
        const auto toast = BridgeRequest::tryParse(QByteArray::fromStdString(posted[1].get<std::string>()));
        QCOMPARE(QString::fromStdString(toast->params["message"].get<std::string>()), QStringLiteral("\"引号\"\\"));
        QCOMPARE(QString::fromStdString(Json::parse(posted[2].get<std::string>())["params"].dump()), "{}");
        QCOMPARE(QString::fromStdString(Json::parse(posted[3].get<std::string>())["params"].dump()), "{}");
        QCOMPARE(QString::fromStdString(posted[4].get<std::string>()),
                 R"({"callId":"c_1700000000000_5","method":"event.emit","params":{"event":"shared","data":{"n":1}}})");
    }

    void answers()
    {
        Page page;
        page.install();
        for (const char* label : {"ok", "none", "refused", "textZero", "late"})
            page.run(QStringLiteral("track('%1', window.JSBridge.call('m'))").arg(label));
        page.deliver(BridgeResponse::ok("c_1700000000000_1", Json{{"token", "t"}}).toJson());
        page.deliver(BridgeResponse::ok("c_1700000000000_2").toJson());
        BridgeResponse refused = BridgeResponse::error("c_1700000000000_3", 401, "login required");
        refused.data = Json{{"why", "x"}};
        page.deliver(refused.toJson());
        page.deliver(Json{{"callId", "c_1700000000000_4"}, {"code", "0"}, {"data", 1}});
        // Unknown, repeated and prototype-named calls are ignored.
        page.deliver(BridgeResponse::ok("c_1700000000000_1", Json("again")).toJson());
        page.deliver(BridgeResponse::ok("c_99_9").toJson());
        page.deliver(BridgeResponse::ok("constructor").toJson());
        page.deliver(BridgeResponse::ok("__proto__").toJson());
        // Garbage is dropped without an error.
        page.run("window.JSBridge._onNative('not json'); window.JSBridge._onNative(null);"
                 "window.JSBridge._onNative(42); window.JSBridge._onNative('{}');");
        QCOMPARE(page.json("window.settled"),
                 R"([["ok","ok",{"token":"t"}],["none","ok","<undefined>"],)"
                 R"(["refused","error",{"code":401,"msg":"login required","data":{"why":"x"}}],)"
                 R"(["textZero","error",{"code":"0","data":1}]])");
        // A delivery the page parses as an object works too.
        page.run("window.JSBridge._onNative({callId: 'c_1700000000000_5', code: 0, data: 'obj'})");
        QCOMPARE(page.json("window.settled[4]"), R"(["late","ok","obj"])");
    }

    void textRoundTrips()
    {
        Page page;
        page.install();
        page.run("track('t', window.JSBridge.call('m'))");
        const std::string tricky = "quote \" apostrophe ' backslash \\ newline \n tab \t 中文 </script> \u2028 end";
        page.deliver(BridgeResponse::ok("c_1700000000000_1", Json{{"text", tricky}}).toJson());
        const Json settled = Json::parse(page.json("window.settled").toStdString());
        QCOMPARE(QString::fromStdString(settled[0][2]["text"].get<std::string>()), QString::fromStdString(tricky));
    }

    void events()
    {
        Page page;
        page.install();
        page.run(R"(
            var heard = [];
            var a = function (d) { heard.push('a' + d.n); };
            window.JSBridge.on('e', a);
            window.JSBridge.on('e', function () { throw new Error('bad listener'); });
            window.JSBridge.on('e', function (d) { heard.push('b' + d.n); });
            var offA = window.JSBridge.on('e', a);
        )");
        page.deliver(BridgeEvent{"e", Json{{"n", 1}}}.toJson());
        page.run("offA()");
        page.deliver(BridgeEvent{"e", Json{{"n", 2}}}.toJson());
        page.deliver(BridgeEvent{"other", Json{{"n", 3}}}.toJson());
        page.deliver(Json{{"type", "event"}, {"event", ""}, {"data", 4}});
        page.deliver(Json{{"type", "note"}, {"event", "e"}, {"data", 5}});
        QCOMPARE(page.json("heard"), R"(["a1","b1","a1","b2"])");
    }

    void noTransport_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::newRow("no postMessage") << "window.QuellixBridge = {};";
        QTest::newRow("postMessage throws") << "window.QuellixBridge = { postMessage: function () { throw 1; } };";
        QTest::newRow("transport removed") << "";
    }
    void noTransport()
    {
        QFETCH(QString, setup);
        Page page;
        page.run(setup);
        page.install();
        if (setup.isEmpty()) page.run("delete window.QuellixBridge;");
        page.run("track('x', window.JSBridge.call('m'))");
        QCOMPARE(page.json("window.settled"), R"([["x","error",{"code":500,"msg":"native bridge unavailable"}]])");
        // The failed call is not pending: an answer for it is ignored.
        page.deliver(BridgeResponse::ok("c_1700000000000_1").toJson());
        QCOMPARE(page.json("window.settled.length"), "1");
    }

    void noJSBridgeDeliveryIsHarmless()
    {
        Page page;
        page.deliver(BridgeResponse::ok("c_1").toJson());
        QCOMPARE(page.json("window.JSBridge === undefined"), "true");
    }
};

QTEST_GUILESS_MAIN(TestBridgeRuntime)
#include "tst_bridge_runtime.moc"
