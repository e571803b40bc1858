// The area view: the teacher's folders and files of one cloud-disk area, the shares received in it
// and what can be done with them.
(function (global) {
    "use strict";

    var h = global.Dom.h;
    var icon = global.Dom.icon;
    var R = global.CloudRules;
    var G = global.Gateway;

    var AREA_NAMES = { 6: "个人资源", 0: "云微课", 1: "云课件" };
    var COURSEWARE = 1;
    var WHITEBOARD = ".hmba";
    var NEW_FOLDER = "新建文件夹";

    function ResourceView(app, loginFlag, routeFolder) {
        this.app = app;
        this.loginFlag = loginFlag;
        this.folderId = routeFolder || "0";
        this.crumbs = [{ id: "0", name: "全部" }];
        if (routeFolder && routeFolder !== "0")
            this.crumbs.push({ id: routeFolder, name: "传输完成" });
        this.order = { name: 1, type: 0 };
        this.query = "";
        this.folders = [];
        this.files = [];
        this.shares = [];
        this.selectedFiles = {};
        this.selectedFolders = {};
        this.creating = false;
        this.loading = true;
        this.listSeq = 0;
        this.editing = null;
    }

    ResourceView.prototype.mount = function (el) {
        var self = this;
        this.el = el;
        el.classList.add("resource-view");
        global.Bridge.storage.set("loginFlag", String(this.loginFlag));
        global.uploadSuccess = function (folderId) {
            if (String(folderId) === self.folderId) {
                self.reload();
                self.app.quotaSoon();
            }
        };
        this.render();
        this.reload();
    };

    ResourceView.prototype.unmount = function () {
        if (global.uploadSuccess)
            delete global.uploadSuccess;
        this.unmounted = true;
    };

    ResourceView.prototype.isCourseware = function () {
        return this.loginFlag === COURSEWARE;
    };

    ResourceView.prototype.isWhiteboard = function (folder) {
        return this.isCourseware() && String(folder.folderName).slice(-WHITEBOARD.length) === WHITEBOARD;
    };

    // --- loading ------------------------------------------------------------------------------

    ResourceView.prototype.reload = function () {
        this.loadShares();
        this.loadList();
    };

    ResourceView.prototype.loadList = function () {
        var self = this;
        var seq = ++this.listSeq;
        this.loading = true;
        this.renderList();
        return G.list({
            orderName: this.order.name, orderType: this.order.type, parentId: this.folderId,
            loginFlag: this.loginFlag, query: this.query
        }).then(function (reply) {
            if (seq !== self.listSeq || self.unmounted)
                return;
            self.loading = false;
            if (G.ok(reply) && reply.data) {
                self.folders = Array.isArray(reply.data.fileFolder) ? reply.data.fileFolder : [];
                self.files = Array.isArray(reply.data.file) ? reply.data.file : [];
            } else {
                self.folders = [];
                self.files = [];
            }
            self.dropStaleSelection();
            self.renderList();
        });
    };

    ResourceView.prototype.loadShares = function () {
        var self = this;
        return G.shares(this.loginFlag).then(function (reply) {
            if (self.unmounted)
                return;
            self.shares = G.ok(reply) && reply.data && Array.isArray(reply.data.shareList) ? reply.data.shareList : [];
            self.renderList();
        });
    };

    ResourceView.prototype.dropStaleSelection = function () {
        var files = {};
        var folders = {};
        this.files.forEach(function (f) { files[f.fileId] = true; });
        this.folders.forEach(function (f) { folders[f.folderId] = true; });
        var self = this;
        Object.keys(this.selectedFiles).forEach(function (id) { if (!files[id]) delete self.selectedFiles[id]; });
        Object.keys(this.selectedFolders).forEach(function (id) { if (!folders[id]) delete self.selectedFolders[id]; });
    };

    ResourceView.prototype.clearSelection = function () {
        this.selectedFiles = {};
        this.selectedFolders = {};
    };

    ResourceView.prototype.selection = function () {
        var self = this;
        return {
            files: this.files.filter(function (f) { return self.selectedFiles[f.fileId]; }),
            folders: this.folders.filter(function (f) { return self.selectedFolders[f.folderId]; })
        };
    };

    ResourceView.prototype.hasSelection = function () {
        var s = this.selection();
        return s.files.length + s.folders.length > 0;
    };

    // --- navigation ---------------------------------------------------------------------------

    ResourceView.prototype.openFolder = function (folder) {
        this.crumbs.push({ id: folder.folderId, name: folder.folderName });
        this.goTo(folder.folderId);
    };

    ResourceView.prototype.goTo = function (folderId) {
        this.folderId = folderId;
        this.query = "";
        this.creating = false;
        this.clearSelection();
        this.render();
        this.reload();
    };

    ResourceView.prototype.goToCrumb = function (index) {
        this.crumbs = this.crumbs.slice(0, index + 1);
        this.goTo(this.crumbs[index].id);
    };

    ResourceView.prototype.sortBy = function (column) {
        if (this.order.name === column)
            this.order.type = this.order.type === 0 ? 1 : 0;
        else
            this.order = { name: column, type: 0 };
        this.renderHeader();
        this.loadList();
    };

    // --- rendering ----------------------------------------------------------------------------

    ResourceView.prototype.render = function () {
        var el = global.Dom.clear(this.el);
        this.toolbar = h("div", { class: "toolbar" });
        this.crumbBar = h("div", { class: "crumbs" });
        this.header = h("div", { class: "list-head row" });
        this.list = h("div", { class: "list", role: "list" });
        el.appendChild(this.toolbar);
        el.appendChild(this.crumbBar);
        el.appendChild(this.header);
        el.appendChild(this.list);
        this.renderToolbar();
        this.renderCrumbs();
        this.renderHeader();
        this.renderList();
    };

    ResourceView.prototype.renderToolbar = function () {
        var self = this;
        var bar = global.Dom.clear(this.toolbar);
        var search = h("input", {
            class: "search-input", type: "text", placeholder: "请输入文件名", value: this.query,
            onkeydown: function (e) {
                if (e.key === "Enter")
                    self.search(search.value);
            }
        });
        bar.appendChild(h("div", { class: "search" },
            search,
            h("button", { class: "icon-btn search-clear", title: "清除", onclick: function () {
                search.value = "";
                self.search("");
            } }, icon("clear")),
            h("button", { class: "icon-btn search-go", title: "搜索", onclick: function () { self.search(search.value); } },
                icon("search"))));
        var buttons = h("div", { class: "tools" });
        this.selectionTools = [];
        var selectionTool = function (cls, name, text, run) {
            var b = h("button", { class: "btn " + cls, onclick: run }, icon(name), text);
            self.selectionTools.push(b);
            return b;
        };
        if (!this.isCourseware()) {
            buttons.appendChild(h("button", { class: "btn primary tool-upload", onclick: function () { self.upload(); } },
                icon("upload"), "上传"));
            buttons.appendChild(selectionTool("tool-download", "download", "下载", function () { self.downloadSelection(); }));
        }
        buttons.appendChild(selectionTool("tool-move", "move", "移动", function () { self.moveSelection(); }));
        buttons.appendChild(selectionTool("tool-delete", "delete", "删除", function () { self.deleteSelection(); }));
        buttons.appendChild(h("button", { class: "btn tool-newfolder", onclick: function () { self.startNewFolder(); } },
            icon("newfolder"), NEW_FOLDER));
        buttons.appendChild(h("button", { class: "icon-btn tool-refresh", title: "刷新", onclick: function () {
            self.reload();
        } }, icon("refresh")));
        bar.appendChild(buttons);
        this.updateTools();
    };

    // Download, move and delete act on the selection, so they wait for one.
    ResourceView.prototype.updateTools = function () {
        var any = this.hasSelection();
        (this.selectionTools || []).forEach(function (b) { b.disabled = !any; });
    };

    ResourceView.prototype.search = function (text) {
        this.query = String(text || "").trim();
        this.clearSelection();
        this.loadList();
    };

    ResourceView.prototype.renderCrumbs = function () {
        var self = this;
        var bar = global.Dom.clear(this.crumbBar);
        bar.hidden = this.crumbs.length < 2;
        this.crumbs.forEach(function (c, i) {
            if (i > 0)
                bar.appendChild(h("span", { class: "crumb-sep" }, ">"));
            var last = i === self.crumbs.length - 1;
            bar.appendChild(h(last ? "span" : "button", {
                class: "crumb" + (last ? " current" : ""),
                onclick: last ? undefined : function () { self.goToCrumb(i); }
            }, c.name));
        });
    };

    ResourceView.prototype.renderHeader = function () {
        var self = this;
        var head = global.Dom.clear(this.header);
        var total = this.folders.length + this.files.length;
        var count = Object.keys(this.selectedFiles).length + Object.keys(this.selectedFolders).length;
        head.appendChild(h("span", { class: "cell check" }, h("input", {
            type: "checkbox", class: "select-all", title: "全选",
            checked: total > 0 && count === total,
            onchange: function (e) { self.selectAll(e.target.checked); }
        })));
        var column = function (cls, text, key) {
            var sorted = self.order.name === key;
            return h("span", {
                class: "cell sortable " + cls + (sorted ? " sorted" : ""),
                dataset: { order: sorted ? (self.order.type === 1 ? "asc" : "desc") : "" },
                onclick: function () { self.sortBy(key); }
            }, text, sorted ? icon(self.order.type === 1 ? "up" : "down", "sort-mark") : null);
        };
        head.appendChild(column("name", "文件名", 0));
        head.appendChild(column("time", "更新时间", 1));
        head.appendChild(column("size", "大小", 2));
        head.appendChild(h("span", { class: "cell actions" }, "操作"));
    };

    ResourceView.prototype.selectAll = function (on) {
        var self = this;
        this.clearSelection();
        if (on) {
            this.files.forEach(function (f) { self.selectedFiles[f.fileId] = true; });
            this.folders.forEach(function (f) { self.selectedFolders[f.folderId] = true; });
        }
        this.renderList();
    };

    ResourceView.prototype.renderList = function () {
        if (!this.list)
            return;
        var self = this;
        var list = global.Dom.clear(this.list);
        list.setAttribute("aria-busy", this.loading ? "true" : "false");
        this.updateTools();
        this.renderCrumbs();
        this.renderHeader();
        if (this.creating)
            list.appendChild(this.newFolderRow());
        if (this.folderId === "0" && !this.query)
            this.shares.forEach(function (s) { list.appendChild(self.shareRow(s)); });
        if (this.loading) {
            list.appendChild(h("div", { class: "list-state loading" }, h("span", { class: "spinner" }), "加载中"));
            return;
        }
        this.folders.forEach(function (f) { list.appendChild(self.folderRow(f)); });
        this.files.forEach(function (f) { list.appendChild(self.fileRow(f)); });
        if (!list.firstChild)
            list.appendChild(h("div", { class: "list-state empty" }, icon("empty", "empty-art"), h("p", null, "暂无内容")));
    };

    ResourceView.prototype.checkbox = function (map, id) {
        var self = this;
        return h("span", { class: "cell check" }, h("input", {
            type: "checkbox", class: "row-check", checked: !!map[id],
            onclick: function (e) { e.stopPropagation(); },
            onchange: function (e) {
                if (e.target.checked)
                    map[id] = true;
                else
                    delete map[id];
                self.updateTools();
                self.renderHeader();
            }
        }));
    };

    ResourceView.prototype.actions = function (items) {
        return h("span", { class: "cell actions" }, items.map(function (a) {
            return h("button", { class: "link-btn action-" + a.key, onclick: function (e) {
                e.stopPropagation();
                a.run();
            } }, a.text);
        }));
    };

    ResourceView.prototype.shareRow = function (share) {
        var self = this;
        var isFolder = String(share.shareType) === "2";
        var line = [share.shareFilename, share.shareName, R.formatTime(share.shareTime)].join(" | ");
        return h("div", { class: "row share-row", role: "listitem", dataset: { shareId: String(share.shareId) } },
            h("span", { class: "cell check" }, h("span", { class: "share-badge" }, "分享")),
            h("span", { class: "cell name" }, icon(isFolder ? "folder" : R.iconOf(share.shareFilename), "kind"),
                h("span", { class: "name-text", title: line }, line)),
            h("span", { class: "cell time" }, R.formatTime(share.shareTime)),
            h("span", { class: "cell size" }, isFolder ? "-" : R.formatSize(share.shareFilesize)),
            this.actions([
                { key: "accept", text: "接收", run: function () { self.app.shares.accept(self, share); } },
                { key: "ignore", text: "忽略", run: function () { self.app.shares.ignore(self, share); } }
            ]));
    };

    ResourceView.prototype.folderRow = function (folder) {
        var self = this;
        var board = this.isWhiteboard(folder);
        var actions = [{ key: "share", text: "分享", run: function () { self.app.dialogs.share(self, "folder", folder); } }];
        if (!this.isCourseware())
            actions.push({ key: "download", text: "下载", run: function () { global.Bridge.send("downloadFolder", folder.folderId); } });
        actions.push({ key: "rename", text: "重命名", run: function () { self.rename(row, "folder", folder); } });
        actions.push({ key: "move", text: "移动", run: function () { self.move([], [folder]); } });
        actions.push({ key: "delete", text: "删除", run: function () { self.remove([], [folder]); } });
        var row = h("div", {
            class: "row folder-row" + (board ? " whiteboard" : ""), role: "listitem",
            dataset: { folderId: String(folder.folderId) },
            onclick: function () {
                if (!board && self.editing !== row)
                    self.openFolder(folder);
            }
        },
            this.checkbox(this.selectedFolders, folder.folderId),
            h("span", { class: "cell name" }, icon(board ? "whiteboard" : "folder", "kind"),
                h("span", { class: "name-text", title: folder.folderName }, folder.folderName)),
            h("span", { class: "cell time" }, R.formatTime(folder.folderUpdatetime)),
            h("span", { class: "cell size" }, "-"),
            this.actions(actions));
        return row;
    };

    ResourceView.prototype.fileRow = function (file) {
        var self = this;
        var row = h("div", {
            class: "row file-row", role: "listitem", dataset: { fileId: String(file.fileId) },
            onclick: function () {
                if (self.editing !== row)
                    self.app.dialogs.preview(file);
            }
        },
            this.checkbox(this.selectedFiles, file.fileId),
            h("span", { class: "cell name" }, icon(R.iconOf(file.fileName, file.type), "kind"),
                h("span", { class: "name-text", title: file.fileName }, file.fileName)),
            h("span", { class: "cell time" }, R.formatTime(file.updateTime)),
            h("span", { class: "cell size" }, R.formatSize(file.totalSize)),
            this.actions([
                { key: "share", text: "分享", run: function () { self.app.dialogs.share(self, "file", file); } },
                { key: "download", text: "下载", run: function () { self.downloadFiles([file]); } },
                { key: "rename", text: "重命名", run: function () { self.rename(row, "file", file); } },
                { key: "move", text: "移动", run: function () { self.move([file], []); } },
                { key: "delete", text: "删除", run: function () { self.remove([file], []); } }
            ]));
        return row;
    };

    // --- folders and names --------------------------------------------------------------------

    ResourceView.prototype.startNewFolder = function () {
        if (this.creating)
            return;
        this.creating = true;
        this.renderList();
    };

    ResourceView.prototype.newFolderRow = function () {
        var self = this;
        var input = global.Dom.nameEditor("new-folder-input", NEW_FOLDER, function (typed) {
            G.newFolder(typed || NEW_FOLDER, self.folderId, self.loginFlag).then(function (reply) {
                self.creating = false;
                if (reply && reply.code === 2004)
                    global.Dom.toast("文件夹名重复");
                else if (G.ok(reply))
                    self.app.quotaSoon();
                self.loadList();
            });
        }, function () {
            self.creating = false;
            self.renderList();
        });
        return h("div", { class: "row new-folder-row" },
            h("span", { class: "cell check" }),
            h("span", { class: "cell name" }, icon("folder", "kind"), input),
            h("span", { class: "cell time" }), h("span", { class: "cell size" }), h("span", { class: "cell actions" }));
    };

    // Inline rename: a file keeps its extension and a whiteboard its ".hmba"; an empty or unchanged
    // name puts the old one back.
    ResourceView.prototype.rename = function (row, kind, entry) {
        var self = this;
        if (this.editing)
            return;
        var oldName = kind === "file" ? entry.fileName : entry.folderName;
        var keep = "";
        var stem = oldName;
        if (kind === "file") {
            var parts = R.splitExtension(oldName);
            stem = parts.stem;
            keep = parts.ext;
        } else if (this.isWhiteboard(entry)) {
            stem = oldName.slice(0, -WHITEBOARD.length);
            keep = WHITEBOARD;
        }
        var cell = row.querySelector(".name-text");
        var restore = function () {
            self.editing = null;
            input.replaceWith(cell);
        };
        var input = global.Dom.nameEditor("rename-input", R.cleanName(stem), function (typed) {
            var name = typed + keep;
            if (!typed || name === oldName) {
                restore();
                return;
            }
            var request = kind === "file" ? G.renameFile(entry.fileId, name) : G.renameFolder(entry.folderId, name);
            request.then(function (reply) {
                self.editing = null;
                if (reply && reply.code === 2004)
                    global.Dom.toast(kind === "file" ? "文件名重复" : "文件夹名重复");
                self.loadList();
            });
        }, restore);
        cell.replaceWith(input);
        this.editing = row;
    };

    // --- transfers ----------------------------------------------------------------------------

    ResourceView.prototype.upload = function () {
        global.Bridge.send("uploadFiles", this.folderId, R.uploadFilter(this.loginFlag), this.loginFlag);
    };

    ResourceView.prototype.downloadFiles = function (files) {
        var host = G.host();
        files.forEach(function (f) {
            global.Bridge.send("download", R.downloadAddress(f, host), f.fileName, Number(f.totalSize) || 0);
        });
    };

    ResourceView.prototype.downloadSelection = function () {
        var s = this.selection();
        if (!s.files.length && !s.folders.length)
            return;
        var host = G.host();
        var payload = {
            files: s.files.map(function (f) {
                return { url: R.downloadAddress(f, host), name: f.fileName, size: Number(f.totalSize) || 0 };
            }),
            folders: s.folders.map(function (f) { return f.folderId; })
        };
        global.Bridge.send("downloadFileFolder", JSON.stringify(payload));
        this.clearSelection();
        this.renderList();
    };

    // --- delete and move ----------------------------------------------------------------------

    ResourceView.prototype.deleteSelection = function () {
        var s = this.selection();
        if (s.files.length || s.folders.length)
            this.remove(s.files, s.folders, true);
    };

    ResourceView.prototype.remove = function (files, folders, fromSelection) {
        var self = this;
        var text;
        if (fromSelection) {
            if (files.length && folders.length)
                text = "确认删除所选文件和文件夹？";
            else
                text = folders.length ? "确认删除所选文件夹？" : "确认删除所选文件？";
        } else {
            text = "确认删除所选" + (folders.length ? "文件夹" : "文件") + "？";
        }
        global.Dom.confirm(text, null, function () {
            var jobs = [];
            if (files.length)
                jobs.push(G.deleteFiles(files.map(function (f) { return f.fileId; })));
            if (folders.length)
                jobs.push(G.deleteFolders(folders.map(function (f) { return f.folderId; })));
            Promise.all(jobs).then(function () {
                self.clearSelection();
                self.loadList();
                self.app.quotaSoon();
            });
        });
    };

    ResourceView.prototype.moveSelection = function () {
        var s = this.selection();
        if (s.files.length || s.folders.length)
            this.move(s.files, s.folders);
    };

    ResourceView.prototype.move = function (files, folders) {
        var self = this;
        this.app.dialogs.move(this, files, folders, function () {
            self.clearSelection();
            self.loadList();
        });
    };

    global.ResourceView = ResourceView;
    global.ResourceView.AREA_NAMES = AREA_NAMES;
})(window);
