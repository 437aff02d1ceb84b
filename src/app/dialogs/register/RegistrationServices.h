#pragma once

// What the registration dialog uses of the protocol client and of the program around it. The program gives
// RegistrationClientAdapter over the real client; tests give fakes.

#include <QByteArray>
#include <QString>

namespace zam::app {

class IRegistrationClient
{
public:
    virtual ~IRegistrationClient() = default;
    virtual void StartRegistration() = 0;
    // Raises the client's exception (with its text) when the request cannot be sent.
    virtual void RegisterUser(const QString &loginName, const QString &password, const QString &displayName,
                              const QString &watchword, const QString &registerCode, int sex) = 0;
    virtual void CancelRegistration() = 0;
    virtual bool Registering() const = 0;
    // The check code the server sent: a picture, or (from servers that send it as text) its text.
    virtual QByteArray RegisterCodeImage() const = 0;
    virtual QString RegisterCodeText() const = 0;
    // The server's registration page when it asks for registration on the web; empty otherwise.
    virtual QString WebRegistrationAddress() const = 0;
    // Logs the new user in: online, no leave text, the password saved as asked, no saved password used.
    virtual void Login(const QString &loginName, const QString &password, bool savePassword) = 0;
    virtual void SetAutoLogin(bool on) = 0;
};

class IRegistrationServices
{
public:
    virtual ~IRegistrationServices() = default;
    // The installer download dialog for a newer client.
    virtual void ShowAutoUpdate(const QString &url) = 0;
    // Opens a web page in the user's browser.
    virtual void OpenWebPage(const QString &url) = 0;
    // After the dialog ends: the main window shows the login state again.
    virtual void RefreshLoginState() = 0;
};

} // namespace zam::app
