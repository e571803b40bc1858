#pragma once

#include "support/TypedSignIn.h"
#include "cloud/DownloaderHelper.h"
#include "cloud/UploaderHelper.h"
#include "core/AppSettings.h"
#include "core/DataBase.h"
#include "core/DesktopItemInfo.h"
#include "core/PublicUtils.h"
#include "desktop/DesktopLoader.h"
#include "desktop/DesktopSync.h"
#include "desktop/DesktopWindow.h"
#include "login/ui/LoginView.h"
#include "messaging/MqttBusiness.h"
#include "support/CloudFixture.h"
#include "support/LinkFixture.h"
#include "support/MosquittoFixture.h"
#include "tiles/BaseItemView.h"

#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

// A teacher signed in through the stand-in cloud on the real desktop window, bound to a running
// lumora-board over a real mosquitto: the board streams from 127.0.0.2, the address it is bound
// by, and data sync is on, so a received item goes to the cloud without a question.
struct BoardDesktop {
    static inline const QString W = QStringLiteral("00:E0:4C:68:01:23");
    static inline const QString A = QStringLiteral("0A:1B:2C:3D:4E:5F");
    static inline const QString kRoot = QStringLiteral("/storage/emulated/0/");

    QTemporaryDir tmp;
    QString storage;
    CloudFixture cloud;
    MosquittoFixture broker;
    std::unique_ptr<BoardFixture> board;
    DesktopWindow *window = nullptr;
    MqttBusiness *link = nullptr;

    // Files of the board's storage are written before it starts; call under QVERIFY's eyes
    // (QTest::currentTestFailed() tells).
    void start(const QMap<QString, QByteArray> &storageFiles, const QStringList &storageFolders = {})
    {
        QVERIFY(tmp.isValid());
        qRegisterMetaType<QList<BaseItemView *>>();
        qputenv("XDG_DATA_HOME", tmp.filePath(QStringLiteral("xdg")).toUtf8());
        QVERIFY2(cloud.start({QStringLiteral("--demo")}), qPrintable(cloud.error()));
        QVERIFY(broker.start());
        const quint16 tcpPort = freeTcpPort();
        quint16 udpPort = 0;
        {
            QUdpSocket probe;
            QVERIFY(probe.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
            udpPort = probe.localPort();
        }
        writeLinkSettings({{QStringLiteral("Mqtt/brokerPort"), broker.port()},
                           {QStringLiteral("Transfer/tcpPort"), tcpPort},
                           {QStringLiteral("BindAndroid/windowsMac"), W},
                           {QStringLiteral("BindAndroid/androidip"), QStringLiteral("127.0.0.2")},
                           {QStringLiteral("Setting/dataRoot"), tmp.filePath(QStringLiteral("data"))},
                           {QStringLiteral("Setting/dataSame"), QStringLiteral("1")}});
        cloud.writeSettings(AppSettings::settingsFilePath());
        DataBase::getInstance()->setFolder(tmp.path());

        storage = tmp.filePath(QStringLiteral("storage"));
        for (auto it = storageFiles.begin(); it != storageFiles.end(); ++it)
            writeFile(storage + QLatin1Char('/') + it.key(), it.value());
        for (const QString &folder : storageFolders)
            QVERIFY(QDir().mkpath(storage + QLatin1Char('/') + folder));
        board = std::make_unique<BoardFixture>(broker, storage,
                                               QStringList{QStringLiteral("--mac"), A, QStringLiteral("--pc-mac"), W,
                                                           QStringLiteral("--tcp-port"), QString::number(tcpPort),
                                                           QStringLiteral("--udp-port"), QString::number(udpPort)});
        QVERIFY(board->waitConnected());

        window = new DesktopWindow;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(signIn());
        // Bound: the link follows the board, whose retained "on" says it is there.
        link = PublicUtils::getInstance()->getMqttBusiness();
        QVERIFY(link);
        QVERIFY(link->setAndroidMac(A));
        link->subscribeAndroidStatus();
        QTRY_VERIFY_WITH_TIMEOUT(PublicUtils::getInstance()->isAndroidConnected(), 15000);
    }

    void close()
    {
        closeSignedInDesktop(window);
    }

    bool signIn() { return signInAsDemoTeacher(window); }

    // Window pixels of the centre of cell (col, row).
    QPoint cellPoint(int col, int row) const
    {
        return {int((col * 240 + 120) * window->xRatio()), int((row * 255 + 127) * window->yRatio())};
    }

    // A drop at the centre of cell (col, row) the way a drag from the file manager ends; true
    // when the window accepted it.
    bool dropText(const QString &text, int col, int row) const
    {
        QMimeData data;
        data.setText(text);
        const QPoint pos = cellPoint(col, row);
        QDragEnterEvent enter(pos, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window, &enter);
        QDragMoveEvent move(pos, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window, &move);
        QDropEvent drop(pos, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window, &drop);
        return drop.isAccepted();
    }

    // The tile whose record sits at design (x, y) of the first page.
    BaseItemView *tileAt(int x, int y) const
    {
        for (BaseItemView *t : window->signedInTiles()) {
            const DesktopItemInfo *info = t->getDesktopItemInfo();
            if (info->getX() == x && info->getY() == y && info->getPage() == 0)
                return t;
        }
        return nullptr;
    }

    bool waitBoard(const QString &prefix, int timeoutMs = 15000)
    {
        return board->waitLine([&](const QString &l) { return l.startsWith(prefix); }, timeoutMs);
    }
};
