#pragma once

// The notify alert: one line of text composed by its caller (a team joined, quit or disbanded, a friend request
// answered, a hot key that could not be registered), shown as plain text.

#include "app/alerts/AlertForm.h"

class QLabel;

namespace zam {
class TZamtrelSpeedButton;
}

namespace zam::app::alerts {

class TNotifyAlertForm : public TAlertForm
{
    Q_OBJECT
public:
    TNotifyAlertForm(QWidget *owner, const QString &text, TColor skinColor = 0);

    // The notify alerts not yet destroyed, in order of creation (TAlertForm::AlertForms holds both kinds).
    static QList<TNotifyAlertForm *> AlertForms();

    // The line shown; always plain text, so a peer's words are never read as markup.
    QString Text() const;
    void ChangeSkinColor(TColor color) override;

    QLabel *lblMsg = nullptr;
    TZamtrelSpeedButton *spbClose = nullptr;
};

} // namespace zam::app::alerts
