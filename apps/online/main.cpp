// The update engine `Online`: started by the main program from the installation folder ("Online /S0 /C /Q").
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLockFile>
#include <QTimer>

#include "online/UpdateEngine.h"
#include "online/UpdateForm.h"
#include "toolkit/Processes.h"
#include "toolkit/Services.h"
#include "toolkit/ToolClock.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Closing the window asks the run to stop; the program ends when the run has cleaned up, not before.
    QApplication::setQuitOnLastWindowClosed(false);
    QStringList args = app.arguments();
    args.removeFirst();
    const QString folder = QCoreApplication::applicationDirPath() + u'/';

    // One engine per installation at a time; a second start ends at once.
    const QByteArray key = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Md5).toHex().left(12);
    QLockFile lock(QDir::tempPath() + QStringLiteral("/Online-") + QString::fromLatin1(key) + QStringLiteral(".lock"));
    if (!lock.tryLock(0))
        return 0;

    zam::tools::SystemToolClock clock;
    zam::tools::ProcProcessControl processes;
    zam::tools::SystemdServiceControl services;
    zam::online::UpdateForm form(QStringLiteral("1.0.0.1052"));

    zam::online::EngineEnvironment env;
    env.programFolder = folder;
    env.programFile = QCoreApplication::applicationFilePath();
    env.arguments = args.join(u' ');
    env.clock = &clock;
    env.processes = &processes;
    env.services = &services;
    env.ui = &form;
    zam::online::UpdateEngine engine(env);

    const zam::online::CommandLine cmd = zam::online::CommandLine::parse(env.arguments);
    if (!cmd.startHidden && !cmd.stayHidden)
        form.show();
    // The run starts from the event loop, after 50 ms when hidden and 500 ms otherwise, and ends the program.
    QTimer::singleShot(cmd.startHidden || cmd.stayHidden ? 50 : 500, &app, [&] {
        engine.exec();
        app.quit();
    });
    return app.exec();
}
