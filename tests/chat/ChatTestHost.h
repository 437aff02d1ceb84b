#pragma once

#include "base/TickClock.h"
#include "client/core/ChatCore.h"
#include "client/core/ChatHost.h"
#include "client/core/ZamtrelClientEvents.h"
#include "client/protocol/CommandDispatcher.h"
#include "client/protocol/MessageFrame.h"

#include <QObject>

#include <memory>
#include <mutex>

// A host for the chat parts without a server: frames sent on the "server link" are recorded, frames "from the
// server" are fed through the parts' own handler table.
class ChatTestHost : public IZamtrelChatHost
{
public:
    struct EventTable : TZamtrelClientEvents
    {
        explicit EventTable(QObject *sender)
            : TZamtrelClientEvents(sender)
        {
        }
    };

    explicit ChatTestHost(const QString &own = QStringLiteral("me"))
        : own(own)
        , events(&sender)
        , core(*this)
    {
        core.RegisterHandlers(index);
    }
    ~ChatTestHost() override { core.ConnectionLost(); }

    // Feeds one server frame (code and payload) through the handler table.
    void feed(uint8_t code, const QByteArray &payload)
    {
        const QByteArray f = frame(code, payload);
        zam::CommandDispatcher d(index);
        d.Dispatch(f.constData(), int(f.size()), nullptr);
    }
    static QByteArray frame(uint8_t code, const QByteArray &payload)
    {
        return zam::MessageFrameWriter(code).bytes(payload).frame();
    }
    // Frames sent so far with this code (payload only).
    QList<QByteArray> sent(uint8_t code) const
    {
        std::lock_guard lock(mutex);
        QList<QByteArray> out;
        for (const QByteArray &f : frames) {
            if (uint8_t(f[0]) == code)
                out << f.mid(3);
        }
        return out;
    }
    void clearSent()
    {
        std::lock_guard lock(mutex);
        frames.clear();
    }

    TZamtrelClientEvents &Events() override { return events; }
    QObject *EventSender() const override { return const_cast<QObject *>(&sender); }
    void RemovedUser(const QString &loginName) override { removed << loginName; }
    TChatCore &Chat() override { return core; }
    QString OwnLoginName() const override { return own; }
    void SetOwnLoginName(const QString &name) override { own = name; }
    QString DomainPrefix() const override { return prefix; }
    bool IsOnline() const override { return online; }
    void SendServerFrame(const QByteArray &f) override
    {
        std::lock_guard lock(mutex);
        frames << f;
    }
    void DropServerLink() override
    {
        ++drops;
        online = false;
    }
    QList<uint16_t> ListenerPorts() const override { return ports; }
    QString LocalAddressText() const override { return QStringLiteral("127.0.0.1"); }
    zam::TProxy ProxySettings() const override { return {}; }
    QStringList LoadStrangerNames() const override { return strangers; }
    void SaveStrangerNames(const QStringList &names) override { strangers = names; }
    uint8_t ChosenLoginState() const override { return 1; }
    QString ChosenLeaveMessage() const override { return {}; }

    QString own;
    QString prefix;
    std::atomic<bool> online{true};
    std::atomic<int> drops{0};
    QList<uint16_t> ports;
    QStringList removed;
    QStringList strangers; // the kept stranger names
    QObject sender;
    EventTable events;
    zam::CommandIndex index;
    mutable std::mutex mutex;
    QList<QByteArray> frames;
    TChatCore core;
};

// Puts a manual clock in place for one test and the system clock back after it.
struct ManualClockScope
{
    explicit ManualClockScope(uint32_t start = 100000)
        : clock(std::make_shared<zam::ManualTickClock>(start, false))
    {
        zam::setTickClock(clock);
    }
    ~ManualClockScope() { zam::setTickClock(std::make_shared<zam::SystemTickClock>()); }
    std::shared_ptr<zam::ManualTickClock> clock;
};
