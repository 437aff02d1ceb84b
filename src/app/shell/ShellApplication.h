#pragma once

// The program's application object. An error that escapes an event handler (a slot, a timer, a window's event) and
// reaches the event loop does not end the program: it is written to the shell's log, the event counts as not handled,
// and the program goes on with its next event. The user sees nothing of it, as before.

#include <QApplication>

namespace zam::app {

class ShellApplication : public QApplication
{
    Q_OBJECT
public:
    ShellApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace zam::app
