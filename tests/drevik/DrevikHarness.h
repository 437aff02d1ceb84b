#pragma once

#include <QStringList>
#include <QTemporaryDir>

#include <functional>

#include "OnlineHarness.h"
#include "drevik/Drevik.h"
#include "toolkit/Services.h"
#include "toolkit/ToolClock.h"

namespace zamtest {

// Records stops; a hook runs at each stop (a test cancels from there).
class RecordingProcesses : public zam::tools::ProcessControl
{
public:
    QStringList stopped;
    std::function<void(const QString &)> onStop;
    QList<qint64> processesOf(const QString &program) override;
    bool stopProgram(const QString &program, int) override;
    QStringList programsBelow(const QString &) override { return {}; }
};

// A scratch installation <tmp>/Apps/Maker/Product/ with programs, a component, user data, a link that points out of
// it, desktop and menu entries of its own and of another program, registry values, and the special folders and the
// update server of the report beside it.
class DrevikHarness
{
public:
    DrevikHarness();
    ~DrevikHarness();

    QString root() const { return m_dir.path() + u'/'; }
    QString install() const { return m_install; }
    QString outsideFile() const { return root() + QStringLiteral("outside.txt"); }
    zam::drevik::UninstallEnvironment environment();
    void writeScript(bool fback = true);

    zam::tools::DrivenToolClock clock;
    RecordingProcesses processes;
    zam::tools::MemoryServiceControl services;
    UpdateServer server;

private:
    QTemporaryDir m_dir;
    QString m_install;
    QByteArray m_oldConfig;
};

} // namespace zamtest
