#pragma once

// The chat tests that start the web engine: its settings before the application exists (tests run as root, where
// its sandbox cannot start), and the folder their renders go to.

#include "controls/web/ZamtrelUrlScheme.h"

#include <QCoreApplication>
#include <QDir>

namespace chatwintest {

inline const bool kEngineReady = [] {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-dev-shm-usage");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    zam::RegisterZamtrelUrlScheme();
    return true;
}();

inline QString artifactDir()
{
    const QByteArray build = qgetenv("ZAM_BUILD_DIR");
    const QString dir = (build.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(build)) + "/artifacts/chatwin";
    QDir().mkpath(dir);
    return dir;
}

} // namespace chatwintest
