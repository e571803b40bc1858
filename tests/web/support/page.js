// The cloud-disk page served from the source tree on a free loopback port (its own origin, so the
// gateway's CORS is exercised), opened in the system's Chromium through playwright-core, with the
// recording bridge of fakebridge.js.
"use strict";

const fs = require("node:fs");
const http = require("node:http");
const path = require("node:path");
let chromium;
try {
    ({ chromium } = require("playwright-core"));
} catch (e) {
    throw new Error("playwright-core is not installed: run `npm ci` in tests/web (scripts/test.sh does)");
}
const fakeBridge = require("./fakebridge");

const PAGE_DIR = path.resolve(__dirname, "../../../res/js/online");
const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".svg": "image/svg+xml", ".png": "image/png" };
const WAIT_MS = 15000;

function channelScript() {
    const file = process.env.LUMORA_CHANNEL_SCRIPT;
    if (!file || !fs.existsSync(file))
        throw new Error("LUMORA_CHANNEL_SCRIPT must name Qt's qwebchannel.js written by the build");
    return file;
}

function servePage() {
    const script = channelScript();
    const server = http.createServer((req, res) => {
        const url = new URL(req.url, "http://127.0.0.1");
        let file = url.pathname === "/" ? "/index.html" : decodeURIComponent(url.pathname);
        file = file === "/qwebchannel.js" ? script : path.join(PAGE_DIR, path.normalize(file));
        if (file !== script && !file.startsWith(PAGE_DIR + path.sep)) {
            res.writeHead(403).end();
            return;
        }
        fs.readFile(file, (err, data) => {
            if (err) {
                res.writeHead(404).end();
                return;
            }
            res.writeHead(200, { "Content-Type": (TYPES[path.extname(file)] || "application/octet-stream") + ";charset=utf-8" });
            res.end(data);
        });
    });
    return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

function findChromium() {
    const fromEnv = process.env.LUMORA_CHROMIUM;
    if (fromEnv)
        return fromEnv;
    for (const dir of (process.env.PATH || "").split(path.delimiter)) {
        for (const name of ["chromium", "chromium-browser"]) {
            const candidate = path.join(dir, name);
            if (fs.existsSync(candidate))
                return candidate;
        }
    }
    throw new Error("no chromium on PATH");
}

class PageSession {
    constructor(cloud) {
        this.cloud = cloud;
    }

    async start() {
        this.server = await servePage();
        this.origin = "http://127.0.0.1:" + this.server.address().port;
        // Playwright gives the browser a fresh profile of its own and, as root, the sandbox switch.
        this.browser = await chromium.launch({
            executablePath: findChromium(),
            headless: true,
            args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                   "--disable-component-update", "--disable-sync",
                   "--ignore-certificate-errors-spki-list=" + this.cloud.spkiHash()]
        });
        return this;
    }

    async stop() {
        if (this.browser)
            await this.browser.close();
        if (this.server)
            await new Promise((resolve) => this.server.close(resolve));
    }

    // Opens the page at a route with a bridge whose getUserInfo hands over token and host.
    async open(route, { token = "", results = {}, viewport = { width: 1600, height: 900 } } = {}) {
        if (this.context)
            await this.context.close();
        this.context = await this.browser.newContext({ viewport, locale: "zh-CN" });
        await this.context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: this.origin });
        this.page = await this.context.newPage();
        this.errors = [];
        this.page.on("pageerror", (e) => this.errors.push(String(e)));
        const all = Object.assign({ getUserInfo: JSON.stringify({ access_token: token, host: this.cloud.webRoot }) }, results);
        await this.page.addInitScript(fakeBridge.install, { slots: fakeBridge.SLOTS, results: all });
        await this.page.goto(this.origin + "/index.html#" + route);
        return this.page;
    }

    calls(method) {
        return this.page.evaluate((m) => window.__bridge.calls.filter((c) => !m || c.method === m), method);
    }

    // Waits until the bridge has received count calls of a slot; resolves with them.
    async waitCalls(method, count = 1) {
        await this.page.waitForFunction(([m, n]) => window.__bridge.calls.filter((c) => c.method === m).length >= n,
                                        [method, count], { timeout: WAIT_MS });
        return this.calls(method);
    }

    setResult(method, text) {
        return this.page.evaluate(([m, t]) => { window.__bridge.results[m] = t; }, [method, text]);
    }

    // The texts of the list's rows, once the list shows what the predicate wants.
    async rowTexts(selector = ".list .row .name-text") {
        return this.page.locator(selector).allTextContents();
    }

    async waitText(selector, text) {
        await this.page.waitForFunction(([s, t]) => Array.from(document.querySelectorAll(s)).some((e) => e.textContent === t),
                                        [selector, text], { timeout: WAIT_MS });
    }

    async waitNoText(selector, text) {
        await this.page.waitForFunction(([s, t]) => !Array.from(document.querySelectorAll(s)).some((e) => e.textContent === t),
                                        [selector, text], { timeout: WAIT_MS });
    }

    async toast(text) {
        await this.page.waitForFunction((t) => {
            const el = document.getElementById("toast");
            return el && el.classList.contains("shown") && el.textContent === t;
        }, text, { timeout: WAIT_MS });
    }

    // The list row whose name is exactly this text.
    row(name) {
        const exact = new RegExp("^" + name.replace(/[.*+?^${}()|[\]\\]/g, "\\$&") + "$");
        return this.page.locator(".list .row", { has: this.page.locator(".name-text", { hasText: exact }) }).first();
    }

    async shot(name) {
        const dir = process.env.LUMORA_SHOT_DIR;
        if (!dir)
            return false;
        fs.mkdirSync(dir, { recursive: true });
        await this.page.screenshot({ path: path.join(dir, name + ".png") });
        return true;
    }
}

module.exports = { PageSession, WAIT_MS };
