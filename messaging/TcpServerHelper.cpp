#include "messaging/TcpServerHelper.h"

#include "core/PublicUtils.h"
#include "messaging/LinkSettings.h"
#include "messaging/TcpHelper.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool recycle(const QString &path)
{
    return PublicUtils::recycleFiles({path}) || QFile::remove(path);
}

QString noDoubleSlash(QString s)
{
    while (s.contains(QLatin1String("//")))
        s.replace(QLatin1String("//"), QLatin1String("/"));
    return s;
}

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

// A name already taken by a link or by anything but a plain file is refused. The name is only
// ever given by linkat or rename, neither of which follows a link, so a look at the name is enough.
bool finalNameUsable(const QString &path)
{
    struct stat st;
    if (::lstat(nativePath(path).constData(), &st) != 0)
        return errno == ENOENT;
    return S_ISREG(st.st_mode);
}

QString partNameFor(const QString &finalPath)
{
    const QFileInfo fi(finalPath);
    const QString stem = QFile::encodeName(fi.fileName()).size() > 200 ? QStringLiteral("recv") : fi.fileName();
    return fi.path() + QStringLiteral("/.") + stem + QLatin1Char('.')
           + QString::number(QRandomGenerator::global()->generate(), 36) + QStringLiteral(".part");
}

QFile *wrapFd(int fd, const QByteArray &unlinkOnFailure)
{
    auto *file = new QFile;
    if (!file->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (!unlinkOnFailure.isEmpty())
            ::unlink(unlinkOnFailure.constData());
        delete file;
        return nullptr;
    }
    return file;
}

// A new hidden file beside finalPath that the content goes into until its last byte. Created
// exclusively and without following links, so it can never be an existing file or a link.
QFile *openPartFile(const QString &finalPath, QString *partPath)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString part = partNameFor(finalPath);
        const int fd =
            ::open(nativePath(part).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return nullptr;
        }
        QFile *file = wrapFd(fd, nativePath(part));
        if (file)
            *partPath = part;
        return file;
    }
    return nullptr;
}

// Gives an unnamed file a name; linkat never replaces, so a taken name fails with EEXIST. It goes
// through /proc because linking a descriptor itself (AT_EMPTY_PATH) needs a privilege.
bool linkUnnamed(int fd, const QString &path)
{
    const QByteArray self = QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd);
    return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, nativePath(path).constData(), AT_SYMLINK_FOLLOW) == 0;
}

// Whether unnamed files can be named at all here (no /proc, or a sandbox that refuses the link):
// found out once, in the first folder that makes one, with a file unlinked right after.
bool unnamedFilesWork(const QString &folder)
{
    static std::atomic<int> works{-1}; // not known yet
    if (works < 0) {
        const int fd = ::open(nativePath(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0)
            return false; // this folder's file system has none; another one may
        const QString probe = partNameFor(folder + QStringLiteral("/probe"));
        works = linkUnnamed(fd, probe) ? 1 : 0;
        ::close(fd);
        if (works)
            ::unlink(nativePath(probe).constData());
    }
    return works == 1;
}

// A new file under its own name, for content that is all at hand: it is written at once, so it
// never shows half made the way a file growing piece by piece would. Created exclusively and
// without following links; null when the name is taken (or cannot be made), for the caller to
// go the careful way.
QFile *openFreshFile(const QString &finalPath)
{
    const QByteArray native = nativePath(finalPath);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    return fd < 0 ? nullptr : wrapFd(fd, native);
}

// A file without a name in the folder of finalPath: nothing shows in the folder until it is named,
// and a file never named vanishes with its descriptor. Null where the file system has no such files.
QFile *openUnnamedFile(const QString &finalPath)
{
    const QString folder = QFileInfo(finalPath).path();
    if (!unnamedFilesWork(folder))
        return nullptr;
    const int fd = ::open(nativePath(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    return fd < 0 ? nullptr : wrapFd(fd, QByteArray());
}

// Gives an unnamed file a fresh hidden part name beside finalPath; empty on failure.
QString linkUnnamedAsPart(int fd, const QString &finalPath)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString part = partNameFor(finalPath);
        if (linkUnnamed(fd, part))
            return part;
        if (errno != EEXIST)
            break;
    }
    return QString();
}

// The complete file takes its name: straight away when the name is free, otherwise through a part
// name renamed over the older file, so the older one stays whole until the new one replaces it.
bool nameUnnamed(int fd, const QString &path)
{
    if (linkUnnamed(fd, path))
        return true;
    if (errno != EEXIST)
        return false;
    const QString part = linkUnnamedAsPart(fd, path);
    if (part.isEmpty())
        return false;
    if (::rename(nativePath(part).constData(), nativePath(path).constData()) == 0)
        return true;
    ::unlink(nativePath(part).constData());
    return false;
}

// Milliseconds since the epoch of the last change of what path leads to; 0 when it cannot be read.
qint64 modifiedMs(const QString &path)
{
    struct stat st;
    if (::stat(nativePath(path).constData(), &st) != 0)
        return 0;
    return qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

QHostAddress plainV4(const QHostAddress &a)
{
    bool ok = false;
    const quint32 v4 = a.toIPv4Address(&ok);
    return ok ? QHostAddress(v4) : a;
}
} // namespace

TcpServerHelper::TcpServerHelper(qlonglong taskId, int tcpType, const QStringList &pathList, const QString &saveName,
                                 const QString &sendUserName, const QString &phoneMac, QObject *parent)
    : QObject(parent)
    , m_tcpType(tcpType)
    , m_taskId(taskId)
    , m_phoneMac(phoneMac)
    , m_saveName(saveName)
    , m_sendUserName(sendUserName)
    , m_pathList(pathList)
{
    if (phoneMac.isEmpty())
        m_allowedPeer = LinkSettings::allowedPeer();
    // The owner's save name is a single component like every name from the peer.
    if (!m_saveName.isEmpty() && !TcpFrameHeader::isSafeName(m_saveName))
        m_saveName.clear();
    startListen();
}

TcpServerHelper::~TcpServerHelper()
{
    TcpHelper::getInstance()->removeWaiting(this);
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->close();
        delete m_socket;
        m_socket = nullptr;
    }
    // A file cut short by the end of the transfer never appears under its name.
    if (m_file) {
        delete m_file;
        if (!m_partPath.isEmpty())
            QFile::remove(m_partPath);
    }
    delete m_sendFile;
}

void TcpServerHelper::startListen()
{
    const bool receiver = isReceiver();
    // A phone asks for its sender over the broker, where anyone can: like a receiver, it waits
    // for its peer only so long, and only so many wait at once.
    const bool phoneSender = !receiver && !m_phoneMac.isEmpty();
    if (receiver || phoneSender) {
        // Anyone on the broker can ask for a receiver: one that finds no room, or whose peer
        // never comes or falls silent, ends instead of waiting for ever.
        m_quietTimer = new QTimer(this);
        m_quietTimer->setSingleShot(true);
        m_quietTimer->setInterval(LinkSettings::receiverTimeoutMs());
        connect(m_quietTimer, &QTimer::timeout, this,
                [this, receiver] { giveUp(receiver ? QStringLiteral("接收超时") : QStringLiteral("等待接收方超时")); });
        if (!TcpHelper::getInstance()->hasRoom(m_tcpType)) {
            // The owner connects to the signals after construction.
            QTimer::singleShot(0, this, [this] { giveUp(QStringLiteral("等待接收的任务过多")); });
            return;
        }
        m_quietTimer->start();
    }
    TcpHelper::getInstance()->addWaiting(this);
    m_server = TcpHelper::getInstance()->server();
    if (receiver) {
        if (!m_pathList.isEmpty() && !m_pathList.first().isEmpty())
            m_saveFolder = m_pathList.first();
        else
            m_saveFolder = PublicUtils::getReceiveDir();
        QDir().mkpath(m_saveFolder);
    }
}

void TcpServerHelper::giveUp(const QString &why)
{
    if (m_disconnectSignalled)
        return;
    m_gaveUp = true;
    m_failed = true;
    TcpHelper::getInstance()->removeWaiting(this);
    if (m_file)
        dropCurrentFile(QString(), false);
    Q_EMIT signalRecvServerData(why);
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
    signalDisconnectOnce();
}

bool TcpServerHelper::acceptsPeer(const QHostAddress &peer) const
{
    if (m_allowedPeer.isEmpty())
        return true;
    return plainV4(peer) == plainV4(QHostAddress(m_allowedPeer));
}

void TcpServerHelper::onTcpClintConnect(QTcpSocket *socket)
{
    if (!socket || m_socket)
        return;
    m_socket = socket;
    m_socket->setParent(this);
    if (m_quietTimer && isReceiver()) {
        m_socket->setReadBufferSize(kMaxReadBuffer);
        m_quietTimer->start();
    } else if (m_quietTimer) {
        m_quietTimer->stop(); // a sender's own writes pace it from here on
    }
    connect(m_socket, &QTcpSocket::readyRead, this, &TcpServerHelper::onRecvFileData);
    connect(m_socket, &QTcpSocket::disconnected, this, &TcpServerHelper::onClientDisconnected);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &TcpServerHelper::pumpSend);
    Q_EMIT signalClintConnect(this, m_tcpType, m_pathList, m_sendUserName);
    // Bytes that came with the connection are not announced again.
    if (m_socket && m_socket->bytesAvailable() > 0)
        onRecvFileData();
}

// ---- sending -----------------------------------------------------------------------------

void TcpServerHelper::sendFiles(const QStringList &paths)
{
    if (!m_socket)
        return;
    for (int i = 0; i < paths.size(); ++i)
        m_steps.append({SendStep::File, paths.at(i), i});
    m_steps.append({SendStep::End, QString(), 0});
    m_steps.append({SendStep::ResetPosition, QString(), 0});
    pumpSend();
}

void TcpServerHelper::sendFolders(const QStringList &paths)
{
    if (!m_socket)
        return;
    for (const QString &p : paths)
        m_steps.append({SendStep::Folder, p, 0});
    pumpSend();
}

QFileInfoList TcpServerHelper::folderEntries(const QString &path)
{
    // Hidden and system entries (fifos, sockets, devices) are left out; folders first, each
    // group newest first. The times are read from the file system as they are: going through
    // local time looks up the time zone again for every entry.
    const QFileInfoList entries =
        QDir(path).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    struct Keyed
    {
        bool dir;
        qint64 mtime;
        QFileInfo info;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(entries.size()));
    for (const QFileInfo &fi : entries) {
        if (fi.isDir() && fi.isSymLink())
            continue; // a linked folder could lead anywhere, even into a loop
        keyed.push_back({fi.isDir(), modifiedMs(fi.filePath()), fi});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        if (a.dir != b.dir)
            return a.dir;
        return a.mtime > b.mtime;
    });
    QFileInfoList out;
    out.reserve(int(keyed.size()));
    for (const Keyed &k : keyed)
        out.append(k.info);
    return out;
}

void TcpServerHelper::writeBytes(const QByteArray &bytes)
{
    if (m_socket)
        m_socket->write(bytes);
}

bool TcpServerHelper::openForSending(const QString &path)
{
    if (!m_cancelFileName.isEmpty() && path == m_cancelFileName) {
        m_cancelFileName.clear();
        Q_EMIT signalRecvServerData(path + QStringLiteral("取消发送"));
        return false;
    }
    // Read straight into the block that goes to the socket: no copy through the file's buffer,
    // and a small file in one read.
    auto *file = new QFile(path);
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        Q_EMIT signalRecvServerData(path + QStringLiteral(" 无法打开"));
        delete file;
        return false;
    }
    const QByteArray header = TcpFrameHeader::pack(TcpFrameHeader::announcedName(QFileInfo(path).fileName()),
                                                   qulonglong(file->size()), TcpFrameHeader::File);
    if (!headerFits(header, path)) {
        delete file;
        return false;
    }
    m_sendFile = file;
    m_sendRemaining = file->size();
    writeBytes(header);
    return true;
}

bool TcpServerHelper::headerFits(const QByteArray &header, const QString &path)
{
    // A header the frame cannot carry is never written: the peer would read what follows as
    // a header and the stream would lose its place.
    if (!header.isEmpty())
        return true;
    Q_EMIT signalRecvServerData(path + QStringLiteral(" 名称过长"));
    return false;
}

bool TcpServerHelper::openFolderForSending(const QFileInfo &folder)
{
    const QByteArray header =
        TcpFrameHeader::pack(TcpFrameHeader::announcedName(folder.fileName()), 0, TcpFrameHeader::Folder);
    if (!headerFits(header, folder.filePath()))
        return false;
    writeBytes(header);
    m_frames.append({folderEntries(folder.filePath()), 0});
    return true;
}

void TcpServerHelper::sendBlock()
{
    if (m_sendRemaining > 0) {
        const qint64 want = qMin(kBlockSize, m_sendRemaining);
        // A whole block goes to the socket as it is, shared; the next one gets a fresh buffer
        // rather than a copy of the one the socket still holds.
        if (m_block.size() != kBlockSize || !m_block.isDetached())
            m_block = QByteArray(int(kBlockSize), Qt::Uninitialized);
        const qint64 got = m_sendFile->read(m_block.data(), want);
        if (got <= 0) {
            // The file shrank after its size was announced: the peer would read our next
            // header as content, so the stream cannot go on.
            const QString path = m_sendFile->fileName();
            delete m_sendFile;
            m_sendFile = nullptr;
            m_steps.clear();
            m_frames.clear();
            Q_EMIT signalRecvServerData(path + QStringLiteral(" 读取失败"));
            if (m_socket)
                m_socket->abort();
            return;
        }
        if (got == kBlockSize)
            writeBytes(m_block);
        else if (m_socket)
            m_socket->write(m_block.constData(), got);
        m_sendRemaining -= got;
    }
    if (m_sendRemaining == 0) {
        const QString path = m_sendFile->fileName();
        m_sendFile->close();
        delete m_sendFile;
        m_sendFile = nullptr;
        if (path == m_cancelFileName)
            m_cancelFileName.clear();
        Q_EMIT signalRecvServerData(path + QStringLiteral("发送完毕"));
    }
}

void TcpServerHelper::pumpSend()
{
    while (m_socket && m_socket->state() == QAbstractSocket::ConnectedState
           && m_socket->bytesToWrite() < kMaxInFlight) {
        if (m_sendFile) {
            sendBlock();
            continue;
        }
        if (!m_frames.isEmpty()) {
            Frame &f = m_frames.last();
            if (f.next >= f.entries.size()) {
                m_frames.removeLast();
                writeBytes(TcpFrameHeader::pack(QStringLiteral("."), 0, TcpFrameHeader::End));
                continue;
            }
            const QFileInfo fi = f.entries.at(f.next++);
            if (fi.isDir()) {
                openFolderForSending(fi);
            } else {
                openForSending(fi.filePath());
            }
            continue;
        }
        if (m_steps.isEmpty())
            break;
        const SendStep step = m_steps.takeFirst();
        switch (step.kind) {
        case SendStep::File:
            m_filePosition = step.position;
            openForSending(step.path);
            break;
        case SendStep::Folder: {
            const QFileInfo fi(step.path);
            if (!fi.isDir()) {
                Q_EMIT signalRecvServerData(step.path + QStringLiteral(" 无法打开"));
                break;
            }
            openFolderForSending(fi);
            break;
        }
        case SendStep::End:
            writeBytes(TcpFrameHeader::pack(QStringLiteral("."), 0, TcpFrameHeader::End));
            break;
        case SendStep::ResetPosition:
            m_filePosition = 0;
            break;
        }
    }
}

// ---- receiving ---------------------------------------------------------------------------

QString TcpServerHelper::itemPath(const QString &name) const
{
    QString p = m_saveFolder + QLatin1Char('/');
    if (!m_folderStack.isEmpty())
        p += m_folderStack.join(QLatin1Char('/')) + QLatin1Char('/');
    return noDoubleSlash(p + name);
}

void TcpServerHelper::queueRead()
{
    if (m_readQueued)
        return;
    m_readQueued = true;
    QMetaObject::invokeMethod(this, &TcpServerHelper::onRecvFileData, Qt::QueuedConnection);
}

void TcpServerHelper::onRecvFileData()
{
    m_readQueued = false;
    if (!m_socket || m_failed)
        return;
    if (m_quietTimer && isReceiver() && !m_peerGone)
        m_quietTimer->start();
    Slice slice;
    TcpFrameEvent ev;
    for (;;) {
        // What the parser holds already goes before more bytes are read.
        const Drain drained = drainParser(slice);
        if (drained == Drain::Stopped)
            return;
        if (drained == Drain::SliceOver) {
            queueRead();
            return;
        }
        if (!m_socket || m_socket->bytesAvailable() <= 0)
            break;
        if (slice.over()) {
            queueRead();
            return;
        }
        if (m_parser.wantsBody()) {
            // File content goes from the socket's buffer into the file. When all the socket holds
            // belongs to this file, asking for exactly that much hands over the block the socket
            // read into instead of a copy; the socket's read buffer bounds its size.
            const QByteArray piece = m_socket->read(qMin(m_parser.remaining(), m_socket->bytesAvailable()));
            if (piece.isEmpty())
                break;
            m_parser.takeBody(piece, ev);
            handleBody(ev);
            ++slice.events;
            continue;
        }
        m_parser.append(m_socket->read(qMin<qint64>(m_socket->bytesAvailable(), 65536)));
    }
    if (m_peerGone)
        finishPeerGone();
}

TcpServerHelper::Drain TcpServerHelper::drainParser(Slice &slice)
{
    TcpFrameEvent ev;
    while (!m_failed && m_parser.next(ev)) {
        ++slice.events;
        switch (ev.kind) {
        case TcpFrameEvent::Text:
            Q_EMIT signalRecvServerData(ev.text);
            break;
        case TcpFrameEvent::Item:
            handleItem(ev);
            break;
        case TcpFrameEvent::Body:
            handleBody(ev);
            break;
        case TcpFrameEvent::Error:
            protocolError(ev.text);
            return Drain::Stopped;
        }
        if (!m_socket || m_failed)
            return Drain::Stopped;
        if (m_parser.wantsBody())
            return Drain::NeedBytes;
        if (slice.over())
            return Drain::SliceOver;
    }
    return m_failed ? Drain::Stopped : Drain::NeedBytes;
}

void TcpServerHelper::handleItem(const TcpFrameEvent &ev)
{
    // Items inside a rejected folder are read and thrown away, nested folders counted.
    if (m_skipDepth > 0) {
        if (ev.type == TcpFrameHeader::Folder)
            ++m_skipDepth;
        else if (ev.type == TcpFrameHeader::End)
            --m_skipDepth;
        else if (ev.type == TcpFrameHeader::File)
            m_discarding = ev.size > 0;
        return;
    }
    QString name = ev.name;
    const bool firstLevel = m_folderStack.isEmpty();
    if ((ev.type == TcpFrameHeader::File || ev.type == TcpFrameHeader::Folder) && firstLevel && !m_saveName.isEmpty())
        name = m_saveName;
    const bool safe = TcpFrameHeader::isSafeName(name) && !m_saveFolder.isEmpty();

    switch (ev.type) {
    case TcpFrameHeader::File:
        if (!safe) {
            Q_EMIT signalRecvServerData(QStringLiteral("拒绝文件 ") + ev.name);
            m_discarding = ev.size > 0;
            return;
        }
        if (firstLevel)
            m_topPath = itemPath(name);
        beginFile(name, ev.size);
        break;
    case TcpFrameHeader::Folder: {
        if (!safe) {
            Q_EMIT signalRecvServerData(QStringLiteral("拒绝文件夹 ") + ev.name);
            m_skipDepth = 1;
            return;
        }
        const QString path = itemPath(name);
        const QFileInfo fi(path);
        if (fi.isSymLink() || (fi.exists() && !fi.isDir()) || !QDir().mkpath(path)) {
            Q_EMIT signalRecvServerData(QStringLiteral("拒绝文件夹 ") + path);
            m_skipDepth = 1;
            return;
        }
        if (firstLevel)
            m_topPath = path;
        m_folderStack.append(name);
        Q_EMIT signalRecvServerData(QStringLiteral("创建文件夹成功 ") + path);
        break;
    }
    case TcpFrameHeader::End:
        if (!m_folderStack.isEmpty())
            m_folderStack.removeLast();
        if (m_folderStack.isEmpty()) {
            if (!m_topPath.isEmpty())
                Q_EMIT signalRecvFileSuccess(m_tcpType, m_taskId, m_topPath);
            signalDisconnectOnce();
        }
        break;
    default:
        break;
    }
}

void TcpServerHelper::beginFile(const QString &name, qint64 size)
{
    m_recvPath = itemPath(name);
    m_fileSize = size;
    m_received = 0;
    m_discarding = false;
    const QFileInfo fi(m_recvPath);
    // Named once per file: progress goes out for every piece of content.
    m_recvName = fi.fileName();
    m_recvType = fi.suffix().toUpper();
    // Never write through a link that was already there; the content goes to a file that takes the
    // name only when complete. Content that has all come already (most small files) is written
    // straight under a name nobody had: it is complete as soon as it is there.
    QFile *file = nullptr;
    const bool cancelled =
        (!m_cancelFileName.isEmpty() && m_recvPath == m_cancelFileName) || m_filePosition == m_cancelPosition;
    if (!cancelled && m_parser.buffered() >= size) {
        file = openFreshFile(m_recvPath);
        if (file) {
            m_partPath = m_recvPath;
            m_ownName = true;
        }
    }
    if (!file && finalNameUsable(m_recvPath)) {
        file = openUnnamedFile(m_recvPath);
        if (!file)
            file = openPartFile(m_recvPath, &m_partPath);
    }
    if (!file) {
        Q_EMIT signalRecvServerData(QStringLiteral("文件无法创建 ") + m_recvPath);
        if (m_recvPath == m_topPath)
            m_topPath.clear();
        m_discarding = size > 0;
        return;
    }
    m_file = file;
    m_receiving = true;
    if (size == 0) {
        // Complete at its header: there is no content to wait for.
        Q_EMIT signalRecvFileProgress(m_taskId, m_phoneMac, m_recvPath, m_recvName, m_recvType, 0,
                                      m_sendUserName, 100, m_filePosition);
        if (finishRecvFile() && m_recvPath == m_topPath)
            Q_EMIT signalRecvFileSuccess(m_tcpType, m_taskId, m_topPath);
    }
}

void TcpServerHelper::handleBody(const TcpFrameEvent &ev)
{
    if (m_discarding || !m_file) {
        if (ev.last)
            m_discarding = false;
        return;
    }
    if ((!m_cancelFileName.isEmpty() && m_recvPath == m_cancelFileName) || m_filePosition == m_cancelPosition) {
        if (m_recvPath == m_cancelFileName)
            m_cancelFileName.clear();
        dropCurrentFile(QString(), true);
        m_discarding = !ev.last; // the rest of its bytes still come and are skipped
        return;
    }
    const qint64 written = m_file->write(ev.data);
    if (written != ev.data.size()) {
        dropCurrentFile(QStringLiteral("文件写入失败 ") + m_recvPath, false);
        m_discarding = !ev.last;
        return;
    }
    m_received += written;
    const int progress = int(m_received * 100 / m_fileSize);
    Q_EMIT signalRecvFileProgress(m_taskId, m_phoneMac, m_recvPath, m_recvName, m_recvType, m_fileSize,
                                  m_sendUserName, progress, m_filePosition);
    if (ev.last && finishRecvFile() && m_recvPath == m_topPath)
        Q_EMIT signalRecvFileSuccess(m_tcpType, m_taskId, m_topPath);
}

void TcpServerHelper::dropCurrentFile(const QString &why, bool toTrash)
{
    QString part = m_partPath;
    // An unnamed file needs a name to go to the trash; otherwise it vanishes as it is closed.
    if (toTrash && part.isEmpty() && m_file)
        part = linkUnnamedAsPart(m_file->handle(), m_recvPath);
    closeRecvFile();
    if (!part.isEmpty()) {
        if (toTrash)
            recycle(part);
        else
            QFile::remove(part);
    }
    if (m_recvPath == m_topPath)
        m_topPath.clear();
    if (!why.isEmpty())
        Q_EMIT signalRecvServerData(why);
}

void TcpServerHelper::closeRecvFile()
{
    ++m_filePosition;
    m_fileSize = 0;
    m_received = 0;
    m_partPath.clear();
    m_ownName = false;
    if (m_file) {
        m_file->close();
        delete m_file;
        m_file = nullptr;
        m_receiving = false;
        Q_EMIT signalRecvServerData(QStringLiteral("文件接受完毕 ") + m_recvPath);
    }
}

bool TcpServerHelper::finishRecvFile()
{
    if (!m_file) {
        closeRecvFile();
        return false;
    }
    const QString part = m_partPath;
    bool ok = m_file->flush();
    // The last byte is in: the file takes the announced name, over an older file of that name.
    const bool unnamed = part.isEmpty();
    const bool named = ok && unnamed && nameUnnamed(m_file->handle(), m_recvPath);
    m_file->close();
    ok = ok && m_file->error() == QFileDevice::NoError;
    if (unnamed)
        ok = ok && named;
    else if (!m_ownName)
        ok = ok && ::rename(nativePath(part).constData(), nativePath(m_recvPath).constData()) == 0;
    if (!ok && named)
        ::unlink(nativePath(m_recvPath).constData()); // named, but its last bytes did not make it
    if (!ok) {
        dropCurrentFile(QStringLiteral("文件写入失败 ") + m_recvPath, false);
        return false;
    }
    closeRecvFile();
    return true;
}

void TcpServerHelper::protocolError(const QString &why)
{
    m_failed = true;
    if (m_file)
        dropCurrentFile(QString(), false);
    Q_EMIT signalRecvServerData(QStringLiteral("传输格式错误: ") + why);
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
    signalDisconnectOnce();
}

void TcpServerHelper::signalDisconnectOnce()
{
    if (m_disconnectSignalled)
        return;
    m_disconnectSignalled = true;
    Q_EMIT signalDisconnect(m_taskId, this);
}

void TcpServerHelper::onClientDisconnected()
{
    if (!m_socket || m_peerGone)
        return;
    m_peerGone = true;
    m_peerAddress = m_socket->peerAddress().toString();
    if (m_quietTimer)
        m_quietTimer->stop();
    // What arrived just before the peer left still counts; it is handled in slices like the
    // rest, and the end of the connection after it.
    onRecvFileData();
}

void TcpServerHelper::finishPeerGone()
{
    if (!m_socket || m_failed || m_disconnectSignalled)
        return;
    // The peer left inside a file: what came of it is not the file, so it goes.
    if (m_file)
        dropCurrentFile(QStringLiteral("文件接收中断 ") + m_recvPath, false);
    Q_EMIT signalRecvServerData(QStringLiteral("客户端断开链接: ") + m_peerAddress);
    signalDisconnectOnce();
}
