/*
 * Stand-alone desktop helpers that share no state. The sound and the tray animation outlive the
 * call that starts them: each creates its own object, which deletes itself once its work has
 * ended, so callers keep no handle and have nothing to free.
 */
#include "controls/util/DesktopUtils.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QMimeData>
#include <QPropertyAnimation>
#include <QRubberBand>
#include <QScreen>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include "base/Paths.h"

namespace zam {

void CopyHtmlToClipboard(const QString &plainText, const QString &html)
{
    auto *data = new QMimeData;
    if (!html.isEmpty())
        data->setHtml(html);
    if (!plainText.isEmpty())
        data->setText(plainText);
    // The clipboard takes ownership of the data object. With both texts empty it still replaces
    // the earlier content with an empty one.
    QGuiApplication::clipboard()->setMimeData(data);
}

void PlaySoundFile(const QString &fileName)
{
    if (fileName.isEmpty() || !qApp)
        return;
    QString path = fileName;
    if (QFileInfo(path).isRelative())
        path = paths::readablePath(fileName);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    // Each sound owns its player, which goes away when the sound ends or fails, so sounds may overlap.
    auto *effect = new QSoundEffect(qApp);
    // Deletion is deferred because this runs inside the effect's own signals; more than one path
    // may reach it, and repeated deleteLater calls do no harm.
    auto finish = [effect] { effect->deleteLater(); };
    QObject::connect(effect, &QSoundEffect::playingChanged, effect, [effect, finish] {
        // The signal also fires when playback starts, so only the change to not playing ends the
        // effect.
        if (!effect->isPlaying())
            finish();
    });
    QObject::connect(effect, &QSoundEffect::statusChanged, effect, [effect, finish] {
        if (effect->status() == QSoundEffect::Error)
            finish();
    });
    // Without a sound device a sound may never start: do not keep its player for ever.
    QTimer::singleShot(60000, effect, finish);
    // The source is set after the connections so that an error raised while loading is not missed.
    effect->setSource(QUrl::fromLocalFile(path));
    effect->play();
}

void AnimateToTray(QWidget *form, bool fromTray, const QRect &trayArea)
{
    if (!form)
        return;
    QRect tray = trayArea;
    if (tray.isNull()) {
        QScreen *screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
        if (!screen)
            return;
        const QRect avail = screen->availableGeometry();
        // On a 1920 by 1080 screen with no panels this starts at 1887, 1063 and measures 32 by 16.
        tray = QRect(avail.right() - 32, avail.bottom() - 16, 32, 16);
    }
    const QRect windowRect = form->frameGeometry();
    auto *band = new QRubberBand(QRubberBand::Rectangle);
    band->setAttribute(Qt::WA_DeleteOnClose);
    // Mouse input passes through the band to the windows beneath it.
    band->setWindowFlags(band->windowFlags() | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput);
    auto *anim = new QPropertyAnimation(band, "geometry", band);
    anim->setDuration(200);
    anim->setStartValue(fromTray ? tray : windowRect);
    anim->setEndValue(fromTray ? windowRect : tray);
    // Closing the band deletes it, and the animation goes with it as its child.
    QObject::connect(anim, &QPropertyAnimation::finished, band, &QWidget::close);
    band->setGeometry(anim->startValue().toRect());
    band->show();
    anim->start();
}

bool ForceForegroundWindow(QWidget *window)
{
    if (!window)
        return false;
    // Clears the minimised flag alone, so a window that was maximised comes back maximised.
    if (window->isMinimized())
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
    return window->isActiveWindow();
}

} // namespace zam
