/*
 * Carries out the file copies asked for over MQTT and reports how they go.
 * BoardTransfers::handleRequest turns a request into a SendTask, RecvTask or CopyTask, enters it
 * in m_tasks under its task id and calls begin(). From then on socket signals and timers drive
 * step(), which moves data in pieces as far as the rate budget in BoardTransferTask allows. The
 * tasks finish through end(), which stops the timers, has taskEnded() drop the map entry and print
 * the outcome, and deletes the task later from the event loop. Progress goes back through the
 * owner, as an MQTT message and a printed line.
 */
#include "sim/board/BoardTransfers.h"

#include "sim/board/BoardMqtt.h"
#include "sim/board/BoardTcp.h"

#include <QCommandLineParser>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <QTextCodec>
#include <QJsonArray>
#include <QTimer>

namespace {

const QCommandLineOption kRate(QStringLiteral("transfer-rate"),
                               QStringLiteral("Bytes per second of each copy task (0: unlimited)."),
                               QStringLiteral("bytes"), QStringLiteral("0"));
const QCommandLineOption kProgressMs(QStringLiteral("progress-ms"),
                                     QStringLiteral("Interval between two progress reports of a copy."),
                                     QStringLiteral("ms"), QStringLiteral("200"));

// Pace timer period. At 100000 bytes per second each tick adds 100000 * 20 / 1000 = 2000 bytes to
// a task's budget.
constexpr int kTickMs = 20;
// Upper limit of one read or write, so a large file is never held in memory whole.
constexpr qint64 kPiece = 64 * 1024;
// SendTask stops queueing once this much waits in its socket. RecvTask uses the same figure as its
// read buffer limit, so a paced receiver slows the sender through TCP instead of piling up data.
constexpr qint64 kInFlight = 512 * 1024;

// Header text, item names included, is decoded as GBK. The codec is looked up once, on the first
// call.
QTextCodec *gbk()
{
    static QTextCodec *c = QTextCodec::codecForName("GBK");
    return c;
}

// Guards names that arrive from the peer before they are joined to a path: with separators, "."
// and ".." refused, a name can only denote an entry directly in the current folder.
bool plainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

// 59 gives "59秒", 60 gives "1分0秒" and 125 gives "2分5秒". Minutes are the largest unit, so an hour
// reads "60分0秒".
QString timeText(qint64 seconds)
{
    if (seconds < 60)
        return QStringLiteral("%1秒").arg(seconds);
    return QStringLiteral("%1分%2秒").arg(seconds / 60).arg(seconds % 60);
}

// Hidden entries are included so that a copied folder is complete. QDir::System is not asked for,
// which on Unix leaves out dangling links and device files.
QFileInfoList entriesOf(const QString &dir)
{
    return QDir(dir).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden,
                                   QDir::DirsFirst | QDir::Name);
}

// Files and folders below a folder, and the bytes of its files.
void measure(const QString &dir, qint64 &bytes, int &items)
{
    for (const QFileInfo &fi : entriesOf(dir)) {
        ++items;
        if (fi.isDir() && !fi.isSymLink())
            measure(fi.filePath(), bytes, items);
        else if (!fi.isDir())
            bytes += fi.size();
    }
}

// "name (2).ext" beside an existing name.
QString freeName(const QString &dir, const QString &name, bool isDir)
{
    if (!QFileInfo::exists(dir + QLatin1Char('/') + name))
        return name;
    // Only the last dot counts, and only for files: "a.tar.gz" becomes "a.tar (2).gz", while a
    // folder "v1.2" becomes "v1.2 (2)". A dot in first place starts a hidden name, not an
    // extension, so ".profile" becomes ".profile (2)".
    const int dot = isDir ? -1 : name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    // Counts upwards from 2 until a name is free, so with "a.txt" and "a (2).txt" present the
    // answer is "a (3).txt". Nothing is reserved: the name is free only at the moment of the
    // check.
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(ext);
        if (!QFileInfo::exists(dir + QLatin1Char('/') + candidate))
            return candidate;
    }
}

bool removeItem(const QString &path)
{
    const QFileInfo fi(path);
    // A link to a folder also answers isDir(). It must be removed as a link, or the contents of
    // the folder it points to would be deleted.
    if (fi.isDir() && !fi.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

} // namespace

// One copy task: its progress, its pace and its end.
class BoardTransferTask : public QObject
{
public:
    // The owner is also the QObject parent, so tasks still running are destroyed together with it.
    // The report interval is taken here once; a later progress-ms command reaches only tasks
    // created after it.
    BoardTransferTask(BoardTransfers *owner, const QString &kind, qlonglong taskId)
        : QObject(owner), m_owner(owner), m_kind(kind), m_taskId(taskId)
    {
        m_report.setInterval(qMax(10, owner->opts().progressMs));
        connect(&m_report, &QTimer::timeout, this, [this] { report(false); });
        m_pace.setInterval(kTickMs);
        connect(&m_pace, &QTimer::timeout, this, [this] {
            // Unused budget carries over from tick to tick, but only up to one second's worth, or
            // one piece if that is larger. After a stall on the network a task therefore catches
            // up with a bounded burst. At 100000 bytes per second the cap is 100000, at 10000 it
            // is 65536.
            m_budget = qMin(m_budget + rate() * kTickMs / 1000, qMax<qint64>(rate(), kPiece));
            step();
        });
    }

    QString kind() const { return m_kind; }
    qlonglong taskId() const { return m_taskId; }

    // Called once, after the task is in the owner's map. It may call end() before returning, for
    // instance when the source does not exist.
    virtual void begin() = 0;
    // The cmd "interrupt": stop at once and leave nothing half done.
    virtual void interrupt() = 0;

protected:
    // Moves as much as the budget and the data at hand allow, then returns. It is called from
    // several signals and must cope with a call that finds nothing to do.
    virtual void step() = 0;

    qint64 rate() const { return m_owner->opts().rate; }
    void startPace()
    {
        m_clock.start();
        m_report.start();
        if (rate() > 0) {
            // One tick's worth to begin with, so the first step can move data without waiting for
            // the timer.
            m_budget = qMin(rate() * kTickMs / 1000, kPiece);
            m_pace.start();
        }
    }
    // How many bytes may go now.
    qint64 allowance(qint64 want) const { return rate() > 0 ? qMin(want, m_budget) : want; }
    // Must follow each transfer of file data with the count really moved: it lowers the budget and
    // also feeds the percentage. Protocol headers are not counted.
    void spend(qint64 n)
    {
        if (rate() > 0)
            m_budget -= n;
        m_doneBytes += n;
    }

    // Publishes the state of the copy, from the timer with false and from end() with true. The
    // finishing report has fixed values: 100 percent, nothing left, zero time.
    void report(bool finished)
    {
        // Until the first byte has moved there is no speed to estimate from, so the timer stays
        // silent. A copy made up of empty files and folders thus reports only its final 100.
        if (m_ended || (!finished && m_doneBytes == 0))
            return;
        // 100 is kept for the finishing report: with 1000 of 1000 bytes moved but the task still
        // open the result is 99. A total of zero would divide by zero, so it counts as 0 percent.
        const int percent = finished ? 100
                            : m_totalBytes > 0 ? int(qMin<qint64>(99, m_doneBytes * 100 / m_totalBytes))
                                               : 0;
        // An unchanged percentage is not sent again, so a slow copy may pass many timer ticks
        // without a message.
        if (!finished && percent == m_lastPercent)
            return;
        m_lastPercent = percent;
        // In a w2a copy the total comes from the request and the data may exceed it; the clamp
        // keeps the remainder from going negative.
        const qint64 left = finished ? 0 : qMax<qint64>(0, m_totalBytes - m_doneBytes);
        const qint64 ms = m_clock.isValid() ? m_clock.elapsed() : 0;
        // Assumes the average speed so far. With 1 MB done in 2000 ms and 3 MB left, 3000000 *
        // 2000 / 1000000 / 1000 gives 6 seconds.
        const QString eta = finished ? timeText(0)
                            : m_doneBytes > 0 && ms > 0 ? timeText(left * ms / m_doneBytes / 1000)
                                                        : QStringLiteral("计算中");
        m_owner->publishProgress(m_taskId, m_totalItems, percent, m_currentName, left,
                                 finished ? 0 : qMax(0, m_totalItems - m_doneItems), eta);
    }

    // The single way out of a task. The first call wins and later ones do nothing, which lets
    // socket signals arrive after the end without a second outcome being printed.
    void end(const QString &outcome, bool success)
    {
        if (m_ended)
            return;
        // Has to come before m_ended is set, since report() ignores a task that has ended.
        if (success)
            report(true);
        m_ended = true;
        m_pace.stop();
        m_report.stop();
        m_owner->taskEnded(this, outcome);
        // Deferred because end() runs inside the task's own step() and signal handlers, which
        // still use members afterwards, such as the socket to abort or the task id for
        // publishPaste().
        deleteLater();
    }

    BoardTransfers *m_owner;
    QString m_kind;
    qlonglong m_taskId;
    // Basis of the percentage. SendTask and CopyTask add it up while planning; RecvTask takes the
    // figure from the request.
    qint64 m_totalBytes = 0;
    qint64 m_doneBytes = 0;
    int m_totalItems = 0;
    int m_doneItems = 0;
    QString m_currentName;
    bool m_ended = false;

private:
    QTimer m_report;
    QTimer m_pace;
    QElapsedTimer m_clock;
    qint64 m_budget = 0;
    // Starts outside the range of percentages, so that a first report of 0 percent still differs
    // from it and is sent.
    int m_lastPercent = -1;
};

namespace {

// a2w: the storage item goes to the PC, framed.
class SendTask final : public BoardTransferTask
{
public:
    SendTask(BoardTransfers *owner, qlonglong id, const QString &localPath)
        : BoardTransferTask(owner, QStringLiteral("a2w"), id), m_path(localPath)
    {
    }

    void begin() override
    {
        const QFileInfo fi(m_path);
        if (!fi.exists()) {
            end(QStringLiteral("failed no such item"), false);
            return;
        }
        // The whole tree is listed before connecting, so the totals are known from the first
        // report. A folder brings its own end item; a single file gets one appended after it.
        plan(fi);
        if (!fi.isDir())
            m_pieces.append({BoardTcp::header(QStringLiteral("."), 0, 3), QString(), 0, false});
        m_socket = new QTcpSocket(this);
        // Binds to the configured board address if there is one; port 0 lets the system choose the
        // port.
        if (!m_owner->opts().local.isNull())
            m_socket->bind(m_owner->opts().local, 0);
        connect(m_socket, &QTcpSocket::connected, this, [this] {
            startPace();
            step();
        });
        // Refills the socket as it drains. With no rate limit this is what keeps the copy going,
        // and it also brings the last call, which finds the queue empty and disconnects.
        connect(m_socket, &QTcpSocket::bytesWritten, this, [this] { step(); });
        connect(m_socket, &QTcpSocket::disconnected, this, [this] {
            // The same signal follows our own disconnect and one by the PC. It counts as success
            // only when nothing is queued, open or unsent.
            if (m_pieces.isEmpty() && !m_file && m_socket->bytesToWrite() == 0)
                end(QStringLiteral("done items=%1 bytes=%2").arg(m_totalItems).arg(m_doneBytes), true);
            else
                end(QStringLiteral("failed peer closed"), false);
        });
        connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
            // Covers attempts that never connected or sockets already closed. An error in another
            // state is left to the disconnected handler to judge.
            if (m_socket->state() == QAbstractSocket::UnconnectedState)
                end(QStringLiteral("failed ") + m_socket->errorString(), false);
        });
        m_socket->connectToHost(m_owner->opts().pcHost, m_owner->opts().pcPort);
    }

    void interrupt() override
    {
        stop(QStringLiteral("interrupted"));
    }

protected:
    void step() override
    {
        if (m_ended || !m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
            return;
        // Alternates between two states: with m_file set it sends the body of that file, otherwise
        // it takes the next piece and sends its header.
        while (m_socket->bytesToWrite() < kInFlight) {
            if (m_file) {
                const qint64 n = allowance(qMin(kPiece, m_fileLeft));
                // The budget is used up; the next pace tick calls step() again.
                if (n <= 0)
                    return;
                const QByteArray bytes = m_file->read(n);
                // The header has already promised p.size bytes. If the file has become shorter,
                // the stream can't be completed, so the task fails.
                if (bytes.isEmpty()) {
                    stop(QStringLiteral("failed read"));
                    return;
                }
                m_socket->write(bytes);
                spend(bytes.size());
                m_fileLeft -= bytes.size();
                if (m_fileLeft == 0) {
                    delete m_file;
                    m_file = nullptr;
                    ++m_doneItems;
                }
                continue;
            }
            if (m_pieces.isEmpty())
                break;
            const Piece p = m_pieces.takeFirst();
            m_socket->write(p.header);
            if (p.folder)
                ++m_doneItems;
            if (!p.file.isEmpty()) {
                m_currentName = QFileInfo(p.file).fileName();
                m_file = new QFile(p.file, this);
                // The planned size, not the current one, limits the body. Bytes appended to the
                // file since then are not sent, as the receiver would take them for the next
                // header.
                m_fileLeft = p.size;
                // An empty file is finished with its header and is never opened.
                if (p.size == 0 || !m_file->open(QIODevice::ReadOnly)) {
                    if (p.size > 0) {
                        stop(QStringLiteral("failed open ") + p.file);
                        return;
                    }
                    delete m_file;
                    m_file = nullptr;
                    ++m_doneItems;
                }
            }
        }
        // Everything handed over: the PC ends the connection after the end item, or we do.
        if (m_pieces.isEmpty() && !m_file && m_socket->bytesToWrite() == 0)
            m_socket->disconnectFromHost();
    }

private:
    // One header to send, followed by the contents of a file if one is named. Folder and end items
    // have an empty file path; the folder flag marks those that count as a done item.
    struct Piece
    {
        QByteArray header;
        QString file;
        qint64 size;
        bool folder;
    };

    // Ended first, so the abort's own signals find the task over.
    void stop(const QString &why)
    {
        end(why, false);
        if (m_socket)
            m_socket->abort();
    }

    // Queues depth first. A folder d with an empty folder s and a file f gives: folder d, folder
    // s, end, file f, end; that makes three items. Links to folders are skipped, since following
    // one could lead back into the same tree.
    void plan(const QFileInfo &fi)
    {
        ++m_totalItems;
        if (fi.isDir()) {
            m_pieces.append({BoardTcp::header(fi.fileName(), 0, 2), QString(), 0, true});
            for (const QFileInfo &c : entriesOf(fi.filePath()))
                if (!(c.isDir() && c.isSymLink()))
                    plan(c);
            m_pieces.append({BoardTcp::header(QStringLiteral("."), 0, 3), QString(), 0, false});
        } else {
            m_pieces.append({BoardTcp::header(fi.fileName(), fi.size(), 1), fi.filePath(), fi.size(), false});
            m_totalBytes += fi.size();
        }
    }

    QString m_path;
    QList<Piece> m_pieces;
    QTcpSocket *m_socket = nullptr;
    QFile *m_file = nullptr;
    qint64 m_fileLeft = 0;
};

// w2a: items from the PC into a storage folder. A file is written beside its name and takes
// the name only once whole, so an interrupted copy leaves no cut file.
class RecvTask final : public BoardTransferTask
{
public:
    RecvTask(BoardTransfers *owner, qlonglong id, const QString &folder, qint64 expectBytes, int expectItems)
        : BoardTransferTask(owner, QStringLiteral("w2a"), id), m_root(folder)
    {
        m_totalBytes = expectBytes;
        m_totalItems = expectItems;
    }

    void begin() override
    {
        if (!QFileInfo(m_root).isDir()) {
            end(QStringLiteral("failed no such folder"), false);
            return;
        }
        m_socket = new QTcpSocket(this);
        // Must be larger than the longest header, because step() waits until a header is buffered
        // whole. Four hex digits allow at most 65535 bytes, well below this limit.
        m_socket->setReadBufferSize(kInFlight);
        if (!m_owner->opts().local.isNull())
            m_socket->bind(m_owner->opts().local, 0);
        connect(m_socket, &QTcpSocket::connected, this, [this] { startPace(); });
        connect(m_socket, &QTcpSocket::readyRead, this, [this] { step(); });
        connect(m_socket, &QTcpSocket::disconnected, this, [this] {
            // m_complete is set before the task closes the connection itself, so only a close
            // ahead of the final end item fails.
            if (!m_complete)
                fail(QStringLiteral("failed closed early"));
        });
        connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
            if (m_socket->state() == QAbstractSocket::UnconnectedState && !m_complete)
                fail(QStringLiteral("failed ") + m_socket->errorString());
        });
        m_socket->connectToHost(m_owner->opts().pcHost, m_owner->opts().pcPort);
    }

    void interrupt() override
    {
        fail(QStringLiteral("interrupted"));
    }

protected:
    void step() override
    {
        if (m_ended || !m_socket)
            return;
        for (;;) {
            if (m_file) {
                // Besides the budget and the rest of the file, the bytes already received limit
                // the read. At zero the loop returns, and readyRead or the pace timer resumes it.
                const qint64 n = allowance(qMin(qMin(kPiece, m_fileLeft), m_socket->bytesAvailable()));
                if (n <= 0)
                    return;
                const QByteArray bytes = m_socket->read(n);
                if (m_file->write(bytes) != bytes.size()) {
                    fail(QStringLiteral("failed write"));
                    return;
                }
                spend(bytes.size());
                m_fileLeft -= bytes.size();
                if (m_fileLeft == 0 && !completeFile())
                    return;
                continue;
            }
            if (m_socket->bytesAvailable() < 4)
                return;
            bool ok = false;
            // A header starts with its own total length as four hex digits, these included.
            // "0010:a.txt:1F:1:" is 16 bytes long and announces a file of 31 bytes. It is only
            // peeked at, so an incomplete header stays in the buffer for the next call.
            const int len = m_socket->peek(4).toInt(&ok, 16);
            if (!ok || len < 5) {
                fail(QStringLiteral("failed bad header"));
                return;
            }
            if (m_socket->bytesAvailable() < len)
                return;
            const QByteArray raw = m_socket->read(len);
            // Decoded before it is split or checked, since the second byte of a GBK character can
            // equal an ASCII backslash. A name containing a colon yields more than five fields and
            // is refused.
            const QStringList f = gbk()->toUnicode(raw.mid(4)).split(QLatin1Char(':'));
            if (f.size() != 5) {
                fail(QStringLiteral("failed bad header"));
                return;
            }
            const qint64 size = f.at(2).toLongLong(&ok, 16);
            if (!ok) {
                fail(QStringLiteral("failed bad size"));
                return;
            }
            if (!item(f.at(1), size, f.at(3).toInt()))
                return;
            if (m_complete)
                return;
        }
    }

private:
    // The folder new items go into: the root followed by the names of the folders currently open.
    QString here() const
    {
        return m_stack.isEmpty() ? m_root : m_root + QLatin1Char('/') + m_stack.join(QLatin1Char('/'));
    }

    // Applies one header. False means the task has failed and step() must stop at once; true also
    // covers the final end item, which step() notices through m_complete.
    bool item(const QString &name, qint64 size, int type)
    {
        if (type == 3) {
            if (!m_stack.isEmpty())
                m_stack.removeLast();
            // The copy is over when no folder remains open: at the end item of the top folder, or
            // directly after a single file. Counts that differ from the request still end as done,
            // with the expected figures added to the outcome.
            if (m_stack.isEmpty()) {
                m_complete = true;
                const bool match = m_files + m_folders == m_totalItems && m_doneBytes == m_totalBytes;
                m_socket->disconnectFromHost();
                end(QStringLiteral("done items=%1 bytes=%2%3")
                        .arg(m_files + m_folders)
                        .arg(m_doneBytes)
                        .arg(match ? QString() : QStringLiteral(" expected items=%1 bytes=%2")
                                                     .arg(m_totalItems)
                                                     .arg(m_totalBytes)),
                    true);
            }
            return true;
        }
        if (!plainName(name) || size < 0) {
            fail(QStringLiteral("failed bad item ") + name);
            return false;
        }
        if (type == 2) {
            // The top folder of a folder copy is not one of the items counted in the request.
            if (!m_stack.isEmpty())
                ++m_folders;
            m_stack.append(name);
            // A folder that already exists is no error; the received items are merged into it.
            if (!QDir().mkpath(here())) {
                fail(QStringLiteral("failed mkdir"));
                return false;
            }
            ++m_doneItems;
            return true;
        }
        m_finalPath = here() + QLatin1Char('/') + name;
        m_partPath = here() + QStringLiteral("/.") + name + QStringLiteral(".part");
        m_currentName = name;
        m_file = new QFile(m_partPath, this);
        if (!m_file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            fail(QStringLiteral("failed open ") + name);
            return false;
        }
        m_fileLeft = size;
        // An empty file must be completed here, because step() would wait for body bytes that
        // never come.
        return size > 0 || completeFile();
    }

    bool completeFile()
    {
        m_file->close();
        delete m_file;
        m_file = nullptr;
        // QFile::rename does not overwrite, so a file of the same name has to go first. This is
        // done only now, when the new contents are fully written.
        QFile::remove(m_finalPath);
        if (!QFile::rename(m_partPath, m_finalPath)) {
            fail(QStringLiteral("failed rename"));
            return false;
        }
        m_partPath.clear();
        ++m_files;
        ++m_doneItems;
        return true;
    }

    // Removes the part file of the item in progress; files already renamed and folders already
    // made stay. The file is closed before it is removed, and the task is ended before the abort,
    // whose disconnected signal would otherwise report a second failure.
    void fail(const QString &why)
    {
        if (m_ended)
            return;
        if (m_file) {
            delete m_file;
            m_file = nullptr;
        }
        if (!m_partPath.isEmpty())
            QFile::remove(m_partPath);
        end(why, false);
        if (m_socket)
            m_socket->abort();
    }

    QString m_root;
    QTcpSocket *m_socket = nullptr;
    QStringList m_stack;
    QFile *m_file = nullptr;
    QString m_finalPath;
    QString m_partPath;
    qint64 m_fileLeft = 0;
    int m_files = 0;
    int m_folders = 0;
    bool m_complete = false;
};

// a2a: a file or a whole folder copied into another folder of the storage, piece by piece.
class CopyTask final : public BoardTransferTask
{
public:
    CopyTask(BoardTransfers *owner, qlonglong id, const QString &src, const QString &destDir,
             const QString &androidDest)
        : BoardTransferTask(owner, QStringLiteral("a2a"), id), m_src(src), m_destDir(destDir),
          m_androidDest(androidDest)
    {
    }

    void begin() override
    {
        const QFileInfo src(m_src);
        const QString srcClean = QDir::cleanPath(m_src);
        const QString destClean = QDir::cleanPath(m_destDir);
        if (!src.exists() || !QFileInfo(m_destDir).isDir()) {
            end(QStringLiteral("failed no such item"), false);
            return;
        }
        // A folder copied into itself would never end.
        if (src.isDir() && (destClean == srcClean || destClean.startsWith(srcClean + QLatin1Char('/')))) {
            end(QStringLiteral("failed into itself"), false);
            return;
        }
        // An existing item is never overwritten: the copy gets a free name. m_top is then the root
        // of all that the task creates, and the one path to remove if the copy is broken off.
        m_top = m_destDir + QLatin1Char('/') + freeName(m_destDir, src.fileName(), src.isDir());
        plan(src, m_top);
        m_totalItems = m_steps.size();
        startPace();
        QTimer::singleShot(0, this, [this] { step(); });
    }

    void interrupt() override
    {
        closeFiles();
        if (!m_top.isEmpty())
            removeItem(m_top);
        end(QStringLiteral("interrupted"), false);
    }

protected:
    void step() override
    {
        while (!m_ended) {
            if (m_in) {
                const qint64 n = allowance(qMin(kPiece, m_left));
                if (n <= 0)
                    return;
                const QByteArray bytes = m_in->read(n);
                // A short read means the source shrank or failed. As with an interrupt, the whole
                // copy is removed, including the files already finished.
                if (bytes.size() != n || m_out->write(bytes) != n) {
                    closeFiles();
                    removeItem(m_top);
                    end(QStringLiteral("failed copy"), false);
                    return;
                }
                spend(n);
                m_left -= n;
                if (m_left == 0) {
                    closeFiles();
                    ++m_doneItems;
                }
                // Another turn of the loop, so an interrupt can come in between.
                if (rate() == 0) {
                    // With a rate set, the budget already forces pauses. Without one, this return
                    // after each piece is what lets the event loop run.
                    QTimer::singleShot(0, this, [this] { step(); });
                    return;
                }
                continue;
            }
            // Reached with no file open and no step left, so the copy is complete. end() sends the
            // 100 percent report first; only then is the new item announced.
            if (m_steps.isEmpty()) {
                const QString top = m_top;
                end(QStringLiteral("done items=%1 bytes=%2").arg(m_doneItems).arg(m_doneBytes), true);
                m_owner->publishPaste(m_taskId, m_androidDest, top);
                return;
            }
            const Step s = m_steps.takeFirst();
            m_currentName = QFileInfo(s.to).fileName();
            if (s.dir) {
                QDir().mkpath(s.to);
                ++m_doneItems;
                continue;
            }
            m_in = new QFile(s.from, this);
            m_out = new QFile(s.to, this);
            if (!m_in->open(QIODevice::ReadOnly) || !m_out->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                closeFiles();
                removeItem(m_top);
                end(QStringLiteral("failed open ") + s.from, false);
                return;
            }
            // Read from the opened file rather than taken from the plan, so a file that has
            // changed size since then is copied at its present length.
            m_left = m_in->size();
            if (m_left == 0) {
                closeFiles();
                ++m_doneItems;
            }
        }
    }

private:
    struct Step
    {
        QString from;
        QString to;
        bool dir;
    };

    // Lists a folder ahead of its contents, so that the target folder has been made by the time
    // its files are opened. The sizes added here serve the progress figures only.
    void plan(const QFileInfo &fi, const QString &to)
    {
        if (fi.isDir()) {
            m_steps.append({fi.filePath(), to, true});
            for (const QFileInfo &c : entriesOf(fi.filePath()))
                if (!(c.isDir() && c.isSymLink()))
                    plan(c, to + QLatin1Char('/') + c.fileName());
        } else {
            m_steps.append({fi.filePath(), to, false});
            m_totalBytes += fi.size();
        }
    }

    void closeFiles()
    {
        delete m_in;
        delete m_out;
        m_in = nullptr;
        m_out = nullptr;
    }

    QString m_src;
    QString m_destDir;
    QString m_androidDest;
    QString m_top;
    QList<Step> m_steps;
    QFile *m_in = nullptr;
    QFile *m_out = nullptr;
    qint64 m_left = 0;
};

} // namespace

QList<QCommandLineOption> BoardTransfers::options()
{
    return {kRate, kProgressMs};
}

const char *BoardTransfers::commandHelp()
{
    return "  transfer rate BYTES           pace of each copy task in bytes per second (0: unlimited)\n"
           "  transfer progress-ms MS       interval between two progress reports of a copy\n"
           "Copies asked for over MQTT (a2w, w2a, a2a). Output: TASK KIND TASKID started|done ...|failed ...|\n"
           "interrupted, PROGRESS TASKID PERCENT, INTERRUPT TASKID stopped|none.\n";
}

// Text that is not a number parses as 0, which means unlimited for the rate and becomes the
// minimum of 10 ms for the interval.
BoardTransfers::Options BoardTransfers::fromParser(const QCommandLineParser &parser, Options base)
{
    base.rate = qMax<qint64>(0, parser.value(kRate).toLongLong());
    base.progressMs = qMax(10, parser.value(kProgressMs).toInt());
    return base;
}

BoardTransfers::BoardTransfers(BoardMqtt *mqtt, const Options &options, QObject *parent)
    : QObject(parent), m_mqtt(mqtt), m_opt(options)
{
}

BoardTransfers::~BoardTransfers() = default;

// True only if the line was a valid transfer command and has been applied. Wrong words, a negative
// value or a wrong count of words change nothing and return false.
bool BoardTransfers::command(const QString &text)
{
    const QStringList a = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (a.size() != 3 || a[0] != QLatin1String("transfer"))
        return false;
    bool ok = false;
    const qint64 v = a[2].toLongLong(&ok);
    if (!ok || v < 0)
        return false;
    if (a[1] == QLatin1String("rate"))
        m_opt.rate = v;
    else if (a[1] == QLatin1String("progress-ms"))
        m_opt.progressMs = int(qMax<qint64>(10, v));
    else
        return false;
    Q_EMIT line(QStringLiteral("OK transfer"));
    return true;
}

bool BoardTransfers::handleRequest(const QString &type, const QString &action, const QJsonObject &data)
{
    // Goes through QVariant so that both a JSON number and a string of digits are accepted. A
    // missing key gives 0.
    auto id = [&](const char *key) { return data.value(QLatin1String(key)).toVariant().toLongLong(); };
    auto text = [&](const char *key) { return data.value(QLatin1String(key)).toString(); };
    if (type == QLatin1String("cmd") && action == QLatin1String("interrupt")) {
        // Sent after every finished task too: an unknown id is no error.
        const qlonglong taskId = text("taskid").toLongLong();
        BoardTransferTask *t = m_tasks.value(taskId);
        // Printed before the task is stopped, so this line precedes the task's own "interrupted"
        // line.
        Q_EMIT line(QStringLiteral("INTERRUPT %1 %2").arg(taskId).arg(t ? QStringLiteral("stopped") : QStringLiteral("none")));
        if (t)
            t->interrupt();
        return true;
    }
    if (type != QLatin1String("datatransfer"))
        return false;
    const qlonglong taskId = id("taskid");
    BoardTransferTask *task = nullptr;
    if (action == QLatin1String("a2w")) {
        const QString local = m_mqtt->localPath(text("datapath"));
        task = new SendTask(this, taskId, local);
    } else if (action == QLatin1String("w2a")) {
        task = new RecvTask(this, taskId, m_mqtt->localPath(text("savepath")), id("datasize"), int(id("filecount")));
    } else if (action == QLatin1String("a2a")) {
        task = new CopyTask(this, taskId, m_mqtt->localPath(text("srcpath")), m_mqtt->localPath(text("destpath")),
                            text("destpath"));
    } else {
        return false;
    }
    if (m_tasks.contains(taskId))
        Q_EMIT line(QStringLiteral("TASK %1 %2 replaces a running task").arg(action).arg(taskId));
    // Must come before begin(), which can end the task at once; taskEnded() then finds the entry
    // and removes it.
    m_tasks.insert(taskId, task);
    Q_EMIT line(QStringLiteral("TASK %1 %2 started").arg(action).arg(taskId));
    task->begin();
    return true;
}

void BoardTransfers::taskEnded(BoardTransferTask *task, const QString &outcome)
{
    // Compares the task and not just the id: an earlier task whose id was reused must not remove
    // the entry of its successor.
    if (m_tasks.value(task->taskId()) == task)
        m_tasks.remove(task->taskId());
    Q_EMIT line(QStringLiteral("TASK %1 %2 %3").arg(task->kind()).arg(task->taskId()).arg(outcome));
}

void BoardTransfers::publishProgress(qlonglong taskId, int total, int progress, const QString &fileName,
                                     qint64 bytesLeft, int itemsLeft, const QString &timeLeft)
{
    m_mqtt->publishEnvelope(QStringLiteral("/edu/dsf/datatransfer/") + m_mqtt->pcMac(), QStringLiteral("datatransfer"),
                            QStringLiteral("progress"),
                            QJsonObject{{QStringLiteral("taskId"), QString::number(taskId)},
                                        {QStringLiteral("totalfilenum"), total},
                                        {QStringLiteral("progress"), progress},
                                        {QStringLiteral("filename"), fileName},
                                        {QStringLiteral("surplustime"), timeLeft},
                                        {QStringLiteral("surplussize"), bytesLeft},
                                        {QStringLiteral("surplusnum"), itemsLeft}});
    Q_EMIT line(QStringLiteral("PROGRESS %1 %2").arg(taskId).arg(progress));
}

// Tells the PC which item an a2a copy has added to androidDir. Only the top item is listed, under
// the name it really got, for instance "a (2).txt"; the contents of a copied folder are not.
void BoardTransfers::publishPaste(qlonglong taskId, const QString &androidDir, const QString &localItem)
{
    QJsonArray added;
    added.append(m_mqtt->entryOf(androidDir, QFileInfo(localItem)));
    m_mqtt->publishEnvelope(QStringLiteral("/edu/dsf/dirinfo/") + m_mqtt->pcMac(), QStringLiteral("dirinfo"),
                            QStringLiteral("paste"),
                            QJsonObject{{QStringLiteral("taskId"), taskId},
                                        {QStringLiteral("dir"), androidDir},
                                        {QStringLiteral("fileList"), added}});
}
