/*
 * Runs a skinned window as a modal dialog on a local event loop. ShowModal blocks in that loop;
 * SetModalResult stores a result and closes, and closeEvent, once CanClose agrees, quits the loop
 * so that ShowModal can return. A close outside ShowModal quits nothing, as m_loop is null then.
 */
#include "app/dialogs/options/ModalSkinForm.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace zam::app::options {

ModalSkinForm::ModalSkinForm(QWidget *parent)
    : TZamtrelSkinForm(parent)
{
}

int ModalSkinForm::ShowModal()
{
    m_modalResult = mrNone;
    setWindowModality(Qt::ApplicationModal);
    // Centred on the desktop, as every dialog of this area opens.
    adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    activateWindow();
    QEventLoop loop;
    QPointer<ModalSkinForm> self(this);
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    m_loop = &loop;
    loop.exec(QEventLoop::DialogExec);
    // The window was destroyed while the loop ran, so no member may be touched, not even m_loop.
    if (!self)
        return mrCancel;
    m_loop = nullptr;
    // Closing by the title bar sets no result, and mrNone then counts as mrCancel.
    return m_modalResult == mrNone ? mrCancel : m_modalResult;
}

void ModalSkinForm::SetModalResult(int result)
{
    m_modalResult = result;
    if (result != mrNone)
        close();
}

void ModalSkinForm::closeEvent(QCloseEvent *event)
{
    if (!CanClose()) {
        event->ignore();
        return;
    }
    event->accept();
    if (m_loop)
        m_loop->quit();
}

void ModalSkinForm::ApplyLook(const QString &mainSkinName, int uiMainColor, const QString &languageFile)
{
    SetSizeable(false);
    QString skin = mainSkinName;
    // "BlueMainForm" gives "Blue"; a plain "MainForm" gives an empty name, which skips SetSkin.
    skin.remove(QStringLiteral("MainForm"), Qt::CaseInsensitive);
    if (!skin.isEmpty()) {
        try {
            SetSkin(skin);
        } catch (const std::exception &) {
            // The built-in frame stays; a missing skin folder is no reason to refuse the dialog.
        }
    }
    if (uiMainColor >= 0)
        ChangeSkinColor(TColor(uiMainColor));
    else
        ChangeSkinColor(FormColor());
    if (!languageFile.isEmpty())
        ApplyLanguage(languageFile);
}

} // namespace zam::app::options
