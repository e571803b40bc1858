// A real lumora-cloud on a free loopback port with a temporary data folder, and the calls the
// tests make to it (sign-in, seeding, the request log), trusting its own test CA.
"use strict";

const { spawn } = require("node:child_process");
const crypto = require("node:crypto");
const fs = require("node:fs");
const https = require("node:https");
const os = require("node:os");
const path = require("node:path");
const readline = require("node:readline");

const START_TIMEOUT_MS = 20000;
const DEMO_PHONE = "13800000000";
const DEMO_PASSWORD = "demo1234";

// Every stand-in this process started. None may outlive the process, however it ends: each is
// told to end with its parent (--parent), and they are killed here on exit, on a stop signal, and
// when the test runner that started this process is gone.
const running = new Set();
let watching = false;

function endAll() {
    for (const proc of running) {
        if (proc.exitCode === null && proc.signalCode === null)
            proc.kill("SIGKILL");
    }
    running.clear();
}

function watchOwnEnd() {
    if (watching)
        return;
    watching = true;
    process.on("exit", endAll);
    for (const signal of ["SIGINT", "SIGTERM", "SIGHUP"]) {
        process.once(signal, () => {
            endAll();
            process.kill(process.pid, signal); // as if nobody had listened
        });
    }
    // Node's test runner runs each test file in a child whose stdin it holds open: the pipe ends
    // when the runner ends, killed or not, and this process must not linger on alone.
    if (process.env.NODE_TEST_CONTEXT) {
        process.stdin.once("end", () => {
            endAll();
            process.exit(1);
        });
        process.stdin.resume();
        process.stdin.unref();
    }
}

function binDir() {
    const dir = process.env.LUMORA_BIN_DIR;
    if (!dir)
        throw new Error("LUMORA_BIN_DIR is not set (run the tests through ctest)");
    return dir;
}

class Cloud {
    async start(extraArgs = ["--demo"]) {
        this.dataDir = fs.mkdtempSync(path.join(os.tmpdir(), "lumora-page-cloud-"));
        this.log = fs.openSync(path.join(this.dataDir, "cloud.log"), "a");
        watchOwnEnd();
        this.proc = spawn(path.join(binDir(), "lumora-cloud"),
                          ["--data", this.dataDir, "--port", "0", "--parent", String(process.pid), ...extraArgs],
                          { stdio: ["ignore", "pipe", this.log] });
        running.add(this.proc);
        this.proc.once("exit", () => running.delete(this.proc));
        const lines = readline.createInterface({ input: this.proc.stdout });
        await new Promise((resolve, reject) => {
            const timer = setTimeout(() => reject(new Error("lumora-cloud did not start")), START_TIMEOUT_MS);
            this.proc.once("exit", (code) => reject(new Error("lumora-cloud exited with " + code)));
            lines.on("line", (line) => {
                const ca = /^CA (.+)$/.exec(line);
                if (ca)
                    this.caFile = ca[1];
                const m = /^LISTENING 127\.0\.0\.1:(\d+)$/.exec(line);
                if (m) {
                    clearTimeout(timer);
                    this.port = Number(m[1]);
                    resolve();
                }
            });
        });
        this.ca = fs.readFileSync(this.caFile);
        this.agent = new https.Agent({ ca: this.ca, keepAlive: true });
        return this;
    }

    get webRoot() {
        return "https://127.0.0.1:" + this.port;
    }

    // What Chromium is told to accept: the server's own key, nothing else.
    spkiHash() {
        const pem = fs.readFileSync(path.join(this.dataDir, "server.pem"));
        const der = new crypto.X509Certificate(pem).publicKey.export({ type: "spki", format: "der" });
        return crypto.createHash("sha256").update(der).digest("base64");
    }

    async stop() {
        if (this.agent)
            this.agent.destroy();
        if (this.proc && this.proc.exitCode === null) {
            const exited = new Promise((resolve) => this.proc.once("exit", resolve));
            this.proc.kill("SIGTERM");
            await exited;
        }
        if (this.log !== undefined)
            fs.closeSync(this.log);
        if (this.dataDir)
            fs.rmSync(this.dataDir, { recursive: true, force: true });
    }

    request(method, pathAndQuery, body, headers = {}) {
        const data = body === undefined ? undefined : Buffer.from(typeof body === "string" ? body : JSON.stringify(body));
        return new Promise((resolve, reject) => {
            const req = https.request({
                host: "127.0.0.1", port: this.port, path: pathAndQuery, method, agent: this.agent,
                headers: Object.assign({ "Content-Type": "application/json" }, data ? { "Content-Length": data.length } : {}, headers)
            }, (res) => {
                const chunks = [];
                res.on("data", (c) => chunks.push(c));
                res.on("end", () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
            });
            req.on("error", reject);
            if (data)
                req.write(data);
            req.end();
        });
    }

    // A gateway call as the program makes it; resolves with the envelope.
    async api(pathAndQuery, body = {}, token = "") {
        const headers = { device_type: "client" };
        if (token)
            headers.access_token = token;
        const res = await this.request("POST", pathAndQuery, body, headers);
        return JSON.parse(res.body.toString("utf8"));
    }

    async control(method, pathAndQuery, body) {
        const res = await this.request(method, pathAndQuery, body);
        const envelope = JSON.parse(res.body.toString("utf8"));
        if (envelope.code !== 200)
            throw new Error(pathAndQuery + ": " + envelope.msg);
        return envelope.data;
    }

    seed(doc) {
        return this.control("POST", "/__standin/seed", doc);
    }

    async signIn(phone = DEMO_PHONE, password = DEMO_PASSWORD) {
        const reply = await this.api("/gateway/user/user/login", { username: phone, password, platformCode: 201 });
        if (reply.code !== 200)
            throw new Error("sign-in failed: " + reply.msg);
        return reply.data.app_token;
    }

    // A teacher of its own for one test, signed in: {phone, name, token}.
    async teacher(name) {
        this.teachers = (this.teachers || 0) + 1;
        const phone = "139" + String(this.teachers).padStart(8, "0");
        await this.seed({ users: [{ username: phone, password: "pass1234", name }] });
        return { phone, name, token: await this.signIn(phone, "pass1234") };
    }

    // Files in a teacher's disk: [{name, bytes (Buffer or text), loginFlag, parentId, updatedAt}].
    seedFiles(phone, files) {
        return this.seed({ diskFiles: files.map((f) => ({
            username: phone, name: f.name, loginFlag: f.loginFlag === undefined ? 6 : f.loginFlag,
            parentId: f.parentId || "0", base64: Buffer.from(f.bytes || "").toString("base64"),
            ...(f.updatedAt ? { updatedAt: f.updatedAt } : {})
        })) });
    }

    // The bodies received on one gateway path, oldest first.
    async bodies(gatewayPath) {
        const log = await this.control("GET", "/__standin/requests?path=" + encodeURIComponent("/gateway" + gatewayPath));
        return log.map((entry) => (entry.body ? JSON.parse(entry.body) : {}));
    }

    clearRequests() {
        return this.control("POST", "/__standin/requests/clear", {});
    }

    // A folder or file of the teacher, made through the gateway as the page would.
    async makeFolder(token, name, parentId = "0", loginFlag = 6) {
        const reply = await this.api("/gateway/basic/uploader/newFileFolder",
                                     { folderName: name, folderParentidd: parentId, loginFlag }, token);
        if (reply.code !== 200)
            throw new Error("newFileFolder: " + reply.msg);
        return reply.data.folderId;
    }

    async list(token, parentId = "0", loginFlag = 6, query = "") {
        const reply = await this.api("/gateway/basic/uploader/cloud/selectFileList",
                                     { orderName: 0, orderType: 1, parentId, loginFlag, query }, token);
        if (reply.code !== 200)
            throw new Error("cloud/selectFileList: " + reply.msg);
        return reply.data;
    }
}

module.exports = { Cloud, DEMO_PHONE, DEMO_PASSWORD };
