/*
 * Runs the Python fake as a child process and speaks JSON lines with it: a request is one line on
 * its stdin, an answer one line on its stdout. The constructor blocks until a ready line brings
 * the port. After that the wrappers build a request, pass it to command(), which blocks for the
 * answer line, and pick their result out of the returned object. Binary data travels as hex text,
 * since JSON has no byte type.
 */
#include "FakeServer.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>

namespace zamtest {

FakeServer::FakeServer()
{
    m_process.setProgram(QStringLiteral(ZAM_PYTHON));
    m_process.setArguments({QStringLiteral(ZAM_FAKES_DIR "/messaging_server.py")});
    // Stdout carries the protocol, so stderr stays apart: merged, a log line would be read as an
    // answer.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start();
    if (!m_process.waitForStarted(10000))
        return;
    // Python starts slowly on a machine that runs many suites at once: a minute before the fake counts as failed.
    QDeadlineTimer deadline(60000);
    // Output may come in pieces, so the loop waits for a whole line. The 100 ms steps let it
    // notice a process that has already ended.
    while (!m_process.canReadLine() && !deadline.hasExpired() && m_process.state() == QProcess::Running)
        m_process.waitForReadyRead(100);
    // Without a line this parses nothing and yields an empty object, so m_port stays 0 and
    // isRunning() is false.
    const QJsonObject ready = QJsonDocument::fromJson(m_process.readLine()).object();
    if (ready.value(QStringLiteral("ready")).toBool())
        m_port = ready.value(QStringLiteral("port")).toInt();
}

FakeServer::~FakeServer()
{
    if (m_process.state() == QProcess::Running) {
        m_process.write("{\"cmd\":\"quit\"}\n");
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
}

QJsonObject FakeServer::command(const QJsonObject &cmd, int timeoutMs)
{
    if (m_process.state() != QProcess::Running)
        return {};
    // Compact JSON contains no line breaks, so the appended one marks the end of the request.
    m_process.write(QJsonDocument(cmd).toJson(QJsonDocument::Compact) + '\n');
    m_process.waitForBytesWritten(1000);
    QDeadlineTimer deadline(timeoutMs);
    // A complete line is looked for before the deadline and the process state, so an answer
    // already buffered is still returned after the process ends.
    while (!m_process.canReadLine()) {
        if (deadline.hasExpired() || m_process.state() != QProcess::Running)
            return {};
        m_process.waitForReadyRead(50);
    }
    return QJsonDocument::fromJson(m_process.readLine()).object();
}

QList<int> FakeServer::waitSessions(int count, int timeoutSeconds)
{
    // The fake gets its timeout in seconds and command() waits 10 s longer: 10 becomes 20000 ms.
    // An answer sent right at the fake's own deadline is therefore still read.
    const QJsonObject r = command({{"cmd", "wait_sessions"}, {"count", count}, {"timeout", timeoutSeconds}},
                                  (timeoutSeconds + 10) * 1000);
    QList<int> ids;
    if (!r.value(QStringLiteral("ok")).toBool())
        return ids;
    for (const QJsonValue &s : r.value(QStringLiteral("sessions")).toArray())
        ids.append(s.toObject().value(QStringLiteral("id")).toInt());
    // Ascending order whatever order the answer lists them in, so callers can index the result.
    std::sort(ids.begin(), ids.end());
    return ids;
}

QByteArray FakeServer::sessionKey(int session)
{
    const QJsonObject r = command({{"cmd", "sessions"}});
    for (const QJsonValue &s : r.value(QStringLiteral("sessions")).toArray()) {
        const QJsonObject o = s.toObject();
        if (o.value(QStringLiteral("id")).toInt() == session)
            return QByteArray::fromHex(o.value(QStringLiteral("key")).toString().toLatin1());
    }
    // An unknown session, or no answer at all, gives an empty key.
    return {};
}

QList<FakeServer::Frame> FakeServer::received(int min, int session, int timeoutSeconds, bool clear)
{
    QJsonObject cmd{{"cmd", "received"}, {"min", min}, {"timeout", timeoutSeconds}, {"clear", clear}};
    // Without the session field the request is not limited to one session; ids are therefore
    // expected to start above 0.
    if (session > 0)
        cmd.insert(QStringLiteral("session"), session);
    const QJsonObject r = command(cmd, (timeoutSeconds + 10) * 1000);
    QList<Frame> frames;
    for (const QJsonValue &v : r.value(QStringLiteral("frames")).toArray()) {
        const QJsonObject o = v.toObject();
        frames.append({o.value(QStringLiteral("session")).toInt(), uint8_t(o.value(QStringLiteral("code")).toInt()),
                       QByteArray::fromHex(o.value(QStringLiteral("payload")).toString().toLatin1())});
    }
    return frames;
}

bool FakeServer::send(int session, uint8_t code, const QByteArray &payload)
{
    return command({{"cmd", "send"},
                    {"session", session},
                    {"code", code},
                    {"payload", QString::fromLatin1(payload.toHex())}})
        .value(QStringLiteral("ok"))
        .toBool();
}

bool FakeServer::sendRaw(int session, const QByteArray &data, const QList<int> &chunks, int delayMs)
{
    // An empty chunks list is still sent, as an empty array.
    QJsonArray sizes;
    for (int c : chunks)
        sizes.append(c);
    return command({{"cmd", "send_raw"},
                    {"session", session},
                    {"data", QString::fromLatin1(data.toHex())},
                    {"chunks", sizes},
                    {"delay_ms", delayMs}})
        .value(QStringLiteral("ok"))
        .toBool();
}

bool FakeServer::script(uint8_t code, const QList<QPair<uint8_t, QByteArray>> &replies)
{
    QJsonArray list;
    for (const auto &r : replies)
        list.append(QJsonObject{{"code", r.first}, {"payload", QString::fromLatin1(r.second.toHex())}});
    return command({{"cmd", "script"}, {"code", code}, {"replies", list}}).value(QStringLiteral("ok")).toBool();
}

bool FakeServer::closeSession(int session)
{
    return command({{"cmd", "close"}, {"session", session}}).value(QStringLiteral("ok")).toBool();
}

bool FakeServer::config(int workMode, const QByteArray &key)
{
    QJsonObject cmd{{"cmd", "config"}, {"work_mode", workMode}};
    // An empty key is left out of the request instead of being sent as an empty string.
    if (!key.isEmpty())
        cmd.insert(QStringLiteral("key"), QString::fromLatin1(key.toHex()));
    return command(cmd).value(QStringLiteral("ok")).toBool();
}

QString FakeServer::log()
{
    // Reading empties the buffer, so each call gives just the text that came since the one before.
    return QString::fromUtf8(m_process.readAllStandardError());
}

} // namespace zamtest
