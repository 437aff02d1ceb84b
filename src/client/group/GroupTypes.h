#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

// The records of the group service: a group (team or temporary multi-person talk) with its members, a search hit and
// a picture waiting for its upload.

// One member of a group.
struct TZamtrelTeamItem
{
    QString ID; // the member entry id of the service
    QString ServerID;
    QString UserID; // the member's login name
    QString Alias;
    int64_t Timestamp = 0;
};

// One group the own user belongs to. Members keep the service's order; keys are member entry ids.
class TZamtrelTeamNew
{
public:
    QString ID;
    QString Name;
    QString Creator;
    QString Notice;
    QString Intro;
    uint8_t Auth = 0;
    QString Managers;  // manager ids, each followed by a line feed
    QString UsersText; // the raw JSON of the last "users" object
    bool IsMultiTalk = false;

    const std::vector<std::unique_ptr<TZamtrelTeamItem>> &Members() const { return m_members; }
    TZamtrelTeamItem *FindMember(const QString &entryId) const;
    // Adds the member unless its entry id is there already; returns whether it was added.
    bool AddMember(std::unique_ptr<TZamtrelTeamItem> item);
    // Removes every entry of a login name (compared without regard to letter case); returns how many went.
    int RemoveMemberByLogin(const QString &loginName);

    QStringList ManagerList() const;
    void AppendManager(const QString &id);
    // Removes the lines that are exactly this id; other managers whose ids merely contain it stay.
    void RemoveManager(const QString &id);

private:
    std::vector<std::unique_ptr<TZamtrelTeamItem>> m_members;
};

// The groups of the own user, in the order they arrived, keyed by group id.
class TTeamList
{
public:
    TZamtrelTeamNew *Find(const QString &id) const;
    // Adds a new group with this id, or returns the one there already.
    TZamtrelTeamNew *Add(const QString &id);
    bool Remove(const QString &id);
    void Clear() { m_items.clear(); }
    int Count() const { return int(m_items.size()); }
    const std::vector<std::unique_ptr<TZamtrelTeamNew>> &Items() const { return m_items; }

private:
    std::vector<std::unique_ptr<TZamtrelTeamNew>> m_items;
};

// One hit of a group search; the third text is left empty by the group client.
struct TSearchTeamRecord
{
    QString ID;
    QString Name;
    QString Text;
    QString Creator;
};

// A picture of a sent group line that waits until the service says it has no copy yet; keyed by the file's hash.
struct TTempFileList
{
    QString FileName; // the local picture file to upload
    QString GroupID;
    QString MessageID; // the id the service gave the line (set when it asks for the picture)
};
