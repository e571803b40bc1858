// A page test file that only holds a lumora-cloud: it writes who it is to $LUMORA_HOLD_REPORT and
// waits to be killed. Run by fixturechildren.test.js through Node's test runner.
"use strict";

const { test } = require("node:test");
const fs = require("node:fs");
const { Cloud } = require("./cloud");

test("holds a stand-in until killed", async () => {
    const cloud = await new Cloud().start();
    const report = process.env.LUMORA_HOLD_REPORT;
    fs.writeFileSync(report + ".part", JSON.stringify({ file: process.pid, runner: process.ppid, cloud: cloud.proc.pid }));
    fs.renameSync(report + ".part", report);
    await new Promise(() => setInterval(() => {}, 1 << 30));
});
