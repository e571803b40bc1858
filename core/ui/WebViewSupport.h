#pragma once

// Whether this screen can show web pages: the web engine draws through OpenGL, and a platform
// without an OpenGL context (the offscreen one) would abort the program at the first web view.
// Windows with a web page check it before they build their view.
class WebViewSupport
{
public:
    static bool available();
};
