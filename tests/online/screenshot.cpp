// Saves what an X display shows: waits (up to a time-out) until the middle of the screen is no longer the empty
// root window, lets the picture settle, and writes the screen to a PNG file. Used to look at the real `Online` window
// under a private Xvfb.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString out = QString::fromLocal8Bit(argv[1]);
    const int timeoutMs = QString::fromLocal8Bit(argv[2]).toInt();
    QScreen *screen = QGuiApplication::primaryScreen();
    // Counted on the clock, not in rounds: on a loaded machine one grab can take longer than the pause between two.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        const QImage shot = screen->grabWindow(0).toImage();
        const QPoint centre = shot.rect().center();
        if (shot.pixelColor(centre) != shot.pixelColor(0, 0)) {
            QThread::msleep(700);
            return screen->grabWindow(0).toImage().save(out) ? 0 : 1;
        }
        QThread::msleep(100);
    }
    return 1;
}
