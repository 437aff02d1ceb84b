/*
 * Loads the client's and the server's XML settings into members and writes changes back. A save
 * opens the file afresh, sets just the elements it owns and saves, so the other elements keep what
 * the file holds. Reading falls back from the user's copy to the installed seed, while saving goes
 * to the user's copy. Login passwords pass through the password store and are held here only in
 * their stored form; the proxy password is held in plain and encrypted when written, with a key
 * from the server settings, which are therefore loaded first. Load and save errors of these files
 * reach the caller as zam::Exception.
 */
#include "client/settings/ClientSettings.h"

#include "base/Exception.h"
#include "base/Logging.h"
#include "base/Paths.h"
#include "client/settings/ClientFolders.h"
#include "client/settings/ProxyPasswordCipher.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

namespace zam::settings {

namespace {

const QString kClientConfig = QStringLiteral("ClientConfig.XML");
const QString kServerConfig = QStringLiteral("ServerConfig.XML");

// Puts the bare file name before the message. It does not return, which is why the need functions
// below can go on after it without a result for the failed case.
[[noreturn]] void fail(const SettingsXmlFile &file, const QString &what)
{
    throw zam::Exception(QStringLiteral("%1: %2").arg(QFileInfo(file.path()).fileName(), what));
}

// For elements the file must have: a missing one ends the load with an exception. Optional
// elements are read with file.element and tested for null instead.
QDomElement need(const SettingsXmlFile &file, const QString &name)
{
    const QDomElement e = file.element(name);
    if (e.isNull())
        fail(file, QStringLiteral("element %1 missing").arg(name));
    return e;
}

bool needBool(const SettingsXmlFile &file, const QDomElement &e, const QString &attr = QStringLiteral("Value"))
{
    bool ok = false;
    const bool v = parseBool(e.attribute(attr), &ok);
    if (!ok)
        fail(file, QStringLiteral("%1/%2 is not True or False").arg(e.tagName(), attr));
    return v;
}

int needInt(const SettingsXmlFile &file, const QDomElement &e, const QString &attr = QStringLiteral("Value"))
{
    bool ok = false;
    const int v = parseInt(e.attribute(attr), &ok);
    if (!ok)
        fail(file, QStringLiteral("%1/%2 is not a number").arg(e.tagName(), attr));
    return v;
}

} // namespace

// The default key holds until LoadServerConfig has read the server settings.
TZamtrelClientSettings::TZamtrelClientSettings()
    : m_ProxyPasswordKey(DefaultProxyPasswordKey())
{
}

TZamtrelClientSettings::~TZamtrelClientSettings() = default;

QString TZamtrelClientSettings::DefaultProxyPasswordKey()
{
    return QStringLiteral("Kelvorandimet");
}

QString TZamtrelClientSettings::ClientConfigFile()
{
    // The place saves go to. The file need not exist yet; openMachineFile then reads the seed.
    return zam::paths::dataPath(QStringLiteral("XML/") + kClientConfig);
}

QString TZamtrelClientSettings::ServerConfigFile()
{
    return zam::paths::dataPath(QStringLiteral("XML/") + kServerConfig);
}

QString TZamtrelClientSettings::DeviceSettingsFile()
{
    // Unlike the two paths above, this is a path for reading and may name the installed seed.
    return zam::paths::readablePath(QStringLiteral("XML/Soviks.XML"));
}

QString TZamtrelClientSettings::PersonalConfigFile()
{
    return TZamtrelClientFolders::GetUserPath() + QStringLiteral("PersonalConfig.XML");
}

QString TZamtrelClientSettings::StrangersFile()
{
    return TZamtrelClientFolders::GetUserPath() + QStringLiteral("Strangers.XML");
}

QString TZamtrelClientSettings::UserPersonalConfigFile() const
{
    // With a user context the file is that login's own; without one it is that of the process-wide
    // last login, which another client in the process may have set.
    return m_userContext ? m_userContext->UserPath() + QStringLiteral("PersonalConfig.XML") : PersonalConfigFile();
}

QString TZamtrelClientSettings::UserStrangersFile() const
{
    return m_userContext ? m_userContext->UserPath() + QStringLiteral("Strangers.XML") : StrangersFile();
}

void TZamtrelClientSettings::SetAutostartEntry(std::unique_ptr<AutostartEntry> entry)
{
    // LoadClientConfig already works on the entry, so another one has to be set before the first
    // load. A null pointer makes Autostart create the default entry at its next use.
    m_autostart = std::move(entry);
}

AutostartEntry &TZamtrelClientSettings::Autostart()
{
    // Made on first use. The title also names the .desktop file, so with another title an entry
    // written earlier would no longer be found.
    if (!m_autostart)
        m_autostart = std::make_unique<AutostartEntry>(QStringLiteral("Zamtrel"));
    return *m_autostart;
}

SavedPasswordStore &TZamtrelClientSettings::PasswordStore() const
{
    // Made on first use, also from const callers such as DecryptPassword, hence the cast.
    if (!m_store)
        const_cast<TZamtrelClientSettings *>(this)->m_store = savedPasswordStore();
    return *m_store;
}

// --- files ---------------------------------------------------------------------------------------------------------

// The writable copy when there is one, else the seed; saving always goes to the writable copy.
SettingsXmlFile TZamtrelClientSettings::openMachineFile(const QString &fileName, const QString &target) const
{
    SettingsXmlFile file;
    const QString source = zam::paths::readablePath(QStringLiteral("XML/") + fileName);
    if (!file.load(source)) {
        // A damaged copy of ours must not keep the client from starting: it goes aside and the seed takes over.
        const QString seed = zam::paths::assetPath(QStringLiteral("XML/") + fileName);
        // With no copy of the user's own to set aside there is nothing to fall back to: either the
        // file that failed is the seed itself or it does not exist. Then the load fails for good.
        if (QFileInfo(source).absoluteFilePath() == QFileInfo(seed).absoluteFilePath() || !QFileInfo::exists(source))
            throw zam::Exception(QStringLiteral("%1: %2").arg(fileName, file.errorString()));
        // Called before the seed is loaded into the same object, while errorString still tells
        // about the damaged copy.
        reportReset(source, file.errorString());
        if (!file.load(seed))
            throw zam::Exception(QStringLiteral("%1: %2").arg(fileName, file.errorString()));
    }
    // The content may come from the seed, but from here on the object saves to the user's copy, so
    // the seed is not written.
    file.setPath(target);
    return file;
}

void TZamtrelClientSettings::reportReset(const QString &path, const QString &error) const
{
    // Gives the new path of the damaged file, or an empty string when it could not be moved; the
    // handler below gets that empty string too.
    const QString aside = SettingsXmlFile::setAside(path);
    qCWarning(lcClient).noquote() << QStringLiteral("settings file %1 could not be read (%2); %3, starting again from "
                                                    "the defaults")
                                         .arg(path, error,
                                              aside.isEmpty() ? QStringLiteral("it could not be moved aside")
                                                              : QStringLiteral("kept as %1").arg(aside));
    // The handler runs while the file is still being opened. No value of the seed has been read
    // yet, so it must not count on the settings being up to date.
    if (OnSettingsFileReset)
        OnSettingsFileReset(path, aside);
}

SettingsXmlFile TZamtrelClientSettings::openClientConfig() const
{
    return openMachineFile(kClientConfig, ClientConfigFile());
}

void TZamtrelClientSettings::saveFile(SettingsXmlFile &file) const
{
    // Callers change their members before they save, so after this exception the members hold the
    // new values and the file on disk the old ones.
    if (!file.save())
        throw zam::Exception(QStringLiteral("%1: %2").arg(QFileInfo(file.path()).fileName(), file.errorString()));
}

// --- machine configuration -----------------------------------------------------------------------------------------

void TZamtrelClientSettings::LoadServerConfig()
{
    // The values go straight into the members as they are read, not through locals as in
    // LoadClientConfig.
    const SettingsXmlFile file = openMachineFile(kServerConfig, ServerConfigFile());
    const QDomElement login = need(file, QStringLiteral("LoginServer"));
    m_LoginServerAddress = login.attribute(QStringLiteral("Address"));
    m_LoginServerPort = needInt(file, login, QStringLiteral("Port"));
    // Can replace the address and port just read, but not the CA server, which stays as the file
    // opened above has it.
    takeInstallationLoginServer();
    const QDomElement ca = need(file, QStringLiteral("CaServer"));
    m_CaServerAddress = ca.attribute(QStringLiteral("Address"));
    m_CaServerPort = needInt(file, ca, QStringLiteral("Port"));
    const QDomElement key = file.element(QStringLiteral("ProxyPasswordKey"));
    // A missing element and an empty value both mean the default key.
    m_ProxyPasswordKey = key.isNull() || key.attribute(QStringLiteral("Value")).isEmpty()
                             ? DefaultProxyPasswordKey()
                             : key.attribute(QStringLiteral("Value"));
}

void TZamtrelClientSettings::takeInstallationLoginServer()
{
    // The configuration wizard sets the login server in the installation's file. When it did so after this user's
    // own copy was last written, the installation's server holds: otherwise a copy made before would hide it.
    const QString seed = zam::paths::assetPath(QStringLiteral("XML/") + kServerConfig);
    const QString own = ServerConfigFile();
    const QFileInfo seedInfo(seed), ownInfo(own);
    // The installation's server is taken only when its file is strictly newer. With the own copy
    // saved at 10:00 and the seed changed at 10:05 the seed wins; once SaveServerConfig has
    // written the own copy at 10:10, the own copy holds again. Without an own copy the seed has
    // been read already.
    if (!ownInfo.exists() || !seedInfo.exists() || seedInfo.absoluteFilePath() == ownInfo.absoluteFilePath() ||
        seedInfo.lastModified() <= ownInfo.lastModified())
        return;
    SettingsXmlFile installation;
    // The own copy has given a usable server by now, so a seed that cannot be read or is
    // incomplete is passed over without an error.
    if (!installation.load(seed))
        return;
    const QDomElement login = installation.element(QStringLiteral("LoginServer"));
    bool ok = false;
    const int port = parseInt(login.attribute(QStringLiteral("Port")), &ok);
    // Address and port are checked before either is taken, so the two members come from the same
    // file.
    if (login.isNull() || login.attribute(QStringLiteral("Address")).isEmpty() || !ok)
        return;
    m_LoginServerAddress = login.attribute(QStringLiteral("Address"));
    m_LoginServerPort = port;
}

void TZamtrelClientSettings::LoadClientConfig()
{
    // Must come first: decrypting the proxy password below needs the key that this call reads.
    LoadServerConfig();
    const SettingsXmlFile file = openClientConfig();

    const QDomElement autoConnect = need(file, QStringLiteral("AutoConnect"));
    const bool autoConnectValue = needBool(file, autoConnect);
    const int times = needInt(file, autoConnect, QStringLiteral("Times"));

    const QDomElement proxy = need(file, QStringLiteral("ProxyServer"));
    // Filled as a local and copied to m_Proxy at the end, like the other values here, so an
    // exception half way does not leave a mix of old and new client settings.
    ProxySettings p;
    p.Type = needInt(file, proxy, QStringLiteral("Type"));
    p.Address = proxy.attribute(QStringLiteral("Address"));
    p.Port = needInt(file, proxy, QStringLiteral("Port"));
    p.UserName = proxy.attribute(QStringLiteral("UserName"));
    // Caught only to throw it again through fail, which adds the file name to the message.
    try {
        p.Password = decryptProxyPassword(proxy.attribute(QStringLiteral("Password")));
    } catch (const zam::Exception &e) {
        fail(file, e.message());
    }
    p.Domain = proxy.attribute(QStringLiteral("Domain"));

    const QString loginName = need(file, QStringLiteral("LoginName")).attribute(QStringLiteral("Value"));
    const QString savedPassword = need(file, QStringLiteral("Password")).attribute(QStringLiteral("Value"));
    const int loginState = needInt(file, need(file, QStringLiteral("LoginState")));
    const QString leaveMessage = need(file, QStringLiteral("LeaveMessage")).attribute(QStringLiteral("Value"));
    const bool autoLogin = needBool(file, need(file, QStringLiteral("AutoLogin")));
    const bool autoStart = needBool(file, need(file, QStringLiteral("AutoStart")));
    QList<TLoginUser> logins;
    const QDomElement users = need(file, QStringLiteral("LoginedUsers"));
    for (QDomElement u = users.firstChildElement(QStringLiteral("User")); !u.isNull();
         u = u.nextSiblingElement(QStringLiteral("User"))) {
        // The element's text is the login name. The attribute is the password as the store gave it
        // out and is kept in that form; DecryptPassword opens it when it is needed.
        logins.append({u.text(), u.attribute(QStringLiteral("Password"))});
    }
    const int listenPort = needInt(file, need(file, QStringLiteral("MainListenPort")));
    const bool port80 = needBool(file, need(file, QStringLiteral("UserPort80")));
    const bool port443 = needBool(file, need(file, QStringLiteral("UserPort443")));

    // Everything read: take it over at once, so a failed load leaves the previous values.
    // Reconnecting clients of one site should not all come back in the same second.
    m_AutoConnectInterval = QRandomGenerator::global()->bounded(60, 180);
    m_AutoConnectTimes = times;
    // bounded(60, 180) gives 60 to 179, so the interval is positive here and Times decides:
    // AutoConnect True with Times 0 comes out as false.
    m_AutoConnect = autoConnectValue && m_AutoConnectInterval > 0 && times > 0;
    m_Proxy = p;
    m_LoginName = loginName;
    m_SavedPassword = savedPassword;
    m_HasSavedPassword = !savedPassword.isEmpty();
    // The owner changes only together with a password; without one the earlier owner stays.
    if (m_HasSavedPassword)
        m_SavedPasswordOwner = loginName;
    m_LoginState = loginState;
    m_LeaveMessage = leaveMessage;
    // Logging in without the user needs a password, so the flag is dropped when none is saved,
    // whatever the file says.
    m_AutoLogin = autoLogin && m_HasSavedPassword;
    m_AutoStart = autoStart;
    m_RememberedLogins = logins;
    m_MainListenPort = listenPort;
    m_UsePort80 = port80;
    m_UsePort443 = port443;
    // Last, once all values are taken over: it brings the autostart entry on disk into line with
    // the setting.
    applyAutostart(m_AutoStart);
}

void TZamtrelClientSettings::SaveServerConfig()
{
    // Opened again so that the CA server and the proxy key are written back as they were; only the
    // login server's two attributes change.
    SettingsXmlFile file = openMachineFile(kServerConfig, ServerConfigFile());
    QDomElement login = file.ensureElement(QStringLiteral("LoginServer"));
    file.setAttribute(login, QStringLiteral("Address"), m_LoginServerAddress);
    file.setAttribute(login, QStringLiteral("Port"), QString::number(m_LoginServerPort));
    saveFile(file);
}

void TZamtrelClientSettings::SaveConnectionSettings()
{
    // Only this save looks at the switch. While it is off the connection setters change just the
    // members, and one later call writes them all; the login and autostart saves below write
    // regardless.
    if (!SaveSettingsEnabled)
        return;
    // Opened before the server settings are saved, so a client file that cannot be opened throws
    // before either file is changed.
    SettingsXmlFile file = openClientConfig();
    SaveServerConfig();
    QDomElement proxy = file.ensureElement(QStringLiteral("ProxyServer"));
    file.setAttribute(proxy, QStringLiteral("Type"), QString::number(m_Proxy.Type));
    file.setAttribute(proxy, QStringLiteral("Address"), m_Proxy.Address);
    file.setAttribute(proxy, QStringLiteral("Port"), QString::number(m_Proxy.Port));
    file.setAttribute(proxy, QStringLiteral("UserName"), m_Proxy.UserName);
    // Uses the key in m_ProxyPasswordKey; the next load can read the password back only if the
    // server settings give the same key.
    file.setAttribute(proxy, QStringLiteral("Password"), encryptProxyPassword(m_Proxy.Password));
    file.setAttribute(proxy, QStringLiteral("Domain"), m_Proxy.Domain);
    QDomElement autoConnect = file.ensureElement(QStringLiteral("AutoConnect"));
    file.setAttribute(autoConnect, QStringLiteral("Value"), boolText(m_AutoConnect));
    // LoadClientConfig does not read this back; it draws a new interval at each load.
    file.setAttribute(autoConnect, QStringLiteral("Interval"), QString::number(m_AutoConnectInterval));
    file.setAttribute(autoConnect, QStringLiteral("Times"), QString::number(m_AutoConnectTimes));
    file.setAttribute(file.ensureElement(QStringLiteral("MainListenPort")), QStringLiteral("Value"),
                      QString::number(m_MainListenPort));
    file.setAttribute(file.ensureElement(QStringLiteral("UserPort80")), QStringLiteral("Value"), boolText(m_UsePort80));
    file.setAttribute(file.ensureElement(QStringLiteral("UserPort443")), QStringLiteral("Value"),
                      boolText(m_UsePort443));
    saveFile(file);
}

void TZamtrelClientSettings::SaveAutoLogin()
{
    // Starts from the file, not from the members, so connection settings changed while
    // SaveSettingsEnabled is off are not written along with the flag.
    SettingsXmlFile file = openClientConfig();
    file.setAttribute(file.ensureElement(QStringLiteral("AutoLogin")), QStringLiteral("Value"), boolText(m_AutoLogin));
    saveFile(file);
}

void TZamtrelClientSettings::SaveAutoStart()
{
    SettingsXmlFile file = openClientConfig();
    file.setAttribute(file.ensureElement(QStringLiteral("AutoStart")), QStringLiteral("Value"), boolText(m_AutoStart));
    saveFile(file);
}

void TZamtrelClientSettings::ClearSavedPassword()
{
    // Only the current password goes. The remembered logins keep their own password texts, and the
    // store is not told to forget anything.
    m_SavedPassword.clear();
    m_HasSavedPassword = false;
    m_AutoLogin = false;
    SettingsXmlFile file = openClientConfig();
    file.setAttribute(file.ensureElement(QStringLiteral("Password")), QStringLiteral("Value"), QString());
    file.setAttribute(file.ensureElement(QStringLiteral("AutoLogin")), QStringLiteral("Value"), boolText(false));
    saveFile(file);
}

qsizetype TZamtrelClientSettings::indexOfLogin(const QString &name) const
{
    for (qsizetype i = 0; i < m_RememberedLogins.size(); ++i) {
        // The case of the name does not matter, so "Anna" and "anna" are one remembered login. The
        // result is -1 when there is none, and callers test for that before they use it as an
        // index.
        if (m_RememberedLogins[i].LoginName.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void TZamtrelClientSettings::writeLoginedUsers(SettingsXmlFile &file) const
{
    QDomElement users = file.ensureElement(QStringLiteral("LoginedUsers"));
    for (QDomElement u = users.firstChildElement(QStringLiteral("User")); !u.isNull();) {
        // Taken before the removal, because an element outside the tree has no next sibling and
        // the loop would end after the first one.
        const QDomElement next = u.nextSiblingElement(QStringLiteral("User"));
        users.removeChild(u);
        u = next;
    }
    // The list order is kept in the file; SaveLoginSettings puts the latest login at the end.
    for (const TLoginUser &login : m_RememberedLogins) {
        QDomElement u = file.document().createElement(QStringLiteral("User"));
        file.setAttribute(u, QStringLiteral("Password"), login.Password);
        SettingsXmlFile::setText(u, login.LoginName);
        users.appendChild(u);
    }
}

void TZamtrelClientSettings::RemoveLoginedUser(bool All, const QString &LoginName)
{
    SettingsXmlFile file = openClientConfig();
    QDomElement users = file.ensureElement(QStringLiteral("LoginedUsers"));
    // Collects the stored password texts of the removed logins, so that their keyring entries can
    // be dropped after the file is saved.
    QStringList dropped;
    if (All) {
        for (const TLoginUser &l : std::as_const(m_RememberedLogins))
            dropped << l.Password;
        // Asks for the first child anew each time, so no reference to a removed element is used.
        while (!users.firstChildElement(QStringLiteral("User")).isNull())
            users.removeChild(users.firstChildElement(QStringLiteral("User")));
        m_RememberedLogins.clear();
    } else {
        const QString name = LoginName.trimmed();
        for (QDomElement u = users.firstChildElement(QStringLiteral("User")); !u.isNull();
             u = u.nextSiblingElement(QStringLiteral("User"))) {
            if (u.text() == name) {
                dropped << u.attribute(QStringLiteral("Password"));
                users.removeChild(u);
                // The removed element no longer leads to its siblings, so the loop has to stop
                // here; at most one entry is taken out.
                break;
            }
        }
        const qsizetype i = indexOfLogin(name);
        if (i >= 0)
            m_RememberedLogins.removeAt(i);
        QDomElement current = file.ensureElement(QStringLiteral("LoginName"));
        // The forgotten login is also the one the login window starts with, so its password, leave
        // message and login state are reset along with the name.
        if (current.attribute(QStringLiteral("Value")) == name) {
            file.setAttribute(current, QStringLiteral("Value"), QString());
            file.setAttribute(file.ensureElement(QStringLiteral("Password")), QStringLiteral("Value"), QString());
            file.setAttribute(file.ensureElement(QStringLiteral("LeaveMessage")), QStringLiteral("Value"), QString());
            file.setAttribute(file.ensureElement(QStringLiteral("LoginState")), QStringLiteral("Value"),
                              QStringLiteral("1"));
            m_SavedPassword.clear();
        }
    }
    // Done on each path, also when the removed login is not the current one.
    m_HasSavedPassword = false;
    m_AutoLogin = false;
    file.setAttribute(file.ensureElement(QStringLiteral("AutoLogin")), QStringLiteral("Value"), boolText(false));
    // Saved before the keyring is touched: if this throws, the file on disk still names the
    // passwords and they can still be opened.
    saveFile(file);
    // A forgotten login leaves nothing behind in the keyring, unless the current saved password still uses it.
    const QString kept = file.element(QStringLiteral("Password")).attribute(QStringLiteral("Value"));
    for (const QString &text : std::as_const(dropped)) {
        // Logins without a saved password have an empty text and nothing to forget.
        if (!text.isEmpty() && text != kept)
            PasswordStore().forget(text);
    }
}

void TZamtrelClientSettings::SaveLoginSettings(const LoginSaveRequest &login)
{
    // Nothing at all is written in these cases, not even the login name, so what an earlier login
    // saved stays as it is.
    if (login.IsReconnect || login.KeepSavedPassword || login.PasswordIsDigest)
        return;
    SettingsXmlFile file = openClientConfig();
    file.setAttribute(file.ensureElement(QStringLiteral("LoginName")), QStringLiteral("Value"), login.LoginName);
    m_LoginName = login.LoginName;
    // Stays valid down to the end, since the list is not changed before the entry is moved or
    // replaced there.
    qsizetype index = indexOfLogin(login.LoginName);
    // A known login is copied with the spelling it was remembered with: after "Anna", a login as
    // "anna" writes "anna" as LoginName but keeps "Anna" in the list.
    TLoginUser record = index >= 0 ? m_RememberedLogins[index] : TLoginUser{login.LoginName, QString()};

    bool saved = false;
    // A password that is already saved is renewed even when the request does not ask to remember
    // it. To stop saving, ClearSavedPassword has to run first, as it resets the flag.
    if (login.RememberPassword || m_HasSavedPassword) {
        if (const auto text = PasswordStore().protect(login.LoginName, login.Password)) {
            m_SavedPassword = *text;
            m_SavedPasswordOwner = login.LoginName;
            record.Password = *text;
            saved = true;
        } else {
            // Better no saved password than one that cannot be opened again.
            qCWarning(lcClient) << "cannot keep the login password:" << PasswordStore().lastError();
        }
    }
    // Reached when nothing was to be saved and also when the store refused. Both end alike: no
    // saved password, and so no automatic login.
    if (!saved) {
        m_SavedPassword.clear();
        m_AutoLogin = false;
        file.setAttribute(file.ensureElement(QStringLiteral("AutoLogin")), QStringLiteral("Value"), boolText(false));
    }
    m_HasSavedPassword = saved;
    // Written on both paths: the new text, or the empty one that wipes the earlier password from
    // the file.
    file.setAttribute(file.ensureElement(QStringLiteral("Password")), QStringLiteral("Value"), m_SavedPassword);

    m_LoginState = login.LoginState;
    // The message is kept for state 2 alone; in other states an empty one replaces it, in the
    // member and in the file.
    m_LeaveMessage = login.LoginState == 2 ? login.LeaveMessage : QString();
    file.setAttribute(file.ensureElement(QStringLiteral("LoginState")), QStringLiteral("Value"),
                      QString::number(m_LoginState));
    file.setAttribute(file.ensureElement(QStringLiteral("LeaveMessage")), QStringLiteral("Value"), m_LeaveMessage);

    if (!login.AutoLoginAttempt) {
        // The record may be a copy that still carries the text of an earlier login.
        if (!m_HasSavedPassword)
            record.Password.clear();
        // Removing and appending moves the login to the end: from a, b, c a login as a gives b, c,
        // a.
        if (index >= 0)
            m_RememberedLogins.removeAt(index);
        m_RememberedLogins.append(record);
        writeLoginedUsers(file);
    } else if (index >= 0) {
        // An automatic login updates the record in memory only. The order stays, the User elements
        // are not rewritten, and an unknown login is not added.
        m_RememberedLogins[index] = record;
    }
    saveFile(file);
}

SavedPasswordResult TZamtrelClientSettings::DecryptPassword(const QString &Text) const
{
    // Text is the stored form, as protect returned it and the Password attributes hold it.
    return PasswordStore().reveal(Text);
}

// --- properties ----------------------------------------------------------------------------------------------------

void TZamtrelClientSettings::applyAutostart(bool enabled)
{
    // Writes only when the entry's presence differs from the setting, so an ordinary start leaves
    // the disk alone. An entry that exists is not compared, so one with another program path stays
    // as it is.
    if (Autostart().exists() != enabled)
        Autostart().apply(enabled);
}

void TZamtrelClientSettings::SetAutoLogin(bool value)
{
    // An unchanged value ends here and spares rewriting the file; the other setters do the same.
    if (value == m_AutoLogin)
        return;
    m_AutoLogin = value;
    SaveAutoLogin();
}

void TZamtrelClientSettings::SetAutoStart(bool value)
{
    if (value == m_AutoStart)
        return;
    m_AutoStart = value;
    // Calls apply directly, so the entry is written anew even if one exists. The result is not
    // looked at: the setting is saved whether or not the entry could be written.
    Autostart().apply(value);
    SaveAutoStart();
}

// Name is pasted into both the method and the m_ member, so the two must match. Each real change
// writes the server and the client file; to change several at once, turn SaveSettingsEnabled off
// and call SaveConnectionSettings once after turning it on again.
#define ZAM_CONNECTION_SETTER(Name, Type)                                                                              \
    void TZamtrelClientSettings::Set##Name(Type value)                                                                 \
    {                                                                                                                  \
        if (value == m_##Name)                                                                                         \
            return;                                                                                                    \
        m_##Name = value;                                                                                              \
        SaveConnectionSettings();                                                                                      \
    }

ZAM_CONNECTION_SETTER(AutoConnect, bool)
ZAM_CONNECTION_SETTER(AutoConnectInterval, int)
ZAM_CONNECTION_SETTER(AutoConnectTimes, int)
ZAM_CONNECTION_SETTER(MainListenPort, int)
ZAM_CONNECTION_SETTER(UsePort80, bool)
ZAM_CONNECTION_SETTER(UsePort443, bool)
ZAM_CONNECTION_SETTER(LoginServerPort, int)
#undef ZAM_CONNECTION_SETTER

void TZamtrelClientSettings::SetLoginServerAddress(const QString &value)
{
    // The host in use, when the callback is set, counts rather than the stored address: a value
    // equal to it is ignored even if m_LoginServerAddress differs. Host names do not depend on
    // case, so neither does the comparison.
    const QString current = CurrentServerHost ? CurrentServerHost() : m_LoginServerAddress;
    if (value.compare(current, Qt::CaseInsensitive) == 0)
        return;
    m_LoginServerAddress = value;
    SaveConnectionSettings();
}

void TZamtrelClientSettings::SetProxy(const ProxySettings &proxy)
{
    // Compared and stored as a whole, so changing type, address and user together costs one save.
    if (proxy == m_Proxy)
        return;
    m_Proxy = proxy;
    SaveConnectionSettings();
}

QString TZamtrelClientSettings::encryptProxyPassword(const QString &plain) const
{
    // An empty password is stored as an empty attribute without using the cipher, and
    // decryptProxyPassword turns it back into an empty one.
    return plain.isEmpty() ? QString() : ProxyPasswordEncrypt(plain, m_ProxyPasswordKey);
}

QString TZamtrelClientSettings::decryptProxyPassword(const QString &hex) const
{
    // The cipher can throw on a damaged text; LoadClientConfig catches that and names the file.
    return hex.isEmpty() ? QString() : ProxyPasswordDecrypt(hex, m_ProxyPasswordKey);
}

} // namespace zam::settings
