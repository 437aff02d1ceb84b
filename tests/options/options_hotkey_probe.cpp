// The options dialog on a real X server, on its hot-key page with a custom key chosen and its edit focused. Prints
// "ready" once shown, then each text the edit takes, one a line; saves a picture of the page when told "shot" on
// its standard input, and ends on end of input.

#include "FakeOptionsStore.h"
#include "common/FakeUserNotices.h"

#include "app/dialogs/options/OptionsForm.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    zam::test::FakeOptionsStore store;
    store.fillSample();
    zam::test::FakeUserNotices notices;
    zam::app::options::TOptionsForm form(store, notices, {}, {});
    form.SetStartPage(8);
    form.LoadSettings();
    form.rbUserCustomHotKey->click();
    form.edHotKey->clear();
    QObject::connect(form.edHotKey, &QLineEdit::textChanged, [](const QString &text) {
        std::printf("text:%s\n", text.toUtf8().constData());
        std::fflush(stdout);
    });
    form.show();
    form.activateWindow();
    form.edHotKey->setFocus();
    QTimer ready;
    ready.setInterval(50);
    QObject::connect(&ready, &QTimer::timeout, [&] {
        if (form.isActiveWindow() && form.edHotKey->hasFocus()) {
            ready.stop();
            std::printf("ready\n");
            std::fflush(stdout);
        } else {
            form.activateWindow();
            form.edHotKey->setFocus();
        }
    });
    ready.start();
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[64] = {};
        if (!std::fgets(line, sizeof line, stdin)) {
            app.quit();
            return;
        }
        if (QByteArray(line).trimmed() == "shot") {
            const QString dir = QString::fromLocal8Bit(qgetenv("ZAM_BUILD_DIR")) + "/artifacts/options";
            QDir().mkpath(dir);
            form.grab().save(dir + "/xvfb-hot-keys.png");
            std::printf("shot\n");
            std::fflush(stdout);
        }
    });
    return app.exec();
}
