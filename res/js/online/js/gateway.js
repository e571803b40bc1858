// The cloud gateway: JSON POSTs under "<host>/gateway" with the teacher's token. Nothing is sent
// before the program has told the page its token and host (Gateway.start).
(function (global) {
    "use strict";

    var started = null;
    var release = null;
    var waiting = new Promise(function (resolve) { release = resolve; });

    function start(info) {
        if (!started) {
            started = info;
            release(info);
        }
    }

    function host() {
        return global.Bridge.storage.get("VUE_APP_HOST");
    }

    // Resolves with the reply's envelope, or null when the request failed (no answer, an error
    // status or no JSON); a failure tells the program, which checks the network and reloads.
    function post(path, body) {
        return waiting.then(function () {
            var base = host() + "/gateway";
            return global.fetch(base + path, {
                method: "POST",
                headers: {
                    "access_token": global.Bridge.storage.get("access_token"),
                    "device_type": "client",
                    "Content-Type": "application/json"
                },
                body: JSON.stringify(body || {})
            }).then(function (res) {
                if (!res.ok)
                    throw new Error("HTTP " + res.status);
                return res.json();
            }).then(function (envelope) {
                return envelope && typeof envelope === "object" ? envelope : null;
            }).catch(function () {
                global.Bridge.send("timeout");
                return null;
            });
        });
    }

    function ok(envelope) {
        return !!envelope && envelope.code === 200;
    }

    var P = "/basic/uploader/";

    global.Gateway = {
        start: start,
        host: host,
        post: post,
        ok: ok,
        list: function (q) {
            return post(P + "cloud/selectFileList", {
                orderName: q.orderName, orderType: q.orderType, parentId: q.parentId,
                loginFlag: q.loginFlag, query: q.query
            });
        },
        shares: function (loginFlag) { return post(P + "selectFileList", { loginFlag: loginFlag }); },
        tree: function (loginFlag) {
            return post(P + "selectFileList", { orderType: 0, parentId: "0", loginFlag: loginFlag });
        },
        newFolder: function (name, parentId, loginFlag) {
            return post(P + "newFileFolder", { folderName: name, folderParentidd: parentId, loginFlag: loginFlag });
        },
        renameFolder: function (id, name) { return post(P + "changeFileFolder", { folderId: id, folderName: name }); },
        renameFile: function (id, name) { return post(P + "fileRename", { id: id, filename: name }); },
        deleteFiles: function (ids) { return post(P + "deleteFile", { fileIds: ids }); },
        deleteFolders: function (ids) { return post(P + "delFileFolder", { folderIds: ids }); },
        moveFiles: function (ids, target) { return post(P + "moveFile", { fileIds: ids, folderId: target }); },
        moveFolders: function (ids, target) { return post(P + "moveFileFolder", { sourceIds: ids, destId: target }); },
        share: function (body) { return post(P + "shareFile", body); },
        sharePersons: function (loginFlag) { return post(P + "selectSharePerson", { loginFlag: loginFlag }); },
        accept: function (body) { return post(P + "acceptFile", body); },
        ignore: function (shareId) { return post(P + "ignoreFile", { shareId: shareId }); },
        folderFiles: function (folderId) { return post(P + "get/files/byfolderId", { folderId: folderId }); },
        quota: function (loginFlag) {
            return post(P + "countCloudDiskSize", loginFlag === undefined ? {} : { loginFlag: loginFlag });
        }
    };
})(window);
