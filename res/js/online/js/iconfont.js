// The page's icons, drawn for it: one SVG sprite of symbols "icon-<name>", used by Dom.icon.
(function (global) {
    "use strict";

    var stroke = 'fill="none" stroke="currentColor" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"';
    var symbols = {
        cloud: '<path ' + stroke + ' d="M7 18h10a4 4 0 0 0 .6-7.96A6 6 0 0 0 6.2 9.1 4.5 4.5 0 0 0 7 18z"/>',
        personal: '<circle ' + stroke + ' cx="12" cy="8" r="3.5"/><path ' + stroke + ' d="M5 20c1-4 4-6 7-6s6 2 7 6"/>',
        lesson: '<rect ' + stroke + ' x="3" y="5" width="18" height="13" rx="2"/><path fill="currentColor" d="M10 9l5 2.5-5 2.5z"/>',
        courseware: '<path ' + stroke + ' d="M4 5h7a2 2 0 0 1 2 2v12a2 2 0 0 0-2-2H4zM20 5h-5a2 2 0 0 0-2 2v12a2 2 0 0 1 2-2h5z"/>',
        upload: '<path ' + stroke + ' d="M12 16V5M7.5 9.5 12 5l4.5 4.5M5 19h14"/>',
        download: '<path ' + stroke + ' d="M12 5v11M7.5 11.5 12 16l4.5-4.5M5 19h14"/>',
        finished: '<circle ' + stroke + ' cx="12" cy="12" r="8"/><path ' + stroke + ' d="M8.5 12.2 11 14.6l4.6-5"/>',
        folder: '<path fill="#f7c14d" d="M3 6.5A1.5 1.5 0 0 1 4.5 5h4.4l2 2h8.6A1.5 1.5 0 0 1 21 8.5v9a1.5 1.5 0 0 1-1.5 1.5h-15A1.5 1.5 0 0 1 3 17.5z"/><path fill="#fbd77e" d="M3 9h18v8.5a1.5 1.5 0 0 1-1.5 1.5h-15A1.5 1.5 0 0 1 3 17.5z"/>',
        file: '<path fill="#9aa7b8" d="M6 3h8l4 4v13a1 1 0 0 1-1 1H6a1 1 0 0 1-1-1V4a1 1 0 0 1 1-1z"/><path fill="#d9dee6" d="M14 3v4h4z"/>',
        image: '<path fill="#36b37e" d="M6 3h8l4 4v13a1 1 0 0 1-1 1H6a1 1 0 0 1-1-1V4a1 1 0 0 1 1-1z"/><circle fill="#fff" cx="9.5" cy="11" r="1.5"/><path fill="#fff" d="M7 18l3-3.5 2 2 2.5-3L17 18z"/>',
        video: '<path fill="#7b61ff" d="M6 3h8l4 4v13a1 1 0 0 1-1 1H6a1 1 0 0 1-1-1V4a1 1 0 0 1 1-1z"/><path fill="#fff" d="M10 11l4.5 2.5L10 16z"/>',
        audio: '<path fill="#ff8b3d" d="M6 3h8l4 4v13a1 1 0 0 1-1 1H6a1 1 0 0 1-1-1V4a1 1 0 0 1 1-1z"/><path fill="#fff" d="M13.5 10v5.2a1.8 1.8 0 1 1-1-1.6V11l-2 .5V16a1.8 1.8 0 1 1-1-1.6V10.6z"/>',
        ppt: '<path fill="#f0643a" d="M6 3h8l4 4v13a1 1 0 0 1-1 1H6a1 1 0 0 1-1-1V4a1 1 0 0 1 1-1z"/><path fill="#fff" d="M9 10h3a2 2 0 0 1 0 4h-1.5v3H9zm1.5 1.4v1.2H12a.6.6 0 0 0 0-1.2z"/>',
        doc: '<path fill="#2f7cf6" d="M6 3h8l4 4v13a1 1 0 0 1-1 1H6a1 1 0 0 1-1-1V4a1 1 0 0 1 1-1z"/><path fill="#fff" d="M8 10h1.4l.9 4.2 1-4.2h1.4l1 4.2.9-4.2H16l-1.6 7h-1.3l-1.1-4.4-1.1 4.4H9.6z"/>',
        xls: '<path fill="#1f9d55" d="M6 3h8l4 4v13a1 1 0 0 1-1 1H6a1 1 0 0 1-1-1V4a1 1 0 0 1 1-1z"/><path fill="#fff" d="M8.5 10h1.7l1.3 2.2 1.3-2.2h1.7l-2.1 3.4 2.2 3.6h-1.7l-1.4-2.3-1.4 2.3H8.4l2.2-3.6z"/>',
        pdf: '<path fill="#e5484d" d="M6 3h8l4 4v13a1 1 0 0 1-1 1H6a1 1 0 0 1-1-1V4a1 1 0 0 1 1-1z"/><path fill="#fff" d="M8 17c2-1 4.6-4.8 4-6.6-.4-1-1.6-.5-1.3.8.5 2 3 4.3 5.3 4.2 1-.1.8-1.2-.4-1.2-2.2 0-5.6 1.6-7.6 2.8z"/>',
        txt: '<path fill="#6b7a90" d="M6 3h8l4 4v13a1 1 0 0 1-1 1H6a1 1 0 0 1-1-1V4a1 1 0 0 1 1-1z"/><path fill="#fff" d="M8 10h8v1.4H8zm0 3h8v1.4H8zm0 3h5v1.4H8z"/>',
        whiteboard: '<rect fill="#15a3a3" x="3" y="4" width="18" height="13" rx="1.5"/><path fill="none" stroke="#fff" stroke-width="1.6" stroke-linecap="round" d="M7 13c1.5-3 3-3 4-1s2.5 2 5-2"/><path fill="#15a3a3" d="M11 17h2v3h-2z"/>',
        search: '<circle ' + stroke + ' cx="11" cy="11" r="6"/><path ' + stroke + ' d="M20 20l-4.2-4.2"/>',
        clear: '<circle fill="#c3cad5" cx="12" cy="12" r="8"/><path fill="none" stroke="#fff" stroke-width="1.8" stroke-linecap="round" d="M9 9l6 6M15 9l-6 6"/>',
        refresh: '<path ' + stroke + ' d="M19 12a7 7 0 1 1-2.05-4.95M19 5v4h-4"/>',
        close: '<path ' + stroke + ' d="M6 6l12 12M18 6 6 18"/>',
        move: '<path ' + stroke + ' d="M3 7.5A1.5 1.5 0 0 1 4.5 6h4l2 2h9A1.5 1.5 0 0 1 21 9.5v8a1.5 1.5 0 0 1-1.5 1.5h-15A1.5 1.5 0 0 1 3 17.5zM10 13.5h6M13.5 11l2.5 2.5-2.5 2.5"/>',
        delete: '<path ' + stroke + ' d="M4 7h16M9.5 7V5h5v2M6.5 7l.8 12a1 1 0 0 0 1 1h7.4a1 1 0 0 0 1-1l.8-12M10 11v5M14 11v5"/>',
        newfolder: '<path ' + stroke + ' d="M3 7.5A1.5 1.5 0 0 1 4.5 6h4l2 2h9A1.5 1.5 0 0 1 21 9.5v8a1.5 1.5 0 0 1-1.5 1.5h-15A1.5 1.5 0 0 1 3 17.5zM12 11v5M9.5 13.5h5"/>',
        up: '<path ' + stroke + ' d="M7 14l5-5 5 5"/>',
        down: '<path ' + stroke + ' d="M7 10l5 5 5-5"/>',
        start: '<path fill="currentColor" d="M8 5.5v13l10.5-6.5z"/>',
        pause: '<path fill="currentColor" d="M7 5h3.5v14H7zm6.5 0H17v14h-3.5z"/>',
        empty: '<path fill="#e8edf3" d="M4 14l3-7h10l3 7v5a1 1 0 0 1-1 1H5a1 1 0 0 1-1-1z"/><path fill="#d3dbe6" d="M4 14h5l1 2h4l1-2h5v5a1 1 0 0 1-1 1H5a1 1 0 0 1-1-1z"/>'
    };

    var svg = '<svg xmlns="http://www.w3.org/2000/svg" style="position:absolute;width:0;height:0;overflow:hidden" aria-hidden="true">';
    Object.keys(symbols).forEach(function (name) {
        svg += '<symbol id="icon-' + name + '" viewBox="0 0 24 24">' + symbols[name] + "</symbol>";
    });
    svg += "</svg>";

    // The sprite is the page's own fixed markup; no outside text goes into it.
    var holder = global.document.createElement("div");
    holder.innerHTML = svg;
    global.document.addEventListener("DOMContentLoaded", function () {
        global.document.body.insertBefore(holder.firstChild, global.document.body.firstChild);
    });
})(window);
