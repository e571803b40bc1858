/*
 * Keeps the process-wide context and answers questions about the PC: which programs run, whether
 * the USB link is there and where received files go. Settings are asked first where they may
 * override a default or a look at the system. The getters for the link and the listener give null
 * when there is none, so callers must check.
 */
#include "service/PublicUtils.h"

#include "messaging/IpMsgUtils.h"
#include "messaging/TcpHelper.h"
#include "platform/ProcessList.h"
#include "service/MqttBusiness.h"
#include "service/ServiceSettings.h"

#include <QDateTime>
#include <QDir>

namespace service {

PublicUtils *PublicUtils::getInstance()
{
    static PublicUtils *s = new PublicUtils;
    return s;
}

MqttBusiness *PublicUtils::getMqttBusiness() const
{
    return m_mqttBusiness.data();
}

void PublicUtils::setMqttBusiness(MqttBusiness *link)
{
    m_mqttBusiness = link;
}

QTcpServer *PublicUtils::getTcpServer() const
{
    return TcpHelper::getInstance()->isListening() ? TcpHelper::getInstance()->server() : nullptr;
}

bool PublicUtils::findProcessIds(const QString &exeName, QList<qint64> &pids)
{
    // The ending is matched by case: "Board.exe" is looked up as "Board", while "Board.EXE" stays
    // as it is. A bare ".exe" leaves nothing to look for.
    QString name = exeName;
    if (name.endsWith(QLatin1String(".exe")))
        name.chop(4);
    if (name.isEmpty())
        return false;
    const QList<qint64> found = ProcessList::pidsOf(name, Qt::CaseSensitive);
    // Earlier entries of the list are kept; the result tells only about this search.
    pids.append(found);
    return !found.isEmpty();
}

bool PublicUtils::isDesktopRunning()
{
    QString name = ServiceSettings::textValue(ServiceSettings::kGroup, ServiceSettings::kDesktopProcessKey);
    if (name.isEmpty())
        name = QLatin1String(ServiceSettings::kDefaultDesktopProcess);
    QList<qint64> pids;
    return findProcessIds(name, pids);
}

bool PublicUtils::hasUsbAdapterIn(const QList<IpMsgAdapter> &adapters)
{
    for (const IpMsgAdapter &a : adapters)
        if (a.isUsb && !a.isVirtual)
            return true;
    return false;
}

bool PublicUtils::hasUsbAdapter()
{
    // Any value other than "1" or "0", an empty one included, leaves the decision to the adapters.
    const QString assumed = ServiceSettings::textValue(ServiceSettings::kGroup, ServiceSettings::kAssumeUsbKey);
    if (assumed == QLatin1String("1"))
        return true;
    if (assumed == QLatin1String("0"))
        return false;
    return hasUsbAdapterIn(IpMsgUtils::systemAdapters());
}

QString PublicUtils::getDataDir()
{
    const QString root = getDataRoot();
    QDir().mkpath(root);
    return root;
}

QString PublicUtils::getReceiveDir()
{
    QString root = getDataDir();
    // Avoids a double slash: "/data/" becomes "/data" before the separator is added.
    if (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return makeFreshFolder(root + QLatin1Char('/')
                           + QDateTime::currentDateTime().toString(QLatin1String(kReceiveFolderFormat)));
}

UpdateInfo *PublicUtils::parseUpdateInfo(const QJsonObject &updateInfo)
{
    // The parent is never destroyed, so an offer stays until someone deletes it.
    return SystemUtils::parseUpdateInfo(updateInfo, getVersion(), getInstance());
}

} // namespace service
