#pragma once

#include "client/net/Proxy.h"
#include "client/settings/UserContext.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <utility>

class QObject;
struct TZamtrelClientEvents;
class TChatCore;

// What the users, peer-link, chat and housekeeping parts need from the protocol client that owns them. The client
// implements it; tests implement it over a bare server link.
class IZamtrelChatHost
{
public:
    virtual ~IZamtrelChatHost() = default;

    // The event table the parts fire through (it passes the client as Sender).
    virtual TZamtrelClientEvents &Events() = 0;
    virtual QObject *EventSender() const = 0;
    // OnRemovedUser, then the user's cached information goes.
    virtual void RemovedUser(const QString &loginName) = 0;
    // The users, boxes, chat messages and housekeeping of the client.
    virtual TChatCore &Chat() = 0;

    virtual QString OwnLoginName() const = 0;
    // The server's letter case of the own login name, learnt from the friend list.
    virtual void SetOwnLoginName(const QString &name) = 0;
    virtual QString DomainPrefix() const = 0;
    // Logged in and the server link connected.
    virtual bool IsOnline() const = 0;
    // Sends one whole frame on the server link (scrambled there).
    virtual void SendServerFrame(const QByteArray &frame) = 0;
    // Ends the server link as lost; the client's link-lost handling runs (and may reconnect).
    virtual void DropServerLink() = 0;

    // Ports of the peer-link listeners, announced in offers.
    virtual QList<uint16_t> ListenerPorts() const = 0;
    // The own host's address text announced in offers (comma-separated).
    virtual QString LocalAddressText() const;
    virtual zam::TProxy ProxySettings() const = 0;

    // The state and leave message chosen at login, given to the own user when the friend list completes.
    virtual uint8_t ChosenLoginState() const = 0;
    virtual QString ChosenLeaveMessage() const = 0;
    // Whether the server works in enterprise mode (then no stranger list is kept).
    virtual bool EnterpriseMode() const { return false; }
    virtual bool ShowRemark() const { return false; }

    // The folders of the own login (the process-wide last login where the host has none of its own).
    virtual std::shared_ptr<const TUserContext> UserContext() const { return TUserContext::Current(); }

    // The per-user settings, read when the friend list is complete.
    virtual void LoadUserSettings() {}
    // The names kept as strangers between runs.
    virtual QStringList LoadStrangerNames() const { return {}; }
    virtual void SaveStrangerNames(const QStringList &names) { Q_UNUSED(names); }
};

// Parts fire the client's events with fireEvent (ZamtrelClientEvents.h), the host's EventSender() as Sender.
