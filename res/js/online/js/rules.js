// The page's rules that need no screen: formats, names, addresses, the share password.
(function (global) {
    "use strict";

    var KiB = 1024;
    var MiB = 1024 * 1024;
    var GiB = 1024 * 1024 * 1024;

    // Below 1 MiB whole kibibytes rounded up, below 1 GiB one decimal of MB, else of GB.
    function formatSize(bytes) {
        var n = Number(bytes) || 0;
        if (n < 0)
            n = 0;
        if (n < MiB)
            return Math.ceil(n / KiB) + "KB";
        if (n < GiB)
            return (n / MiB).toFixed(1) + "MB";
        return (n / GiB).toFixed(1) + "GB";
    }

    function pad(n) {
        return (n < 10 ? "0" : "") + n;
    }

    // The cloud writes times as "yyyy-MM-dd hh:mm:ss" in local time; numbers are epoch milliseconds
    // (or seconds when small enough to be those).
    function parseTime(value) {
        if (typeof value === "number")
            return new Date(value < 1e11 ? value * 1000 : value);
        var m = /^(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?/.exec(String(value || ""));
        if (!m)
            return null;
        return new Date(+m[1], +m[2] - 1, +m[3], +(m[4] || 0), +(m[5] || 0), +(m[6] || 0));
    }

    function formatTime(value, now) {
        var t = parseTime(value);
        if (!t || isNaN(t.getTime()))
            return "";
        var nowMs = now === undefined ? Date.now() : (now instanceof Date ? now.getTime() : now);
        var seconds = Math.floor((nowMs - t.getTime()) / 1000);
        if (seconds < 60)
            return "刚刚";
        if (seconds < 3600)
            return Math.floor(seconds / 60) + "分钟前";
        if (seconds < 86400)
            return Math.floor(seconds / 3600) + "小时前";
        return t.getFullYear() + "." + pad(t.getMonth() + 1) + "." + pad(t.getDate());
    }

    var MAX_NAME = 35;
    var FORBIDDEN = /[\\/:*?"<>|]/g;

    // What a name field keeps of typed or pasted text.
    function cleanName(text) {
        return Array.from(String(text || "").replace(FORBIDDEN, "")).slice(0, MAX_NAME).join("");
    }

    function splitExtension(name) {
        var dot = name.lastIndexOf(".");
        return dot > 0 ? { stem: name.slice(0, dot), ext: name.slice(dot) } : { stem: name, ext: "" };
    }

    function extensionOf(entry) {
        var type = String(entry.type || "");
        if (!type)
            type = splitExtension(String(entry.fileName || "")).ext.slice(1);
        return type.toLowerCase();
    }

    function isAbsolute(address) {
        return /^https?:\/\//.test(String(address || ""));
    }

    // Where a file is downloaded from.
    function downloadAddress(file, host) {
        var acc = String(file.accLocation || "");
        return isAbsolute(acc) ? acc : host + "/gateway/resDir" + acc;
    }

    // Where the preview and the players read a file: the cloud serves these over plain HTTP.
    function mediaAddress(file, host) {
        var acc = String(file.accLocation || "");
        if (/^http/.test(String(file.location || "")))
            return acc;
        return String(host || "").replace("https://", "http://") + "/gateway/resDir" + acc;
    }

    function base64Utf8(text) {
        var bytes = new TextEncoder().encode(text);
        var binary = "";
        for (var i = 0; i < bytes.length; ++i)
            binary += String.fromCharCode(bytes[i]);
        return btoa(binary);
    }

    function previewAddress(file, host) {
        return host + "/preview/onlinePreview?url=" + encodeURIComponent(base64Utf8(mediaAddress(file, host)));
    }

    // How a file opens in the preview.
    function previewKind(file) {
        var ext = extensionOf(file);
        if (ext === "mp4" || ext === "mov")
            return "video";
        if (ext === "mp3")
            return "audio";
        if (ext === "jpg" || ext === "jpeg" || ext === "bmp" || ext === "png")
            return "image";
        return "document";
    }

    // The icon of a file by its extension (type, when the cloud gives one, else the name's).
    function iconOf(name, type) {
        var ext = String(type || splitExtension(String(name || "")).ext.slice(1)).toLowerCase();
        if (/^(png|jpe?g|bmp|gif)$/.test(ext))
            return "image";
        if (/^(mp4|mov|avi|wmv)$/.test(ext))
            return "video";
        if (/^(mp3|wav)$/.test(ext))
            return "audio";
        if (/^pptx?$/.test(ext))
            return "ppt";
        if (/^docx?$/.test(ext))
            return "doc";
        if (/^xlsx?$/.test(ext))
            return "xls";
        if (ext === "pdf" || ext === "txt")
            return ext;
        return "file";
    }

    var PASSWORD_ALPHABET = "abcdefghijklmnpqrstuvwxyz123456789";

    // Four characters from the alphabet, drawn without bias from the browser's secure generator.
    function sharePassword(random) {
        var fill = random || function (array) { return global.crypto.getRandomValues(array); };
        var limit = 256 - (256 % PASSWORD_ALPHABET.length);
        var out = "";
        var buf = new Uint8Array(16);
        while (out.length < 4) {
            fill(buf);
            for (var i = 0; i < buf.length && out.length < 4; ++i) {
                if (buf[i] < limit)
                    out += PASSWORD_ALPHABET[buf[i] % PASSWORD_ALPHABET.length];
            }
        }
        return out;
    }

    function isPhone(text) {
        var s = String(text || "");
        return s.length === 11 && s[0] === "1";
    }

    function copyText(link, password) {
        var text = "链接：" + link;
        if (password)
            text += " \r\n 密码：" + password;
        return text;
    }

    // The quota bar is drawn only above 4 percent.
    function quotaPercent(used, max) {
        var u = Number(used) || 0;
        var m = Number(max) || 0;
        if (m <= 0)
            return 0;
        var p = u / m * 100;
        return p > 4 ? Math.min(p, 100) : 0;
    }

    function percentOf(task) {
        var size = Number(task.fileSize) || 0;
        var done = Number(task.processSize) || 0;
        if (size <= 0)
            return done > 0 ? 100 : 0;
        return Math.min(100, Math.floor(done / size * 100));
    }

    function uploadFilter(loginFlag) {
        if (Number(loginFlag) === 0)
            return "*.mp4";
        return "*.png *.jpg *.jpeg *.bmp *.mp3 *.mp4 *.pptx *.ppt *.doc *.docx *.xlsx *.xls *.txt *.mov *.pdf";
    }

    global.CloudRules = {
        formatSize: formatSize,
        formatTime: formatTime,
        parseTime: parseTime,
        cleanName: cleanName,
        splitExtension: splitExtension,
        extensionOf: extensionOf,
        downloadAddress: downloadAddress,
        mediaAddress: mediaAddress,
        previewAddress: previewAddress,
        previewKind: previewKind,
        iconOf: iconOf,
        base64Utf8: base64Utf8,
        sharePassword: sharePassword,
        PASSWORD_ALPHABET: PASSWORD_ALPHABET,
        isPhone: isPhone,
        copyText: copyText,
        quotaPercent: quotaPercent,
        percentOf: percentOf,
        uploadFilter: uploadFilter,
        MAX_NAME: MAX_NAME
    };
})(window);
