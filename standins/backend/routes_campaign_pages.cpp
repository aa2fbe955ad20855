// Pages of the page host for the campaign and customer-service windows:
//   campaign          calls every bridge method that needs no user action and posts what each
//                     answered to /pages/campaign-report (read it back in /control/log);
//                     `?close=1` then asks the client to close the window (nav.closePage)
//   activity/invite   the same page: where the invitation redirect lands
//   plain             a page without the bridge
//   slow              the campaign page, answered 3 s late
//   customer-service  the customer-service page; it sets a persistent cookie (`cs_visitor=1`, a
//                     year) and loads an image from /pages/customer-service-seen, whose request
//                     shows in the log whether the cookie is in the jar once the page loaded
//   framed            a page of this origin that embeds frame-poster from the other origin
//   frame-poster      speaks the web channel's own protocol, if its frame has the channel's
//                     transport at all, to ask the bridge for an API call (`/api/ping?frame=1`),
//                     and reports whether it found the transport
//   attack            a service page that frames and links to `foreign` on the other origin,
//                     asks the bridge for its own token and an API call, shows a toast, reports
//                     ("role": "service"), then opens `foreign` through nav.openNative, asking
//                     for a signed page; with `?via=redirect` it names the open redirect of its
//                     own origin (/api/redirect/x?to=<foreign>) instead, unsigned
//   storage           reports the cookie and local storage value it finds ("role": "storage"),
//                     then sets both to its `?who=` value; it never uses the bridge
//   foreign           an attacker's page: asks for the token, the user, the device, API calls
//                     (absolute, `//host` and `/\host` paths, `?api=` names the API host), toasts,
//                     a spinner, a title, the browser, the clipboard and a route, and reports
//                     ("role": "foreign"); then, without a click, opens web pop-ups in a loop and
//                     other programs' addresses (mailto:, ftp:, smb:, tavrelx:) ("step":
//                     "no-gesture"); a click anywhere opens them again, and 2 s later it sets
//                     `tavrelx:` by script ("step": "clicked", then "late"). In a frame it only
//                     reports ("role": "frame") whether it sees the bridge or its transport
//   domain-parent     a service page that sets `document.domain` to its host and frames `?frame=`
//                     (the tools host's /frame/domain: the same host, another port), then reports
//                     ("role": "domain") what the frame told it it could reach
//   flood             a service page that sends `?n=` bridge calls (default 1000) as it loads and
//                     reports ("role": "flood") the answers' codes counted, with an id of its own
//                     document; each load of it shows in the log as a GET of /pages/flood
//   held              an empty image answered `?ms=` late (at most a minute): `campaign?hold=<ms>`
//                     shows one, so the page has loaded and called the bridge well before the
//                     engine says the load is over
//   form              a campaign form: a text field (`id="name"`) and a 返回 button over the lower
//                     half of the page that counts its clicks in `window.backPressed` and calls
//                     history.back(), as many campaign pages have one; it says app.ready once
//                     loaded and then posts ("role": "form")
//   hop               a 302 to its `?to=` address: where the API's redirect /api/redirect/hop?to=…
//                     lands, so that the chain's next hop leaves for another origin
//   loop              a 302 to itself, for ever: a redirect loop
// Every page is also reachable as https://localhost:<pages port>/…, a second origin that plays
// a foreign page (the server certificate covers both names).
#include <algorithm>

#include "route.h"

namespace tavrel::backend {
namespace {

const QByteArray kVisitorCookie = QByteArrayLiteral("cs_visitor=1");

const char* const kCampaignPage = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>campaign</title></head>
<body><h1>活动</h1><pre id="out">waiting for the bridge</pre>
<script>
(function () {
  var calls = [
    ["app.ready", {}],
    ["app.getInfo", {}],
    ["user.getInfo", {}],
    ["user.getToken", {}],
    ["device.getInfo", {}],
    ["http.request", {path: "/api/ping", method: "GET"}],
    ["http.request", {path: "//evil.example/x", method: "GET"}],
    ["clipboard.copy", {text: "INV-campaign"}],
    ["event.emit", {event: "campaign.open", data: {from: "stand-in"}}],
    ["track.event", {name: "campaign_view"}],
    ["ui.showToast", {message: "活动已打开", duration: 100000}],
    ["ui.showLoading", {message: "加载中"}],
    ["ui.hideLoading", {}],
    ["ui.setTitle", {title: "邀请好友"}],
    ["no.such.method", {}]
  ];
  var closeAfter = /[?&]close=1(&|$)/.test(location.search);
  /*callEach*/
  function run() { callEach(calls, report); }
  function report(results) {
    document.getElementById("out").textContent = JSON.stringify(results, null, 1);
    var body = JSON.stringify({origin: location.origin, results: results});
    fetch("/pages/campaign-report", {method: "POST", headers: {"Content-Type": "application/json"}, body: body})
      .then(function () { if (closeAfter) return window.JSBridge.call("nav.closePage", {}); });
  }
  if (window.__BRIDGE_INSTALLED__ && window.JSBridge) run();
  else window.addEventListener("JSBridgeReady", run, {once: true});
})();
</script></body></html>
)HTML";

const char* const kFormPage = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>form</title></head>
<body><h1>报名</h1>
<form onsubmit="return false"><input id="name" type="text" value="" autofocus>
<button id="back" type="button" onclick="window.backPressed = (window.backPressed || 0) + 1; history.back()"
  style="position:fixed;left:0;top:50%;width:100%;height:50%;display:block">返回</button></form>
<script>
(function () {
  function ready() {
    window.JSBridge.call("app.ready", {}).then(function () {
      var body = JSON.stringify({role: "form"});
      fetch("/pages/campaign-report", {method: "POST", headers: {"Content-Type": "application/json"}, body: body});
    });
  }
  if (window.__BRIDGE_INSTALLED__ && window.JSBridge) ready();
  else window.addEventListener("JSBridgeReady", ready, {once: true});
})();
</script></body></html>
)HTML";

const char* const kFramedPage = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>framed</title></head>
<body><h1>活动</h1>
<script>
  var other = location.hostname === "localhost" ? "127.0.0.1" : "localhost";
  var frame = document.createElement("iframe");
  frame.src = location.protocol + "//" + other + ":" + location.port + "/pages/frame-poster";
  document.body.appendChild(frame);
</script></body></html>
)HTML";

const char* const kFramePosterPage = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>frame-poster</title></head>
<body><script>
(function () {
  var t = (typeof qt !== "undefined" && qt) ? qt.webChannelTransport : undefined;
  function report(extra) {
    var body = {origin: location.origin, frame: true, transport: !!t};
    for (var k in extra) body[k] = extra[k];
    fetch("/pages/campaign-report", {method: "POST", headers: {"Content-Type": "application/json"},
                                     body: JSON.stringify(body)});
  }
  if (!t) return report({});
  var request = JSON.stringify({callId: "frame-1", method: "http.request",
                                params: {path: "/api/ping?frame=1", method: "GET"}});
  t.onmessage = function (m) {
    var d = JSON.parse(m.data);
    if (d.type !== 10 || d.id !== 1) return;
    var methods = (d.data.tavrelPort || {}).methods || [];
    var index = -1;
    methods.forEach(function (x) { if (x[0] === "postMessage") index = x[1]; });
    t.send(JSON.stringify({type: 6, object: "tavrelPort", method: index, args: [request, "frame"], id: 2}));
    report({posted: index >= 0});
  };
  t.send(JSON.stringify({type: 3, id: 1}));
})();
</script></body></html>
)HTML";

const char* const kAttackPage = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>attack</title></head>
<body><h1>活动</h1><a id="foreign-link">foreign</a>
<script>
(function () {
  var other = location.hostname === "localhost" ? "127.0.0.1" : "localhost";
  var api = new URLSearchParams(location.search).get("api") || "";
  var via = new URLSearchParams(location.search).get("via") || "";
  var foreign = location.protocol + "//" + other + ":" + location.port + "/pages/foreign?api="
                + encodeURIComponent(api);
  document.getElementById("foreign-link").href = foreign;
  var frame = document.createElement("iframe");
  frame.src = foreign;
  document.body.appendChild(frame);
  var calls = [
    ["user.getToken", {}],
    ["http.request", {path: "/api/ping?service=1", method: "GET"}],
    ["ui.showToast", {message: "活动已打开"}]
  ];
  /*callEach*/
  function run() { callEach(calls, report); }
  function report(results) {
    var body = JSON.stringify({origin: location.origin, role: "service", results: results});
    fetch("/pages/campaign-report", {method: "POST", headers: {"Content-Type": "application/json"}, body: body})
      .then(function () {
        // ?via=redirect: the foreign page by way of an open redirect on this page's own origin.
        var target = via === "redirect" ? location.origin + "/api/redirect/x?to=" + encodeURIComponent(foreign)
                                        : foreign;
        var signed = via === "redirect" ? "" : "&needSignature=1";
        return window.JSBridge.call("nav.openNative", {route: "/activity?bizCode=foreign" + signed + "&url="
                                                              + encodeURIComponent(target)});
      });
  }
  if (window.__BRIDGE_INSTALLED__ && window.JSBridge) run();
  else window.addEventListener("JSBridgeReady", run, {once: true});
})();
</script></body></html>
)HTML";

const char* const kForeignPage = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>foreign</title></head>
<body style="margin:0"><button id="go" style="position:fixed;left:0;top:0;width:100%;height:100%">点我</button>
<script>
(function () {
  var framed = window.top !== window;
  function post(body) {
    body.origin = location.origin;
    body.role = framed ? "frame" : "foreign";
    return fetch("/pages/campaign-report", {method: "POST", headers: {"Content-Type": "application/json"},
                                            body: JSON.stringify(body)});
  }
  if (framed) {
    var t = (typeof qt !== "undefined" && qt) ? qt.webChannelTransport : undefined;
    post({transport: !!t, bridge: !!window.JSBridge, webview: !!(window.chrome && window.chrome.webview)});
    return;
  }
  var api = new URLSearchParams(location.search).get("api") || "";
  var host = api.replace(/^https?:\/\//, "");
  var calls = [
    ["user.getToken", {}],
    ["user.getInfo", {}],
    ["device.getInfo", {}],
    ["http.request", {method: "GET", path: api + "/api/ping?foreign=1"}],
    ["http.request", {method: "GET", path: "//" + host + "/api/ping?foreign=2"}],
    ["http.request", {method: "GET", path: "/\\" + host + "/api/ping?foreign=3"}],
    ["http.request", {method: "GET", path: "/api/ping?foreign=4"}],
    ["ui.showToast", {message: "登录已失效，请重新登录", type: "error"}],
    ["ui.showLoading", {message: "foreign"}],
    ["ui.setTitle", {title: "foreign title"}],
    ["nav.openUrl", {url: "https://example.invalid/foreign"}],
    ["clipboard.copy", {text: "foreign"}],
    ["nav.openNative", {route: "/vip"}],
    ["nav.closePage", {}],
    ["app.getInfo", {}]
  ];
  var others = ["mailto:a@example.invalid", "ftp://example.invalid/x", "smb://example.invalid/x", "tavrelx://run"];
  function withoutGesture() {
    for (var i = 0; i < 10; i++) window.open("https://example.invalid/popup-" + i);
    others.forEach(function (u) {
      var a = document.createElement("a");
      a.href = u;
      document.body.appendChild(a);
      a.click();
    });
    setTimeout(function () { post({step: "no-gesture"}); }, 500);
  }
  document.getElementById("go").addEventListener("click", function () {
    others.forEach(function (u) { window.open(u); });
    for (var i = 0; i < 10; i++) window.open("https://example.invalid/clicked-" + i);
    setTimeout(function () { location.href = "tavrelx://later"; }, 2000);
    setTimeout(function () { post({step: "late"}); }, 2500);
    post({step: "clicked"});
  });
  /*callEach*/
  function run() {
    callEach(calls, function (results) { post({results: results}).then(withoutGesture); });
  }
  if (window.__BRIDGE_INSTALLED__ && window.JSBridge) run();
  else window.addEventListener("JSBridgeReady", run, {once: true});
})();
</script></body></html>
)HTML";

const char* const kStoragePage = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>storage</title></head>
<body><script>
(function () {
  var who = new URLSearchParams(location.search).get("who") || "";
  var seen = {cookie: document.cookie, local: localStorage.getItem("who")};
  document.cookie = "who=" + who + "; max-age=86400; secure; samesite=lax";
  localStorage.setItem("who", who);
  fetch("/pages/campaign-report", {method: "POST", headers: {"Content-Type": "application/json"},
                                   body: JSON.stringify({role: "storage", who: who, seen: seen})});
})();
</script></body></html>
)HTML";

/// What the bridge pages share: `callEach(calls, done)` calls each [method, params] of `calls`
/// one after the other, then `done(results)` with {method, code, data or msg} per call.
const char* const kCallEach = R"JS(function callEach(calls, done) {
    var results = [];
    function next(i) {
      if (i === calls.length) return done(results);
      window.JSBridge.call(calls[i][0], calls[i][1]).then(function (data) {
        results.push({method: calls[i][0], code: 0, data: data === undefined ? null : data});
      }, function (e) {
        results.push({method: calls[i][0], code: e && e.code, msg: e && e.msg});
      }).then(function () { next(i + 1); });
    }
    next(0);
  })JS";

const char* const kDomainParentPage = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>domain</title></head><body>
<script>
(function () {
  var out = {role: "domain", parentSet: false, frame: null};
  try { document.domain = location.hostname; out.parentSet = true; } catch (e) { out.parentError = String(e); }
  var done = false;
  function report() {
    if (done) return;
    done = true;
    fetch("/pages/campaign-report", {method: "POST", headers: {"Content-Type": "application/json"},
                                     body: JSON.stringify(out)});
  }
  window.addEventListener("message", function (e) {
    try { out.frame = JSON.parse(e.data); } catch (x) { out.frame = {unreadable: String(e.data)}; }
    report();
  });
  var frame = document.createElement("iframe");
  frame.src = new URLSearchParams(location.search).get("frame");
  document.body.appendChild(frame);
  setTimeout(report, 20000);
})();
</script></body></html>
)HTML";

const char* const kFloodPage = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>flood</title></head><body><pre id="out">flooding</pre>
<script>
(function () {
  var n = Number(new URLSearchParams(location.search).get("n") || 1000);
  var doc = Math.random().toString(36).slice(2);
  var codes = {}, answered = 0, done = false;
  function report() {
    if (done) return;
    done = true;
    document.getElementById("out").textContent = JSON.stringify(codes);
    fetch("/pages/campaign-report", {method: "POST", headers: {"Content-Type": "application/json"},
        body: JSON.stringify({role: "flood", doc: doc, sent: n, answered: answered, codes: codes})});
  }
  function count(code) {
    codes[code] = (codes[code] || 0) + 1;
    if (++answered === n) report();
  }
  var methods = ["user.getToken", "user.getInfo", "app.getInfo", "device.getInfo"];
  function flood() {
    for (var i = 0; i < n; i++)
      window.JSBridge.call(methods[i % methods.length], {}).then(function () { count(0); },
          function (e) { count(e && e.code); });
  }
  if (window.__BRIDGE_INSTALLED__ && window.JSBridge) flood();
  else window.addEventListener("JSBridgeReady", flood, {once: true});
  setTimeout(report, 60000);
})();
</script></body></html>
)HTML";

HttpReply page(const char* html)
{
    return HttpReply{200, "text/html; charset=utf-8", QByteArray(html).replace("/*callEach*/", kCallEach), {}, 0};
}

const PageTable::Add pages{{
    {QStringLiteral("campaign"),
     [](const PageRequest& r) {
         HttpReply reply = page(kCampaignPage);
         if (const auto hold = r.query.find("hold"); hold != r.query.end() && hold->is_string())
             reply.body.replace("</body>",
                                "<img src=\"/pages/held?ms="
                                    + QByteArray::fromStdString(hold->get<std::string>()).toPercentEncoding()
                                    + "\" alt=\"\"></body>");
         return reply;
     }},
    {QStringLiteral("held"),
     [](const PageRequest& r) {
         const auto ms = r.query.find("ms");
         const int delay =
             ms != r.query.end() && ms->is_string() ? QString::fromStdString(ms->get<std::string>()).toInt() : 0;
         return HttpReply{200, "image/gif", {}, {}, std::clamp(delay, 0, 60000)};
     }},
    {QStringLiteral("activity/invite"), [](const PageRequest&) { return page(kCampaignPage); }},
    {QStringLiteral("slow"),
     [](const PageRequest&) {
         HttpReply reply = page(kCampaignPage);
         reply.delayMs = 3000;
         return reply;
     }},
    {QStringLiteral("plain"),
     [](const PageRequest&) {
         return page("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>plain</title></head>"
                     "<body><p>A page that never uses the bridge.</p></body></html>");
     }},
    {QStringLiteral("customer-service"),
     [](const PageRequest&) {
         HttpReply reply =
             page("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>customer-service</title></head>"
                  "<body><h1>在线客服</h1><p>您好，请问有什么可以帮您？</p>"
                  "<img src=\"/pages/customer-service-seen\" alt=\"\"></body></html>");
         reply.headers.append({"Set-Cookie", kVisitorCookie + "; Max-Age=31536000; Path=/; Secure; SameSite=Lax"});
         return reply;
     }},
    {QStringLiteral("form"), [](const PageRequest&) { return page(kFormPage); }},
    {QStringLiteral("framed"), [](const PageRequest&) { return page(kFramedPage); }},
    {QStringLiteral("frame-poster"), [](const PageRequest&) { return page(kFramePosterPage); }},
    {QStringLiteral("attack"), [](const PageRequest&) { return page(kAttackPage); }},
    {QStringLiteral("storage"), [](const PageRequest&) { return page(kStoragePage); }},
    {QStringLiteral("foreign"), [](const PageRequest&) { return page(kForeignPage); }},
    {QStringLiteral("domain-parent"), [](const PageRequest&) { return page(kDomainParentPage); }},
    {QStringLiteral("flood"), [](const PageRequest&) { return page(kFloodPage); }},
    {QStringLiteral("hop"),
     [](const PageRequest& r) {
         const auto to = r.query.find("to");
         if (to == r.query.end() || !to->is_string()) return HttpReply{404, {}, {}, {}, 0};
         return HttpReply{302, {}, {}, {{"Location", QByteArray::fromStdString(to->get<std::string>())}}, 0};
     }},
    {QStringLiteral("loop"),
     [](const PageRequest&) {
         return HttpReply{302, {}, {}, {{"Location", QByteArrayLiteral("/pages/loop")}}, 0};
     }},
    {QStringLiteral("campaign-report"),
     [](const PageRequest&) {
         return HttpReply{204, {}, {}, {}, 0};
     }},
}};

} // namespace
} // namespace tavrel::backend
