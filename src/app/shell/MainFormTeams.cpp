// The main window's answers about teams: the outcome of the own join request, told in the notice list and a
// slide-in alert.
#include "app/services/ClientEvents.h"
#include "app/shell/MainForm.h"
#include "app/shell/MainFormClientEvents.h"
#include "app/alerts/AlertsArea.h"
#include "app/alerts/NotifyAlertForm.h"

#include <QVBoxLayout>
#include "app/shell/WebGroupMainForm.h"
#include "client/core/ZamtrelClient.h"

namespace zam::app {

// Gives null when alerts are switched off, so a caller must not use the result unchecked. With an
// alerts area set, the area makes the alert; without one the alert is made here with this window
// as its owner.
alerts::TNotifyAlertForm *TMainForm::ShowNotifyAlert(const QString &text)
{
    if (!m_alertsEnabled)
        return nullptr;
    if (m_alertsArea)
        return m_alertsArea->Alerts.ShowNotifyAlert(text);
    return new alerts::TNotifyAlertForm(this, text, TColor(m_defaults.UIMainColor));
}

void TMainForm::SetAlertsEnabled(bool enabled)
{
    m_alertsEnabled = enabled;
    if (m_alertsArea)
        m_alertsArea->Alerts.AlertsEnabled = enabled;
}

// Hands the present switch to the new area, as SetAlertsEnabled does for an area already set, so
// the two may be called in either order. Null takes the area away and brings back the fallback in
// ShowNotifyAlert.
void TMainForm::SetAlertsArea(alerts::AlertsArea *area)
{
    m_alertsArea = area;
    if (area)
        area->Alerts.AlertsEnabled = m_alertsEnabled;
}

void TMainForm::PlaceTopBar(QWidget *bar)
{
    // A window whose layout is missing or not a vertical box leaves the bar where it was.
    if (auto *outer = qobject_cast<QVBoxLayout *>(layout()))
        outer->insertWidget(0, bar);
}

void TMainForm::ZamtrelClientJoinTeamResponse(QObject *, const QString &ATeamID, const QString &ALoginName,
                                              const QString &ATag, bool AAcceptted)
{
    if (AAcceptted) {
        const QString text = ALoginName + QStringLiteral(" 接受了您加入群组 ") + ATeamID + QStringLiteral(" 的请求");
        AddNoticeItem(1, text);
        ShowNotifyAlert(text);
        return;
    }
    // The reason goes into the alert alone; the notice list gets the line without it.
    const QString reason = ATag.isEmpty() ? QStringLiteral("无") : ATag;
    const QString text = ALoginName + QStringLiteral(" 拒绝您加入群组 ") + ATeamID;
    AddNoticeItem(1, text);
    ShowNotifyAlert(text + QStringLiteral("\r\n理由：") + reason);
}

IWebGroupMainForm &TMainForm::WebGroupMainForm()
{
    // Made on the first call and kept, so later calls return the same object.
    if (!m_webGroup)
        m_webGroup = std::make_unique<TWebGroupMainForm>(*this, m_env.notices);
    return *m_webGroup;
}

zam::Registration BindMainFormClientEvents(TClientEvents &events, TMainForm &form)
{
    // The handler holds a reference to the form, so the form must be alive whenever the event is
    // raised.
    return events.Listen(&TZamtrelClientEvents::OnJoinTeamResponse, &form,
                         [&form](QObject *Sender, const QString &ATeamID, const QString &ALoginName,
                                 const QString &ATag, bool AAcceptted) {
                             form.ZamtrelClientJoinTeamResponse(Sender, ATeamID, ALoginName, ATag, AAcceptted);
                         });
}

} // namespace zam::app
