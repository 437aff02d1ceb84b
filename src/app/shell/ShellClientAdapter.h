#pragma once

#include "app/shell/ShellServices.h"

class TZamtrelClient;

namespace zam::app {

// IShellClient over the real protocol client, through its public members only.
class ShellClientAdapter : public IShellClient
{
public:
    explicit ShellClientAdapter(TZamtrelClient &client)
        : m_client(client)
    {
    }
    bool Connected() const override;
    bool Logined() const override;
    bool ReadyForChats() const override;
    QString OwnLoginName() const override;
    std::optional<QString> UserCaption(const QString &loginName) override;
    void RequestStrangerInfo(const QString &loginName) override;
    bool IsFriend(const QString &loginName) const override;
    bool EnterpriseMode() const override;
    void Logout() override;
    bool CanAutoLogin() const override;
    void AutoLogin() override;

private:
    TZamtrelClient &m_client;
};

} // namespace zam::app
