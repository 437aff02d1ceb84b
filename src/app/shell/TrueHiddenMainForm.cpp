/*
 * Builds the main window, the request handler and the bus object in that order, and takes them
 * down in reverse. Nothing exists until Show is called; the constructor only stores what it will
 * need. Requests from the bus then pass through the handler to the main window, while activate and
 * quit go to the window directly.
 */
#include "app/shell/TrueHiddenMainForm.h"

#include "app/shell/ShellBus.h"
#include "app/shell/ShellLogging.h"
#include "app/shell/ShellRequests.h"
#include "app/shell/StartupArgs.h"

#include <QCoreApplication>

namespace zam::app {

TTrueHiddenMainForm::TTrueHiddenMainForm(TMainForm::Environment env, IRequestUi &ui, QDBusConnection bus,
                                         QString userCachePath, QObject *parent)
    : QObject(parent)
    , m_env(std::move(env))
    , m_ui(ui)
    , m_connection(std::move(bus))
    , m_userCachePath(std::move(userCachePath))
{
}

TTrueHiddenMainForm::~TTrueHiddenMainForm()
{
    // The bus objects go first: no request may reach a window that is being destroyed.
    m_bus.reset();
    m_requests.reset();
    m_main.reset();
}

void TTrueHiddenMainForm::Show()
{
    m_main = std::make_unique<TMainForm>(m_env);
    m_main->OnTerminate = [] { QCoreApplication::quit(); };
    m_requests =
        std::make_unique<ShellRequests>(m_env.client, m_env.state, m_env.chats, *m_main, m_ui, m_userCachePath);
    m_bus = std::make_unique<ShellBus>(m_connection, *m_requests);
    m_bus->OnActivate = [this] { m_main->actOpenMainForm(); };
    m_bus->OnQuit = [this] { m_main->QuitApplication(); };
    // Started last, so that a request arriving at once finds both callbacks set.
    m_bus->Start();
    if (m_main->Defaults().ShowMainFormOnStart)
        m_main->actOpenMainForm();
}

void TTrueHiddenMainForm::LoginSucceeded(const QString &loginName)
{
    // Before Show there is no bus object, and the name is dropped.
    if (m_bus)
        m_bus->SetIdentity(LoginIdentity(loginName));
}

QString TTrueHiddenMainForm::Identity() const
{
    return m_bus ? m_bus->Identity() : kInitialIdentity;
}

} // namespace zam::app
