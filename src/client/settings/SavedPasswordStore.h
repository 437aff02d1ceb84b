#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace zam::settings {

// What reading a saved login password gave. "Nothing saved" and "saved but cannot be read" differ: a login must never
// go out with the digest of an empty password because a key or keyring went missing.
struct SavedPasswordResult
{
    enum Status { NoPassword, Ok, Unreadable };
    Status status = NoPassword;
    QString password;
    QString error;

    bool ok() const { return status == Ok; }
};

// What an automatic login tells the user when the saved password exists but cannot be read here.
inline QString savedPasswordUnreadableText()
{
    return QStringLiteral("无法读取保存的密码，请重新输入密码");
}

// Keeps saved login passwords bound to this user account on this machine. The settings file holds only the printable
// text that protect() returns; reveal() gives the password back.
class SavedPasswordStore
{
public:
    virtual ~SavedPasswordStore() = default;
    // The text to store for the password of loginName; nullopt (with lastError) when it cannot be kept safely.
    virtual std::optional<QString> protect(const QString &loginName, const QString &password) = 0;
    virtual SavedPasswordResult reveal(const QString &stored) = 0;
    // Drops what protect kept outside the text (a keyring entry); nothing for self-contained texts.
    virtual void forget(const QString &stored) { Q_UNUSED(stored); }
    QString lastError() const { return m_lastError; }

protected:
    QString m_lastError;
};

// AES-256-GCM under a random key kept in a file readable by the owner only (0600). The stored text is
// "gcm1:" + base64(nonce | cipher text | tag).
class FilePasswordStore : public SavedPasswordStore
{
public:
    // The key file; by default "SavedPassword.key" in the configuration folder.
    explicit FilePasswordStore(QString keyFile = QString());
    static QString defaultKeyFile();

    std::optional<QString> protect(const QString &loginName, const QString &password) override;
    SavedPasswordResult reveal(const QString &stored) override;
    static bool isFileText(const QString &stored);

private:
    enum class KeyState { Ok, Missing, Invalid, Unreadable };
    KeyState readKey(QByteArray &key) const;
    bool createKey(QByteArray &key, bool replace);

    QString m_keyFile;
};

// The desktop keyring (Secret Service or KWallet through QtKeychain). The stored text is "kr1:" + login name; the
// password itself is in the keyring.
class KeyringPasswordStore : public SavedPasswordStore
{
public:
    explicit KeyringPasswordStore(QString service = QStringLiteral("Zamtrel"), int timeoutMs = 5000);

    std::optional<QString> protect(const QString &loginName, const QString &password) override;
    SavedPasswordResult reveal(const QString &stored) override;
    void forget(const QString &stored) override;
    static bool isKeyringText(const QString &stored);

private:
    QString m_service;
    int m_timeoutMs;
};

// The keyring when one answers, else the key file; reading follows the form of the stored text.
class DesktopPasswordStore : public SavedPasswordStore
{
public:
    DesktopPasswordStore(std::shared_ptr<KeyringPasswordStore> keyring, std::shared_ptr<FilePasswordStore> file);

    std::optional<QString> protect(const QString &loginName, const QString &password) override;
    SavedPasswordResult reveal(const QString &stored) override;
    void forget(const QString &stored) override;

private:
    std::shared_ptr<KeyringPasswordStore> m_keyring;
    std::shared_ptr<FilePasswordStore> m_file;
    bool m_keyringFailed = false;
};

// The process-wide store the settings use; a DesktopPasswordStore unless replaced (tests force the file store).
std::shared_ptr<SavedPasswordStore> savedPasswordStore();
void setSavedPasswordStore(std::shared_ptr<SavedPasswordStore> store);

} // namespace zam::settings
