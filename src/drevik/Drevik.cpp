/*
 * Runs the uninstaller from start to exit code by joining a window, a removal run and one event
 * loop. The constructor fills the environment from the command line and the configuration and
 * hooks the window's callbacks. exec checks the folder before the window appears, then waits in
 * the loop. The first result set wins, whether it comes from the run or from a cancel.
 */
#include "drevik/Drevik.h"

#include "base/Logging.h"
#include "drevik/InstallGuard.h"

namespace zam::drevik {

Drevik::Drevik(UninstallEnvironment env, const QString &commandLine)
    : m_env(std::move(env))
{
    m_env.switches = Switches::parse(commandLine);
    m_env.script = RemovalScript::read(m_env.programFolder);
    m_env.ui = &m_form;
    m_form.setWindowTitle(m_env.script.Title + QStringLiteral(" 卸载"));
    m_form.RunUninstall = [this] { runUninstall(); };
    m_form.EndProgram = [this] {
        if (!m_result)
            m_result = UninstallRun::Result::Cancelled;
        m_loop.exit(0);
    };
}

int Drevik::exec()
{
    QString reason;
    if (!IsRemovableInstallFolder(m_env.programFolder, &reason)) {
        qCWarning(lcTools) << "uninstall refused:" << m_env.programFolder << reason;
        m_result = UninstallRun::Result::Refused;
        if (!m_env.switches.quiet && !m_env.switches.hidden)
            m_form.inform(QStringLiteral("此文件夹不是可以卸载的安装文件夹，未删除任何内容。\n") + m_env.programFolder,
                          m_form.windowTitle());
        return 1;
    }
    // Hidden without quiet would leave a program nobody can see or start: it ends without removing anything.
    if (m_env.switches.hidden && !m_env.switches.quiet)
        return 0;
    if (!m_env.switches.text.isEmpty())
        tools::WaitUntil(1000, *m_env.clock);
    if (!m_env.switches.hidden) {
        m_form.centreOnScreen();
        m_form.show();
        m_form.nextButton()->setFocus();
    }
    if (m_env.switches.quiet)
        m_form.armStartTimer();
    // Exiting a loop that is not running has no effect, so a result that is already set must skip
    // the loop or the wait would not end.
    if (!m_result)
        m_loop.exec();
    m_form.hide();
    return m_result == UninstallRun::Result::Refused ? 1 : 0;
}

void Drevik::runUninstall()
{
    UninstallRun run(m_env);
    const UninstallRun::Result r = run.run();
    // A cancel during the run has already set Cancelled, which stays even if the run then
    // finishes.
    if (!m_result)
        m_result = r;
    m_loop.exit(0);
}

} // namespace zam::drevik
