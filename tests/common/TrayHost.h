#pragma once

// A real system tray on a private X server: trayer (scripts/packages/shell.txt), a small panel that docks the icons
// of the freedesktop tray protocol. The program's tray icon only shows where a tray owns the screen's tray selection,
// so the host has to be up before the program starts. Include last: it brings Xlib in.

#include "common/XWindows.h"

#include <QProcess>
#include <QStandardPaths>

#include <string>

namespace zamtest {

// The window that owns the tray selection of the first screen; 0 while no tray runs.
inline Window systemTrayOwner(Display *dpy)
{
    return XGetSelectionOwner(dpy, XInternAtom(dpy, "_NET_SYSTEM_TRAY_S0", False));
}

struct TrayHost
{
    // error names what went wrong when the tray did not come up; empty once it owns the tray selection.
    TrayHost(const QString &display, Display *dpy)
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("trayer"));
        if (program.isEmpty()) {
            error = "no system tray host: trayer is not installed (scripts/packages/shell.txt; run scripts/setup)";
            return;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        // At the bottom right, as wide as its icons.
        process.start(program, {"--edge", "bottom", "--align", "right", "--widthtype", "request", "--height", "28",
                                "--SetDockType", "true", "--SetPartialStrut", "false"});
        if (!process.waitForStarted(10000)) {
            error = "trayer did not start: " + process.errorString().toStdString();
            return;
        }
        if (!waitFor([&] { return systemTrayOwner(dpy) != 0 || process.state() == QProcess::NotRunning; }, 30000) ||
            systemTrayOwner(dpy) == 0)
            error = "trayer took no tray selection: " + process.readAll().toStdString();
    }
    ~TrayHost()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
    }
    TrayHost(const TrayHost &) = delete;
    TrayHost &operator=(const TrayHost &) = delete;

    QProcess process;
    std::string error;
};

} // namespace zamtest
