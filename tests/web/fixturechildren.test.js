// The lumora-cloud a page test starts ends with the test, however the test ends: a test file that
// holds one is run by Node's test runner as ctest runs the page tests, then the runner or the file
// is ended the way ctest, a crash or a cancelled job would, and the stand-in must not live on.
"use strict";

const { describe, it, after } = require("node:test");
const assert = require("node:assert/strict");
const { spawn } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const HOLDER = path.join(__dirname, "support", "holdcloud.js");
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), "lumora-hold-"));
after(() => fs.rmSync(tmp, { recursive: true, force: true }));

// The state and start time of a process, or null once it is gone.
function procStat(pid) {
    try {
        const line = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
        const fields = line.slice(line.lastIndexOf(")") + 2).split(" ");
        return { state: fields[0], start: fields[19] };
    } catch {
        return null;
    }
}

// Ended: gone, a zombie waiting for its new parent, or its pid taken by another process.
function hasEnded(pid, start) {
    const now = procStat(pid);
    return now === null || now.state === "Z" || now.start !== start;
}

// Resolves once check() holds; rejects with what after the bound.
async function until(check, ms, what) {
    const deadline = Date.now() + ms;
    while (!check()) {
        if (Date.now() > deadline)
            throw new Error(what);
        await new Promise((resolve) => setTimeout(resolve, 20));
    }
}

describe("a page test's lumora-cloud", () => {
    const rows = [
        ["ends when the runner is killed", "runner", "SIGKILL"],
        ["ends when the runner is interrupted", "runner", "SIGINT"],
        ["ends when the test file is killed", "file", "SIGKILL"],
        ["ends when the test file crashes", "file", "SIGSEGV"],
        ["ends when the test file is terminated", "file", "SIGTERM"],
    ];
    rows.forEach(([name, victim, signal], i) => {
        it(name, async () => {
            const report = path.join(tmp, `report-${i}.json`);
            const env = Object.assign({}, process.env, { LUMORA_HOLD_REPORT: report });
            delete env.NODE_TEST_CONTEXT; // the holder's runner is a runner of its own, not a child of this one
            // No core file from the crash on purpose; exec keeps the runner's pid.
            const runner = spawn("/bin/sh", ["-c", 'ulimit -c 0 && exec "$0" --test "$1"', process.execPath, HOLDER],
                                 { env, stdio: "ignore" });
            const runnerEnded = new Promise((resolve) => runner.once("exit", resolve));
            try {
                await until(() => fs.existsSync(report) || runner.exitCode !== null, 60000, "the holder never held a stand-in");
                assert.ok(fs.existsSync(report), "the holder ended before it held a stand-in");
                const held = JSON.parse(fs.readFileSync(report, "utf8"));
                assert.equal(held.runner, runner.pid);
                const cloud = procStat(held.cloud);
                const file = procStat(held.file);
                assert.ok(cloud && cloud.state !== "Z", "the stand-in runs");
                assert.ok(file, "the test file runs");
                assert.match(fs.readFileSync(`/proc/${held.cloud}/cmdline`, "utf8"), /lumora-cloud/);

                process.kill(victim === "runner" ? runner.pid : held.file, signal);
                await until(() => hasEnded(held.cloud, cloud.start), 20000, "lumora-cloud lives on");
                await until(() => hasEnded(held.file, file.start), 20000, "the test file lives on");
                await runnerEnded;
            } finally {
                if (runner.exitCode === null && runner.signalCode === null)
                    runner.kill("SIGKILL");
            }
        });
    });
});
