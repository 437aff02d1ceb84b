#pragma once

#include <QEventLoop>
#include <QString>

#include <optional>

#include "drevik/UninstallForm.h"
#include "drevik/UninstallRun.h"

// The uninstaller program: reads its configuration and command line, shows its window (unless hidden), waits for
// "卸载(&U)" or starts by itself with "/Q", runs the uninstall once and ends.
namespace zam::drevik {

class Drevik
{
public:
    // env carries the folders, clock and system controls; its script and switches are filled here.
    Drevik(UninstallEnvironment env, const QString &commandLine);

    UninstallForm &form() { return m_form; }
    const UninstallEnvironment &environment() const { return m_env; }

    // Runs until the program ends; the exit code (0, or 1 when the folder was refused).
    int exec();
    std::optional<UninstallRun::Result> result() const { return m_result; }

private:
    void runUninstall();

    UninstallEnvironment m_env;
    UninstallForm m_form;
    QEventLoop m_loop;
    std::optional<UninstallRun::Result> m_result;
};

} // namespace zam::drevik
