#pragma once

#include "app/services/ShellServices.h"
#include "app/shell/ShellRequests.h"

namespace zam::app {

// Message boxes and the file chooser of the running program.
class QtUserNotices : public IUserNotices, public IRequestUi
{
public:
    void Information(const QString &title, const QString &text) override;
    bool Confirm(const QString &title, const QString &text) override;
    void Message(QWidget *owner, const QString &title, const QString &text) override;
    QString ChooseFile(QWidget *owner) override;
};

} // namespace zam::app
