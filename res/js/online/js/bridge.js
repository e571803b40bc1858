// The program's side: the web channel's "WkJsBridge" object and the page's storage.
(function (global) {
    "use strict";

    var ready = null;

    // Resolves with the bridge once the channel is open (or null when the page runs without one).
    function connect() {
        if (ready)
            return ready;
        ready = new Promise(function (resolve) {
            if (!global.qt || !global.qt.webChannelTransport || typeof global.QWebChannel !== "function") {
                resolve(null);
                return;
            }
            new global.QWebChannel(global.qt.webChannelTransport, function (channel) {
                global.WkJsBridge = channel.objects.WkJsBridge;
                resolve(global.WkJsBridge || null);
            });
        });
        return ready;
    }

    // Calls a slot; resolves with its result (undefined for a slot without one), never rejects.
    function call(name) {
        var args = Array.prototype.slice.call(arguments, 1);
        return connect().then(function (bridge) {
            if (!bridge || typeof bridge[name] !== "function")
                return undefined;
            return new Promise(function (resolve) {
                args.push(function (result) { resolve(result); });
                bridge[name].apply(bridge, args);
                // Slots without a result may never answer; nobody waits for those.
            });
        });
    }

    // Fire and forget: the page never waits for these slots.
    function send(name) {
        var args = Array.prototype.slice.call(arguments, 1);
        connect().then(function (bridge) {
            if (bridge && typeof bridge[name] === "function")
                bridge[name].apply(bridge, args.concat([function () {}]));
        });
    }

    var storage = {
        get: function (key) {
            try {
                return global.localStorage.getItem(key) || "";
            } catch (e) {
                return "";
            }
        },
        set: function (key, value) {
            try {
                global.localStorage.setItem(key, value);
            } catch (e) {
                // no storage: the values live for this page only
            }
        }
    };

    // Asks the program for the token and the cloud's address and keeps them.
    function userInfo() {
        return call("getUserInfo").then(function (text) {
            var info = {};
            try {
                info = JSON.parse(text || "{}") || {};
            } catch (e) {
                info = {};
            }
            if (typeof info.access_token === "string")
                storage.set("access_token", info.access_token);
            if (typeof info.host === "string" && info.host)
                storage.set("VUE_APP_HOST", info.host.replace(/\/+$/, ""));
            return { token: storage.get("access_token"), host: storage.get("VUE_APP_HOST") };
        });
    }

    // A task list slot's text: an empty text is no tasks.
    function taskList(name) {
        return call(name).then(function (text) {
            if (!text)
                return [];
            try {
                var list = JSON.parse(text);
                return Array.isArray(list) ? list : [];
            } catch (e) {
                return [];
            }
        });
    }

    global.Bridge = {
        connect: connect,
        call: call,
        send: send,
        storage: storage,
        userInfo: userInfo,
        taskList: taskList
    };
})(window);
