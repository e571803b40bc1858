/*
 * Brings up a broker, a board process on a temporary storage folder and the desktop's link, in
 * that order, and reports ready only once a directory listing has made the round trip. Tests then
 * check what the file manager asked for by searching the board's output lines after a mark.
 */
#include "browse_rig.h"

#include "core/AppSettings.h"
#include "core/PublicUtils.h"
#include "core/ui/FileIcons.h"
#include "filemanager/FileManageWindow.h"
#include "filemanager/ItemDirFileIcon.h"
#include "filemanager/QMyListWidget.h"
#include "messaging/MqttBusiness.h"
#include "platform/Registry.h"
#include "support/LinkFixture.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

// Given to the board as the PC's address and written to the settings as the desktop's own, so both
// ends agree on it.
const QString FileManagerRig::W = QStringLiteral("00:E0:4C:68:01:23");
const QString FileManagerRig::A = QStringLiteral("0A:1B:2C:3D:4E:5F");
const QString FileManagerRig::Root = QStringLiteral("/storage/emulated/0/");

bool FileManagerRig::resetStorage()
{
    QDir(storage()).removeRecursively();
    QDir d;
    if (!d.mkpath(storage() + QStringLiteral("/课件/练习")) || !d.mkpath(storage() + QStringLiteral("/照片")))
        return false;
    // The three root files have different sizes, 8, 5 and 3 bytes, so sorting by size has one
    // clear result.
    writeFile(storage() + QStringLiteral("/a.txt"), "abcdefgh");
    writeFile(storage() + QStringLiteral("/b.txt"), "abcde");
    writeFile(storage() + QStringLiteral("/说明.txt"), "abc");
    writeFile(storage() + QStringLiteral("/课件/第一课.txt"), "lesson");
    return true;
}

bool FileManagerRig::start()
{
    if (!m_tmp.isValid())
        return false;
    qRegisterMetaType<DirInfoList>();
    // Comes before the first writeIniValue, so that the values below land in the temporary file.
    AppSettings::setSettingsFilePath(settingsFile());
    Registry::setDirectory(m_tmp.filePath(QStringLiteral("registry")));
    if (!m_broker.start())
        return false;
    AppSettings::writeIniValue(QStringLiteral("BindAndroid"), QStringLiteral("windowsMac"), W);
    AppSettings::writeIniValue(QStringLiteral("Mqtt"), QStringLiteral("brokerPort"), QString::number(m_broker.port()));
    AppSettings::writeIniValue(QStringLiteral("Mqtt"), QStringLiteral("reconnectMs"), QStringLiteral("300"));
    if (!resetStorage())
        return false;
    m_board = std::make_unique<BoardFixture>(
        m_broker, storage(),
        QStringList{QStringLiteral("--mac"), A, QStringLiteral("--pc-mac"), W, QStringLiteral("--tcp-port"),
                    QString::number(refusingTcpPort()), QStringLiteral("--udp-port"), QString::number(freeUdpPort())});
    if (!m_board->waitConnected())
        return false;
    MqttBusiness::setIconSources(&FileIcons::getFolderIcon, &FileIcons::getSuffixIcon);
    m_link = std::make_unique<MqttBusiness>();
    m_link->setAndroidMac(A);
    m_link->subscribeAndroidStatus();
    PublicUtils::getInstance()->setMqttBusiness(m_link.get());
    // The link answers once its subscriptions are in place: ask until a listing comes back.
    QSignalSpy listed(m_link.get(), &MqttBusiness::signalAndoidDirInfos);
    // At most 40 rounds of 250 ms, about 10 seconds; the loop ends with the first listing.
    for (int i = 0; i < 40 && listed.isEmpty(); ++i) {
        m_link->sendDirInfoGet(Root);
        listed.wait(250);
    }
    return !listed.isEmpty();
}

void FileManagerRig::markRequests()
{
    m_mark = m_board->lines().size();
}

// Counts lines after the mark that start with the topic's prefix and contain every needle. For
// "cmd" the prefix is "RECV /edu/dsf/cmd/". With no needles, each line with the prefix counts.
int FileManagerRig::countRequests(const QString &topicKind, const QStringList &needles)
{
    const QString prefix = QStringLiteral("RECV /edu/dsf/") + topicKind + QLatin1Char('/');
    int n = 0;
    const QStringList l = m_board->lines();
    for (int i = m_mark; i < l.size(); ++i) {
        if (!l.at(i).startsWith(prefix))
            continue;
        bool all = true;
        for (const QString &needle : needles)
            all = all && l.at(i).contains(needle);
        n += all ? 1 : 0;
    }
    return n;
}

bool FileManagerRig::waitRequest(const QString &topicKind, const QStringList &needles, int timeoutMs)
{
    // Does not move the mark, so a matching request that came in before this call satisfies it at
    // once.
    return QTest::qWaitFor([&] { return countRequests(topicKind, needles) > 0; }, timeoutMs);
}

