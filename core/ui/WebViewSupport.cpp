/*
 * A trial OpenGL context, created once, decides the cached answer.
 */
#include "core/ui/WebViewSupport.h"

#include <QOpenGLContext>

bool WebViewSupport::available()
{
    static const bool ok = [] {
        QOpenGLContext context;
        return context.create();
    }();
    return ok;
}
