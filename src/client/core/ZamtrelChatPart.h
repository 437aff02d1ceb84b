#pragma once

#include "client/core/ChatCore.h"
#include "client/core/ChatHost.h"
#include "client/core/ZamtrelClient.h"

#include <functional>
#include <vector>

// Plugs the users, peer-link boxes, chat messages and housekeeping into the protocol client: it is the parts' host
// over the client's server link, login state and settings, and ties their lifetime to the connection.
class TZamtrelChatPart : public TZamtrelClientPart, public IZamtrelChatHost
{
public:
    explicit TZamtrelChatPart(TZamtrelClient &owner);
    ~TZamtrelChatPart() override;

    TChatCore Core;

    // --- connection scope (TZamtrelClientPart) ---
    void StopConnectionThreads() override;
    void FreeConnection() override;
    void ClientDestroying() override;

    // --- the parts' host (IZamtrelChatHost) ---
    TZamtrelClientEvents &Events() override { return client; }
    QObject *EventSender() const override { return &client; }
    void RemovedUser(const QString &loginName) override { client.fireOnRemovedUser(loginName, *UserContext()); }
    std::shared_ptr<const TUserContext> UserContext() const override { return client.UserContextPtr(); }
    TChatCore &Chat() override { return Core; }
    QString OwnLoginName() const override { return client.OwnLoginName; }
    void SetOwnLoginName(const QString &name) override { client.OwnLoginName = name; }
    QString DomainPrefix() const override;
    bool IsOnline() const override { return client.LoggedIn && client.Connected(); }
    void SendServerFrame(const QByteArray &frame) override;
    void DropServerLink() override;
    QList<uint16_t> ListenerPorts() const override;
    zam::TProxy ProxySettings() const override;
    uint8_t ChosenLoginState() const override;
    QString ChosenLeaveMessage() const override;
    bool EnterpriseMode() const override { return client.ServerWorkMode == 1; }
    bool ShowRemark() const override;
    void LoadUserSettings() override;
    QStringList LoadStrangerNames() const override;
    void SaveStrangerNames(const QStringList &names) override;

    // The pause after each request that follows the friend list.
    static constexpr int FollowUpPause = 100;

private:
    void sendFollowUps();
    void runFollowUp(std::vector<std::function<void()>> steps, size_t next, uint64_t connection);

    uint64_t m_connection = 0; // counts lost links, so a sequence of an old connection stops
};
