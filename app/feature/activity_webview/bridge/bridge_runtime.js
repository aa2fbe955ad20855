// The campaign page's side of the bridge: window.JSBridge for calls and events, and the
// transport window.QuellixBridge that posts text to the client. Run in every document; a second
// run in the same document keeps the first object with its pending calls and listeners.
(function () {
    'use strict';
    var w = window;

    if (!w.QuellixBridge) {
        w.QuellixBridge = {
            postMessage: function (payload) {
                if (w.chrome && w.chrome.webview) w.chrome.webview.postMessage(payload);
            }
        };
    }

    if (w.JSBridge && w.JSBridge.__installed === true) return;

    // No prototype: a callId or event name such as "constructor" must find nothing.
    var pending = Object.create(null);
    var listeners = Object.create(null);
    var counter = 0;

    function now() {
        return (w.Date || Date).now();
    }

    function own(map, key) {
        return Object.prototype.hasOwnProperty.call(map, key) ? map[key] : undefined;
    }

    function call(method, params) {
        return new Promise(function (resolve, reject) {
            counter += 1;
            var callId = 'c_' + now() + '_' + counter;
            pending[callId] = { resolve: resolve, reject: reject, startedAt: now() };
            var posted = false;
            try {
                var transport = w.QuellixBridge;
                if (transport && typeof transport.postMessage === 'function') {
                    transport.postMessage(JSON.stringify({ callId: callId, method: method, params: params || {} }));
                    posted = true;
                }
            } catch (e) {
                posted = false;
            }
            // No time-out here: a sign-in that the page asked for may take minutes.
            if (!posted) {
                delete pending[callId];
                reject({ code: 500, msg: 'native bridge unavailable' });
            }
        });
    }

    function on(event, fn) {
        var list = own(listeners, event);
        if (!list) {
            list = [];
            listeners[event] = list;
        }
        list.push(fn);
        return function () {
            var current = own(listeners, event);
            if (!current) return;
            for (var i = current.length - 1; i >= 0; i -= 1) {
                if (current[i] === fn) current.splice(i, 1);
            }
        };
    }

    function emit(event, data) {
        return call('event.emit', { event: event, data: data });
    }

    function onNative(payload) {
        var message = payload;
        if (typeof payload === 'string') {
            try {
                message = JSON.parse(payload);
            } catch (e) {
                return;
            }
        }
        if (!message) return;
        if (message.callId) {
            var entry = own(pending, message.callId);
            if (!entry) return;
            delete pending[message.callId];
            if (message.code === 0) entry.resolve(message.data);
            else entry.reject({ code: message.code, msg: message.msg, data: message.data });
            return;
        }
        if (message.type === 'event' && message.event) {
            var list = own(listeners, message.event);
            if (!list) return;
            var snapshot = list.slice();
            for (var i = 0; i < snapshot.length; i += 1) {
                try {
                    snapshot[i](message.data);
                } catch (e) {
                    // One listener's fault does not keep the event from the others.
                }
            }
        }
    }

    w.JSBridge = {
        call: call,
        on: on,
        emit: emit,
        _onNative: onNative,
        __installed: true,
        version: '1.0'
    };
    w.__BRIDGE_INSTALLED__ = true;

    try {
        var EventType = w.Event || Event;
        w.dispatchEvent(new EventType('JSBridgeReady'));
    } catch (e) {
        // A document that cannot take the event still has the bridge.
    }
})();
