/*
 * Turns requests from the PC into TCP sessions and reports how they end. onRequest starts a
 * session and files a job under its object; when BoardTcp says the session finished, onFinished
 * takes the job out again and emits a result line. A received APK is also entered as an installed
 * app and announced over MQTT. Finish messages need no session and are just counted per task.
 */
#include "sim/board/BoardDeliveries.h"

#include "sim/board/BoardLinks.h"
#include "sim/board/BoardMqtt.h"
#include "sim/board/BoardTcp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace
{
// A 1x1 PNG: the picture the board sends when it was given none.
const char kPicture[] =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==";

// Task ids come as a string or a number. A string keeps all 64 bits, while a JSON number passes
// through a double and is exact only up to 2^53; text that isn't a number gives 0.
qint64 idOf(const QJsonValue &v)
{
    return v.isString() ? v.toString().toLongLong() : qint64(v.toDouble());
}

} // namespace

const char *BoardDeliveries::commandHelp()
{
    return "  pictures [PATH...]            storage files sent after an annotatPic answer (none: one of its own)\n"
           "An APK sent after cmd install is taken in and reported installed. Output: INSTALLED PACKAGE,\n"
           "TRANSFER install TASKID failed DETAIL, PICTURES TASKID sent|failed, FINISH TASKID COUNT.\n";
}

BoardDeliveries::BoardDeliveries(BoardMqtt *mqtt, BoardLinks *links, const QString &storage, QObject *parent)
    : QObject(parent), m_mqtt(mqtt), m_links(links), m_storage(storage.isEmpty() ? QDir::currentPath() : storage)
{
    connect(m_links->tcp(), &BoardTcp::sessionFinished, this, &BoardDeliveries::onFinished);
}

// Paths set by the pictures command win for every task. Otherwise a file named after the task is
// written afresh, so task 7 gets its own picture ending in 7.png.
QStringList BoardDeliveries::pictures(qint64 taskId) const
{
    if (!m_pictures.isEmpty())
        return m_pictures;
    const QString own = m_storage + QStringLiteral("/.pictures/批注%1.png").arg(taskId);
    QDir().mkpath(QFileInfo(own).path());
    QFile f(own);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(QByteArray::fromBase64(kPicture));
    return {own};
}

void BoardDeliveries::onRequest(const QString &type, const QString &action, const QJsonObject &data)
{
    BoardTcp *tcp = m_links->tcp();
    const QString host = m_links->pcHost();
    const quint16 port = m_links->tcpPort();
    Job job;
    job.kind = action;
    job.data = data;
    if (type == QLatin1String("cmd") && action == QLatin1String("install")) {
        job.taskId = idOf(data.value(QStringLiteral("taskId")));
        // The folder is made under the storage root before the session that receives into it
        // starts.
        QDir(m_storage).mkpath(QStringLiteral(".apk"));
        start(job, tcp->receiveInto(host, port, QStringLiteral(".apk")));
    } else if (type == QLatin1String("annotatPic") && action == QLatin1String("answer")) {
        job.kind = QStringLiteral("pictures");
        job.taskId = idOf(data.value(QStringLiteral("taskId")));
        start(job, tcp->sendItems(host, port, pictures(job.taskId)));
    } else if (type == QLatin1String("annotatPic") && action == QLatin1String("finish")) {
        const qint64 taskId = idOf(data.value(QStringLiteral("taskId")));
        // A task not seen before starts at 0, so its first finish prints 1 and a repeated one
        // prints 2.
        Q_EMIT line(QStringLiteral("FINISH %1 %2").arg(taskId).arg(++m_finishes[taskId]));
    }
}

void BoardDeliveries::start(Job job, QObject *session)
{
    // The session pointer is only a key here and is never dereferenced; it matches the later
    // finish to its job.
    m_jobs.insert(session, job);
}


void BoardDeliveries::onFinished(QObject *session, const QString &what, const QString &detail)
{
    const auto it = m_jobs.find(session);
    // BoardTcp reports sessions started by others too; those have no job here and are ignored.
    if (it == m_jobs.end())
        return;
    // Copied before the erase, which invalidates the iterator.
    const Job job = *it;
    m_jobs.erase(it);
    const bool whole = what != QLatin1String("failed");
    if (job.kind == QLatin1String("install")) {
        if (!whole) {
            Q_EMIT line(QStringLiteral("TRANSFER install %1 failed %2").arg(job.taskId).arg(detail));
            return;
        }
        // Keeps the part after the last slash, then the text before the first dot:
        // "apps/Demo.v2.apk" becomes "Demo.v2.apk", then "Demo", and the package is
        // com.example.Demo. The name comes from the request, not from the APK's contents.
        const QString apk = job.data.value(QStringLiteral("apkname")).toString().section(QLatin1Char('/'), -1);
        const QString base = apk.section(QLatin1Char('.'), 0, 0);
        const QString package = QStringLiteral("com.example.") + base;
        QJsonObject report = m_mqtt->installApp(package, base);
        // The task id goes into the report so that the PC can match it to its install request.
        report.insert(QStringLiteral("taskId"), job.taskId);
        m_mqtt->publishEnvelope(QStringLiteral("/edu/dsf/appinfo/") + m_mqtt->pcMac(), QStringLiteral("appinfo"),
                                QStringLiteral("install"), report);
        Q_EMIT line(QStringLiteral("INSTALLED ") + package);
        return;
    }
    if (job.kind == QLatin1String("pictures"))
        Q_EMIT line(QStringLiteral("PICTURES %1 %2").arg(job.taskId).arg(whole ? QStringLiteral("sent") : what));
}

bool BoardDeliveries::command(const QString &text)
{
    const QStringList a = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (a.isEmpty())
        return false;
    if (a[0] == QLatin1String("pictures")) {
        // Each pictures command replaces the earlier list; without paths it leaves the list empty,
        // which brings back the board's own picture.
        m_pictures.clear();
        // Relative paths are resolved against the storage folder, absolute ones stay as given. The
        // line was split at spaces, so a path can't contain one.
        for (const QString &p : a.mid(1))
            m_pictures << QDir(m_storage).filePath(p);
    } else {
        return false;
    }
    Q_EMIT line(QStringLiteral("OK ") + a[0]);
    return true;
}
