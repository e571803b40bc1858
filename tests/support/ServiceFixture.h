#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// HmMessageCenter (from $LUMORA_BIN_DIR) run as a process of its own, with everything it
// touches in a temporary folder: runtime folder (lock, control socket), settings file,
// registry, unit folder, home and data root. No copy outlives the fixture.
class ServiceFixture
{
public:
    // Generous bounds for a loaded machine; the waits end as soon as the event comes.
    static constexpr int kStartTimeoutMs = 20000;
    static constexpr int kRunTimeoutMs = 30000;

    ServiceFixture();
    ~ServiceFixture();
    ServiceFixture(const ServiceFixture &) = delete;
    ServiceFixture &operator=(const ServiceFixture &) = delete;

    static QString program();
    QString dir() const { return m_dir.path(); }
    QString settingsFile() const { return m_dir.filePath(QStringLiteral("HMMessageCenter.ini")); }
    QString runtimeDir() const { return m_dir.filePath(QStringLiteral("run")); }
    QString registryDir() const { return m_dir.filePath(QStringLiteral("registry")); }
    QString unitDir() const { return m_dir.filePath(QStringLiteral("units")); }
    QString dataRoot() const { return m_dir.filePath(QStringLiteral("data")); }
    QProcessEnvironment environment() const { return m_env; }
    void setEnvironment(const QString &name, const QString &value) { m_env.insert(name, value); }

    // "group/key" = value in the service's settings file.
    void setSetting(const QString &groupKey, const QString &value) const;

    // Starts a copy that keeps running (-e and the like); owned by the fixture.
    QProcess *start(const QStringList &arguments, const QString &programPath = QString());
    // Runs a switch to its end: its exit code (-1 when it crashed or ran over), with its output.
    int run(const QStringList &arguments, QString *output = nullptr, const QString &programPath = QString());

    // The pid recorded in the service's lock while that process lives; 0 otherwise.
    qint64 runningPid() const;
    // Waits until a copy holds the lock and answers on its control socket.
    bool waitRunning(int timeoutMs = kStartTimeoutMs) const;
    bool waitStopped(qint64 pid, int timeoutMs = kStartTimeoutMs) const;

private:
    QTemporaryDir m_dir;
    QProcessEnvironment m_env;
    QList<QProcess *> m_started;
};
