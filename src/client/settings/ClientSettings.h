#pragma once

#include "client/settings/UserContext.h"

#include "client/settings/AutostartEntry.h"
#include "client/settings/SavedPasswordStore.h"
#include "client/settings/SettingsXml.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace zam::settings {

// One remembered login of the login box; Password is the stored (protected) text or empty.
struct TLoginUser
{
    QString LoginName;
    QString Password;
    bool operator==(const TLoginUser &) const = default;
};

// The proxy of the server link as the settings file keeps it; Password is the plain password in memory.
struct ProxySettings
{
    int Type = 0;
    QString Address;
    int Port = 0;
    QString UserName;
    QString Password;
    QString Domain;
    bool operator==(const ProxySettings &) const = default;
};

// What the login that just ended asks of the saved login settings.
struct LoginSaveRequest
{
    QString LoginName;
    QString Password; // plain, as used for the login
    int LoginState = 1;
    QString LeaveMessage;
    bool RememberPassword = false;
    bool AutoLoginAttempt = false;
    bool IsReconnect = false;
    bool KeepSavedPassword = false;
    bool PasswordIsDigest = false;
};

// The settings of the protocol client: the machine-wide files ClientConfig.XML and ServerConfig.XML, the per-user
// PersonalConfig.XML and Strangers.XML, the device choice Soviks.XML, the remembered logins, the saved password and the
// run-at-logon entry. Every setter that changes a value writes its file at once. The seeds of the machine-wide files
// are the read-only assets; the first write makes the writable copy in the data folder.
class TZamtrelClientSettings
{
public:
    TZamtrelClientSettings();
    ~TZamtrelClientSettings();

    // Where the files are read from and written to.
    static QString ClientConfigFile(); // writable copy; reading falls back to the seed
    static QString ServerConfigFile();
    static QString DeviceSettingsFile(); // read only
    static QString PersonalConfigFile(); // in the folder of the process-wide last login
    static QString StrangersFile();
    // The folders of the client's own login; the personal files are read and written there once it is set.
    void SetUserContext(std::shared_ptr<const TUserContext> context) { m_userContext = std::move(context); }
    QString UserPersonalConfigFile() const;
    QString UserStrangersFile() const;

    // Machine-wide settings. Loading raises zam::Exception when a file cannot be read or an element is missing or
    // holds no valid value; the caller retries.
    void LoadClientConfig();
    void LoadServerConfig();
    void SaveServerConfig();
    void SaveConnectionSettings();
    void SaveAutoLogin();
    void SaveAutoStart();
    void ClearSavedPassword();
    void RemoveLoginedUser(bool All, const QString &LoginName);
    void SaveLoginSettings(const LoginSaveRequest &login);

    // The plain text of a stored password; tells "nothing saved" from "saved but unreadable".
    SavedPasswordResult DecryptPassword(const QString &Text) const;
    SavedPasswordResult ReadSavedPassword() const { return DecryptPassword(m_SavedPassword); }

    // Per-user settings (the current login's folder).
    void LoadPersonalConfig();
    void SavePersonalConfig();
    QStringList LoadStrangerNames() const;
    // Writes exactly these names (the caller leaves out friends and blocked users).
    void SaveStrangerNames(const QStringList &names);
    void LoadDeviceSettings();

    // --- values read from ClientConfig.XML --------------------------------------------------------------------------
    QString LoginName() const { return m_LoginName; }
    QString SavedPassword() const { return m_SavedPassword; }
    bool HasSavedPassword() const { return m_HasSavedPassword; }
    // A login that sends the saved password as it is (KeepSavedPassword) leaves the file alone but no longer counts
    // the password as saved for this run.
    void ForgetHasSavedPassword() { m_HasSavedPassword = false; }
    QString SavedPasswordOwner() const { return m_SavedPasswordOwner; }
    int LoginState() const { return m_LoginState; }
    QString LeaveMessage() const { return m_LeaveMessage; }
    const QList<TLoginUser> &RememberedLogins() const { return m_RememberedLogins; }
    const ProxySettings &Proxy() const { return m_Proxy; }
    // The proxy settings changed (the proxy's change event): stores them and saves the connection settings.
    void SetProxy(const ProxySettings &proxy);

    // --- settings properties ----------------------------------------------------------------------------------------
    bool AutoLogin() const { return m_AutoLogin; }
    void SetAutoLogin(bool value);
    bool AutoStart() const { return m_AutoStart; }
    void SetAutoStart(bool value);
    bool AutoConnect() const { return m_AutoConnect; }
    void SetAutoConnect(bool value);
    int AutoConnectInterval() const { return m_AutoConnectInterval; }
    void SetAutoConnectInterval(int value);
    int AutoConnectTimes() const { return m_AutoConnectTimes; }
    void SetAutoConnectTimes(int value);
    int MainListenPort() const { return m_MainListenPort; }
    void SetMainListenPort(int value);
    bool UsePort80() const { return m_UsePort80; }
    void SetUsePort80(bool value);
    bool UsePort443() const { return m_UsePort443; }
    void SetUsePort443(bool value);
    QString LoginServerAddress() const { return m_LoginServerAddress; }
    void SetLoginServerAddress(const QString &value);
    int LoginServerPort() const { return m_LoginServerPort; }
    void SetLoginServerPort(int value);
    QString CaServerAddress() const { return m_CaServerAddress; }
    int CaServerPort() const { return m_CaServerPort; }

    bool AutoLeave() const { return m_AutoLeave; }
    void SetAutoLeave(bool value);
    int AutoLeaveInterval() const { return m_AutoLeaveInterval; }
    void SetAutoLeaveInterval(int value);
    bool AutoBusy() const { return m_AutoBusy; }
    void SetAutoBusy(bool value);
    bool ShareCamera() const { return m_ShareCamera; }
    void SetShareCamera(bool value);
    bool ShowRemark() const { return m_ShowRemark; }
    void SetShowRemark(bool value);

    int VideoDeviceIndex() const { return m_VideoDeviceIndex; }
    int MicDeviceIndex() const { return m_MicDeviceIndex; }
    int SpeakerDeviceIndex() const { return m_SpeakerDeviceIndex; }

    // The key of the proxy password's hex cipher: the element ProxyPasswordKey of ServerConfig.XML, by default the
    // key that files written so far were made with.
    QString ProxyPasswordKey() const { return m_ProxyPasswordKey; }
    static QString DefaultProxyPasswordKey();

    // --- wiring -----------------------------------------------------------------------------------------------------
    // Saving the connection settings is off while false (the client's SaveSettingsEnabled).
    bool SaveSettingsEnabled = true;
    // The host the server link uses now; the address setter acts only when the new text differs from it.
    std::function<QString()> CurrentServerHost;
    // ShareCamera changed; the client sends its media capabilities when logged in.
    std::function<void()> OnShareCameraChanged;
    // A settings file could not be read and was made again from its seed; the old one was moved to asidePath (empty
    // when it could not be moved). The user should hear that settings went back to their defaults.
    std::function<void(const QString &path, const QString &asidePath)> OnSettingsFileReset;

    // Run-at-logon entry and password store; replaceable for tests and other desktops.
    void SetAutostartEntry(std::unique_ptr<AutostartEntry> entry);
    AutostartEntry &Autostart();
    void SetPasswordStore(std::shared_ptr<SavedPasswordStore> store) { m_store = std::move(store); }
    SavedPasswordStore &PasswordStore() const;

private:
    SettingsXmlFile openMachineFile(const QString &fileName, const QString &target) const;
    SettingsXmlFile openClientConfig() const;
    void saveFile(SettingsXmlFile &file) const;
    void reportReset(const QString &path, const QString &error) const;
    // The installation's login server when the installation's file is newer than this user's copy.
    void takeInstallationLoginServer();
    void writeLoginedUsers(SettingsXmlFile &file) const;
    SettingsXmlFile openPersonalConfig() const;
    QString encryptProxyPassword(const QString &plain) const;
    QString decryptProxyPassword(const QString &hex) const;
    void applyAutostart(bool enabled);
    qsizetype indexOfLogin(const QString &name) const;

    QString m_LoginName;
    QString m_SavedPassword;
    bool m_HasSavedPassword = false;
    QString m_SavedPasswordOwner;
    int m_LoginState = 1;
    QString m_LeaveMessage;
    QList<TLoginUser> m_RememberedLogins;
    ProxySettings m_Proxy;

    bool m_AutoLogin = false;
    bool m_AutoStart = false;
    bool m_AutoConnect = false;
    int m_AutoConnectInterval = 60;
    int m_AutoConnectTimes = 0;
    int m_MainListenPort = 0;
    bool m_UsePort80 = false;
    bool m_UsePort443 = false;
    QString m_LoginServerAddress;
    int m_LoginServerPort = 0;
    QString m_CaServerAddress;
    int m_CaServerPort = 0;

    bool m_AutoLeave = false;
    int m_AutoLeaveInterval = 0;
    bool m_AutoBusy = false;
    bool m_ShareCamera = false;
    bool m_ShowRemark = true;

    int m_VideoDeviceIndex = 0;
    int m_MicDeviceIndex = 0;
    int m_SpeakerDeviceIndex = 0;

    QString m_ProxyPasswordKey;
    std::unique_ptr<AutostartEntry> m_autostart;
    std::shared_ptr<const TUserContext> m_userContext;
    std::shared_ptr<SavedPasswordStore> m_store;
};

} // namespace zam::settings
