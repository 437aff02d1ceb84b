/*
 * Wraps Qt's event delivery so that a C++ exception thrown by a handler is caught here, logged as
 * one warning and turned into the result "not handled".
 */
#include "app/shell/ShellApplication.h"

#include "app/shell/ShellLogging.h"

#include <QEvent>

#include <exception>

namespace zam::app {

namespace {

void logDropped(const char *receiverClass, int eventType, const QString &what)
{
    qCWarning(lcShell).noquote() << QStringLiteral("error dropped in the event loop: %1 (event %2 to a %3)")
                                        .arg(what)
                                        .arg(eventType)
                                        .arg(QString::fromLatin1(receiverClass));
}

} // namespace

ShellApplication::ShellApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool ShellApplication::notify(QObject *receiver, QEvent *event)
{
    // Taken before delivery: the handler that throws may have deleted the receiver or the event.
    const char *receiverClass = receiver ? receiver->metaObject()->className() : "nothing";
    // 0 is QEvent::None, so a null event can still be logged.
    const int eventType = event ? int(event->type()) : 0;
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        // what() gives plain bytes, which are read in the locale's encoding.
        logDropped(receiverClass, eventType, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        logDropped(receiverClass, eventType, QStringLiteral("an error of unknown kind"));
    }
    // Reached only after a catch; a normal delivery has already returned Qt's own result.
    return false;
}

} // namespace zam::app
