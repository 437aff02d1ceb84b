#include "sovik/SingleInstance.h"

#include <QDir>
#include <QStandardPaths>

namespace zam::sovik {

SingleInstance::SingleInstance(const QString &name)
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    m_path = dir + QLatin1Char('/') + name + QStringLiteral(".lock");
    m_lock = std::make_unique<QLockFile>(m_path);
    // The lock lives as long as the process; only a dead holder's lock counts as stale.
    m_lock->setStaleLockTime(0);
}

bool SingleInstance::TryLock()
{
    return m_lock->tryLock(0);
}

} // namespace zam::sovik
