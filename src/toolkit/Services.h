#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Services that run the installation's programs. A service belongs to a program only when its main command's
// program is that very file (arguments and quoting do not matter, a path that merely contains the file's path does
// not count).
namespace zam::tools {

class ServiceControl
{
public:
    virtual ~ServiceControl() = default;
    // Name of the first running service whose program is the file; empty when there is none or the service manager
    // cannot be reached.
    virtual QString serviceOf(const QString &program) = 0;
    // Stops the service and waits (up to waitMs) for it to be inactive; services that need it are stopped with it.
    virtual bool stopService(const QString &name, int waitMs = 10000) = 0;
    virtual bool startService(const QString &name) = 0;
    // True when the service manager answers.
    virtual bool available() = 0;
};

// systemd's manager on the system bus.
class SystemdServiceControl final : public ServiceControl
{
public:
    QString serviceOf(const QString &program) override;
    bool stopService(const QString &name, int waitMs = 10000) override;
    bool startService(const QString &name) override;
    bool available() override;
};

// A service manager in memory for tests: services are (name, program, running) records; every call is logged.
class MemoryServiceControl final : public ServiceControl
{
public:
    struct Service
    {
        QString name;
        QString program;
        bool running = true;
    };
    QList<Service> services;
    QStringList log; // "stop <name>", "start <name>"

    QString serviceOf(const QString &program) override;
    bool stopService(const QString &name, int waitMs = 10000) override;
    bool startService(const QString &name) override;
    bool available() override { return true; }
};

} // namespace zam::tools
