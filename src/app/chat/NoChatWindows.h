#pragma once

#include "app/services/ChatServices.h"

namespace zam::app {

// Stands in for the chat windows until they are built: there are none, and asking for one is logged.
class NoChatWindows : public IChatWindows
{
public:
    bool ShowTalkingForm(const QString &loginName, bool activate) override;
    bool HasTalkingForm(const QString &) const override { return false; }
    ITeamChatWindow *FindTeamTalkingForm(const QString &) override { return nullptr; }
    int TalkingFormCount() const override { return 0; }
    void CloseAllTalkingForms() override {}
    void SetTalkingFormsEnabled(bool) override {}
    void SetTalkingFormsVisible(bool) override {}
    void SetSkinOfTalkingForms(const QString &) override {}
    void ApplyUIColorToTalkingForms(TColor) override {}
    std::unique_ptr<TFace> ExecuteAddFaceDialog(QWidget *, const QString &fileName, const QString &,
                                                const QString &) override;
};

} // namespace zam::app
