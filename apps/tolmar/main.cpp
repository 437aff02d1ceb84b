// The configuration wizard `Tolmar`: started by the installation, "Tolmar /INIT" on a new one. No window.
#include <QCoreApplication>
#include <QFileInfo>

#include "tolmar/Tolmar.h"
#include "toolkit/ToolClock.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    zam::tools::SystemToolClock clock;
    zam::tolmar::SysNetworkAdapters adapters;
    zam::tolmar::WizardEnvironment env;
    env.programFolder = QCoreApplication::applicationDirPath() + u'/';
    env.programName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    env.clock = &clock;
    env.adapters = &adapters;
    zam::tolmar::Tolmar program(env, args.join(u' '));
    program.exec();
    return 0;
}
