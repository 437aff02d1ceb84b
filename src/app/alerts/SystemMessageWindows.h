#pragma once

// The open system-message windows, one per message id: showing an id that is open brings its window forward and
// changes nothing in it. Also the skin, colour and close-all routines for the main window.

#include "app/alerts/SystemMessageForm.h"
#include "client/messages/SystemRecords.h"

#include <QList>
#include <QPair>
#include <QPointer>

namespace zam::app::alerts {

class SystemMessageWindows
{
public:
    SystemMessageWindows(IAlertsClient &client, IAlertsHost &host);
    ~SystemMessageWindows();

    // The main window's skin name and colour, taken by every new window.
    QString SkinName;
    TColor SkinColor = 0;

    TSystemMessageForm *ShowSystemMessage(const QString &ID, uint8_t Kind, uint8_t Placement, int Left, int Top,
                                          int Width, int Height, const QString &Title, const QString &Content,
                                          const QString &Extra, int AutoCloseSeconds);
    // A due pop-up message of the queue (also what the history window opens).
    TSystemMessageForm *ShowDueSystemMessage(const TZamtrelSystemMessage &message);

    TSystemMessageForm *Find(const QString &ID) const;
    QList<TSystemMessageForm *> Forms() const;

    // Every "MainForm" is removed from the name; a window that cannot take the skin keeps its own.
    void ApplySkinToSystemMessageForms(const QString &skinName);
    void ApplyColorToSystemMessageForms(TColor color);
    // Frees every window, from the last to the first (log-out); no reply is sent for them.
    void CloseAllSystemMessageForms();

private:
    IAlertsClient &m_client;
    IAlertsHost &m_host;
    QList<QPair<QString, QPointer<TSystemMessageForm>>> m_forms;
};

} // namespace zam::app::alerts
