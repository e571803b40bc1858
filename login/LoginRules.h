#pragma once

#include <QJsonValue>
#include <QString>

// The rules of the sign-in page that need neither a widget nor a socket.
namespace LoginRules
{

constexpr int kPhoneLength = 11;
constexpr int kPasswordMin = 6;
constexpr int kPasswordMax = 16;

const QString &wrongAccountText();   // "账号或密码错误"
const QString &unknownAccountText(); // "账号不存在"
const QString &networkErrorText();   // "网络异常，请检查网络状态"

// Which of the page's calls a reply answers, in the order the page tries them.
enum class Route {
    None,
    DeviceCheck,
    AccountLogin,
    PersonalInfo,
    QrCodeId,
    QrStatus,
    OrganLogin,
    TicketCheck,
    Menu,
};

// url is the reply's URL in full text form. An empty ticketCheckAddress never matches.
Route routeOf(const QString &url, const QString &gatewayBase, const QString &menuPath,
              const QString &ticketCheckAddress = QString());

// A phone of exactly 11 characters and a password of 6 to 16.
bool inputAcceptable(const QString &phone, const QString &password);

// The message of a failed device check or account login; empty for code 200.
QString accountErrorText(int code, const QString &msg);

// A head picture path on the gateway gets the gateway base in front; a full or empty one stays.
QString fullHeadPath(const QString &headPath, const QString &gatewayBase);

// True when the first "课程" menu entry has the child "直播课程".
bool liveCourseFlag(const QJsonValue &menuData);

} // namespace LoginRules
