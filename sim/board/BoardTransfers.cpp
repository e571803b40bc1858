#include "sim/board/BoardTransfers.h"

#include "sim/board/BoardLinks.h"
#include "sim/board/BoardMqtt.h"
#include "sim/board/BoardTcp.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace
{
// A 1x1 PNG: the picture the board sends when it was given none.
const char kPicture[] =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==";

qint64 idOf(const QJsonValue &v)
{
    return v.isString() ? v.toString().toLongLong() : qint64(v.toDouble());
}

// Bytes of content and number of files below a path (the path itself when it is a file).
void measure(const QString &path, qint64 *bytes, int *files)
{
    const QFileInfo fi(path);
    if (!fi.isDir()) {
        *bytes += fi.size();
        *files += 1;
        return;
    }
    QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        *bytes += it.fileInfo().size();
        *files += 1;
    }
}
} // namespace

const char *BoardTransfers::commandHelp()
{
    return "  pictures [PATH...]            storage files sent after an annotatPic answer (none: one of its own)\n"
           "  transfer rate BYTES           content bytes per second of the next transfers (0: no limit)\n"
           "Transfers asked for over MQTT (a2w, w2a, install) report progress while they run; cmd interrupt\n"
           "with their taskid stops them. Output: TRANSFER KIND TASKID sent|received|failed DETAIL,\n"
           "INTERRUPT TASKID stopped|none, INSTALLED PACKAGE, PICTURES TASKID sent|failed, FINISH TASKID COUNT.\n";
}

BoardTransfers::BoardTransfers(BoardMqtt *mqtt, BoardLinks *links, const QString &storage, QObject *parent)
    : QObject(parent), m_mqtt(mqtt), m_links(links), m_storage(storage.isEmpty() ? QDir::currentPath() : storage)
{
    BoardTcp *tcp = m_links->tcp();
    connect(tcp, &BoardTcp::progress, this, [this](QObject *session, qint64 done, qint64, const QString &fileName) {
        onProgress(session, done, fileName);
    });
    connect(tcp, &BoardTcp::sessionFinished, this, &BoardTransfers::onFinished);
}

QStringList BoardTransfers::pictures(qint64 taskId) const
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

void BoardTransfers::onRequest(const QString &type, const QString &action, const QJsonObject &data)
{
    BoardTcp *tcp = m_links->tcp();
    const QString host = m_links->pcHost();
    const quint16 port = m_links->tcpPort();
    Job job;
    job.kind = action;
    job.data = data;
    if (type == QLatin1String("datatransfer") && action == QLatin1String("a2w")) {
        // Paths come whole from the message: blanks and all.
        const QString path = data.value(QStringLiteral("datapath")).toString();
        const QString local = m_mqtt->localPath(path);
        job.taskId = idOf(data.value(QStringLiteral("taskid")));
        if (local.isEmpty() || !QFileInfo::exists(local)) {
            Q_EMIT line(QStringLiteral("TRANSFER a2w %1 failed no such item %2").arg(job.taskId).arg(path));
            return;
        }
        measure(local, &job.total, &job.files);
        job.fileName = QFileInfo(local).fileName();
        start(job, tcp->sendItems(host, port, {local}));
    } else if (type == QLatin1String("datatransfer") && action == QLatin1String("w2a")) {
        const QString path = data.value(QStringLiteral("savepath")).toString();
        const QString local = m_mqtt->localPath(path);
        job.taskId = idOf(data.value(QStringLiteral("taskid")));
        if (local.isEmpty()) {
            Q_EMIT line(QStringLiteral("TRANSFER w2a %1 failed outside the storage %2").arg(job.taskId).arg(path));
            return;
        }
        job.total = idOf(data.value(QStringLiteral("datasize")));
        job.files = int(idOf(data.value(QStringLiteral("filecount"))));
        start(job, tcp->receiveInto(host, port, local));
    } else if (type == QLatin1String("cmd") && action == QLatin1String("install")) {
        job.taskId = idOf(data.value(QStringLiteral("taskId")));
        QDir(m_storage).mkpath(QStringLiteral(".apk"));
        start(job, tcp->receiveInto(host, port, QStringLiteral(".apk")));
    } else if (type == QLatin1String("cmd") && action == QLatin1String("interrupt")) {
        const qint64 taskId = idOf(data.value(QStringLiteral("taskid")));
        for (auto it = m_jobs.begin(); it != m_jobs.end(); ++it) {
            if (it->taskId == taskId && (it->kind == QLatin1String("a2w") || it->kind == QLatin1String("w2a"))) {
                Q_EMIT line(QStringLiteral("INTERRUPT %1 stopped").arg(taskId));
                tcp->abort(it.key());
                return;
            }
        }
        Q_EMIT line(QStringLiteral("INTERRUPT %1 none").arg(taskId));
    } else if (type == QLatin1String("annotatPic") && action == QLatin1String("answer")) {
        job.kind = QStringLiteral("pictures");
        job.taskId = idOf(data.value(QStringLiteral("taskId")));
        start(job, tcp->sendItems(host, port, pictures(job.taskId)));
    } else if (type == QLatin1String("annotatPic") && action == QLatin1String("finish")) {
        const qint64 taskId = idOf(data.value(QStringLiteral("taskId")));
        Q_EMIT line(QStringLiteral("FINISH %1 %2").arg(taskId).arg(++m_finishes[taskId]));
    }
}

void BoardTransfers::start(Job job, QObject *session)
{
    job.clock.start();
    m_jobs.insert(session, job);
    if (job.kind == QLatin1String("a2w") || job.kind == QLatin1String("w2a"))
        report(job, 0, 0);
}

void BoardTransfers::onProgress(QObject *session, qint64 done, const QString &fileName)
{
    auto it = m_jobs.find(session);
    if (it == m_jobs.end() || (it->kind != QLatin1String("a2w") && it->kind != QLatin1String("w2a")))
        return;
    if (fileName != it->currentFile) {
        if (!it->currentFile.isEmpty())
            ++it->filesDone;
        it->currentFile = fileName;
        it->fileName = fileName;
    }
    // 100 only once the stream has ended whole.
    const int percent = it->total > 0 ? int(qMin<qint64>(99, done * 100 / it->total)) : 0;
    if (percent == it->lastPercent)
        return;
    it->lastPercent = percent;
    report(*it, percent, done);
}

void BoardTransfers::report(const Job &job, int percent, qint64 done)
{
    const qint64 left = qMax<qint64>(0, job.total - done);
    const qint64 ms = job.clock.elapsed();
    const qint64 seconds = done > 0 ? left * ms / done / 1000 : 0;
    m_mqtt->publishEnvelope(
        QStringLiteral("/edu/dsf/datatransfer/") + m_mqtt->pcMac(), QStringLiteral("datatransfer"),
        QStringLiteral("progress"),
        QJsonObject{{QStringLiteral("taskId"), QString::number(job.taskId)},
                    {QStringLiteral("totalfilenum"), job.files},
                    {QStringLiteral("progress"), percent},
                    {QStringLiteral("filename"), job.fileName},
                    {QStringLiteral("surplustime"), QStringLiteral("%1秒").arg(seconds)},
                    {QStringLiteral("surplussize"), left},
                    {QStringLiteral("surplusnum"), percent == 100 ? 0 : qMax(0, job.files - job.filesDone)}});
}

void BoardTransfers::onFinished(QObject *session, const QString &what, const QString &detail)
{
    const auto it = m_jobs.find(session);
    if (it == m_jobs.end())
        return;
    const Job job = *it;
    m_jobs.erase(it);
    const bool whole = what != QLatin1String("failed");
    if (job.kind == QLatin1String("install")) {
        if (!whole) {
            Q_EMIT line(QStringLiteral("TRANSFER install %1 failed %2").arg(job.taskId).arg(detail));
            return;
        }
        const QString apk = job.data.value(QStringLiteral("apkname")).toString().section(QLatin1Char('/'), -1);
        const QString base = apk.section(QLatin1Char('.'), 0, 0);
        const QString package = QStringLiteral("com.example.") + base;
        m_mqtt->publishEnvelope(QStringLiteral("/edu/dsf/appinfo/") + m_mqtt->pcMac(), QStringLiteral("appinfo"),
                                QStringLiteral("install"),
                                QJsonObject{{QStringLiteral("appname"), base},
                                            {QStringLiteral("packagename"), package},
                                            {QStringLiteral("appicon"), QString()},
                                            {QStringLiteral("taskId"), job.taskId}});
        Q_EMIT line(QStringLiteral("INSTALLED ") + package);
        return;
    }
    if (job.kind == QLatin1String("pictures")) {
        Q_EMIT line(QStringLiteral("PICTURES %1 %2").arg(job.taskId).arg(whole ? QStringLiteral("sent") : what));
        return;
    }
    if (whole)
        report(job, 100, job.total);
    Q_EMIT line(QStringLiteral("TRANSFER %1 %2 %3 %4").arg(job.kind).arg(job.taskId).arg(what, detail));
}

bool BoardTransfers::command(const QString &text)
{
    const QStringList a = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (a.isEmpty())
        return false;
    if (a[0] == QLatin1String("pictures")) {
        m_pictures.clear();
        for (const QString &p : a.mid(1))
            m_pictures << QDir(m_storage).filePath(p);
    } else if (a[0] == QLatin1String("transfer") && a.size() == 3 && a[1] == QLatin1String("rate")) {
        bool ok = false;
        const qint64 rate = a[2].toLongLong(&ok);
        if (!ok || rate < 0)
            return false;
        m_links->tcp()->setRate(rate);
    } else {
        return false;
    }
    Q_EMIT line(QStringLiteral("OK ") + a[0]);
    return true;
}
