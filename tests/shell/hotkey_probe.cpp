// Grabs Ctrl+Alt+X and Ctrl+Alt+S through the program's X11 hot-key layer, prints which grabs held, then prints the
// id of the first hot key pressed and ends.
#include "app/shell/X11HotKeys.h"

#include <QGuiApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    zam::app::X11HotKeyGrabber grabber;
    if (!grabber.Available()) {
        std::printf("no-x\n");
        return 2;
    }
    const int both = zam::app::ModCtrl | zam::app::ModAlt;
    const bool x = grabber.Grab(1, both, u'X');
    const bool s = grabber.Grab(2, both, u'S');
    grabber.OnHotKey = [](int id) {
        std::printf("pressed %d\n", id);
        std::fflush(stdout);
        QCoreApplication::quit();
    };
    std::printf("X=%d S=%d\n", int(x), int(s));
    std::fflush(stdout);
    QTimer::singleShot(15000, &app, [] { QCoreApplication::exit(3); });
    return app.exec();
}
