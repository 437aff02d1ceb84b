#pragma once

#include <QString>

class TZamtrelUser;

// Finds a user the client knows by login name, in any list; never makes one.
class IUserLookup
{
public:
    virtual ~IUserLookup() = default;
    virtual TZamtrelUser *FindExisting(const QString &loginName) const = 0;
};

// How something that lives longer than a connection (a chat window, a transfer) holds a user: by login name, looked
// up each time. Users are freed when the link is lost and made again from the next friend list; a ref never points
// at a freed one, it finds the new one (or nothing while there is none).
class TUserRef
{
public:
    TUserRef(const IUserLookup &users, const QString &loginName)
        : m_users(&users)
        , m_loginName(loginName)
    {
    }

    const QString &LoginName() const { return m_loginName; }
    // The user now, or nil while the client knows none of that name. Do not keep the pointer past the current turn.
    TZamtrelUser *Get() const { return m_users->FindExisting(m_loginName); }
    explicit operator bool() const { return Get() != nullptr; }

private:
    const IUserLookup *m_users;
    QString m_loginName;
};
