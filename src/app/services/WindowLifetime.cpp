#include "app/services/WindowLifetime.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

namespace zam::app {

void FreeWhenIdle(QWidget *window)
{
    if (!window)
        return;
    for (QDialog *dialog : window->findChildren<QDialog *>()) {
        if (!dialog->isVisible())
            continue;
        // Looked at again from the event loop once that dialog is gone.
        const QPointer<QWidget> guarded(window);
        QObject::connect(dialog, &QObject::destroyed, window, [guarded] {
            QTimer::singleShot(0, guarded.data(), [guarded] { FreeWhenIdle(guarded.data()); });
        });
        return;
    }
    window->deleteLater();
}

} // namespace zam::app
