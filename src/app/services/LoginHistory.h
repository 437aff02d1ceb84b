#pragma once

// The history store of the login: one per login, made by the assembly before its readers (the main window, the chat
// windows, the contacts' recent list, the SMS windows, the history manager) and handed to each of them, so every
// reader sees the same rows and the file is opened once. It opens when a login succeeds and is closed at quit; the
// next login opens its own in place of the last one.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace zam {
class TZamtrelDBHistory;
}

namespace zam::app {

class TLoginHistory
{
public:
    // The folder of a login's own files; by default the data root's Users/<login>/.
    using FolderOf = std::function<QString(const QString &loginName)>;

    TLoginHistory();
    explicit TLoginHistory(FolderOf userFolderOf);
    ~TLoginHistory();
    TLoginHistory(const TLoginHistory &) = delete;
    TLoginHistory &operator=(const TLoginHistory &) = delete;

    // Opens MessageHistory.DAT in the login's folder (seeded from the shipped empty history when missing), after
    // closing the store of an earlier login. False when it cannot be opened: the login goes on without a history.
    bool Open(const QString &ownLogin);
    void Close();

    // The open store; null while none is open.
    zam::TZamtrelDBHistory *Store() const;
    // The open store's file; empty while none is open.
    QString FileName() const;
    QString OwnLogin() const { return m_ownLogin; }
    // The login's recent chat partners in the history, newest first; empty when there is no store or it cannot be read.
    QStringList RecentContacts() const;

private:
    FolderOf m_userFolderOf;
    std::unique_ptr<zam::TZamtrelDBHistory> m_store;
    QString m_ownLogin;
};

} // namespace zam::app
