#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// The single-instance lock: a lock file in the user's runtime folder, held for the life of the
// process. A lock left by a process that no longer runs is taken over.
class SingleInstance
{
    Q_DISABLE_COPY_MOVE(SingleInstance)
public:
    static constexpr const char *kDefaultName = "Lumora2";

    explicit SingleInstance(const QString &name = QLatin1String(kDefaultName));
    ~SingleInstance();

    // True when this process now holds the lock (also when it already did).
    bool tryAcquire();
    bool isHeld() const;
    void release();
    QString lockPath() const { return m_path; }

    static QString lockPathFor(const QString &name);

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    bool m_held = false;
};
