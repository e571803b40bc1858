// The page's rules without a screen: rules.js as the page loads it, run in Node.
"use strict";

const { describe, it } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");

function loadRules() {
    const file = path.resolve(__dirname, "../../res/js/online/js/rules.js");
    const sandbox = { TextEncoder, btoa, crypto: globalThis.crypto, Math, Date };
    sandbox.window = sandbox;
    vm.runInNewContext(fs.readFileSync(file, "utf8"), sandbox, { filename: file });
    return sandbox.CloudRules;
}

const R = loadRules();

describe("page rules", () => {
    it("formats sizes", () => {
        const cases = [[0, "0KB"], [1, "1KB"], [1024, "1KB"], [1025, "2KB"], [1536, "2KB"], [1048575, "1024KB"],
                       [1048576, "1.0MB"], [1572864, "1.5MB"], [1073741823, "1024.0MB"], [1073741824, "1.0GB"],
                       [1610612736, "1.5GB"], ["2048", "2KB"], [undefined, "0KB"], [-5, "0KB"]];
        for (const [bytes, text] of cases)
            assert.equal(R.formatSize(bytes), text, String(bytes));
    });

    it("formats times relative to now", () => {
        const now = new Date(2024, 2, 5, 12, 0, 0).getTime();
        const cases = [["2024-03-05 11:59:01", "刚刚"], ["2024-03-05 11:59:00", "1分钟前"],
                       ["2024-03-05 11:00:01", "59分钟前"], ["2024-03-05 11:00:00", "1小时前"],
                       ["2024-03-04 12:00:01", "23小时前"], ["2024-03-04 12:00:00", "2024.03.04"],
                       ["2023-11-20 08:00:00", "2023.11.20"], ["2024-03-05 12:00:30", "刚刚"],
                       [now - 90 * 1000, "1分钟前"], ["", ""], ["not a time", ""]];
        for (const [value, text] of cases)
            assert.equal(R.formatTime(value, now), text, String(value));
    });

    it("keeps names to their rules", () => {
        const cases = [['a\\b/c:d*e?f"g<h>i|j', "abcdefghij"], ["x".repeat(40), "x".repeat(35)],
                       ["名".repeat(36), "名".repeat(35)], ["教案 一", "教案 一"], [null, ""]];
        for (const [typed, kept] of cases)
            assert.equal(R.cleanName(typed), kept);
    });

    it("builds download, media and preview addresses", () => {
        const host = "https://cloud.test:8443";
        const relative = { accLocation: "/cloud/f1", location: "/cloud/f1", fileName: "a.pdf", type: "pdf" };
        const absolute = { accLocation: "https://cdn.test/x.mp4", location: "https://cdn.test/x.mp4", type: "mp4" };
        assert.equal(R.downloadAddress(relative, host), host + "/gateway/resDir/cloud/f1");
        assert.equal(R.downloadAddress(absolute, host), "https://cdn.test/x.mp4");
        assert.equal(R.downloadAddress({ accLocation: "http://cdn.test/y" }, host), "http://cdn.test/y");
        assert.equal(R.mediaAddress(relative, host), "http://cloud.test:8443/gateway/resDir/cloud/f1");
        assert.equal(R.mediaAddress(absolute, host), "https://cdn.test/x.mp4");
        const b64 = Buffer.from("http://cloud.test:8443/gateway/resDir/cloud/f1").toString("base64");
        assert.equal(R.previewAddress(relative, host), host + "/preview/onlinePreview?url=" + encodeURIComponent(b64));
        assert.equal(R.base64Utf8("课件"), Buffer.from("课件").toString("base64"));
        const kinds = [["mp4", "video"], ["MOV", "video"], ["mp3", "audio"], ["jpg", "image"], ["jpeg", "image"],
                       ["bmp", "image"], ["png", "image"], ["pptx", "document"], ["txt", "document"], ["", "document"]];
        for (const [type, kind] of kinds)
            assert.equal(R.previewKind({ type }), kind, type);
        assert.equal(R.previewKind({ fileName: "b.PNG" }), "image");
        const icons = [["a.PPTX", "", "ppt"], ["a", "docx", "doc"], ["a.xls", "", "xls"], ["a.pdf", "", "pdf"],
                       ["notes.txt", "", "txt"], ["clip.MOV", "", "video"], ["x.hmba", "", "file"], ["", "", "file"]];
        for (const [name, type, kind] of icons)
            assert.equal(R.iconOf(name, type), kind, name + type);
    });

    it("draws share passwords from the secure generator without bias", () => {
        for (let i = 0; i < 200; ++i)
            assert.match(R.sharePassword(), /^[a-np-z1-9]{4}$/);
        // Bytes past the last whole round of the alphabet are drawn again, not folded onto its start.
        const alphabet = R.PASSWORD_ALPHABET;
        assert.equal(alphabet.length, 34);
        const limit = 256 - (256 % alphabet.length);
        let round = 0;
        const fake = (array) => {
            array.fill(round++ === 0 ? limit : 0);
            array[3] = 33;
            return array;
        };
        assert.equal(R.sharePassword(fake), alphabet[33] + "aaa");
        assert.equal(R.copyText("https://l/1", ""), "链接：https://l/1");
        assert.equal(R.copyText("https://l/1", "ab12"), "链接：https://l/1 \r\n 密码：ab12");
    });

    it("checks phone numbers, quota bars, percents and upload filters", () => {
        for (const [phone, ok] of [["13900000001", true], ["1390000000", false], ["23900000001", false], ["139000000012", false]])
            assert.equal(R.isPhone(phone), ok, phone);
        for (const [used, max, percent] of [[3, 100, 0], [4, 100, 0], [5, 100, 5], [50, 100, 50], [150, 100, 100], [1, 0, 0]])
            assert.equal(R.quotaPercent(used, max), percent, used + "/" + max);
        for (const [done, size, percent] of [[0, 10, 0], [5, 10, 50], [10, 10, 100], [15, 10, 100], [0, 0, 0]])
            assert.equal(R.percentOf({ processSize: done, fileSize: size }), percent);
        assert.equal(R.uploadFilter(0), "*.mp4");
        assert.ok(R.uploadFilter(6).split(" ").every((f) => /^\*\.[a-z0-9]+$/.test(f)));
    });
});
