#pragma once

#include "support/FileManagerDriver.h"

#include "messaging/MqttBusiness.h"
#include "support/MosquittoFixture.h"

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class FileManageWindow;
class ItemDirFileIcon;
class MqttBusiness;
class QWidget;

// A real broker, lumora-board on a temp storage folder and the desktop's link, for driving the
// file manager the way a teacher does.
class FileManagerRig
{
public:
    static const QString W;
    static const QString A;
    static const QString Root;

    bool start();
    // Puts back the storage every case starts from.
    bool resetStorage();
    QString storage() const { return m_tmp.filePath(QStringLiteral("storage")); }
    QString settingsFile() const { return m_tmp.filePath(QStringLiteral("Lumora2.ini")); }
    QString tempPath(const QString &name) const { return m_tmp.filePath(name); }
    BoardFixture &board() { return *m_board; }
    MosquittoFixture &broker() { return m_broker; }

    // Board lines from here on are what waitRequest looks at.
    void markRequests();
    // Waits for a request the board received after the mark, on the topic's kind, with every needle in it.
    bool waitRequest(const QString &topicKind, const QStringList &needles, int timeoutMs = 5000);
    int countRequests(const QString &topicKind, const QStringList &needles);

private:
    QTemporaryDir m_tmp;
    MosquittoFixture m_broker;
    std::unique_ptr<BoardFixture> m_board;
    std::unique_ptr<MqttBusiness> m_link;
    int m_mark = 0;
};


