// The transfer lists: uploads and downloads under way, and the finished transfers. The program
// runs the transfers; these views show its queues and pass the teacher's commands back.
(function (global) {
    "use strict";

    var h = global.Dom.h;
    var icon = global.Dom.icon;
    var R = global.CloudRules;
    var B = global.Bridge;
    var LOAD_DELAY_MS = 300;

    var KINDS = {
        upload: {
            word: "上传", list: "getUploadTaskList", start: "startUpload", cont: "continueUpload", pause: "pauseUpload",
            cancel: "cancelUpload", startAll: "startUploadAll", pauseAll: "pauseUploadAll", cancelAll: "cancelUploadAll",
            add: "addUploadTask", update: "updateUploadStatus", empty: "当前没有上传的文件"
        },
        download: {
            word: "下载", list: "getDownloadTaskList", start: "startDownload", cont: "continueDownload",
            pause: "pauseDownload", cancel: "cancelDownload", startAll: "startDownloadAll", pauseAll: "pauseDownloadAll",
            cancelAll: "cancelDownloadAll", add: "addDownloadTask", update: "updateDownloadStatus", empty: "当前没有下载的文件"
        }
    };

    // The tasks' own words; "success" and "cancel" leave the list.
    function isGone(status) {
        return status === "success" || status === "cancel";
    }

    function TransferView(app, kind) {
        this.app = app;
        this.kind = KINDS[kind];
        this.name = kind;
        this.tasks = [];
    }

    TransferView.prototype.mount = function (el) {
        var self = this;
        this.el = el;
        el.classList.add("transfer-view", this.name + "-view");
        global[this.kind.add] = function (json) { self.add(json); };
        global[this.kind.update] = function (id, processed, status, speed) { self.update(id, processed, status, speed); };
        global.getInitTaskList = function () { self.load(); };
        this.render();
        this.timer = setTimeout(function () { self.load(); }, LOAD_DELAY_MS);
    };

    TransferView.prototype.unmount = function () {
        clearTimeout(this.timer);
        delete global[this.kind.add];
        delete global[this.kind.update];
        delete global.getInitTaskList;
    };

    TransferView.prototype.load = function () {
        var self = this;
        return B.taskList(this.kind.list).then(function (tasks) {
            self.loaded = true;
            self.tasks = tasks.filter(function (t) { return t && !isGone(t.status); });
            self.render();
        });
    };

    TransferView.prototype.find = function (id) {
        for (var i = 0; i < this.tasks.length; ++i) {
            if (String(this.tasks[i].taskid) === String(id))
                return i;
        }
        return -1;
    };

    TransferView.prototype.add = function (json) {
        var task;
        try {
            task = JSON.parse(json);
        } catch (e) {
            return;
        }
        if (!task || typeof task !== "object" || isGone(task.status))
            return;
        var i = this.find(task.taskid);
        if (i >= 0)
            this.tasks[i] = task;
        else
            this.tasks.push(task);
        this.render();
    };

    TransferView.prototype.update = function (id, processed, status, speed) {
        var i = this.find(id);
        if (i < 0)
            return;
        if (isGone(status)) {
            this.tasks.splice(i, 1);
        } else {
            var t = this.tasks[i];
            t.status = status;
            t.speed = speed;
            t.processSize = Number(processed) || 0;
        }
        this.render();
    };

    TransferView.prototype.command = function (slot, task) {
        B.send(slot, String(task.taskid));
    };

    TransferView.prototype.cancel = function (task) {
        this.command(this.kind.cancel, task);
        var i = this.find(task.taskid);
        if (i >= 0)
            this.tasks.splice(i, 1);
        this.render();
    };

    TransferView.prototype.render = function () {
        var self = this;
        var k = this.kind;
        var el = global.Dom.clear(this.el);
        var any = function (status) { return self.tasks.some(function (t) { return t.status === status; }); };
        var total = this.tasks.length
            ? Math.floor(this.tasks.reduce(function (s, t) { return s + R.percentOf(t); }, 0) / this.tasks.length) : 0;
        el.appendChild(h("div", { class: "transfer-head" },
            h("div", { class: "total" },
                h("span", { class: "total-label" }, k.word + "总进度"),
                h("span", { class: "bar" }, h("span", { class: "bar-fill", style: "width:" + total + "%" })),
                h("span", { class: "total-percent" }, total + "%")),
            h("div", { class: "tools" },
                h("button", { class: "btn start-all", disabled: !any("stop"), onclick: function () { B.send(k.startAll); } },
                    icon("start"), "全部开始"),
                h("button", { class: "btn pause-all", disabled: !any("processing"), onclick: function () { B.send(k.pauseAll); } },
                    icon("pause"), "全部暂停"),
                h("button", { class: "btn cancel-all", disabled: !this.tasks.length, onclick: function () {
                    global.Dom.confirm("确认取消全部" + k.word + "任务？", null, function () {
                        B.send(k.cancelAll);
                        self.tasks = [];
                        self.render();
                    });
                } }, icon("close"), "全部取消"))));
        var list = h("div", { class: "list transfer-list", role: "list" });
        this.tasks.forEach(function (t) { list.appendChild(self.row(t)); });
        if (!this.loaded)
            list.appendChild(loadingState());
        else if (!this.tasks.length)
            list.appendChild(h("div", { class: "list-state empty" }, icon("empty", "empty-art"), h("p", null, k.empty)));
        el.appendChild(list);
    };

    TransferView.prototype.row = function (task) {
        var self = this;
        var k = this.kind;
        var percent = R.percentOf(task);
        var status = String(task.status || "");
        var state;
        if (status === "processing")
            state = [h("span", { class: "bar" }, h("span", { class: "bar-fill", style: "width:" + percent + "%" })),
                     h("span", { class: "speed" }, task.speed || "")];
        else if (status === "stop")
            state = [h("span", { class: "bar paused" }, h("span", { class: "bar-fill", style: "width:" + percent + "%" })),
                     h("span", { class: "speed" }, "已暂停")];
        else if (status === "wait")
            state = h("span", { class: "state-text" }, "等待" + k.word);
        else if (status === "fail")
            state = h("span", { class: "state-text failed" }, k.word + "失败！");
        var buttons = [];
        if (status === "processing" || status === "wait")
            buttons.push(h("button", { class: "link-btn task-pause", onclick: function () { self.command(k.pause, task); } }, "暂停"));
        if (status === "stop")
            buttons.push(h("button", { class: "link-btn task-continue", onclick: function () { self.command(k.cont, task); } }, "开始"));
        if (status === "fail")
            buttons.push(h("button", { class: "link-btn task-restart", onclick: function () { self.command(k.start, task); } }, "重新开始"));
        buttons.push(h("button", { class: "link-btn task-cancel", onclick: function () { self.cancel(task); } }, "取消"));
        return h("div", { class: "row task-row status-" + status, role: "listitem", dataset: { taskId: String(task.taskid) } },
            h("span", { class: "cell name" }, icon(R.iconOf(task.fileName), "kind"),
                h("span", { class: "name-text", title: task.fileName }, task.fileName)),
            h("span", { class: "cell sizes" }, R.formatSize(task.processSize) + "/" + R.formatSize(task.fileSize)),
            h("span", { class: "cell state" }, state),
            h("span", { class: "cell actions" }, buttons));
    };

    function loadingState() {
        return h("div", { class: "list-state loading" }, h("span", { class: "spinner" }), "加载中");
    }

    // --- finished transfers -------------------------------------------------------------------

    var FILTERS = [["全部", 0], ["上传完成", 1], ["下载完成", 2]];

    function FinishedView(app) {
        this.app = app;
        this.rows = [];
        this.filter = 0;
    }

    FinishedView.prototype.mount = function (el) {
        var self = this;
        this.el = el;
        el.classList.add("finished-view");
        global.getInitTaskList = function () { self.load(); };
        this.render();
        this.load();
    };

    FinishedView.prototype.unmount = function () {
        delete global.getInitTaskList;
    };

    FinishedView.prototype.load = function () {
        var self = this;
        return B.taskList("getFinishList").then(function (rows) {
            self.loaded = true;
            self.rows = rows;
            self.render();
        });
    };

    FinishedView.prototype.render = function () {
        var self = this;
        var el = global.Dom.clear(this.el);
        var select = h("select", { class: "finish-filter", onchange: function () {
            self.filter = Number(select.value);
            self.render();
        } }, FILTERS.map(function (f) { return h("option", { value: String(f[1]) }, f[0]); }));
        select.value = String(this.filter);
        el.appendChild(h("div", { class: "transfer-head" }, select,
            h("div", { class: "tools" }, h("button", { class: "btn clear-all", disabled: !this.rows.length, onclick: function () {
                B.send("clearAllFinishFile");
                self.rows = [];
                self.render();
            } }, icon("delete"), "清除全部记录"))));
        var shown = this.rows.filter(function (r) { return !self.filter || Number(r.type) === self.filter; });
        var list = h("div", { class: "list finished-list", role: "list" });
        shown.forEach(function (r) { list.appendChild(self.row(r)); });
        if (!this.loaded)
            list.appendChild(loadingState());
        else if (!shown.length)
            list.appendChild(h("div", { class: "list-state empty" }, icon("empty", "empty-art"), h("p", null, "当前没有传输记录")));
        el.appendChild(list);
    };

    FinishedView.prototype.row = function (r) {
        var self = this;
        var isDownload = Number(r.type) === 2;
        var buttons = [];
        if (isDownload)
            buttons.push(h("button", { class: "link-btn open-file", onclick: function () { B.send("openFile", String(r.id)); } }, "打开文件"));
        buttons.push(h("button", { class: "link-btn open-folder", onclick: function () {
            if (isDownload)
                B.send("openFolder", String(r.id));
            else
                self.app.go("/v1/resource/" + Number(r.loginFlag) + "/" + encodeURIComponent(String(r.folderId || "0")));
        } }, "打开所在文件夹"));
        buttons.push(h("button", { class: "link-btn clear-one", onclick: function () {
            B.send("clearFile", String(r.id));
            self.rows = self.rows.filter(function (x) { return x !== r; });
            self.render();
        } }, "清除"));
        return h("div", { class: "row finished-row", role: "listitem", dataset: { id: String(r.id), type: String(r.type) } },
            h("span", { class: "cell name" }, icon(R.iconOf(r.fileName), "kind"),
                h("span", { class: "name-text", title: r.fileName }, r.fileName)),
            h("span", { class: "cell size" }, R.formatSize(r.fileSize)),
            h("span", { class: "cell time" }, R.formatTime(r.updatetime)),
            h("span", { class: "cell kind-label" }, isDownload ? "下载完成" : "上传完成"),
            h("span", { class: "cell actions" }, buttons));
    };

    global.TransferView = TransferView;
    global.FinishedView = FinishedView;
})(window);
