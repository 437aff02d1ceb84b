#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include "base/Paths.h"

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // Renders go to the build's artefacts folder; the test properties cannot carry more than one variable.
    if (qEnvironmentVariableIsEmpty("ZAM_BUILD_DIR"))
        qputenv("ZAM_BUILD_DIR", ZAM_TEST_BUILD_DIR);
    // Tests may run as root (CI does), where the web views' sandbox cannot start: every web view of the test and of
    // the programs it starts would end the process.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QStandardPaths::setTestModeEnabled(true);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // Writable files of a test run go to a folder of their own, never to the user's real data.
    QTemporaryDir data;
    zam::paths::setDataRoot(data.path() + "/data");
    zam::paths::setConfigRoot(data.path() + "/config");
    return RUN_ALL_TESTS();
}
