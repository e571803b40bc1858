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
    // After a failed tryAcquire: true when another running process holds the lock, false when
    // the lock could not be made at all (an unusable runtime folder).
    bool isHeldElsewhere() const { return m_heldElsewhere; }
    void release();
    QString lockPath() const { return m_path; }

    static QString lockPathFor(const QString &name);

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    bool m_held = false;
    bool m_heldElsewhere = false;
};
