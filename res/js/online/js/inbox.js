// Shares other teachers sent: accepting one (when it fits the teacher's space) or ignoring it.
(function (global) {
    "use strict";

    var G = global.Gateway;

    function Inbox(app) {
        this.app = app;
    }

    function shareSize(share) {
        if (String(share.shareType) !== "2")
            return Promise.resolve(Number(share.shareFilesize) || 0);
        return G.folderFiles(share.shareFolderid).then(function (reply) {
            if (!G.ok(reply))
                return null;
            var files = Array.isArray(reply.data) ? reply.data : [];
            return files.reduce(function (sum, f) { return sum + (Number(f.totalSize) || 0); }, 0);
        });
    }

    Inbox.prototype.accept = function (view, share) {
        var self = this;
        var isFolder = String(share.shareType) === "2";
        shareSize(share).then(function (size) {
            if (size === null)
                return null;
            return G.quota(view.loginFlag).then(function (reply) {
                if (!G.ok(reply) || !reply.data)
                    return null;
                if ((Number(reply.data.usedSize) || 0) + size > (Number(reply.data.maxSize) || 0)) {
                    global.Bridge.send("noDiskDialog", "接收失败，剩余空间不足");
                    return null;
                }
                var body = isFolder ? { folderId: [share.shareFolderid] } : { fileId: [share.shareFileid] };
                body.shareId = share.shareId;
                return G.accept(body);
            });
        }).then(function (reply) {
            if (!reply)
                return;
            if (G.ok(reply)) {
                view.reload();
                global.Dom.toast("接收成功");
                self.app.quotaSoon();
            } else {
                global.Dom.toast(reply.msg || "接收失败");
            }
            self.app.markersSoon();
        });
    };

    Inbox.prototype.ignore = function (view, share) {
        var self = this;
        var text = String(share.shareType) === "2" ? "确认忽略本次文件夹分享?" : "确认忽略本次文件分享?";
        global.Dom.confirm(text, "忽略后将删除本次分享信息", function () {
            G.ignore(share.shareId).then(function () {
                view.loadShares();
                self.app.markersSoon();
            });
        });
    };

    global.Inbox = Inbox;
})(window);
