// Building elements, toasts and dialogs. Every text, above all what comes from the cloud, goes in
// as a text node: nothing here parses HTML.
(function (global) {
    "use strict";

    var doc = global.document;
    var TOAST_MS = 3000;

    // h("div", {class: "row", onclick: fn, dataset: {id: "1"}}, child, "text", [more]).
    function h(tag, attrs) {
        var el = doc.createElement(tag);
        var a = attrs || {};
        Object.keys(a).forEach(function (key) {
            var v = a[key];
            if (v === undefined || v === null || v === false)
                return;
            if (key.indexOf("on") === 0 && typeof v === "function")
                el.addEventListener(key.slice(2), v);
            else if (key === "class")
                el.className = v;
            else if (key === "dataset")
                Object.keys(v).forEach(function (d) { el.dataset[d] = v[d]; });
            else if (key === "style")
                el.setAttribute("style", v);
            else if (key === "value" || key === "checked" || key === "disabled" || key === "title")
                el[key] = v;
            else
                el.setAttribute(key, v === true ? "" : v);
        });
        for (var i = 2; i < arguments.length; ++i)
            append(el, arguments[i]);
        return el;
    }

    function append(el, child) {
        if (child === undefined || child === null || child === false)
            return;
        if (Array.isArray(child))
            child.forEach(function (c) { append(el, c); });
        else if (child instanceof Node)
            el.appendChild(child);
        else
            el.appendChild(doc.createTextNode(String(child)));
    }

    function clear(el) {
        while (el.firstChild)
            el.removeChild(el.firstChild);
        return el;
    }

    var SVG = "http://www.w3.org/2000/svg";

    // An icon of the sprite in iconfont.js.
    function icon(name, cls) {
        var svg = doc.createElementNS(SVG, "svg");
        svg.setAttribute("class", "icon" + (cls ? " " + cls : ""));
        svg.setAttribute("aria-hidden", "true");
        var use = doc.createElementNS(SVG, "use");
        use.setAttribute("href", "#icon-" + name);
        svg.appendChild(use);
        return svg;
    }

    var toastTimer = null;

    function toast(text) {
        var el = doc.getElementById("toast");
        if (!el) {
            el = h("div", { id: "toast", class: "toast", role: "status" });
            doc.body.appendChild(el);
        }
        el.textContent = text;
        el.classList.add("shown");
        if (toastTimer)
            clearTimeout(toastTimer);
        toastTimer = setTimeout(function () {
            el.classList.remove("shown");
            toastTimer = null;
        }, TOAST_MS);
    }

    // A modal dialog: {title, body, buttons: [{text, primary, onclick}], onclose, cls}. Returns
    // {el, close}; a button's onclick returning false keeps the dialog open.
    function dialog(options) {
        var layer = h("div", { class: "mask" });
        var closeDialog = function () {
            if (layer.parentNode)
                layer.parentNode.removeChild(layer);
            if (options.onclose)
                options.onclose();
        };
        var buttons = (options.buttons || []).map(function (b) {
            return h("button", {
                class: "btn" + (b.primary ? " primary" : ""),
                onclick: function () {
                    if (b.onclick && b.onclick() === false)
                        return;
                    closeDialog();
                }
            }, b.text);
        });
        var box = h("div", { class: "dialog " + (options.cls || ""), role: "dialog" },
            h("div", { class: "dialog-head" },
                h("span", { class: "dialog-title" }, options.title || ""),
                h("button", { class: "icon-btn dialog-close", title: "关闭", onclick: closeDialog }, icon("close"))),
            h("div", { class: "dialog-body" }, options.body),
            buttons.length ? h("div", { class: "dialog-foot" }, buttons) : null);
        layer.appendChild(box);
        doc.body.appendChild(layer);
        return { el: box, close: closeDialog };
    }

    function confirmDialog(text, detail, onok) {
        return dialog({
            title: "提示",
            cls: "confirm",
            body: [h("p", { class: "confirm-text" }, text), detail ? h("p", { class: "confirm-detail" }, detail) : null],
            buttons: [{ text: "取消" }, { text: "确定", primary: true, onclick: onok }]
        });
    }

    // Keeps a name field to the name rules while the teacher types or pastes.
    function guardName(input) {
        input.addEventListener("input", function () {
            var cleaned = global.CloudRules.cleanName(input.value);
            if (cleaned !== input.value) {
                var at = input.selectionStart - (input.value.length - cleaned.length);
                input.value = cleaned;
                input.setSelectionRange(Math.max(0, at), Math.max(0, at));
            }
        });
        input.maxLength = global.CloudRules.MAX_NAME;
        return input;
    }

    // A name field that ends once: Enter or leaving it hands its text to onCommit, Escape calls
    // onCancel. It takes the focus with its text selected.
    function nameEditor(cls, value, onCommit, onCancel) {
        var input = guardName(h("input", { class: "name-input " + cls, type: "text", value: value }));
        var done = false;
        var finish = function (fn) {
            if (done)
                return;
            done = true;
            if (fn)
                fn(input.value.trim());
        };
        input.addEventListener("click", function (e) { e.stopPropagation(); });
        input.addEventListener("keydown", function (e) {
            if (e.key === "Enter")
                finish(onCommit);
            else if (e.key === "Escape")
                finish(onCancel || function () {});
        });
        input.addEventListener("blur", function () { finish(onCommit); });
        setTimeout(function () {
            input.focus();
            input.select();
        }, 0);
        return input;
    }

    global.Dom = {
        nameEditor: nameEditor,
        h: h,
        clear: clear,
        icon: icon,
        toast: toast,
        dialog: dialog,
        confirm: confirmDialog,
        guardName: guardName
    };
})(window);
