#pragma once

// What the disk page needs of the main window: the messaging login it connects with.

#include <QString>

namespace zam::app::disk {

class IDiskPageServices
{
public:
    virtual ~IDiskPageServices() = default;
    virtual bool MessagingConnected() const = 0;
    // The disk server's port as the messaging server announced it; 0: no disk server.
    virtual int DiskServerPort() const = 0;
    // Sets the disk link's host, port and proxy from the messaging client before a connect.
    virtual void PrepareConnect() = 0;
    virtual QString LoginName() const = 0;
    virtual QString Password() const = 0;
};

class NullDiskPageServices : public IDiskPageServices
{
public:
    bool MessagingConnected() const override { return false; }
    int DiskServerPort() const override { return 0; }
    void PrepareConnect() override {}
    QString LoginName() const override { return {}; }
    QString Password() const override { return {}; }
};

} // namespace zam::app::disk
