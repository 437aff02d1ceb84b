#include "OnlineHarness.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include "base/IniFile.h"
#include "common/TestUtil.h"
#include "toolkit/ToolPaths.h"

namespace zamtest {

UpdateServer::~UpdateServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(3000);
    }
}

bool UpdateServer::start(const QString &host, const QString &root, const QString &log, bool fail)
{
    m_host = host;
    m_root = root;
    m_log = log;
    QDir().mkpath(root);
    QStringList args{sourceDir() + QStringLiteral("/tests/fakes/update_server.py"),
                     QStringLiteral("--root"),
                     root,
                     QStringLiteral("--host"),
                     host,
                     QStringLiteral("--log"),
                     log};
    if (fail)
        args << QStringLiteral("--fail");
    m_process.start(QStringLiteral(ZAM_PYTHON), args);
    if (!m_process.waitForStarted(5000))
        return false;
    for (int i = 0; i < 100 && !m_process.canReadLine(); ++i)
        m_process.waitForReadyRead(100);
    m_port = readyPort(m_process.readLine());
    return m_port > 0;
}

QList<QJsonObject> UpdateServer::entries(const QString &kind) const
{
    QList<QJsonObject> out;
    QFile f(m_log);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.value(QStringLiteral("kind")).toString() == kind)
            out.append(o);
    }
    return out;
}

OnlineHarness::OnlineHarness(bool primaryFails)
    : clock(QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0)), 20)
{
    m_install = m_dir.path() + QStringLiteral("/install/");
    QDir().mkpath(m_install);
    primary.start(QStringLiteral("127.0.0.1"), m_dir.path() + QStringLiteral("/primary"),
                  m_dir.path() + QStringLiteral("/primary.log"), primaryFails);
    fallback.start(QStringLiteral("127.0.0.2"), m_dir.path() + QStringLiteral("/fallback"),
                   m_dir.path() + QStringLiteral("/fallback.log"));
    writeFile(m_install + QStringLiteral("Online"), QByteArray("#!/bin/sh\n# the update engine, version one\n"));
}

OnlineHarness::~OnlineHarness() = default;

void OnlineHarness::writeIni(const QMap<QString, QString> &extra, bool withFallback)
{
    zam::IniFile ini;
    ini.setFileName(m_install + QStringLiteral("Online.ini"));
    ini.writeString(QStringLiteral("Main"), QStringLiteral("Server"), QStringLiteral("127.0.0.1"));
    ini.writeString(QStringLiteral("Main"), QStringLiteral("Port"), QString::number(primary.port()));
    if (withFallback)
        ini.writeString(QStringLiteral("Main"), QStringLiteral("FBack"), fallback.host());
    for (auto it = extra.begin(); it != extra.end(); ++it)
        ini.writeString(QStringLiteral("Main"), it.key(), it.value());
    ini.save();
}

QString OnlineHarness::md5(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex()).toUpper();
}

QString OnlineHarness::engineMd5() const
{
    return md5(readFile(m_install + QStringLiteral("Online")));
}

bool OnlineHarness::makeCab(const QString &cabPath, const QList<QPair<QString, QByteArray>> &files)
{
    QTemporaryDir work;
    QStringList args{QStringLiteral("-c"), cabPath};
    for (const auto &[name, data] : files) {
        writeFile(work.path() + u'/' + name, data);
        args << name;
    }
    QDir().mkpath(QFileInfo(cabPath).absolutePath());
    QFile::remove(cabPath);
    QProcess gcab;
    gcab.setWorkingDirectory(work.path());
    gcab.start(QStringLiteral("gcab"), args);
    return gcab.waitForFinished(10000) && gcab.exitCode() == 0;
}

bool OnlineHarness::publish(const QString &root, const QString &relative, const QByteArray &data)
{
    return writeFile(root + u'/' + relative, data);
}

bool OnlineHarness::publishFeature(const QString &iniText, bool onPrimary, bool onFallback)
{
    QTemporaryDir work;
    const QString cab = work.path() + QStringLiteral("/Common.cab");
    if (!makeCab(cab, {{QStringLiteral("Common.ini"), iniText.toUtf8()}}))
        return false;
    const QByteArray data = readFile(cab);
    bool ok = true;
    if (onPrimary)
        ok = ok && publish(primary.root(), QStringLiteral("Products/Pub/Common.cab"), data);
    if (onFallback)
        ok = ok && publish(fallback.root(), QStringLiteral("Products/Pub/Common.cab"), data);
    return ok;
}

zam::online::UpdateEngine::End OnlineHarness::run(const QString &arguments)
{
    zam::online::EngineEnvironment env;
    env.programFolder = m_install;
    env.arguments = arguments;
    env.clock = &clock;
    env.processes = &processes;
    env.services = &services;
    env.ui = &ui;
    zam::online::UpdateEngine engine(env);
    return engine.exec();
}

QList<QJsonObject> OnlineHarness::reports() const
{
    return primary.entries(QStringLiteral("report")) + fallback.entries(QStringLiteral("report"));
}

QStringList OnlineHarness::reportMessages() const
{
    QStringList out;
    for (const QJsonObject &r : reports()) {
        const QJsonObject f = r.value(QStringLiteral("fields")).toObject();
        if (f.value(QStringLiteral("ACT")).toString() == QLatin1String("1"))
            out.append(f.value(QStringLiteral("MSG")).toString());
    }
    return out;
}

QString OnlineHarness::iniValue(const QString &section, const QString &key) const
{
    return zam::IniFile(m_install + QStringLiteral("Online.ini")).readString(section, key);
}

QString workerBinary()
{
    return QStringLiteral(ZAM_ONLINE_WORKER);
}

QByteArray taggedWorker(const QString &tag)
{
    QByteArray data = readFile(workerBinary());
    QByteArray trailer = "ZWTAG:" + tag.toLatin1().leftJustified(9, ' ', true) + "\n";
    return data + trailer;
}

QStringList workerLog(const QString &workerPath)
{
    return QString::fromUtf8(readFile(workerPath + QStringLiteral(".log"))).split(u'\n', Qt::SkipEmptyParts);
}

void killAll(zam::tools::ProcessControl &processes, const QString &program)
{
    processes.stopProgram(program, 1000);
}

} // namespace zamtest
