/*
 * Keeps the SMS windows of users and teams, opening or reusing one on demand or when a message
 * arrives, and passes client events on to them. Lookups and fan-out go through Forms(), which
 * leaves out windows already destroyed. Send results travel through m_messages, where the message
 * id leads to the owning window. CloseAllSMSForms moves windows from m_forms to m_closing, which
 * tracks them until they are freed.
 */
#include "app/dialogs/sms/SmsWindows.h"

#include "app/dialogs/sms/SmsLogging.h"
#include "app/dialogs/sms/SmsRecipientPicker.h"
#include "app/services/WindowLifetime.h"

#include <QGuiApplication>
#include <QScreen>

namespace zam::app::sms {

SmsWindows::SmsWindows(ISmsClient &client, IUserNotices &notices, ISmsHistory *history)
    : m_client(client)
    , m_notices(notices)
    , m_history(history)
{
}

SmsWindows::~SmsWindows()
{
    // What the windows use goes with this object: every window, closing ones included, goes first.
    CloseAllSMSForms();
    // CloseAllSMSForms has only put the windows off to be freed later; deleting them here ends
    // them before m_messages goes. Entries freed meanwhile are null, and deleting null does
    // nothing.
    for (const QPointer<SMSForm> &f : std::as_const(m_closing))
        delete f.data();
}

QList<SMSForm *> SmsWindows::Forms() const
{
    QList<SMSForm *> out;
    for (const auto &f : m_forms)
        if (f)
            out << f.data();
    return out;
}

SMSForm *SmsWindows::create(bool activate)
{
    SmsFormDeps deps{m_client,
                     m_notices,
                     m_messages,
                     m_history,
                     {},
                     [this](QWidget *parent, const QList<SmsContact> &current) {
                         // Sources is read when the picker opens, so setting it later still
                         // reaches windows that are already open.
                         return SmsRecipientPicker::Pick(m_client, parent, current, Sources);
                     },
                     Hooks};
    // Taken before the new form joins m_forms, so last() below is the previous window and not the
    // new one.
    const QList<SMSForm *> open = Forms();
    auto *form = new SMSForm(deps);
    form->setAttribute(Qt::WA_DeleteOnClose);
    m_forms << QPointer<SMSForm>(form);
    // New windows cascade 20 pixels from the last one, back to the corner when they would leave the screen.
    if (!open.isEmpty()) {
        QPoint p = open.last()->pos() + QPoint(20, 20);
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            // On an area whose right edge is 1919, a form 500 wide may stand at 1400 but not at
            // 1420, where the sum is 1920.
            if (p.x() + form->width() > area.right() || p.y() + form->height() > area.bottom())
                p = area.topLeft();
        }
        form->move(p);
    }
    if (activate) {
        form->show();
        form->raise();
        form->activateWindow();
    } else {
        // Opened by an arriving SMS: shown, but the user's typing stays where it is.
        form->setAttribute(Qt::WA_ShowWithoutActivating);
        form->show();
    }
    return form;
}

SMSForm *SmsWindows::ShowSMSForm(const QString &userId, bool activate)
{
    // Ids are compared without case. An empty id finds the user window whose id is empty, and with
    // activate false a window found is left as it stands.
    for (SMSForm *f : Forms())
        if (!f->IsTeam() && f->UserID().compare(userId.trimmed(), Qt::CaseInsensitive) == 0) {
            if (activate) {
                f->showNormal();
                f->raise();
                f->activateWindow();
            }
            return f;
        }
    SMSForm *form = create(activate);
    form->SetRecipient(userId);
    return form;
}

SMSForm *SmsWindows::ShowTeamSMSForm(const SmsTeam &team)
{
    for (SMSForm *f : Forms())
        if (f->IsTeam() && f->TeamID().compare(team.Id, Qt::CaseInsensitive) == 0) {
            f->showNormal();
            f->raise();
            f->activateWindow();
            return f;
        }
    SMSForm *form = create(true);
    form->SetTeam(team);
    return form;
}

SMSForm *SmsWindows::FindSMSForm(const QString &userId) const
{
    for (SMSForm *f : Forms())
        if (!f->IsTeam() && f->UserID().compare(userId, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

void SmsWindows::CloseAllSMSForms()
{
    // A window may be inside one of its own dialogs (a quit from the bus): it leaves the screen now and is freed
    // once that dialog has returned.
    m_closing.removeAll(nullptr);
    for (SMSForm *f : Forms()) {
        f->hide();
        // Kept so the destructor can still delete a window whose postponed freeing has not come
        // yet.
        m_closing << QPointer<SMSForm>(f);
        FreeWhenIdle(f);
    }
    m_forms.clear();
}

void SmsWindows::EnableSMSForms(bool online)
{
    for (SMSForm *f : Forms())
        f->SetOnline(online);
}

void SmsWindows::ChangeColorOfSMSForms(int colour)
{
    for (SMSForm *f : Forms())
        f->ApplyUIColor(colour);
}

void SmsWindows::SetSkinOfSMSForms(const QString &skinName)
{
    for (SMSForm *f : Forms())
        f->SetSkinName(skinName);
}

void SmsWindows::UpdateSMSQuotaTexts()
{
    for (SMSForm *f : Forms())
        f->UpdateQuotaText();
}

void SmsWindows::SMSResult(uint32_t messageId, int result)
{
    const auto m = m_messages.Find(messageId);
    if (!m)
        return;
    // The outcome is recorded even if the message has no window left to tell.
    m->Success = result == 0;
    qCInfo(lcSms) << "sms result" << messageId << result;
    if (m->Owner)
        m->Owner->ShowSendResult(messageId, result);
}

QString SmsWindows::loginOfNumber(const QString &number) const
{
    // Friends come before the organisation, and the first match wins. The empty-number test keeps
    // contacts without a mobile from matching an empty sender.
    for (const QList<SmsContact> &source : {m_client.Friends(), m_client.Organisation()})
        for (const SmsContact &u : source)
            if (!number.isEmpty() && (u.Mobile.trimmed() == number || u.LoginName == number))
                return u.LoginName;
    if (m_client.User(number))
        return number;
    return {};
}

void SmsWindows::ReceivedSMS(const QString &sender, const QString &content, const QDateTime &time)
{
    const QString login = loginOfNumber(sender.trimmed());
    // An unknown sender gives an empty login, which stands for the free-number window; the number
    // itself goes along separately below.
    SMSForm *form = FindSMSForm(login);
    if (!form)
        form = ShowSMSForm(login, false);
    form->ShowReceivedSMS(login, sender.trimmed(), content, time);
    qCInfo(lcSms).noquote() << "sms received in:" << form->windowTitle();
}

} // namespace zam::app::sms
