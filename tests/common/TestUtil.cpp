/*
 * Helpers that share no state between calls: a wait that keeps Qt events flowing, whole-file
 * access, and the port out of a JSON line.
 */
#include "common/TestUtil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

namespace zamtest {

bool waitFor(const std::function<bool()> &pred, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        // Asked once more, since the condition may have come true after the loop's test.
        if (deadline.hasExpired())
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents returns at once when nothing is pending; the sleep keeps the loop from
        // spinning.
        QThread::msleep(1);
    }
    return true;
}

QString sourceDir()
{
    return QStringLiteral(ZAM_TEST_SOURCE_DIR);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

int readyPort(const QByteArray &line)
{
    const QJsonObject ready = QJsonDocument::fromJson(line.trimmed()).object();
    // Text that is not JSON gives an empty object and so ends as 0.
    return ready.value(QStringLiteral("ready")).toBool() ? ready.value(QStringLiteral("port")).toInt() : 0;
}

} // namespace zamtest
