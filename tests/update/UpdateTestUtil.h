/*
 * Helpers shared by the update tests: reading and writing whole files, and running a Python fake
 * server as a child process. Constructing HttpFake blocks until the server's first output line
 * gives its port, and destroying it stops the process. A test checks that the port is above 0
 * before it builds addresses with url().
 */
#pragma once

#include "common/TestUtil.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace updatetest {

inline void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(data);
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A loopback server of tests/fakes (update_server.py or http_server.py), started as every fake is (its ready line
// names the port); port 0 when it never came.
struct HttpFake
{
    explicit HttpFake(const QString &script, const QStringList &args = {})
    {
        // Standard error goes to the test's own output, which leaves standard output for the ready
        // line.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(ZAM_PYTHON), QStringList{zamtest::sourceDir() + "/tests/fakes/" + script} + args);
        if (!process.waitForStarted(5000))
            return;
        QByteArray line;
        zamtest::waitFor(
            [&] {
                // The line may arrive in pieces, so output is gathered until a newline shows up.
                line += process.readAllStandardOutput();
                return line.contains('\n');
            },
            15000);
        port = zamtest::readyPort(line.left(line.indexOf('\n')));
    }
    ~HttpFake()
    {
        process.closeWriteChannel();
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
    }
    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path); }
    QProcess process;
    int port = 0;
};

} // namespace updatetest
