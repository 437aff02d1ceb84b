#pragma once

#include "app/dialogs/DialogServices.h"

namespace zam::app {

// Stands in for the dialogs until they are built.
class NoDialogs : public IDialogs
{
public:
    void ShowOptions(int) override {}
    void ShowUserInformation(const QString &) override {}
    void CloseAllSMSForms() override {}
    void EnableSMSForms(bool) override {}
    void SetDialogsVisible(bool) override {}
};

} // namespace zam::app
