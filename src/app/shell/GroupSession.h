#pragma once

// The group service client of one login, as the main window holds it: made at a successful login (and by the
// reconnection tick), told "group.unsubscribe" and freed at logout, at a forced logout, at the login button and at
// quit. While none exists a send does nothing.

#include <QString>

#include <functional>
#include <memory>

class TGroup;

namespace zam::app {

class TGroupSession
{
public:
    TGroupSession();
    ~TGroupSession();

    void Attach(std::unique_ptr<TGroup> group);
    TGroup *Client() const { return m_group.get(); }
    bool Exists() const { return m_group || m_send; }

    // {"name":"group.unsubscribe","args":{"id":own login}} through the client; nothing when none exists.
    void SendWebGroupUnsubscribe(const QString &ownLoginName);
    // {"name":"group.subscribe","args":{"id":own login}}: the service sends the own groups again.
    void SendWebGroupSubscribe(const QString &ownLoginName);
    // The own user leaves a group: "group.member.leave" with id and userid.
    void SendWebGroupLeave(const QString &groupId, const QString &userId);
    // The group is dissolved: "group.remove" with id.
    void SendWebGroupRemove(const QString &groupId);
    void Free();

    // Where the frames go instead of a real client (tests); set means a client exists.
    void SetSenderForTest(std::function<void(const QString &frame)> send) { m_send = std::move(send); }

private:
    void send(const QString &frame);
    std::unique_ptr<TGroup> m_group;
    std::function<void(const QString &)> m_send;
};

} // namespace zam::app
