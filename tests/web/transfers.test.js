// The transfer lists in Chromium: tasks read from the program's queues, the program's status
// calls, the teacher's commands going back, and the finished list.
"use strict";

const { describe, it, before } = require("node:test");
const assert = require("node:assert/strict");
const { useStand } = require("./support/stand");

const task = (id, name, status, processSize, fileSize, speed = "") =>
    ({ taskid: id, fileName: name, fileSize, processSize, percent: "", speed, status });

describe("cloud-disk transfer lists", () => {
    const stand = useStand();
    let cloud;
    let s;
    let token;

    before(async () => {
        ({ cloud, s } = stand);
        token = await cloud.signIn();
    });

    it("shows an empty queue as empty", async () => {
        const cases = [["/v1/filetrans/21", "getUploadTaskList", "当前没有上传的文件"],
                       ["/v1/filetrans/22", "getDownloadTaskList", "当前没有下载的文件"],
                       ["/v1/filetrans/23", "getFinishList", "当前没有传输记录"]];
        for (const [route, slot, text] of cases) {
            const page = await s.open(route, { token, results: { [slot]: slot === "getFinishList" ? "[]" : "" } });
            await page.locator(".list-state.empty", { hasText: text }).waitFor();
            await s.waitCalls(slot);
            assert.equal(await page.locator(".cancel-all, .clear-all").isDisabled(), true);
        }
    });

    it("shows each download by its state and sends the teacher's commands", async () => {
        const tasks = [
            task("https://c/1", "running.mp4", "processing", 512 * 1024, 1024 * 1024, "1.2MB/s"),
            task("https://c/2", "paused.pdf", "stop", 300, 1000),
            task("https://c/3", "queued.txt", "wait", 0, 10),
            task("https://c/4", "broken.doc", "fail", 5, 10),
            task("https://c/5", "done.doc", "success", 10, 10),
        ];
        const page = await s.open("/v1/filetrans/22", { token, results: { getDownloadTaskList: JSON.stringify(tasks) } });
        await page.locator(".task-row").nth(3).waitFor();
        const row = (name) => page.locator(".task-row", { hasText: name });
        const cases = [
            ["running.mp4", ["暂停", "取消"], "1.2MB/s", "512KB/1.0MB"],
            ["paused.pdf", ["开始", "取消"], "已暂停", "1KB/1KB"],
            ["queued.txt", ["暂停", "取消"], "等待下载", "0KB/1KB"],
            ["broken.doc", ["重新开始", "取消"], "下载失败！", "1KB/1KB"],
        ];
        for (const [name, buttons, state, sizes] of cases) {
            assert.deepEqual(await row(name).locator(".cell.actions button").allTextContents(), buttons, name);
            assert.equal(await row(name).locator(".cell.state").textContent(), state, name);
            assert.equal(await row(name).locator(".cell.sizes").textContent(), sizes, name);
        }
        assert.equal(await row("done.doc").count(), 0);
        assert.equal(await row("running.mp4").locator(".bar-fill").evaluate((el) => el.style.width), "50%");
        // Mean of 50, 30, 0 and 50.
        assert.equal(await page.locator(".total-percent").textContent(), "32%");
        assert.equal(await page.locator(".total-label").textContent(), "下载总进度");

        const commands = [["running.mp4", "暂停", "pauseDownload", "https://c/1"],
                          ["paused.pdf", "开始", "continueDownload", "https://c/2"],
                          ["broken.doc", "重新开始", "startDownload", "https://c/4"]];
        for (const [name, button, slot, id] of commands) {
            await row(name).getByRole("button", { name: button, exact: true }).click();
            assert.deepEqual((await s.waitCalls(slot))[0].args, [id]);
        }
        await row("queued.txt").getByRole("button", { name: "取消" }).click();
        assert.deepEqual((await s.waitCalls("cancelDownload"))[0].args, ["https://c/3"]);
        await row("queued.txt").waitFor({ state: "detached" });
        await s.shot("clouddisk-downloads");

        await page.locator(".start-all").click();
        await s.waitCalls("startDownloadAll");
        await page.locator(".pause-all").click();
        await s.waitCalls("pauseDownloadAll");
        await page.locator(".cancel-all").click();
        await page.locator(".confirm-text", { hasText: "确认取消全部下载任务？" }).waitFor();
        await page.locator(".dialog-foot").getByRole("button", { name: "确定" }).click();
        await s.waitCalls("cancelDownloadAll");
        await page.locator(".list-state.empty", { hasText: "当前没有下载的文件" }).waitFor();
    });

    it("follows the program's status calls for uploads", async () => {
        const page = await s.open("/v1/filetrans/21", { token, results: { getUploadTaskList: "" } });
        await page.locator(".list-state.empty").waitFor();
        await s.waitCalls("getUploadTaskList");
        // The program adds tasks and reports on them through the page's functions.
        const name = "it's \"a\" <b>.pptx";
        await page.evaluate((json) => window.addUploadTask(json),
                            JSON.stringify({ ...task("/home/t/it's.pptx0", name, "wait", 0, 4096000), folderId: "0" }));
        const row = page.locator(".task-row");
        await row.waitFor();
        assert.equal(await row.locator(".name-text").textContent(), name);
        assert.equal(await row.locator(".cell.state").textContent(), "等待上传");
        const cases = [
            ["processing", "2048000", "640KB/s", "50%", "暂停"],
            ["stop", "2048000", "", "50%", "开始"],
            ["processing", "9999999", "1MB/s", "100%", "暂停"],
            ["fail", "9999999", "", null, "重新开始"],
        ];
        for (const [status, processed, speed, width, button] of cases) {
            await page.evaluate((a) => window.updateUploadStatus(...a), ["/home/t/it's.pptx0", processed, status, speed]);
            await page.locator(".task-row.status-" + status).waitFor();
            if (width)
                assert.equal(await row.locator(".bar-fill").evaluate((el) => el.style.width), width, status);
            assert.ok((await row.locator(".cell.actions").textContent()).startsWith(button), status);
        }
        assert.equal(await row.locator(".state-text").textContent(), "上传失败！");
        // Another task's report changes nothing; success takes the row away.
        await page.evaluate(() => window.updateUploadStatus("other", "1", "success", ""));
        assert.equal(await row.count(), 1);
        await page.evaluate(() => window.updateUploadStatus("/home/t/it's.pptx0", "4096000", "success", ""));
        await page.locator(".list-state.empty", { hasText: "当前没有上传的文件" }).waitFor();
        // The functions belong to the upload list: gone with it.
        await page.locator(".menu-download").click();
        await page.waitForFunction(() => typeof window.addUploadTask === "undefined" && typeof window.addDownloadTask === "function");
    });

    it("lists finished transfers by kind and opens or clears them", async () => {
        const rows = [
            { id: "d1", fileName: "下载的.pdf", fileSize: 2048, type: 2, loginFlag: 6, folderId: "", updatetime: "2024-03-05 10:00:00" },
            { id: "u1", fileName: "上传的.pptx", fileSize: 1572864, type: 1, loginFlag: 0, folderId: "f-9", updatetime: "2024-03-06 10:00:00" },
        ];
        const page = await s.open("/v1/filetrans/23", { token, results: { getFinishList: JSON.stringify(rows) } });
        await page.locator(".finished-row").nth(1).waitFor();
        const names = () => page.locator(".finished-row .name-text").allTextContents();
        for (const [filter, expected] of [["上传完成", ["上传的.pptx"]], ["下载完成", ["下载的.pdf"]], ["全部", ["下载的.pdf", "上传的.pptx"]]]) {
            await page.locator(".finish-filter").selectOption({ label: filter });
            assert.deepEqual(await names(), expected, filter);
        }
        const download = page.locator(".finished-row", { hasText: "下载的.pdf" });
        const upload = page.locator(".finished-row", { hasText: "上传的.pptx" });
        assert.equal(await download.locator(".cell.time").textContent(), "2024.03.05");
        assert.equal(await upload.locator(".cell.size").textContent(), "1.5MB");
        assert.equal(await upload.locator(".open-file").count(), 0);
        await download.locator(".open-file").click();
        assert.deepEqual((await s.waitCalls("openFile"))[0].args, ["d1"]);
        await download.locator(".open-folder").click();
        assert.deepEqual((await s.waitCalls("openFolder"))[0].args, ["d1"]);
        await download.locator(".clear-one").click();
        assert.deepEqual((await s.waitCalls("clearFile"))[0].args, ["d1"]);
        assert.deepEqual(await names(), ["上传的.pptx"]);
        await s.shot("clouddisk-finished");

        // An upload's folder opens in the page, in its area.
        const listed = page.waitForRequest((r) => r.url().endsWith("/cloud/selectFileList"));
        await upload.locator(".open-folder").click();
        await page.waitForFunction(() => location.hash === "#/v1/resource/0/f-9");
        const body = JSON.parse((await listed).postData());
        assert.equal(body.parentId, "f-9");
        assert.equal(body.loginFlag, 0);
        await page.locator(".crumbs .crumb.current", { hasText: "传输完成" }).waitFor();
        assert.equal(await page.locator(".menu-lesson.active").count(), 1);

        await page.goto(s.origin + "/index.html#/v1/filetrans/23");
        await page.locator(".finished-row").nth(1).waitFor();
        await page.locator(".clear-all").click();
        await s.waitCalls("clearAllFinishFile");
        await page.locator(".list-state.empty", { hasText: "当前没有传输记录" }).waitFor();
    });
});
