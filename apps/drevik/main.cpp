// The uninstaller `Drevik`: lies in the installation folder and removes it ("Drevik /Q", "/H", "/F").
#include <QApplication>

#include "drevik/Drevik.h"
#include "toolkit/Processes.h"
#include "toolkit/Services.h"
#include "toolkit/ToolClock.h"

namespace {
// The update server that receives the uninstall report.
constexpr char kReportHost[] = "update.halvern.com";
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();

    zam::tools::SystemToolClock clock;
    zam::tools::ProcProcessControl processes;
    zam::tools::SystemdServiceControl services;
    zam::drevik::UninstallEnvironment env;
    env.programFolder = QCoreApplication::applicationDirPath() + u'/';
    env.selfFile = QCoreApplication::applicationFilePath();
    env.useSystemFolders();
    env.reportHost = QString::fromLatin1(kReportHost);
    env.clock = &clock;
    env.processes = &processes;
    env.services = &services;
    zam::drevik::Drevik program(env, args.join(u' '));
    return program.exec();
}
