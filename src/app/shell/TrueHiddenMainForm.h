#pragma once

// The program's hidden mailbox. It never shows: it creates the main window, puts the program on the session bus
// (ShellBus) for other processes, and carries the login identity by which another start finds this instance.

#include "app/shell/MainForm.h"

#include <QDBusConnection>
#include <QObject>

#include <memory>

namespace zam::app {

class ShellBus;
class ShellRequests;

class TTrueHiddenMainForm : public QObject
{
    Q_OBJECT
public:
    TTrueHiddenMainForm(TMainForm::Environment env, IRequestUi &ui, QDBusConnection bus, QString userCachePath,
                        QObject *parent = nullptr);
    ~TTrueHiddenMainForm() override;

    // Creates the main window (raises when it cannot be built) and shows it when the machine settings say so.
    void Show();
    // After a successful login: the identity other instances look for.
    void LoginSucceeded(const QString &loginName);
    QString Identity() const;

    TMainForm *MainForm() const { return m_main.get(); }
    ShellBus *Bus() const { return m_bus.get(); }
    ShellRequests *Requests() const { return m_requests.get(); }

private:
    TMainForm::Environment m_env;
    IRequestUi &m_ui;
    QDBusConnection m_connection;
    QString m_userCachePath;
    std::unique_ptr<TMainForm> m_main;
    std::unique_ptr<ShellRequests> m_requests;
    std::unique_ptr<ShellBus> m_bus;
};

// The program: title, start-up wait, code-page tables, the hidden form and the event loop.
int ZamtrelMain(int argc, char **argv);

} // namespace zam::app
