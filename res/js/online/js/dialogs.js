// The area view's dialogs: moving entries, sharing one, previewing a file.
(function (global) {
    "use strict";

    var h = global.Dom.h;
    var icon = global.Dom.icon;
    var R = global.CloudRules;
    var G = global.Gateway;

    function Dialogs(app) {
        this.app = app;
    }

    // --- move ---------------------------------------------------------------------------------

    Dialogs.prototype.move = function (view, files, folders, onDone) {
        var moving = {};
        folders.forEach(function (f) { moving[f.folderId] = true; });
        var marked = "0";
        var tree = [];
        var creatingUnder = null;
        var treeEl = h("div", { class: "tree", role: "tree" });

        var renderNode = function (node, depth) {
            var id = node.folderId;
            var children = (Array.isArray(node.fileVoList) ? node.fileVoList : []).filter(function (c) {
                return !moving[c.folderId];
            });
            var item = h("div", {
                class: "tree-node" + (marked === id ? " marked" : ""), role: "treeitem",
                dataset: { folderId: id }, style: "padding-left:" + (12 + depth * 20) + "px",
                onclick: function () {
                    marked = id;
                    render();
                }
            }, icon("folder", "kind"), h("span", { class: "tree-name" }, node.folderName));
            var out = [item];
            if (creatingUnder === id)
                out.push(newFolderInput(depth + 1));
            children.forEach(function (c) { out = out.concat(renderNode(c, depth + 1)); });
            return out;
        };

        var newFolderInput = function (depth) {
            var input = global.Dom.nameEditor("tree-new-input", "新建文件夹", function (typed) {
                var parent = creatingUnder;
                creatingUnder = null;
                G.newFolder(typed || "新建文件夹", parent, view.loginFlag).then(function (reply) {
                    if (!G.ok(reply))
                        global.Dom.toast("文件夹名重复");
                    load();
                });
            }, function () {
                creatingUnder = null;
                render();
            });
            return h("div", { class: "tree-node editing", style: "padding-left:" + (12 + depth * 20) + "px" },
                icon("folder", "kind"), input);
        };

        var render = function () {
            global.Dom.clear(treeEl);
            var root = { folderId: "0", folderName: "全部文件", fileVoList: tree };
            renderNode(root, 0).forEach(function (n) { treeEl.appendChild(n); });
        };

        var load = function () {
            G.tree(view.loginFlag).then(function (reply) {
                tree = G.ok(reply) && reply.data && Array.isArray(reply.data.fileFolder) ? reply.data.fileFolder : [];
                render();
            });
        };

        var d = global.Dom.dialog({
            title: "选择保存路径",
            cls: "move-dialog",
            body: treeEl,
            buttons: [
                { text: "新建文件夹", onclick: function () {
                    creatingUnder = marked;
                    render();
                    return false;
                } },
                { text: "关闭" },
                { text: "确定", primary: true, onclick: function () {
                    if (marked === view.folderId) {
                        global.Dom.toast("移动的内容已存在该目录");
                        return false;
                    }
                    var jobs = [];
                    if (files.length)
                        jobs.push(G.moveFiles(files.map(function (f) { return f.fileId; }), marked));
                    if (folders.length)
                        jobs.push(G.moveFolders(folders.map(function (f) { return f.folderId; }), marked));
                    Promise.all(jobs).then(onDone);
                } }
            ]
        });
        render();
        load();
        return d;
    };

    // --- share --------------------------------------------------------------------------------

    Dialogs.prototype.share = function (view, kind, entry) {
        var self = this;
        var name = kind === "file" ? entry.fileName : entry.folderName;
        var target = kind === "file" ? { shareType: 1, shareFileid: entry.fileId }
                                     : { shareType: 2, shareFolderid: entry.folderId };
        var withEntry = function (body) {
            body.loginFlag = view.loginFlag;
            Object.keys(target).forEach(function (k) { body[k] = target[k]; });
            return body;
        };

        // By phone.
        var phone = h("input", { class: "phone-input", type: "text", placeholder: "请输入手机号码", inputmode: "numeric" });
        phone.maxLength = 11;
        phone.addEventListener("input", function () { phone.value = phone.value.replace(/[^0-9]/g, ""); });
        var history = h("div", { class: "share-history", hidden: true });
        var phonePane = h("div", { class: "tab-pane phone-pane" },
            h("label", { class: "field" }, h("span", null, "手机号"), phone),
            h("button", { class: "link-btn share-history-link", onclick: function () {
                G.sharePersons(view.loginFlag).then(function (reply) {
                    global.Dom.clear(history);
                    history.hidden = false;
                    var people = G.ok(reply) && Array.isArray(reply.data) ? reply.data : [];
                    if (!people.length)
                        history.appendChild(h("p", { class: "muted" }, "暂无分享记录"));
                    people.forEach(function (p) {
                        history.appendChild(h("button", { class: "history-item", onclick: function () {
                            phone.value = String(p.mobile || "");
                            history.hidden = true;
                        } }, h("span", null, p.name || ""), h("span", { class: "muted" }, p.mobile || "")));
                    });
                });
            } }, "查看分享记录"),
            history,
            h("div", { class: "pane-foot" }, h("button", { class: "btn primary share-phone", onclick: function () {
                var number = phone.value.trim();
                if (!R.isPhone(number)) {
                    global.Dom.toast("手机号码格式不正确");
                    return;
                }
                G.share(withEntry({ sharePersons: [number], shareValidity: 99, shareForm: 0 })).then(function (reply) {
                    if (G.ok(reply)) {
                        global.Dom.toast("分享成功");
                        self.app.markersSoon();
                        d.close();
                    } else if (reply) {
                        global.Dom.toast(reply.msg || "分享失败");
                    }
                });
            } }, "分享")));

        // By link.
        var radios = function (group, options, preset) {
            return h("span", { class: "radios" }, options.map(function (o) {
                return h("label", { class: "radio" }, h("input", {
                    type: "radio", name: group, value: o[1], checked: o[1] === preset
                }), o[0]);
            }));
        };
        var chosen = function (group) {
            var el = linkPane.querySelector("input[name=" + group + "]:checked");
            return el ? el.value : "";
        };
        var result = h("div", { class: "link-result", hidden: true });
        var linkPane = h("div", { class: "tab-pane link-pane", hidden: true },
            h("div", { class: "field" }, h("span", null, "分享形式"), radios("shareForm", [["公开", "2"], ["私密", "1"]], "2")),
            h("div", { class: "field" }, h("span", null, "有效期"),
                radios("shareValidity", [["永久", "99"], ["30天", "3"], ["7天", "2"], ["1天", "1"]], "3")),
            h("div", { class: "pane-foot" }, h("button", { class: "btn primary create-link", onclick: function () {
                var form = chosen("shareForm");
                var body = withEntry({ shareForm: form, shareValidity: chosen("shareValidity") });
                var password = form === "1" ? R.sharePassword() : "";
                if (password)
                    body.sharePassword = password;
                G.share(body).then(function (reply) {
                    if (!G.ok(reply)) {
                        if (reply)
                            global.Dom.toast(reply.msg || "创建链接失败");
                        return;
                    }
                    var link = String(reply.data || "");
                    global.Dom.clear(result);
                    result.hidden = false;
                    result.appendChild(h("p", { class: "link-name" }, name));
                    result.appendChild(h("p", null, h("span", { class: "muted" }, "链接："), h("span", { class: "link-text" }, link)));
                    if (password)
                        result.appendChild(h("p", null, h("span", { class: "muted" }, "密码："),
                            h("span", { class: "link-password" }, password)));
                    result.appendChild(h("div", { class: "pane-foot" }, h("button", { class: "btn primary copy-link", onclick: function () {
                        copy(R.copyText(link, password)).then(function () {
                            global.Dom.toast("已复制到剪贴板");
                            d.close();
                        });
                    } }, "复制链接")));
                });
            } }, "创建链接")),
            result);

        var tabs = [["手机", phonePane], ["链接", linkPane]];
        var tabBar = h("div", { class: "tabs", role: "tablist" }, tabs.map(function (t, i) {
            return h("button", { class: "tab" + (i === 0 ? " active" : ""), role: "tab", onclick: function (e) {
                tabs.forEach(function (other) { other[1].hidden = other !== t; });
                Array.prototype.forEach.call(tabBar.children, function (b) { b.classList.toggle("active", b === e.currentTarget); });
            } }, t[0]);
        }));
        var d = global.Dom.dialog({
            title: "分享",
            cls: "share-dialog",
            body: [h("p", { class: "share-entry" }, icon(kind === "file" ? "file" : "folder", "kind"), h("span", null, name)),
                   tabBar, phonePane, linkPane]
        });
        return d;
    };

    function copy(text) {
        if (global.navigator.clipboard && global.isSecureContext)
            return global.navigator.clipboard.writeText(text).catch(function () { return legacyCopy(text); });
        return Promise.resolve(legacyCopy(text));
    }

    function legacyCopy(text) {
        var area = h("textarea", { class: "offscreen" });
        area.value = text;
        document.body.appendChild(area);
        area.select();
        try {
            document.execCommand("copy");
        } catch (e) {
            // nothing more to try
        }
        document.body.removeChild(area);
    }

    // --- preview ------------------------------------------------------------------------------

    Dialogs.prototype.preview = function (file) {
        var host = G.host();
        var kind = R.previewKind(file);
        var address = R.mediaAddress(file, host);
        var body;
        if (kind === "video")
            body = h("video", { class: "preview-media", src: address, controls: true, autoplay: true });
        else if (kind === "audio")
            body = h("audio", { class: "preview-media", src: address, controls: true, autoplay: true });
        else if (kind === "image")
            body = h("img", { class: "preview-image", src: address, alt: file.fileName });
        else
            body = h("iframe", { class: "preview-frame", src: R.previewAddress(file, host), sandbox: "allow-scripts allow-same-origin" });
        return global.Dom.dialog({
            title: file.fileName,
            cls: "preview-dialog preview-kind-" + kind,
            body: body,
            onclose: function () {
                if (body.pause)
                    body.pause();
            }
        });
    };

    global.Dialogs = Dialogs;
})(window);
