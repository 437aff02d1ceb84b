/*
 * Declares the adapter that lets the dialog work against an interface while the calls reach the
 * real client.
 */
#pragma once

#include "app/dialogs/register/RegistrationServices.h"

// Declared outside the namespace; the forward declaration is enough for a reference and spares
// includers the client's header.
class TZamtrelClient;

namespace zam::app {

// The registration dialog's view of the real protocol client.
class RegistrationClientAdapter : public IRegistrationClient
{
public:
    explicit RegistrationClientAdapter(TZamtrelClient &client) : m_client(client) {}
    void StartRegistration() override;
    void RegisterUser(const QString &loginName, const QString &password, const QString &displayName,
                      const QString &watchword, const QString &registerCode, int sex) override;
    void CancelRegistration() override;
    bool Registering() const override;
    QByteArray RegisterCodeImage() const override;
    QString RegisterCodeText() const override;
    QString WebRegistrationAddress() const override;
    void Login(const QString &loginName, const QString &password, bool savePassword) override;
    void SetAutoLogin(bool on) override;

private:
    // Held by reference and not owned: the client must outlive the adapter.
    TZamtrelClient &m_client;
};

} // namespace zam::app
