/*
 * Keeps the list of open system-message windows and creates, finds, recolours and frees them. The
 * list holds guarded pointers, since a window deletes itself after closing; emptied entries are
 * skipped when reading and removed when the next window is created. SkinName and SkinColor are
 * shared state: the Apply methods store them for later windows and pass them on to the open ones.
 */
#include "app/alerts/SystemMessageWindows.h"

#include "app/alerts/AlertsLogging.h"

namespace zam::app::alerts {

SystemMessageWindows::SystemMessageWindows(IAlertsClient &client, IAlertsHost &host)
    : m_client(client)
    , m_host(host)
{
}

SystemMessageWindows::~SystemMessageWindows()
{
    // The windows have no parent and hold references to the client and the host, so they are freed
    // here and not left to outlive this object.
    CloseAllSystemMessageForms();
}

QList<TSystemMessageForm *> SystemMessageWindows::Forms() const
{
    QList<TSystemMessageForm *> out;
    for (const auto &e : m_forms)
        if (e.second)
            out.append(e.second);
    return out;
}

TSystemMessageForm *SystemMessageWindows::Find(const QString &ID) const
{
    // A window that has accepted its close but is not yet deleted does not count, so its id can be
    // shown again at once.
    for (const auto &e : m_forms)
        if (e.second && !e.second->Closing() && e.first == ID)
            return e.second;
    return nullptr;
}

TSystemMessageForm *SystemMessageWindows::ShowSystemMessage(const QString &ID, uint8_t Kind, uint8_t Placement,
                                                            int Left, int Top, int Width, int Height,
                                                            const QString &Title, const QString &Content,
                                                            const QString &Extra, int AutoCloseSeconds)
{
    if (TSystemMessageForm *open = Find(ID)) {
        open->raise();
        open->activateWindow();
        return open;
    }
    qCInfo(lcAlerts).noquote() << "system message window" << ID << "shown:" << Title;
    // Closed windows leave the list.
    m_forms.removeIf([](const auto &e) { return e.second.isNull(); });
    SystemMessageRequest r;
    r.ID = ID;
    r.Kind = Kind;
    r.Placement = Placement;
    r.Left = Left;
    r.Top = Top;
    r.Width = Width;
    r.Height = Height;
    r.Title = Title;
    r.Content = Content;
    r.Extra = Extra;
    r.AutoCloseSeconds = AutoCloseSeconds;
    QString skin = SkinName;
    // "MainFormBlue" becomes "Blue"; plain "MainForm" becomes empty, and the form then skips
    // SetSkin().
    skin.remove(QStringLiteral("MainForm"), Qt::CaseInsensitive);
    auto *form = new TSystemMessageForm(r, m_client, m_host, skin, SkinColor);
    m_forms.append({ID, form});
    form->show();
    form->raise();
    return form;
}

TSystemMessageForm *SystemMessageWindows::ShowDueSystemMessage(const TZamtrelSystemMessage &m)
{
    // The record's Url travels as Extra, which each kind reads in its own way: details link, page
    // address or reply lines.
    return ShowSystemMessage(QString::number(m.MessageID), m.MessageType, m.PositionType, m.Left, m.Top, m.Width,
                             m.Height, m.Title, m.Content, m.Url, m.AutoCloseTime);
}

void SystemMessageWindows::ApplySkinToSystemMessageForms(const QString &skinName)
{
    QString skin = skinName;
    skin.remove(QStringLiteral("MainForm"), Qt::CaseInsensitive);
    SkinName = skin;
    for (TSystemMessageForm *f : Forms()) {
        // Remembered before the attempt, so a failed change can be undone. A failure of the undo
        // is swallowed to let the loop reach the remaining windows.
        const QString old = f->SkinName();
        try {
            f->SetSkin(skin);
        } catch (const std::exception &e) {
            qCInfo(lcAlerts) << "system message window keeps its skin:" << e.what();
            try {
                if (!old.isEmpty())
                    f->SetSkin(old);
            } catch (const std::exception &) {
            }
        }
        // Reapplied after the skin step, whether that succeeded or not.
        f->ChangeSkinColor(SkinColor);
    }
}

void SystemMessageWindows::ApplyColorToSystemMessageForms(TColor color)
{
    SkinColor = color;
    for (TSystemMessageForm *f : Forms())
        f->ChangeSkinColor(color);
}

void SystemMessageWindows::CloseAllSystemMessageForms()
{
    const QList<TSystemMessageForm *> all = Forms();
    // Deletes directly instead of calling close(), which a window still loading its page would
    // ignore. The copied list stays valid while the guarded pointers in m_forms turn null.
    for (auto it = all.crbegin(); it != all.crend(); ++it)
        delete *it;
    m_forms.clear();
}

} // namespace zam::app::alerts
