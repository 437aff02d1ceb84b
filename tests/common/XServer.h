#pragma once

#include <QProcess>
#include <QString>

namespace zamtest {

// A private X server for tests that need a real display: Xvfb picks a free display number and writes it to the
// descriptor it is given. display stays empty when Xvfb is missing or does not come up; the server ends with the
// object.
struct XServer
{
    explicit XServer(const QString &screen = QStringLiteral("640x480x24"));
    ~XServer();
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    QProcess process;
    QString display;
};

} // namespace zamtest
