#pragma once

// What the people windows' test files share: the folder their screenshots go to, and running deferred deletes.

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QString>

namespace peopletest {

inline QString artifactDir()
{
    const QString dir = QStringLiteral(ZAM_TEST_BUILD_DIR) + QStringLiteral("/artifacts/people");
    QDir().mkpath(dir);
    return dir;
}

inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace peopletest
