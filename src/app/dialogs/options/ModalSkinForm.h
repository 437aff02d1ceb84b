#pragma once

// A skinned window shown modally with a modal result, as the dialogs of this area are: ShowModal runs a local event
// loop until the window closes (or is destroyed) and returns the result. CanClose lets a window refuse its close.

#include "controls/skin/ZamtrelSkinForm.h"

class QEventLoop;

namespace zam::app::options {

enum ModalResult { mrNone = 0, mrOK = 1, mrCancel = 2 };

class ModalSkinForm : public TZamtrelSkinForm
{
    Q_OBJECT
public:
    explicit ModalSkinForm(QWidget *parent = nullptr);

    // Shows the window application-modal and waits until it closes; the window may be gone when this returns, so
    // callers keep a QPointer to it.
    int ShowModal();
    int Result() const { return m_modalResult; }
    // Sets the result and closes the window (unless CanClose refuses).
    void SetModalResult(int result);
    bool InModalLoop() const { return m_loop != nullptr; }

    // The common look of the dialogs: not sizeable, the main window's skin without "MainForm", its colour and the
    // language file. A skin that cannot be loaded leaves the built-in one.
    void ApplyLook(const QString &mainSkinName, int uiMainColor, const QString &languageFile);

protected:
    virtual bool CanClose() { return true; }
    void closeEvent(QCloseEvent *event) override;

private:
    int m_modalResult = mrNone;
    QEventLoop *m_loop = nullptr;
};

} // namespace zam::app::options
