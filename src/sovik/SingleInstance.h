#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

namespace zam::sovik {

// One wizard per user: a lock file in the user's runtime folder. A lock left by a process that died is taken over,
// so a crash never keeps the wizard from starting again.
class SingleInstance
{
public:
    explicit SingleInstance(const QString &name);
    // False when another live process holds the lock.
    bool TryLock();
    QString LockPath() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace zam::sovik
