/*
 * Holds at most one group client and turns group actions into named request frames that leave
 * through send(). A sender set for tests takes precedence over the client; with neither, the frame
 * is dropped with a log line. Attach and the destructor go through Free, so a replaced client is
 * disconnected first.
 */
#include "app/shell/GroupSession.h"

#include "app/shell/ShellLogging.h"
#include "client/group/Group.h"
#include "client/group/GroupRequests.h"

namespace zam::app {

TGroupSession::TGroupSession() = default;

TGroupSession::~TGroupSession()
{
    Free();
}

void TGroupSession::Attach(std::unique_ptr<TGroup> group)
{
    // This also clears a sender set earlier, so a test has to set its own after attaching.
    Free();
    m_group = std::move(group);
}

void TGroupSession::send(const QString &frame)
{
    if (m_send)
        m_send(frame);
    else if (m_group)
        m_group->SendText(frame);
    else
        qCInfo(lcShell) << "no group service for" << frame.left(64);
}

void TGroupSession::SendWebGroupUnsubscribe(const QString &ownLoginName)
{
    try {
        send(zam::group::requests::request(QStringLiteral("group.unsubscribe"), {{QStringLiteral("id"), ownLoginName}}));
    } catch (const std::exception &e) {
        // The unsubscribe is a courtesy to the service; logging out goes on without it.
        qCWarning(lcShell) << "group unsubscribe failed:" << e.what();
    }
}

// Unlike in the unsubscribe, an exception from building or sending the frame reaches the caller,
// as it does in the two requests below.
void TGroupSession::SendWebGroupSubscribe(const QString &ownLoginName)
{
    send(zam::group::requests::subscribe(ownLoginName));
}

void TGroupSession::SendWebGroupLeave(const QString &groupId, const QString &userId)
{
    send(zam::group::requests::request(QStringLiteral("group.member.leave"),
                                       {{QStringLiteral("id"), groupId}, {QStringLiteral("userid"), userId}}));
}

void TGroupSession::SendWebGroupRemove(const QString &groupId)
{
    send(zam::group::requests::request(QStringLiteral("group.remove"), {{QStringLiteral("id"), groupId}}));
}

void TGroupSession::Free()
{
    if (m_group)
        m_group->Disconnect();
    m_group.reset();
    m_send = nullptr;
}

} // namespace zam::app
