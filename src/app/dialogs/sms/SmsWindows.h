#pragma once

#include "app/dialogs/sms/SMSForm.h"
#include "app/dialogs/sms/SmsMessages.h"
#include "app/dialogs/sms/SmsServices.h"

#include <QDateTime>
#include <QList>
#include <QPointer>

namespace zam::app::sms {

// The open SMS windows in creation order, their openers and the fan-out of the client's SMS events.
class SmsWindows
{
public:
    SmsWindows(ISmsClient &client, IUserNotices &notices, ISmsHistory *history = nullptr);
    ~SmsWindows();

    SMSForm *ShowSMSForm(const QString &userId, bool activate = true);
    SMSForm *ShowTeamSMSForm(const SmsTeam &team);
    SMSForm *FindSMSForm(const QString &userId) const;
    QList<SMSForm *> Forms() const;
    void CloseAllSMSForms();
    void EnableSMSForms(bool online);
    void UpdateSMSQuotaTexts();

    // The client's events.
    void SMSResult(uint32_t messageId, int result);
    // The sender is a mobile number, or a login when the server knows no number; the window of the user who owns
    // the number shows it, else the free-number window; one is opened (not activated) when none is open.
    void ReceivedSMS(const QString &sender, const QString &content, const QDateTime &time);

    SMSMessageList &Messages() { return m_messages; }
    // Every later window takes them; the colour also goes to the open ones with ChangeColorOfSMSForms.
    SmsFormHooks Hooks;
    void ChangeColorOfSMSForms(int colour);
    // The main window's new skin for every open window (then its colour again).
    void SetSkinOfSMSForms(const QString &skinName);
    // The picker's address book and city-wide directory (none: those pages stay empty).
    ISmsPickerSources *Sources = nullptr;

private:
    SMSForm *create(bool activate);
    QString loginOfNumber(const QString &number) const;

    ISmsClient &m_client;
    IUserNotices &m_notices;
    ISmsHistory *m_history;
    SMSMessageList m_messages;
    QList<QPointer<SMSForm>> m_forms;
    QList<QPointer<SMSForm>> m_closing; // closed, freed with deleteLater
};

} // namespace zam::app::sms
