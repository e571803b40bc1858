/*
 * Turns a row index into what the tile shows and what a click on it does. Names and icon files
 * come from one constant table, while click actions and download pages come from two switches over
 * the same index, so a change in the row order has to be made in all three. The addresses are put
 * together on demand through PortalAddress::page. Nothing here keeps state between calls.
 */
#include "tiles/RecommendAppTable.h"

#include "core/PortalAddress.h"

namespace RecommendAppTable
{
namespace
{

const Row kRows[kRowCount] = {
    {"智慧课桌", "recommend_smart_desk.png"},     {"远程课堂", "recommend_far_link.png"},
    {"精品课程库", "recommend_lecture_vault.png"}, {"禾朗云平台", "recommend_portal.png"},
    {"课堂直播", "recommend_lesson_cast.png"},     {"集中管控", "recommend_central_control.png"},
    {"云端资源", "recommend_cloud_resources.png"}, {"更多应用", "recommend_more.png"},
    {"敬请期待", "recommend_coming.png"},
};

// The product site's download pages, by the page's name.
const char *downloadPage(int index)
{
    switch (index) {
    case 0:
        return "smartdesk";
    case 1:
        return "farlink";
    case 4:
        return "lessoncast";
    default:
        return nullptr;
    }
}

} // namespace

Row row(int index)
{
    // The empty row holds empty strings and not null pointers, so nameOf can convert it without a
    // check.
    if (index < 0 || index >= kRowCount)
        return Row{"", ""};
    return kRows[index];
}

QString nameOf(int index)
{
    return QString::fromUtf8(row(index).name);
}

QString iconPath(int index)
{
    if (index < 0 || index >= kRowCount)
        return QString();
    return QStringLiteral(":/res/image/") + QString::fromLatin1(row(index).icon);
}

Click clickFor(int index)
{
    switch (index) {
    case 0:
    case 1:
    case 2:
        // In these rows the launcher row equals the table index; row 4 breaks the pattern and
        // starts launcher row 6.
        return Click{Action::LaunchSibling, index, true, nullptr};
    case 3:
        return Click{Action::OpenPortalPage, -1, true, "/tutornest/#/front/home"};
    case 4:
        // The live lessons start without a signed-in teacher.
        return Click{Action::LaunchSibling, 6, false, nullptr};
    case 5:
        return Click{Action::OpenPortalPage, -1, true, "/jk/#/halomar/centralizedControl"};
    case 6:
        return Click{Action::OpenPortalPage, -1, true, "/tutornest/#/group/cloudres"};
    default:
        return Click{};
    }
}

QString pageAddress(int index)
{
    // Asks clickFor, so the address cannot differ from the click: row 3 gives the page for
    // "/tutornest/#/front/home", row 0 launches a program and gives an empty string.
    const Click click = clickFor(index);
    if (click.action != Action::OpenPortalPage)
        return QString();
    return PortalAddress::page(QString::fromLatin1(click.pagePath));
}

QString downloadAddress(int index)
{
    const char *page = downloadPage(index);
    if (!page)
        return QString();
    return PortalAddress::page(QStringLiteral("/static/staticpage.jspx?type=static&page=") + QLatin1String(page));
}

} // namespace RecommendAppTable
