// Sharing in Chromium against lumora-cloud: by phone and by link, and the shares other teachers
// sent, accepted (when they fit) or ignored; the menu's markers and the quota bar.
"use strict";

const { describe, it, before } = require("node:test");
const assert = require("node:assert/strict");
const { useStand } = require("./support/stand");

describe("cloud-disk shares", () => {
    const stand = useStand();
    const openAs = (...args) => stand.openAs(...args);
    let cloud;
    let s;
    let quotaRoute = false;

    before(async () => {
        ({ cloud, s } = stand);
        const probe = await cloud.api("/gateway/basic/uploader/countCloudDiskSize", {}, await cloud.signIn());
        quotaRoute = probe.code === 200;
    });

    it("shares a file by phone, refusing a number that is not one", async () => {
        const from = await cloud.teacher("蒋老师");
        const to = await cloud.teacher("沈老师");
        await cloud.seedFiles(from.phone, [{ name: "课件.pptx", bytes: "pptx" }]);
        const page = await openAs(from);
        await s.waitText(".list .name-text", "课件.pptx");
        await s.row("课件.pptx").locator(".action-share").click();
        const dialog = page.locator(".share-dialog");
        const phone = dialog.locator(".phone-input");
        for (const bad of ["1390000000", "23900000001"]) {
            await phone.fill(bad);
            await dialog.locator(".share-phone").click();
            await s.toast("手机号码格式不正确");
        }
        // Only digits go in.
        await phone.fill("");
        await phone.pressSequentially("13a9-");
        assert.equal(await phone.inputValue(), "139");
        assert.deepEqual(await cloud.bodies("/basic/uploader/shareFile"), []);

        await phone.fill(to.phone);
        await dialog.locator(".share-phone").click();
        await s.toast("分享成功");
        await dialog.waitFor({ state: "detached" });
        const [body] = await cloud.bodies("/basic/uploader/shareFile");
        const fileId = (await cloud.list(from.token)).file[0].fileId;
        assert.deepEqual(body, { sharePersons: [to.phone], shareValidity: 99, shareForm: 0, loginFlag: 6,
                                 shareType: 1, shareFileid: fileId });
        const received = await cloud.api("/gateway/basic/uploader/selectFileList", { loginFlag: 6 }, to.token);
        assert.deepEqual(received.data.shareList.map((x) => [x.shareFilename, x.shareName, x.shareType]),
                         [["课件.pptx", "蒋老师", "1"]]);

        // The earlier recipient can be picked again.
        await s.row("课件.pptx").locator(".action-share").click();
        await dialog.locator(".share-history-link").click();
        await dialog.locator(".history-item", { hasText: to.phone }).click();
        assert.equal(await phone.inputValue(), to.phone);
    });

    it("shares a folder by a public or a private link and copies it", async () => {
        const t = await cloud.teacher("韩老师");
        const folderId = await cloud.makeFolder(t.token, "公开课");
        const page = await openAs(t);
        await s.waitText(".list .name-text", "公开课");
        const cases = [
            { form: "公开", validity: "永久", body: { shareForm: "2", shareValidity: "99" }, private: false },
            { form: "私密", validity: null, body: { shareForm: "1", shareValidity: "3" }, private: true },
            { form: "私密", validity: "1天", body: { shareForm: "1", shareValidity: "1" }, private: true },
        ];
        for (const c of cases) {
            await s.row("公开课").locator(".action-share").click();
            const dialog = page.locator(".share-dialog");
            await dialog.getByRole("tab", { name: "链接" }).click();
            await dialog.locator(".radio", { hasText: c.form }).click();
            if (c.validity)
                await dialog.locator(".radio", { hasText: c.validity }).click();
            const sent = page.waitForRequest((r) => r.url().endsWith("/basic/uploader/shareFile"));
            await dialog.locator(".create-link").click();
            await dialog.locator(".link-text").waitFor();
            const body = JSON.parse((await sent).postData());
            // The stand-in keeps the password out of its request log.
            if (c.private)
                assert.equal((await cloud.bodies("/basic/uploader/shareFile")).pop().sharePassword, "***");
            const link = await dialog.locator(".link-text").textContent();
            assert.match(link, /^https:\/\/127\.0\.0\.1:\d+\/share\/\w+$/);
            assert.equal(await dialog.locator(".link-name").textContent(), "公开课");
            let password = "";
            if (c.private) {
                password = await dialog.locator(".link-password").textContent();
                assert.match(password, /^[a-np-z1-9]{4}$/);
                assert.equal(body.sharePassword, password);
            } else {
                assert.equal(body.sharePassword, undefined);
                assert.equal(await dialog.locator(".link-password").count(), 0);
            }
            const { sharePassword, ...rest } = body;
            assert.deepEqual(rest, { ...c.body, loginFlag: 6, shareType: 2, shareFolderid: folderId });
            if (c.private)
                await s.shot("clouddisk-share-link");
            await dialog.locator(".copy-link").click();
            await s.toast("已复制到剪贴板");
            await dialog.waitFor({ state: "detached" });
            const copied = await page.evaluate(() => navigator.clipboard.readText());
            assert.equal(copied, c.private ? "链接：" + link + " \r\n 密码：" + password : "链接：" + link);
        }
    });

    it("shows received shares as text and ignores one after asking", async () => {
        const t = await cloud.teacher("杨老师");
        const hostile = "<img src=x onerror=window.__xss=1>";
        await cloud.seed({ shares: [
            { username: t.phone, loginFlag: 6, shareFilename: hostile + ".docx", shareName: hostile, shareType: "1" },
            { username: t.phone, loginFlag: 6, shareFilename: "单元资料", shareName: "朱老师", shareType: "2" },
        ] });
        const page = await openAs(t);
        await page.locator(".share-row").nth(1).waitFor();
        const lines = await page.locator(".share-row .name-text").allTextContents();
        assert.equal(lines[0].split(" | ").slice(0, 2).join(" | "), hostile + ".docx | " + hostile);
        assert.equal(lines[0].split(" | ")[2], "刚刚");
        assert.equal(await page.locator(".list img").count(), 0);
        assert.equal(await page.evaluate(() => window.__xss), undefined);
        // The area has shares, so its menu entry carries the marker.
        await page.locator(".menu-personal .marker").waitFor();
        assert.equal(await page.locator(".menu-lesson .marker").count(), 0);
        await s.shot("clouddisk-shares");

        const folderShare = page.locator(".share-row", { hasText: "单元资料" });
        await folderShare.locator(".action-ignore").click();
        await page.locator(".confirm-text", { hasText: "确认忽略本次文件夹分享?" }).waitFor();
        await page.locator(".confirm-detail", { hasText: "忽略后将删除本次分享信息" }).waitFor();
        await page.locator(".dialog-foot").getByRole("button", { name: "确定" }).click();
        await folderShare.waitFor({ state: "detached" });
        const shareId = (await cloud.bodies("/basic/uploader/ignoreFile")).pop().shareId;
        assert.equal(typeof shareId, "string");
        const left = await cloud.api("/gateway/basic/uploader/selectFileList", { loginFlag: 6 }, t.token);
        assert.deepEqual(left.data.shareList.map((x) => x.shareFilename), [hostile + ".docx"]);
    });

    it("accepts a shared file and a shared folder into the teacher's list", async (ctx) => {
        if (!quotaRoute)
            return ctx.skip("the stand-in has no countCloudDiskSize yet");
        const from = await cloud.teacher("秦老师");
        const to = await cloud.teacher("许老师");
        await cloud.seed({ shares: [
            { username: to.phone, from: from.phone, loginFlag: 6, shareFilename: "试卷.docx", shareType: "1",
              base64: Buffer.alloc(3000).toString("base64") },
            { username: to.phone, from: from.phone, loginFlag: 6, shareFilename: "素材", shareType: "2",
              files: [{ name: "一.png", base64: Buffer.alloc(100).toString("base64") },
                      { name: "二.png", base64: Buffer.alloc(200).toString("base64") }] },
        ] });
        const page = await openAs(to);
        const fileShare = page.locator(".share-row", { hasText: "试卷.docx" });
        await fileShare.waitFor();
        assert.equal(await fileShare.locator(".cell.size").textContent(), "3KB");
        await fileShare.locator(".action-accept").click();
        await s.toast("接收成功");
        await s.waitText(".list .file-row .name-text", "试卷.docx");
        const accepted = (await cloud.bodies("/basic/uploader/acceptFile")).pop();
        assert.deepEqual(Object.keys(accepted).sort(), ["fileId", "shareId"]);
        assert.equal((await cloud.bodies("/basic/uploader/countCloudDiskSize")).pop().loginFlag, 6);

        await page.locator(".share-row", { hasText: "素材" }).locator(".action-accept").click();
        await s.waitText(".list .folder-row .name-text", "素材");
        const sizes = await cloud.bodies("/basic/uploader/get/files/byfolderId");
        assert.equal(sizes.length, 1);
        const folder = (await cloud.list(to.token)).fileFolder.find((f) => f.folderName === "素材");
        assert.deepEqual((await cloud.list(to.token, folder.folderId)).file.map((f) => f.fileName).sort(), ["一.png", "二.png"]);
        assert.equal(await page.locator(".share-row").count(), 0);
        await page.locator(".menu-personal .marker").waitFor({ state: "detached" });
    });

    it("refuses a share that does not fit and draws the quota bar", async (ctx) => {
        if (!quotaRoute)
            return ctx.skip("the stand-in has no countCloudDiskSize yet");
        const from = await cloud.teacher("尤老师");
        const to = await cloud.teacher("何老师");
        await cloud.seedFiles(to.phone, [{ name: "own.bin", bytes: Buffer.alloc(3000) }]);
        await cloud.seed({ quotas: [{ username: to.phone, maxSize: 100000 }] });
        await cloud.seed({ shares: [{ username: to.phone, from: from.phone, loginFlag: 6, shareFilename: "大.mp4",
                                      shareType: "1", base64: Buffer.alloc(97001).toString("base64") }] });
        const page = await openAs(to);
        // 3 % used: the bar stays empty.
        await page.locator(".quota-text", { hasText: "3KB/98KB" }).waitFor();
        assert.equal(await page.locator(".quota-bar .bar-fill").evaluate((el) => el.style.width), "0%");
        // The stand-in's request log still holds the accepts of the cases before.
        const acceptsBefore = (await cloud.bodies("/basic/uploader/acceptFile")).length;
        await page.locator(".share-row", { hasText: "大.mp4" }).locator(".action-accept").click();
        const [refused] = await s.waitCalls("noDiskDialog");
        assert.deepEqual(refused.args, ["接收失败，剩余空间不足"]);
        assert.equal((await cloud.bodies("/basic/uploader/acceptFile")).length, acceptsBefore);
    });
});
