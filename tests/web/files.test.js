// The cloud-disk page's file list in Chromium against lumora-cloud: listing, names, folders,
// renames, moves, deletes, sorting, search, transfers handed to the program and previews.
"use strict";

const { describe, it, before } = require("node:test");
const assert = require("node:assert/strict");
const { useStand } = require("./support/stand");

describe("cloud-disk files", () => {
    const stand = useStand();
    const openAs = (...args) => stand.openAs(...args);
    let cloud;
    let s;
    before(() => ({ cloud, s } = stand));

    it("lists folders then files with their sizes and shows cloud names as text", async () => {
        const t = await cloud.teacher("王老师");
        await cloud.makeFolder(t.token, "教案");
        const hostile = "<img src=x onerror=window.__xss=1>.txt";
        const now = Math.floor(Date.now() / 1000);
        await cloud.seedFiles(t.phone, [
            { name: "a.txt", bytes: Buffer.alloc(1536), updatedAt: now - 30 },
            { name: "b.mp4", bytes: Buffer.alloc(1572864), updatedAt: now - 2 * 3600 - 10 },
            { name: hostile, bytes: "x", updatedAt: now - 5 * 60 - 10 },
        ]);
        await cloud.clearRequests();
        const page = await openAs(t);
        await s.waitText(".list .name-text", "a.txt");
        // Newest first; the folder row comes before the files.
        assert.deepEqual(await s.rowTexts(), ["教案", "a.txt", hostile, "b.mp4"]);
        const cells = async (name) => [await s.row(name).locator(".cell.time").textContent(),
                                       await s.row(name).locator(".cell.size").textContent()];
        assert.deepEqual(await cells("a.txt"), ["刚刚", "2KB"]);
        assert.deepEqual(await cells("b.mp4"), ["2小时前", "1.5MB"]);
        assert.deepEqual(await cells(hostile), ["5分钟前", "1KB"]);
        assert.equal(await page.locator(".list img").count(), 0);
        assert.equal(await page.evaluate(() => window.__xss), undefined);
        // Every request went out after the program handed over the token, with the page's headers.
        const log = await cloud.control("GET", "/__standin/requests?path=" +
                                        encodeURIComponent("/gateway/basic/uploader/cloud/selectFileList"));
        assert.ok(log.length >= 1);
        for (const entry of log) {
            assert.equal(entry.headers.access_token, t.token);
            assert.equal(entry.headers.device_type, "client");
        }
        assert.deepEqual(JSON.parse(log[0].body), { orderName: 1, orderType: 0, parentId: "0", loginFlag: 6, query: "" });
        assert.deepEqual(s.errors, []);
        await s.shot("clouddisk-files");
    });

    it("creates folders under the name rules and refuses a name that exists", async () => {
        const t = await cloud.teacher("李老师");
        const page = await openAs(t);
        await page.locator(".list-state.empty").waitFor();
        await page.getByRole("button", { name: "新建文件夹" }).click();
        const input = page.locator(".new-folder-input");
        assert.equal(await input.inputValue(), "新建文件夹");
        // Forbidden characters cannot be typed, and a name stops at 35 characters.
        await input.fill("");
        await input.pressSequentially('单元\\/:*?"<>|一');
        assert.equal(await input.inputValue(), "单元一");
        await input.fill("");
        await input.pressSequentially("x".repeat(40));
        assert.equal((await input.inputValue()).length, 35);
        await input.fill("单元一");
        await input.press("Enter");
        await s.waitText(".list .name-text", "单元一");
        assert.deepEqual((await cloud.bodies("/basic/uploader/newFileFolder")).pop(),
                         { folderName: "单元一", folderParentidd: "0", loginFlag: 6 });

        await page.getByRole("button", { name: "新建文件夹" }).click();
        await page.locator(".new-folder-input").fill("单元一");
        await page.locator(".new-folder-input").press("Enter");
        await s.toast("文件夹名重复");
        // An emptied name makes the default one.
        await page.getByRole("button", { name: "新建文件夹" }).click();
        await page.locator(".new-folder-input").fill("   ");
        await page.locator(".new-folder-input").press("Enter");
        await s.waitText(".list .name-text", "新建文件夹");
        assert.deepEqual((await cloud.list(t.token)).fileFolder.map((f) => f.folderName).sort(), ["单元一", "新建文件夹"].sort());
    });

    it("renames keeping the extension, and an unchanged or empty name keeps the old one", async () => {
        const t = await cloud.teacher("赵老师");
        await cloud.seedFiles(t.phone, [{ name: "notes.txt", bytes: "n" }, { name: "plan.txt", bytes: "p" }]);
        const folderId = await cloud.makeFolder(t.token, "资料");
        const page = await openAs(t);
        await s.waitText(".list .name-text", "notes.txt");
        const renameRow = async (name) => {
            await s.row(name).locator(".action-rename").click();
            return page.locator(".rename-input");
        };
        let input = await renameRow("notes.txt");
        assert.equal(await input.inputValue(), "notes");
        await input.fill("讲义");
        await input.press("Enter");
        await s.waitText(".list .name-text", "讲义.txt");
        const renames = await cloud.bodies("/basic/uploader/fileRename");
        assert.equal(renames.length, 1);
        assert.equal(renames[0].filename, "讲义.txt");
        assert.equal(typeof renames[0].id, "string");

        input = await renameRow("plan.txt");
        await input.fill("讲义");
        await input.press("Enter");
        await s.toast("文件名重复");
        await s.waitText(".list .name-text", "plan.txt");

        for (const typed of ["", "plan"]) {
            input = await renameRow("plan.txt");
            await input.fill(typed);
            await input.press("Enter");
            await s.waitText(".list .name-text", "plan.txt");
        }
        assert.equal((await cloud.bodies("/basic/uploader/fileRename")).length, 2);

        input = await renameRow("资料");
        await input.fill("资料二");
        await input.press("Enter");
        await s.waitText(".list .name-text", "资料二");
        assert.deepEqual((await cloud.bodies("/basic/uploader/changeFileFolder")).pop(),
                         { folderId, folderName: "资料二" });
    });

    it("moves entries into a chosen folder and refuses the folder they are in", async () => {
        const t = await cloud.teacher("钱老师");
        const target = await cloud.makeFolder(t.token, "目标");
        const mover = await cloud.makeFolder(t.token, "要移动的");
        await cloud.makeFolder(t.token, "里面", mover);
        await cloud.seedFiles(t.phone, [{ name: "m.txt", bytes: "m" }]);
        const page = await openAs(t);
        await s.waitText(".list .name-text", "m.txt");
        await s.row("m.txt").locator(".row-check").check();
        await s.row("要移动的").locator(".row-check").check();
        await page.locator(".tool-move").click();
        const dialog = page.locator(".move-dialog");
        await dialog.locator(".tree-node", { hasText: "目标" }).waitFor();
        // The folders being moved are not offered as targets.
        assert.deepEqual(await dialog.locator(".tree-name").allTextContents(), ["全部文件", "目标"]);
        await dialog.getByRole("button", { name: "确定" }).click();
        await s.toast("移动的内容已存在该目录");
        assert.deepEqual(await cloud.bodies("/basic/uploader/moveFile"), []);

        await dialog.locator(".tree-node", { hasText: "目标" }).click();
        await s.shot("clouddisk-move");
        await dialog.getByRole("button", { name: "确定" }).click();
        await s.waitNoText(".list .name-text", "m.txt");
        await s.waitNoText(".list .name-text", "要移动的");
        assert.equal((await cloud.bodies("/basic/uploader/moveFile")).pop().folderId, target);
        assert.deepEqual((await cloud.bodies("/basic/uploader/moveFileFolder")).pop(), { sourceIds: [mover], destId: target });
        const inside = await cloud.list(t.token, target);
        assert.deepEqual(inside.file.map((f) => f.fileName), ["m.txt"]);
        assert.deepEqual(inside.fileFolder.map((f) => f.folderName), ["要移动的"]);

        // A folder made in the dialog lands under the marked one; a taken name is refused.
        await s.row("目标").locator(".action-move").click();
        await dialog.locator(".tree-node", { hasText: "全部文件" }).waitFor();
        await dialog.getByRole("button", { name: "新建文件夹" }).click();
        await dialog.locator(".tree-new-input").fill("新的");
        await dialog.locator(".tree-new-input").press("Enter");
        await dialog.locator(".tree-node", { hasText: "新的" }).waitFor();
        await dialog.getByRole("button", { name: "新建文件夹" }).click();
        await dialog.locator(".tree-new-input").fill("新的");
        await dialog.locator(".tree-new-input").press("Enter");
        await s.toast("文件夹名重复");
        await dialog.locator(".dialog-foot").getByRole("button", { name: "关闭" }).click();
        await dialog.waitFor({ state: "detached" });
    });

    it("deletes after the confirmation that names what is chosen", async () => {
        const t = await cloud.teacher("孙老师");
        const folder = await cloud.makeFolder(t.token, "旧资料");
        await cloud.seedFiles(t.phone, [{ name: "old.txt", bytes: "o" }, { name: "keep.txt", bytes: "k" }]);
        const page = await openAs(t);
        await s.waitText(".list .name-text", "old.txt");
        await s.row("old.txt").locator(".action-delete").click();
        await page.locator(".confirm-text", { hasText: "确认删除所选文件？" }).waitFor();
        await page.getByRole("button", { name: "取消" }).click();
        assert.deepEqual(await cloud.bodies("/basic/uploader/deleteFile"), []);

        await s.row("old.txt").locator(".row-check").check();
        await s.row("旧资料").locator(".row-check").check();
        await page.locator(".tool-delete").click();
        await page.locator(".confirm-text", { hasText: "确认删除所选文件和文件夹？" }).waitFor();
        await page.getByRole("button", { name: "确定" }).click();
        await s.waitNoText(".list .name-text", "old.txt");
        await s.waitNoText(".list .name-text", "旧资料");
        assert.deepEqual(await s.rowTexts(), ["keep.txt"]);
        assert.deepEqual((await cloud.bodies("/basic/uploader/delFileFolder")).pop(), { folderIds: [folder] });
        assert.equal((await cloud.bodies("/basic/uploader/deleteFile")).pop().fileIds.length, 1);
        assert.equal(await page.locator(".tool-delete").isDisabled(), true);
    });

    it("hands downloads and uploads to the program, and does nothing without a selection", async () => {
        const t = await cloud.teacher("周老师");
        const folder = await cloud.makeFolder(t.token, "视频");
        await cloud.seedFiles(t.phone, [{ name: "it's.mp4", bytes: Buffer.alloc(2048) }]);
        const page = await openAs(t);
        await s.waitText(".list .name-text", "it's.mp4");
        const file = (await cloud.list(t.token)).file[0];
        // Disabled selection tools send nothing; the upload after them shows the bridge was reached.
        for (const tool of [".tool-download", ".tool-move", ".tool-delete"])
            await page.locator(tool).click({ force: true });
        await page.locator(".tool-upload").click();
        const calls = await s.waitCalls("uploadFiles");
        assert.deepEqual(calls[0].args, ["0", "*.png *.jpg *.jpeg *.bmp *.mp3 *.mp4 *.pptx *.ppt *.doc *.docx *.xlsx *.xls *.txt *.mov *.pdf", 6]);
        assert.deepEqual((await s.calls()).map((c) => c.method).filter((m) => m !== "getUserInfo"), ["uploadFiles"]);
        assert.equal(await page.locator(".mask").count(), 0);

        await s.row("it's.mp4").locator(".action-download").click();
        const [download] = await s.waitCalls("download");
        assert.deepEqual(download.args, [cloud.webRoot + "/gateway/resDir" + file.accLocation, "it's.mp4", 2048]);
        await s.row("视频").locator(".action-download").click();
        assert.deepEqual((await s.waitCalls("downloadFolder"))[0].args, [folder]);

        await page.locator(".select-all").check();
        await page.locator(".tool-download").click();
        const [mixed] = await s.waitCalls("downloadFileFolder");
        assert.deepEqual(JSON.parse(mixed.args[0]), {
            files: [{ url: cloud.webRoot + "/gateway/resDir" + file.accLocation, name: "it's.mp4", size: 2048 }],
            folders: [folder]
        });
        // The selection is cleared after a download.
        assert.equal(await page.locator(".row-check:checked").count(), 0);

        // Micro-lessons upload videos only; courseware has neither upload nor download.
        const lessons = await openAs(t, "/v1/resource/0");
        await lessons.locator(".tool-upload").click();
        assert.deepEqual((await s.waitCalls("uploadFiles"))[0].args, ["0", "*.mp4", 0]);
        const courseware = await openAs(t, "/v1/resource/1");
        await cloud.makeFolder(t.token, "板书.hmba", "0", 1);
        await courseware.locator(".tool-refresh").click();
        await s.waitText(".list .name-text", "板书.hmba");
        assert.equal(await courseware.locator(".tool-upload, .tool-download").count(), 0);
        const board = s.row("板书.hmba");
        assert.equal(await board.locator(".action-download").count(), 0);
        assert.ok(await board.evaluate((el) => el.classList.contains("whiteboard")));
        // A whiteboard does not open as a folder, and its rename keeps ".hmba".
        await board.locator(".name-text").click();
        assert.equal(await courseware.locator(".crumbs").isHidden(), true);
        await board.locator(".action-rename").click();
        assert.equal(await courseware.locator(".rename-input").inputValue(), "板书");
        await courseware.locator(".rename-input").fill("新板书");
        await courseware.locator(".rename-input").press("Enter");
        await s.waitText(".list .name-text", "新板书.hmba");
    });

    it("sorts by the clicked column and searches by name", async () => {
        const t = await cloud.teacher("吴老师");
        const now = Math.floor(Date.now() / 1000);
        await cloud.seedFiles(t.phone, [
            { name: "b.txt", bytes: Buffer.alloc(10), updatedAt: now - 300 },
            { name: "a.txt", bytes: Buffer.alloc(30), updatedAt: now - 100 },
            { name: "c.txt", bytes: Buffer.alloc(20), updatedAt: now - 200 },
        ]);
        const sub = await cloud.makeFolder(t.token, "子");
        await cloud.seedFiles(t.phone, [{ name: "a-deep.txt", bytes: "d", parentId: sub }]);
        const page = await openAs(t);
        await s.waitText(".list .name-text", "a.txt");
        const files = async () => (await s.rowTexts(".list .file-row .name-text"));
        assert.deepEqual(await files(), ["a.txt", "c.txt", "b.txt"]);
        const cases = [
            ["文件名", { orderName: 0, orderType: 0 }, ["c.txt", "b.txt", "a.txt"]],
            ["文件名", { orderName: 0, orderType: 1 }, ["a.txt", "b.txt", "c.txt"]],
            ["大小", { orderName: 2, orderType: 0 }, ["a.txt", "c.txt", "b.txt"]],
            ["大小", { orderName: 2, orderType: 1 }, ["b.txt", "c.txt", "a.txt"]],
            ["更新时间", { orderName: 1, orderType: 0 }, ["a.txt", "c.txt", "b.txt"]],
        ];
        for (const [column, order, expected] of cases) {
            await page.locator(".list-head .sortable", { hasText: column }).click();
            await page.waitForFunction((want) => Array.from(document.querySelectorAll(".list .file-row .name-text"))
                .map((e) => e.textContent).join() === want, expected.join());
            const body = (await cloud.bodies("/basic/uploader/cloud/selectFileList")).pop();
            assert.deepEqual({ orderName: body.orderName, orderType: body.orderType }, order, column);
        }
        await page.locator(".search-input").fill("a");
        await page.locator(".search-input").press("Enter");
        await page.waitForFunction(() => Array.from(document.querySelectorAll(".list .file-row .name-text"))
            .map((e) => e.textContent).sort().join() === "a-deep.txt,a.txt");
        assert.equal((await cloud.bodies("/basic/uploader/cloud/selectFileList")).pop().query, "a");
        await page.locator(".search-clear").click();
        await s.waitText(".list .name-text", "b.txt");
        assert.equal((await cloud.bodies("/basic/uploader/cloud/selectFileList")).pop().query, "");

        // Opening a folder adds a breadcrumb; the crumb leads back.
        await s.row("子").locator(".name-text").click();
        await s.waitText(".list .name-text", "a-deep.txt");
        assert.deepEqual(await page.locator(".crumbs .crumb").allTextContents(), ["全部", "子"]);
        await page.locator(".crumbs .crumb", { hasText: "全部" }).click();
        await s.waitText(".list .name-text", "b.txt");
        assert.equal(await page.locator(".crumbs").isHidden(), true);
    });

    it("reloads when the program reports an upload into the folder shown", async () => {
        const t = await cloud.teacher("郑老师");
        const page = await openAs(t);
        await page.locator(".list-state.empty").waitFor();
        await cloud.seedFiles(t.phone, [{ name: "new.pptx", bytes: "p" }]);
        await page.evaluate(() => window.uploadSuccess("some-other-folder"));
        await page.evaluate(() => window.uploadSuccess("0"));
        await s.waitText(".list .name-text", "new.pptx");
    });

    it("previews by kind from the cloud's plain-HTTP addresses", async () => {
        const t = await cloud.teacher("冯老师");
        const png = Buffer.from("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==", "base64");
        await cloud.seedFiles(t.phone, [{ name: "pic.png", bytes: png }, { name: "talk.mp3", bytes: "mp3" },
                                        { name: "clip.mov", bytes: "mov" }, { name: "doc.txt", bytes: "一段文字" }]);
        const page = await openAs(t);
        await s.waitText(".list .name-text", "doc.txt");
        const listed = (await cloud.list(t.token)).file;
        const media = (name) => "http://127.0.0.1:" + cloud.port + "/gateway/resDir" + listed.find((f) => f.fileName === name).accLocation;
        const cases = [["pic.png", ".preview-image"], ["talk.mp3", "audio.preview-media"], ["clip.mov", "video.preview-media"]];
        for (const [name, selector] of cases) {
            await s.row(name).locator(".name-text").click();
            const el = page.locator(".preview-dialog " + selector);
            await el.waitFor();
            assert.equal(await el.getAttribute("src"), media(name));
            assert.equal(await page.locator(".preview-dialog .dialog-title").textContent(), name);
            // The picture arrives over the port's plain-HTTP side.
            if (selector === ".preview-image")
                await page.waitForFunction(() => { const img = document.querySelector(".preview-image"); return img.complete && img.naturalWidth === 1; });
            await page.locator(".preview-dialog .dialog-close").click();
        }
        await s.row("doc.txt").locator(".name-text").click();
        const frame = page.locator(".preview-dialog iframe.preview-frame");
        await frame.waitFor();
        const b64 = Buffer.from(media("doc.txt"), "utf8").toString("base64");
        assert.equal(await frame.getAttribute("src"), cloud.webRoot + "/preview/onlinePreview?url=" + encodeURIComponent(b64));
        await page.frameLocator(".preview-frame").locator("pre", { hasText: "一段文字" }).waitFor();
        await s.shot("clouddisk-preview");
    });

    it("tells the program when a request fails", async () => {
        const t = await cloud.teacher("陈老师");
        const page = await openAs(t);
        await page.locator(".list-state.empty").waitFor();
        await cloud.control("POST", "/__standin/fault", { path: "/gateway/basic/uploader/cloud/selectFileList", status: 502, times: 1 });
        await page.locator(".tool-refresh").click();
        await s.waitCalls("timeout");
        // An answer with an error code is no failure of the request.
        await cloud.control("POST", "/__standin/fault", { path: "/gateway/basic/uploader/cloud/selectFileList", code: 500, msg: "x", times: 1 });
        const answered = page.waitForResponse((r) => r.url().endsWith("/cloud/selectFileList"));
        await page.locator(".tool-refresh").click();
        await answered;
        await page.locator(".list[aria-busy=false]").waitFor();
        await page.locator(".tool-upload").click();
        await s.waitCalls("uploadFiles");
        assert.equal((await s.calls("timeout")).length, 1);
    });
});
