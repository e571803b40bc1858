/*
 * Turns layouts drawn in design pixels into pixels of the real screen. A caller finds a window's
 * height base by name, gets the two ratios for that base from ratiosFor() and hands them to the
 * scaling and placing functions. Nothing remembers the ratios, so the same pair must go with a
 * window's size and with the rectangles inside it, or the two no longer fit together.
 */
#include "core/DesignCanvas.h"

namespace DesignCanvas
{

Ratios ratiosFor(const QSize &screen, int heightBase)
{
    Ratios r;
    r.x = float(screen.width()) / float(DesignWidth);
    // A base of zero or less falls back to 2040, which also rules out a division by zero. A height
    // of 1080 gives about 0.529 for 2040 and 0.5 for 2160.
    r.y = float(screen.height()) / float(heightBase > 0 ? heightBase : DesignHeight);
    return r;
}

int scaled(int v, float ratio)
{
    const float product = ratio * float(v);
    // The cut goes towards zero: at ratio 0.5, 101 becomes 50 and -101 becomes -50.
    return int(product);
}

QRect scaledRect(const QRect &design, const Ratios &r)
{
    return QRect(scaled(design.x(), r.x), scaled(design.y(), r.y), scaled(design.width(), r.x),
                 scaled(design.height(), r.y));
}

QSize scaledSize(const QSize &design, const Ratios &r)
{
    return QSize(scaled(design.width(), r.x), scaled(design.height(), r.y));
}

QList<QRect> scaledRects(const QList<QRect> &design, const Ratios &r)
{
    QList<QRect> out;
    out.reserve(design.size());
    for (const QRect &rect : design)
        out.append(scaledRect(rect, r));
    return out;
}

QPoint centredOnScreen(const QSize &screen, const QSize &window)
{
    return QPoint((screen.width() - window.width()) / 2, (screen.height() - window.height()) / 2);
}

QPoint centredOn(const QRect &area, const QSize &window)
{
    // Each half is cut on its own, so odd sizes can land one pixel away from centredOnScreen():
    // width 4 and window 3 give 1 here, 0 there.
    return QPoint(area.width() / 2 + area.x() - window.width() / 2, area.height() / 2 + area.y() - window.height() / 2);
}

QRect fixedWindowGeometry(const QSize &screen, const QSize &design, const Ratios &r)
{
    const QSize size = scaledSize(design, r);
    // On a 3840 x 2160 screen with base 2040, a 1020 x 760 design becomes 1020 x 804 at (1410,
    // 678).
    return QRect(centredOnScreen(screen, size), size);
}

const QList<WindowDesign> &windowTable()
{
    // Built on the first call and kept until the program ends, so pointers from findWindow() stay
    // valid.
    static const QList<WindowDesign> table = {
        {"Toast", {660, 120}, DesignHeight},
        {"LoadingDialog", {730, 490}, DesignHeight},
        {"PublicDialog", {}, DesignHeight},
        {"SetColorDialog", {964, 494}, DesignHeight},
        {"SettingDialog", {3840, 2160}, DesignHeight},
        {"NotInstallAppDialog", {3840, 2160}, DesignHeight},
        {"CitySelectDialog", {3840, 2160}, TallDesignHeight},
        {"ForgetPasswordDialog", {3840, 2160}, DesignHeight},
        {"OrganizationLoginDialog", {3840, 2160}, DesignHeight},
        {"HintLoginCloudDialog", {3840, 2040}, DesignHeight},
        {"BindAndroidDialog", {3840, 2160}, TallDesignHeight},
        {"ConfirmIpDialog", {3840, 2160}, TallDesignHeight},
        {"UpdateDialog", {1020, 760}, DesignHeight},
        {"CloudDiskWindow", {2720, 1420}, DesignHeight},
        {"PlayVideoWindow", {1918, 1334}, DesignHeight},
        {"CreateNormalCourseDialog", {3840, 2160}, DesignHeight},
        {"CreateFarCourseDialog", {3840, 2160}, DesignHeight},
        {"FileManageWindow", {2020, 1420}, DesignHeight},
        {"TransferProgressWindow", {868, 540}, DesignHeight},
        {"FileFastPassWindow", {1220, 1820}, DesignHeight},
    };
    return table;
}

const WindowDesign *findWindow(const QString &name)
{
    for (const WindowDesign &w : windowTable())
        if (name == QLatin1String(w.name))
            return &w;
    return nullptr;
}

int heightBaseOf(const QString &name)
{
    const WindowDesign *w = findWindow(name);
    return w ? w->heightBase : DesignHeight;
}

ToastWidths toastWidths(const QString &text, int pixelSize, float xRatio, const std::function<int(QChar)> &advance)
{
    int sum = 0;
    for (const QChar unit : text)
        sum += unit == QLatin1Char(' ') ? pixelSize / 2 : advance(unit);
    const float pad = xRatio * 60.0f;
    ToastWidths w;
    w.label = int(float(sum) + pad);
    // The padding goes in twice, once per width: a text sum of 60 at ratio 0.5 gives label 90 and
    // box 120.
    w.box = int(float(w.label) + pad);
    return w;
}

} // namespace DesignCanvas
