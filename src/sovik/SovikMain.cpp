/*
 * Starts the wizard: takes the single-instance lock, reads an optional language file from the
 * first argument and runs the event loop until the window closes. Termination signals travel as a
 * byte through a socket pair to a notifier in the event loop, which closes the window there.
 */
#include "sovik/SovikMain.h"

#include "sovik/QtMediaDevices.h"
#include "sovik/SingleInstance.h"
#include "sovik/SovikForm.h"
#include "sovik/SovikLogging.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace zam::sovik {

namespace {

int g_signalPipe[2] = {-1, -1};

void onTerminate(int)
{
    // A signal handler may call only async-signal-safe functions; write is one, Qt's are not.
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

// SIGTERM and SIGINT close the window like its Cancel button, so the devices are released and nothing is saved.
void closeOnTerminate(QWidget *window)
{
    // Without the pair no handler is installed, and the signals keep their default action.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [window] {
        char c;
        [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], &c, 1);
        window->close();
    });
    // Installed last, when the descriptors and the notifier are ready for the first byte.
    struct sigaction sa = {};
    sa.sa_handler = onTerminate;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

} // namespace

int SovikMain(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sovik"));
    QApplication::setOrganizationName(QStringLiteral("Zamtrel"));
    SingleInstance instance(QStringLiteral("ZamtrelSovik"));
    if (!instance.TryLock()) {
        qCInfo(lcSovik) << "another wizard runs already; leaving";
        return 0;
    }
    QApplication::setApplicationDisplayName(QString::fromUtf8("音频视频调节向导"));
    const QStringList args = QApplication::arguments();
    const QString languageFile = args.size() > 1 ? args.at(1) : QString();

    // Declared before the form and so destroyed after it; the form's destructor still stops
    // devices.
    QtMediaDevices devices;
    TSovikForm form(devices, languageFile);
    closeOnTerminate(&form);
    form.show();
    return app.exec();
}

} // namespace zam::sovik
