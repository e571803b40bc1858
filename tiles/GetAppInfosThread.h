#pragma once

#include "tiles/AppScanRules.h"

#include <QList>
#include <QMetaType>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

using AppScanResult = std::shared_ptr<const QList<AppScanRules::ScannedApp>>;
Q_DECLARE_METATYPE(AppScanResult)

// Lists the installed programs with a window: the desktop entries of the XDG application
// folders. The result goes to the receiver by a queued signal that owns it and names the scan,
// so a receiver that started a newer scan can drop it, and nobody waits on anybody.
class GetAppInfosThread final : public QThread
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GetAppInfosThread)

public:
    // folders: the application folders in precedence order (an entry of an earlier folder hides
    // one with the same id in a later folder); empty means the XDG ones.
    explicit GetAppInfosThread(quint64 generation, const QStringList &folders = {}, QObject *parent = nullptr);

    quint64 generation() const { return m_generation; }
    // Asks the scan to hand nothing over; a running scan ends by itself soon after.
    void stop();
    bool isStopped() const { return m_stop.load(); }

    static QStringList applicationFolders();
    // The whole scan, on the calling thread.
    static QList<AppScanRules::ScannedApp> scanInstalledApps(const QStringList &folders,
                                                             const std::atomic_bool *stop = nullptr);
    // Runs on the scanning thread before the scan; tests hold a scan there.
    static void setScanHook(const std::function<void()> &hook);

Q_SIGNALS:
    void signalGetAppInfos(quint64 generation, AppScanResult result);

protected:
    void run() override;

private:
    const quint64 m_generation;
    const QStringList m_folders;
    std::atomic_bool m_stop{false};
};
