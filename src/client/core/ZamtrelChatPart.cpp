/*
 * Connects the chat core to the protocol client. The constructor registers the core's frame
 * handlers, and the host methods answer the core from the client's login part, settings and server
 * link. A complete friend list starts the timed follow-up requests and the housekeeping; a lost
 * link stops the housekeeping first, then outdates the pending requests and lets the core drop the
 * connection's state. Failures to send a frame or to read or save settings are logged here and do
 * not reach the core.
 */
#include "client/core/ZamtrelChatPart.h"

#include "base/Logging.h"
#include "client/core/ZamtrelLogin.h"
#include "client/core/ZamtrelRegistration.h"
#include "client/net/BlockingTCPClient.h"
#include "client/net/BlockingTCPServer.h"
#include "client/protocol/CommandCodes.h"
#include "client/protocol/MessageFrame.h"
#include "client/settings/ClientSettings.h"

#include <QTimer>

using namespace zam;

// Runs inside the client's init, before m_chat is assigned: nothing called from here may go
// through client.ChatPart() or PeerFrames(), which dereference that pointer.
TZamtrelChatPart::TZamtrelChatPart(TZamtrelClient &owner)
    : TZamtrelClientPart(owner)
    , Core(*this)
{
    Core.RegisterHandlers(client.Commands());
    Core.Users.OnFriendListComplete = [this] {
        sendFollowUps();
        Core.Housekeeping.Start();
    };
    // Changed while logged in, the automatic states apply from the next pass on.
    Core.Housekeeping.ReadAutoStateSettings = [this] {
        const auto &s = client.Settings();
        Core.Housekeeping.AutoLeave = s.AutoLeave();
        Core.Housekeeping.AutoLeaveInterval = s.AutoLeaveInterval();
        Core.Housekeeping.AutoBusy = s.AutoBusy();
    };
}

void TZamtrelChatPart::sendFollowUps()
{
    // The requests of a fresh friend list, 100 ms apart as the server expects them; a timer keeps the pauses, so
    // the main thread never sleeps. A lost link ends the sequence.
    const std::vector<std::function<void()>> steps{
        [this] {
            if (client.Registration().SendMediaCapabilities)
                client.Registration().SendMediaCapabilities();
        },
        [this] { Core.Users.SendGetBlacklists(); },
        [this] { client.SendFrame(MessageFrameWriter(cmd::GetWebTabs)); },
    };
    runFollowUp(steps, 0, m_connection);
}

void TZamtrelChatPart::runFollowUp(std::vector<std::function<void()>> steps, size_t next, uint64_t connection)
{
    // A timer started on connection 0 still carries 0 after a lost link has raised m_connection to
    // 1, so it stops here even when the client is already logged in again.
    if (next >= steps.size() || connection != m_connection || !IsOnline())
        return;
    // A failed request does not end the sequence: the next one is still scheduled, and the check
    // above decides whether it may run.
    try {
        steps[next]();
    } catch (const std::exception &e) {
        qCWarning(lcClient) << "request after the friend list not sent:" << e.what();
    }
    // The steps run at about 0, 100 and 200 ms; the call at 300 ms finds next equal to 3 and ends.
    // The lambda is mutable so the list can be moved on instead of copied.
    QTimer::singleShot(FollowUpPause, &client, [this, steps = std::move(steps), next, connection]() mutable {
        runFollowUp(std::move(steps), next + 1, connection);
    });
}

TZamtrelChatPart::~TZamtrelChatPart()
{
    Core.Housekeeping.Stop();
}

void TZamtrelChatPart::StopConnectionThreads()
{
    Core.Housekeeping.Stop();
}

void TZamtrelChatPart::FreeConnection()
{
    ++m_connection;
    Core.ConnectionLost();
}

void TZamtrelChatPart::ClientDestroying()
{
    Core.Housekeeping.Stop();
    Core.Boxes.Clear();
}

QString TZamtrelChatPart::DomainPrefix() const
{
    return client.LoginPart().DomainPrefix;
}

void TZamtrelChatPart::SendServerFrame(const QByteArray &frame)
{
    // A frame for a lost link is lost; the resend step recovers chat messages once the link is back.
    try {
        client.SendFrame(frame);
    } catch (const std::exception &e) {
        // An empty frame is logged as 0, since it has no first byte to read.
        qCDebug(lcClient) << "frame" << uint8_t(frame.isEmpty() ? 0 : frame[0]) << "not sent:" << e.what();
    }
}

void TZamtrelChatPart::DropServerLink()
{
    client.ServerLink().Disconnect();
}

QList<uint16_t> TZamtrelChatPart::ListenerPorts() const
{
    QList<uint16_t> ports;
    // The map is sorted by its text keys, so port 10000 comes before port 9000.
    for (const auto &[key, listener] : client.ListenServers())
        ports.append(uint16_t(listener->Port()));
    return ports;
}

TProxy TZamtrelChatPart::ProxySettings() const
{
    TProxy copy;
    copy.Assign(client.ServerLink().Proxy());
    return copy;
}

uint8_t TZamtrelChatPart::ChosenLoginState() const
{
    return uint8_t(client.LoginPart().SentLoginState);
}

QString TZamtrelChatPart::ChosenLeaveMessage() const
{
    return client.LoginPart().SentLeaveMessage;
}

bool TZamtrelChatPart::ShowRemark() const
{
    return client.Settings().ShowRemark();
}

void TZamtrelChatPart::LoadUserSettings()
{
    try {
        client.Settings().LoadPersonalConfig();
    } catch (const std::exception &e) {
        qCWarning(lcClient) << "personal settings not read:" << e.what();
    }
}

QStringList TZamtrelChatPart::LoadStrangerNames() const
{
    // After a failed read the caller gets an empty list, the same answer as for no strangers at
    // all.
    try {
        return client.Settings().LoadStrangerNames();
    } catch (const std::exception &e) {
        qCWarning(lcClient) << "strangers not read:" << e.what();
        return {};
    }
}

void TZamtrelChatPart::SaveStrangerNames(const QStringList &names)
{
    try {
        client.Settings().SaveStrangerNames(names);
    } catch (const std::exception &e) {
        qCWarning(lcClient) << "strangers not saved:" << e.what();
    }
}
