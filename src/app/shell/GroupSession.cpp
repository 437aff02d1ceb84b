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
    Free();
    m_group = std::move(group);
}

void TGroupSession::SendWebGroupUnsubscribe(const QString &ownLoginName)
{
    const QString frame =
        zam::group::requests::request(QStringLiteral("group.unsubscribe"), {{QStringLiteral("id"), ownLoginName}});
    try {
        if (m_send)
            m_send(frame);
        else if (m_group)
            m_group->SendText(frame);
    } catch (const std::exception &e) {
        // The unsubscribe is a courtesy to the service; logging out goes on without it.
        qCWarning(lcShell) << "group unsubscribe failed:" << e.what();
    }
}

void TGroupSession::Free()
{
    if (m_group)
        m_group->Disconnect();
    m_group.reset();
    m_send = nullptr;
}

} // namespace zam::app
