#include "platform/SingleInstance.h"

#include "platform/RuntimeDir.h"

SingleInstance::SingleInstance(const QString &name) : m_path(lockPathFor(name))
{
    m_lock = std::make_unique<QLockFile>(m_path);
    // Only a dead holder makes a lock stale, never its age: the first instance runs for days.
    m_lock->setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    release();
}

QString SingleInstance::lockPathFor(const QString &name)
{
    return RuntimeDir::path() + QLatin1Char('/') + name + QStringLiteral(".lock");
}

bool SingleInstance::tryAcquire()
{
    if (m_held)
        return true;
    // tryLock removes a lock whose process is gone and tries again.
    m_held = m_lock->tryLock(0);
    m_heldElsewhere = !m_held && m_lock->error() == QLockFile::LockFailedError;
    return m_held;
}

bool SingleInstance::isHeld() const
{
    return m_held;
}

void SingleInstance::release()
{
    if (m_held)
        m_lock->unlock();
    m_held = false;
}
