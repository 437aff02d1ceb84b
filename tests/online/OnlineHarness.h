#pragma once

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "online/UpdateEngine.h"
#include "online/UpdateUi.h"
#include "toolkit/Processes.h"
#include "toolkit/Services.h"
#include "toolkit/ToolClock.h"

namespace zamtest {

// tests/fakes/update_server.py on a loopback address, serving a folder of its own.
class UpdateServer
{
public:
    ~UpdateServer();
    bool start(const QString &host, const QString &root, const QString &log, bool fail = false);
    QString host() const { return m_host + u':' + QString::number(m_port); }
    int port() const { return m_port; }
    QString root() const { return m_root; }
    // Logged entries of a kind ("get", "report", "post").
    QList<QJsonObject> entries(const QString &kind) const;

private:
    QProcess m_process;
    QString m_host, m_root, m_log;
    int m_port = 0;
};

// The window of a headless run: records what it was told and answers the boxes as told.
class RecordingUi : public zam::online::UpdateUi
{
public:
    QStringList statuses;
    QList<Box> boxes;
    bool answer = true;
    bool visible = true;
    bool shownCentred = false;
    int skin = -1;
    QString title;
    int lastValue = 0, lastMax = 0;

    void setTitle(const QString &t) override { title = t; }
    void applySkin(int s) override { skin = s; }
    void showStatus(const QString &text) override
    {
        statuses.append(text);
        if (!stopAtStatus.isEmpty() && text.startsWith(stopAtStatus))
            stop = true;
    }
    // The user's close, confirmed, when a status line starting with stopAtStatus shows.
    QString stopAtStatus;
    bool stop = false;
    bool stopRequested() const override { return stop; }
    void showOverall(int value, int maximum) override
    {
        lastValue = value;
        lastMax = maximum;
    }
    void showFileProgress(qint64, qint64) override {}
    void showSpeed(const QString &) override {}
    void showReceived(const QString &) override {}
    void setWindowVisible(bool v) override { visible = v; }
    bool windowVisible() const override { return visible; }
    void showCentred() override
    {
        shownCentred = true;
        visible = true;
    }
    bool ask(Box box, const QString &, const QString &) override
    {
        boxes.append(box);
        return answer;
    }
};

// One installation in a temporary folder, the configured update server on 127.0.0.1 and the fallback server on
// 127.0.0.2, and everything a headless run of the engine needs.
class OnlineHarness
{
public:
    OnlineHarness(bool primaryFails = false);
    ~OnlineHarness();

    QString install() const { return m_install; }
    QString path(const QString &relative) const { return m_install + relative; }
    UpdateServer primary, fallback;
    zam::tools::DrivenToolClock clock;
    zam::tools::ProcProcessControl processes;
    zam::tools::MemoryServiceControl services;
    RecordingUi ui;

    // Online.ini with Server/Port of the primary and FBack of the fallback, plus extra main-section keys.
    void writeIni(const QMap<QString, QString> &extra = {}, bool withFallback = true);
    // The engine's own file: its digest is what the feature file must name to avoid a self-update.
    QString engineMd5() const;
    // Packs files (name in the cabinet, content) with gcab into a cabinet at path.
    static bool makeCab(const QString &cabPath, const QList<QPair<QString, QByteArray>> &files);
    // Publishes the feature file (as Products/Pub/Common.cab) on the given server roots.
    bool publishFeature(const QString &iniText, bool onPrimary = true, bool onFallback = true);
    // Writes a file below a server's root.
    static bool publish(const QString &root, const QString &relative, const QByteArray &data);

    zam::online::UpdateEngine::End run(const QString &arguments = QStringLiteral("/S0 /C /Q"));
    // Reports decoded by both servers, in the order each server got them (primary first).
    QList<QJsonObject> reports() const;
    QStringList reportMessages() const;
    QString iniValue(const QString &section, const QString &key) const;

    static QString md5(const QByteArray &data);

private:
    QTemporaryDir m_dir;
    QString m_install;
};

// The worker test program and helpers to start it, tag it and end it.
QString workerBinary();
QByteArray taggedWorker(const QString &tag);
QStringList workerLog(const QString &workerPath);
void killAll(zam::tools::ProcessControl &processes, const QString &program);

} // namespace zamtest
