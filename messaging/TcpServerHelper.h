#pragma once

#include "messaging/TcpFrameHeader.h"

#include <QElapsedTimer>
#include <QFileInfoList>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QStringList>

class QFile;
class QTcpServer;
class QTcpSocket;
class QTimer;

// One transfer of files or folders with the Android side or the phone over the framed TCP
// stream: waits for one peer on the shared listener, then sends or receives.
class TcpServerHelper final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TcpServerHelper)
public:
    // TcpTransferType
    enum TransferType { SendApk = 0, SendFiles = 1, SendFolders = 2, RecvFiles = 3, RecvPictures = 4 };
    static constexpr qint64 kBlockSize = 524288;
    // Bytes handed to the socket but not yet sent; bounds memory whatever the file size.
    static constexpr qint64 kMaxInFlight = 4 * 1024 * 1024;
    // Received bytes the socket holds before the peer has to wait for them to be written out.
    static constexpr qint64 kMaxReadBuffer = 8 * 1024 * 1024;
    // Received data is handled in slices of at most this many items and pieces of content, or
    // this long, between two turns of the event loop: a stream of thousands of small files must
    // not keep the desktop from answering.
    static constexpr int kSliceEvents = 64;
    static constexpr int kSliceMs = 8;

    TcpServerHelper(qlonglong taskId, int tcpType, const QStringList &pathList, const QString &saveName,
                    const QString &sendUserName, const QString &phoneMac, QObject *parent = nullptr);
    ~TcpServerHelper() override;

    void sendFiles(const QStringList &paths);
    void sendFolders(const QStringList &paths);
    void setCancelPosition(int position) { m_cancelPosition = position; }
    void setCancelFileName(const QString &path) { m_cancelFileName = path; }

    // Transfers with the Android side take a connection only from the bound Android address;
    // phone transfers (a phone MAC given) from any address. "" accepts any peer.
    void setAllowedPeer(const QString &address) { m_allowedPeer = address; }
    bool acceptsPeer(const QHostAddress &peer) const;

    QString saveFolder() const { return m_saveFolder; }
    int transferType() const { return m_tcpType; }
    qlonglong taskId() const { return m_taskId; }
    bool isReceiver() const { return m_tcpType == RecvFiles || m_tcpType == RecvPictures; }
    bool isConnected() const { return m_socket != nullptr; }
    // A receiver that had no room to wait, waited for its peer longer than
    // LinkSettings::receiverTimeoutMs() or heard nothing from it for that long: it signalled
    // its end. A phone's sender likewise, for the wait before its peer connects.
    bool gaveUp() const { return m_gaveUp; }
    // Called by the shared listener with the connection this transfer takes.
    void onTcpClintConnect(QTcpSocket *socket);

    static QByteArray packHeader(const QString &name, qulonglong size, int type)
    {
        return TcpFrameHeader::pack(name, size, type);
    }

Q_SIGNALS:
    void signalClintConnect(TcpServerHelper *tcpHelper, int type, QStringList pathList, QString sendUserName);
    void signalRecvServerData(QString data);
    void signalRecvFileProgress(qlonglong taskId, QString phoneMac, QString path, QString fileName, QString fileType,
                                qlonglong fileSize, QString userName, int progress, int filePosition);
    void signalRecvFileSuccess(int tcpType, qlonglong taskId, QString path);
    void signalDisconnect(qlonglong taskId, TcpServerHelper *tcpHelper);

private Q_SLOTS:
    void onRecvFileData();
    void onClientDisconnected();
    void pumpSend();

private:
    // Items and pieces of content handled in the current slice, since when.
    struct Slice
    {
        Slice() { clock.start(); }
        bool over() const { return events >= kSliceEvents || clock.elapsed() >= kSliceMs; }
        int events = 0;
        QElapsedTimer clock;
    };
    enum class Drain { NeedBytes, Stopped, SliceOver };

    struct SendStep
    {
        enum Kind { File, Folder, End, ResetPosition } kind;
        QString path;
        int position = 0;
    };
    struct Frame
    {
        QFileInfoList entries;
        int next = 0;
    };

    void startListen();
    Drain drainParser(Slice &slice);
    void queueRead();
    void finishPeerGone();
    void giveUp(const QString &why);
    void handleItem(const TcpFrameEvent &ev);
    void handleBody(const TcpFrameEvent &ev);
    void beginFile(const QString &name, qint64 size);
    // The current file complete: its part file renamed to its name. False (and the part file
    // gone) when it could not be written out.
    bool finishRecvFile();
    void closeRecvFile();
    void dropCurrentFile(const QString &why, bool toTrash);
    void protocolError(const QString &why);
    void signalDisconnectOnce();
    QString itemPath(const QString &name) const;

    bool openForSending(const QString &path);
    bool headerFits(const QByteArray &header, const QString &path);
    bool openFolderForSending(const QFileInfo &folder);
    void sendBlock();
    void writeBytes(const QByteArray &bytes);
    static QFileInfoList folderEntries(const QString &path);

    int m_tcpType = 0;
    qint64 m_taskId = 0;
    QString m_phoneMac;
    QTcpServer *m_server = nullptr;
    QTcpSocket *m_socket = nullptr;
    QString m_saveFolder;
    QStringList m_folderStack;
    QString m_saveName;
    QString m_topPath;
    QString m_sendUserName;
    QFile *m_file = nullptr;
    bool m_receiving = false;
    qint64 m_fileSize = 0;
    qint64 m_received = 0;
    QStringList m_pathList;
    bool m_disconnectSignalled = false;
    QString m_cancelFileName;
    int m_cancelPosition = -1;
    int m_filePosition = 0;

    QString m_allowedPeer;
    TcpFrameParser m_parser;
    QString m_recvPath;
    QString m_recvName;
    QString m_recvType;
    QString m_partPath; // where the current file's bytes go until its last one; empty for an unnamed file
    bool m_ownName = false; // m_partPath is the file's own name: nothing to rename when it is complete
    bool m_discarding = false; // the current file's bytes are read and thrown away
    int m_skipDepth = 0;       // inside a rejected folder
    bool m_failed = false;     // the stream broke: nothing more is written
    bool m_readQueued = false; // the next slice is on its way
    bool m_peerGone = false;   // disconnected: what it sent before is still being handled
    bool m_gaveUp = false;
    QString m_peerAddress;
    QTimer *m_quietTimer = nullptr; // receivers only: restarted by every byte from the peer

    QList<SendStep> m_steps;
    QList<Frame> m_frames;
    QFile *m_sendFile = nullptr;
    qint64 m_sendRemaining = 0;
    QByteArray m_block;
};
