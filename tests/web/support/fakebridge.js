// Stands in for the program's side of the web channel: a qt.webChannelTransport that answers Qt's
// own channel script (init, method calls) for an object "WkJsBridge" with the bridge's slots, and
// records every call. Runs in the page before its scripts (Playwright's init script).
"use strict";

// The bridge's invokable slots, in the program's order.
const SLOTS = [
    "isLogin", "showMsgBox", "jsCallQt", "download", "downloadFolder", "downloadFileFolder", "getDownloadTaskList",
    "startDownloadAll", "cancelDownloadAll", "pauseDownloadAll", "startDownload", "continueDownload",
    "pauseDownload", "cancelDownload", "getUploadTaskList", "startUploadAll", "cancelUploadAll", "pauseUploadAll",
    "startUpload", "continueUpload", "pauseUpload", "cancelUpload", "noDiskDialog", "getFinishList", "openFile",
    "openFolder", "clearFile", "clearAllFinishFile", "uploadFiles", "getUserInfo", "playVideo", "showKeyBoard",
    "loginSuccess", "timeout"
];

// The function that becomes the init script; results: slot name -> the text it returns.
function install(setup) {
    const bridge = { calls: [], results: setup.results || {} };
    window.__bridge = bridge;
    const transport = {
        onmessage: null,
        send(text) {
            const msg = JSON.parse(text);
            const reply = (data) => setTimeout(() => transport.onmessage({ data: JSON.stringify({ type: 10, id: msg.id, data }) }), 0);
            if (msg.type === 3) {
                reply({ WkJsBridge: { methods: setup.slots.map((name, i) => [name, i]), properties: [], signals: [], enums: {} } });
            } else if (msg.type === 6) {
                bridge.calls.push({ method: msg.method, args: msg.args });
                if (msg.id !== undefined) {
                    const r = bridge.results[msg.method];
                    reply(r === undefined ? null : r);
                }
            }
        }
    };
    window.qt = { webChannelTransport: transport };
}

module.exports = { SLOTS, install };
