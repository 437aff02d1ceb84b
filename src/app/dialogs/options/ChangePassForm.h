#pragma once

// The window that changes the login password on the server: it checks the three fields, sends the change through
// the client and waits up to 30 seconds for the answer, counting down on its OK button. The passwords go to the
// client only (which sends their digests); nothing here keeps or logs them.

#include "app/dialogs/options/ModalSkinForm.h"

#include <QTimer>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;

namespace zam {
class TZamtrelButton;
}

namespace zam::app {
class IUserNotices;
}

namespace zam::app::options {

// What the password window needs of the protocol client.
class IPasswordClient
{
public:
    virtual ~IPasswordClient() = default;
    // Sends the change; raises zam::Exception ("必须先登录") while the client is not logged in and connected.
    virtual void ChangePassword(const QString &oldPassword, const QString &newPassword) = 0;
};

// A one-second beat the countdown runs on; tests drive it by hand.
class ISecondTicker
{
public:
    virtual ~ISecondTicker() = default;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual bool Active() const = 0;
    std::function<void()> OnTick;
};

class QtSecondTicker : public ISecondTicker
{
public:
    QtSecondTicker();
    void Start() override { m_timer.start(); }
    void Stop() override { m_timer.stop(); }
    bool Active() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

class TChangePassForm : public ModalSkinForm
{
    Q_OBJECT
public:
    static constexpr int ChangePasswordTimeout = 30; // seconds

    // ticker may be null: a real one-second timer is used.
    TChangePassForm(IPasswordClient &client, IUserNotices &notices, std::unique_ptr<ISecondTicker> ticker = {},
                    QWidget *parent = nullptr);
    ~TChangePassForm() override;

    // The client's answer (its OnChangePasswordResult); the text is not used.
    void ChangePasswordResult(bool success, const QString &text);
    void ChangeSkinColor(TColor Color) override;

    bool Waiting() const;
    int WaitSeconds() const { return m_waitSeconds; }
    ISecondTicker &Ticker() { return *m_ticker; }

    QLineEdit *edOldPassword = nullptr, *edPassword = nullptr, *edConfirmPassword = nullptr;
    TZamtrelButton *btOK = nullptr, *btCancel = nullptr;

    void btOKClick();

protected:
    bool CanClose() override;

private:
    void tick();
    void idle();

    IPasswordClient &m_client;
    IUserNotices &m_notices;
    std::unique_ptr<ISecondTicker> m_ticker;
    bool m_resultArrived = false;
    int m_waitSeconds = 0;
    QWidget *m_panel = nullptr;
};

} // namespace zam::app::options
