// The page's frame: the left menu with its share markers and quota bar, and the hash routes
// "/v1/resource/:loginFlag/:folderid?" and "/v1/filetrans/:key".
(function (global) {
    "use strict";

    var h = global.Dom.h;
    var icon = global.Dom.icon;
    var R = global.CloudRules;
    var G = global.Gateway;
    var B = global.Bridge;

    var START_DELAY_MS = 400;
    var QUOTA_DELAY_MS = 1500;
    var MARKER_DELAY_MS = 1000;

    var AREAS = [[6, "个人资源", "personal"], [0, "云微课", "lesson"], [1, "云课件", "courseware"]];
    var LISTS = [[21, "上传列表", "upload"], [22, "下载列表", "download"], [23, "传输完成", "finished"]];

    function parseRoute(hash) {
        var path = String(hash || "").replace(/^#/, "");
        var m = /^\/v1\/resource\/(\d+)(?:\/([^/?]+))?/.exec(path);
        if (m && (m[1] === "6" || m[1] === "0" || m[1] === "1"))
            return { view: "resource", loginFlag: Number(m[1]), folderId: m[2] ? decodeURIComponent(m[2]) : "" };
        m = /^\/v1\/filetrans\/(\d+)/.exec(path);
        if (m && (m[1] === "21" || m[1] === "22" || m[1] === "23"))
            return { view: "transfer", key: Number(m[1]) };
        return null;
    }

    function App() {
        this.shares = new global.Inbox(this);
        this.dialogs = new global.Dialogs(this);
        this.markers = {};
        this.group = "cloud";
        this.current = null;
        this.quotaTimer = null;
        this.markerTimer = null;
    }

    App.prototype.start = function () {
        var self = this;
        this.build();
        global.onShow = function () { self.refreshMarkers(); };
        global.addEventListener("hashchange", function () { self.route(); });
        if (!parseRoute(global.location.hash))
            global.location.replace("#/v1/resource/6");
        this.route();
        // The program hands over the token and the cloud's address; only then can anything be asked.
        B.connect().then(function () {
            setTimeout(function () {
                B.userInfo().then(function (info) {
                    G.start(info);
                    self.refreshMarkers();
                    self.quotaSoon();
                });
            }, START_DELAY_MS);
        });
    };

    App.prototype.go = function (path) {
        global.location.hash = "#" + path;
    };

    App.prototype.build = function () {
        var self = this;
        var root = global.document.getElementById("app");
        this.menuEl = h("nav", { class: "menu" });
        this.quotaText = h("span", { class: "quota-text" }, "");
        this.quotaFill = h("span", { class: "bar-fill", style: "width:0%" });
        this.main = h("main", { class: "main" });
        root.appendChild(h("aside", { class: "side" },
            h("div", { class: "brand" }, icon("cloud", "brand-icon"), h("span", null, "我的云盘")),
            this.menuEl,
            h("div", { class: "quota" },
                h("div", { class: "quota-label" }, h("span", null, "存储空间"), this.quotaText),
                h("span", { class: "bar quota-bar" }, this.quotaFill))));
        root.appendChild(this.main);
        this.renderMenu();
        this.menuEl.addEventListener("click", function (e) {
            if (e.target.closest(".menu-item"))
                self.refreshMarkers();
        });
    };

    App.prototype.renderMenu = function () {
        var self = this;
        var route = parseRoute(global.location.hash) || {};
        var menu = global.Dom.clear(this.menuEl);
        var group = function (id, title, entries, isActive, pathOf) {
            var open = self.group === id;
            menu.appendChild(h("button", { class: "menu-group" + (open ? " open" : ""), dataset: { group: id },
                onclick: function () {
                    self.group = open ? "" : id;
                    self.renderMenu();
                } }, h("span", null, title), icon(open ? "up" : "down", "group-arrow")));
            var items = h("div", { class: "menu-items", hidden: !open });
            entries.forEach(function (e) {
                items.appendChild(h("a", {
                    class: "menu-item menu-" + e[2] + (isActive(e[0]) ? " active" : ""),
                    href: "#" + pathOf(e[0])
                }, icon(e[2], "menu-icon"), h("span", null, e[1]),
                    id === "cloud" && self.markers[e[0]] ? h("span", { class: "marker", title: "有新的分享" }) : null));
            });
            menu.appendChild(items);
        };
        group("cloud", "云资源", AREAS, function (flag) { return route.view === "resource" && route.loginFlag === flag; },
            function (flag) { return "/v1/resource/" + flag; });
        group("transfer", "传输列表", LISTS, function (key) { return route.view === "transfer" && route.key === key; },
            function (key) { return "/v1/filetrans/" + key; });
    };

    App.prototype.route = function () {
        var route = parseRoute(global.location.hash);
        if (!route)
            return;
        if (this.current)
            this.current.unmount();
        var el = h("section", { class: "view" });
        global.Dom.clear(this.main).appendChild(el);
        if (route.view === "resource") {
            this.group = "cloud";
            this.current = new global.ResourceView(this, route.loginFlag, route.folderId);
        } else {
            this.group = "transfer";
            this.current = route.key === 23 ? new global.FinishedView(this)
                                            : new global.TransferView(this, route.key === 21 ? "upload" : "download");
        }
        this.renderMenu();
        this.current.mount(el);
    };

    // A red marker on each area that holds received shares.
    App.prototype.refreshMarkers = function () {
        var self = this;
        AREAS.forEach(function (a) {
            G.shares(a[0]).then(function (reply) {
                if (!G.ok(reply) || !reply.data)
                    return;
                var list = reply.data.shareList;
                self.markers[a[0]] = Array.isArray(list) && list.length > 0;
                self.renderMenu();
            });
        });
    };

    App.prototype.markersSoon = function () {
        var self = this;
        clearTimeout(this.markerTimer);
        this.markerTimer = setTimeout(function () { self.refreshMarkers(); }, MARKER_DELAY_MS);
    };

    App.prototype.refreshQuota = function () {
        var self = this;
        G.quota().then(function (reply) {
            if (!G.ok(reply) || !reply.data)
                return;
            var used = Number(reply.data.usedSize) || 0;
            var max = Number(reply.data.maxSize) || 0;
            self.quotaText.textContent = R.formatSize(used) + "/" + R.formatSize(max);
            self.quotaFill.style.width = R.quotaPercent(used, max) + "%";
        });
    };

    App.prototype.quotaSoon = function () {
        var self = this;
        clearTimeout(this.quotaTimer);
        this.quotaTimer = setTimeout(function () { self.refreshQuota(); }, QUOTA_DELAY_MS);
    };

    global.CloudDiskApp = App;
    global.CloudDiskApp.parseRoute = parseRoute;

    global.document.addEventListener("DOMContentLoaded", function () {
        global.cloudDisk = new App();
        global.cloudDisk.start();
    });
})(window);
