#pragma once

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>

namespace zamtest {

inline QString chatFilesArtifacts()
{
    const QByteArray build = qgetenv("ZAM_BUILD_DIR");
    const QString dir =
        (build.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(build)) + QStringLiteral("/artifacts/chat_files");
    QDir().mkpath(dir);
    return dir;
}

// Runs the step on the next modal dialog once it is up (from the event loop of its exec).
inline void whenModal(std::function<void(QDialog *)> step)
{
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [step, poll] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()); d && d->isVisible()) {
            step(d);
            return;
        }
        QTimer::singleShot(10, *poll);
    };
    QTimer::singleShot(0, *poll);
}

inline bool clickButton(QWidget *d, const char *name)
{
    auto *b = d->findChild<QPushButton *>(QString::fromLatin1(name));
    if (!b)
        return false;
    b->click();
    return true;
}

} // namespace zamtest
