/*
 * Holds decisions of the sign-in page as plain functions over their arguments: routing a reply by
 * its URL, checking input, choosing error texts and reading one flag from the menu data. Nothing
 * is kept between calls except the constant texts, two of which accountErrorText() hands out for
 * known codes.
 */
#include "login/LoginRules.h"

#include <QJsonArray>
#include <QJsonObject>

namespace LoginRules
{

const QString &wrongAccountText()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QString text = QStringLiteral("账号或密码错误");
    return text;
}

const QString &unknownAccountText()
{
    static const QString text = QStringLiteral("账号不存在");
    return text;
}

const QString &networkErrorText()
{
    static const QString text = QStringLiteral("网络异常，请检查网络状态");
    return text;
}

Route routeOf(const QString &url, const QString &gatewayBase, const QString &menuPath,
              const QString &ticketCheckAddress)
{
    struct Rule {
        const char *path;
        Route route;
    };
    static const Rule before[] = {
        {"/user/edu/hero/check/deviceType/login", Route::DeviceCheck},
        {"/user/user/login", Route::AccountLogin},
        {"/user/edu/cloud/get/personal/info", Route::PersonalInfo},
        {"/user/user/hero/createQrCodeId", Route::QrCodeId},
        {"/user/user/hero/qrCode/loginStatus", Route::QrStatus},
        {"/user/edu/cloud/organ/login", Route::OrganLogin},
    };
    for (const Rule &rule : before) {
        // The whole URL has to match, so a query string after the path gives no hit here.
        if (url == gatewayBase + QLatin1String(rule.path))
            return rule.route;
    }
    // contains() is true for an empty text, so without the first check every URL that got this far
    // would count as a ticket check.
    if (!ticketCheckAddress.isEmpty() && url.contains(ticketCheckAddress))
        return Route::TicketCheck;
    if (url == gatewayBase + menuPath)
        return Route::Menu;
    return Route::None;
}

bool inputAcceptable(const QString &phone, const QString &password)
{
    return phone.size() == kPhoneLength && password.size() >= kPasswordMin && password.size() <= kPasswordMax;
}

QString accountErrorText(int code, const QString &msg)
{
    switch (code) {
    case 200:
        return QString();
    case 1002:
    case 1004:
        return wrongAccountText();
    case 2001:
    case 2008:
        return unknownAccountText();
    default:
        return msg;
    }
}

QString fullHeadPath(const QString &headPath, const QString &gatewayBase)
{
    if (headPath.isEmpty() || headPath.contains(gatewayBase))
        return headPath;
    return gatewayBase + headPath;
}

bool liveCourseFlag(const QJsonValue &menuData)
{
    // toArray() and toObject() give empty results for other JSON types, so missing or odd data
    // ends in false.
    const QJsonArray menus = menuData.toArray();
    for (const QJsonValue &menu : menus) {
        const QJsonObject entry = menu.toObject();
        if (entry.value(QStringLiteral("menuName")).toString() != QStringLiteral("课程"))
            continue;
        const QJsonArray children = entry.value(QStringLiteral("children")).toArray();
        for (const QJsonValue &child : children) {
            if (child.toObject().value(QStringLiteral("menuName")).toString() == QStringLiteral("直播课程"))
                return true;
        }
        return false;
    }
    return false;
}

} // namespace LoginRules
