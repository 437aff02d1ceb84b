/*
 * Passes the dialog's calls on to the protocol client and narrows its registration data to the few
 * values the dialog asks for. It keeps no state of its own, so each answer reflects the client at
 * the time of the call.
 */
#include "app/dialogs/register/RegistrationClientAdapter.h"

#include "client/core/ZamtrelClient.h"
#include "client/core/ZamtrelRegistration.h"
#include "client/settings/ClientSettings.h"

namespace zam::app {

void RegistrationClientAdapter::StartRegistration()
{
    m_client.StartRegistration();
}

void RegistrationClientAdapter::RegisterUser(const QString &loginName, const QString &password,
                                             const QString &displayName, const QString &watchword,
                                             const QString &registerCode, int sex)
{
    // The cast needs a chosen sex: -1 would turn into 255, but CheckRegistration refuses it before
    // the dialog gets here.
    m_client.RegisterUser(loginName, password, displayName, watchword, registerCode, uint8_t(sex));
}

void RegistrationClientAdapter::CancelRegistration()
{
    m_client.CancelRegistration();
}

bool RegistrationClientAdapter::Registering() const
{
    return m_client.Registering;
}

QByteArray RegistrationClientAdapter::RegisterCodeImage() const
{
    const auto &registration = m_client.Registration();
    // Empty bytes for a text code make the dialog's picture loading fail, which leads it to
    // RegisterCodeText().
    return registration.RegisterCodeIsText ? QByteArray() : registration.RegisterCodeImage.data();
}

QString RegistrationClientAdapter::RegisterCodeText() const
{
    return m_client.Registration().RegisterCodeText;
}

QString RegistrationClientAdapter::WebRegistrationAddress() const
{
    // The servers this client speaks to register in the program: they send no web registration page.
    return {};
}

void RegistrationClientAdapter::Login(const QString &loginName, const QString &password, bool savePassword)
{
    m_client.Login(loginName, password, 1, QString(), savePassword, false, false);
}

void RegistrationClientAdapter::SetAutoLogin(bool on)
{
    m_client.Settings().SetAutoLogin(on);
}

} // namespace zam::app
