#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QThread>

#include <atomic>

#include "PyFake.h"
#include "base/TickClock.h"
#include "client/disk/NetWorkDiskClient.h"
#include "common/TestUtil.h"

// A manual clock that tells when the main thread looked at it. The client's watchdog reads the clock first thing at
// each of its polls, and nothing else of a client that neither sends nor receives reads it on the main thread: a read
// after an advance shows that a whole poll has seen the new time (the test runs on the same thread).
class PollWatchedClock : public zam::ManualTickClock
{
public:
    using ManualTickClock::ManualTickClock;
    uint32_t ticks() override
    {
        if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
            ++m_mainReads;
        return ManualTickClock::ticks();
    }
    // Advances the clock, then waits until a poll has run with the new time.
    bool advanceAndWaitForPoll(uint32_t ms)
    {
        advance(ms);
        const int before = m_mainReads.load();
        return zamtest::waitFor([&] { return m_mainReads.load() > before; }, 10000);
    }

private:
    std::atomic<int> m_mainReads{0};
};

// A disk client against the loopback disk server, with helpers to log in, open folders and script the server.
class DiskClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fake = std::make_unique<zamtest::PyFake>("disk_server.py");
        ASSERT_TRUE(fake->ok());
        client = std::make_unique<zam::disk::TZamtrelNetWorkDiskClient>();
        client->InternalVersion = 0x00010001;
        client->Link().SetHost("127.0.0.1");
        client->Link().SetPort(fake->port(0));
        client->OnLoginResult = [this](zam::disk::TZamtrelNetWorkDiskClient *, uint8_t r) { loginResult = r; };
        client->OnLoginFailed = [this](zam::disk::TZamtrelNetWorkDiskClient *, const QString &e) { loginError = e; };
        client->OnDirectoryListReady = [this](zam::disk::TZamtrelNetWorkDiskClient *) { ++listReady; };
        client->OnConnectStateChanged = [this](zam::disk::TZamtrelNetWorkDiskClient *) { ++stateChanges; };
    }

    void TearDown() override
    {
        client.reset();
        zam::setTickClock(std::make_shared<zam::SystemTickClock>());
    }

    QJsonObject cmd(QJsonObject c) { return fake->command(c); }
    // A request and its answer on the login's link. When it returns true, whatever the client sent before is at the
    // server, and whatever the server sent before was handled by the client: the check after it sees all of that.
    bool roundTrip()
    {
        bool answered = false;
        const auto previous = client->OnGettedUsedSpaceSize;
        client->OnGettedUsedSpaceSize = [&](zam::disk::TZamtrelNetWorkDiskClient *c) {
            answered = true;
            if (previous)
                previous(c);
        };
        client->RequestUsedSpaceSize();
        const bool ok = zamtest::waitFor([&] { return answered; }, 10000);
        client->OnGettedUsedSpaceSize = previous;
        return ok;
    }
    uint32_t mkdir(uint32_t parent, const QString &name)
    {
        return cmd({{"op", "mkdir"}, {"parent", int(parent)}, {"name", name}}).value("id").toInt();
    }
    uint32_t addFile(uint32_t dir, const QString &name, qint64 size)
    {
        return cmd({{"op", "addfile"}, {"dir", int(dir)}, {"name", name}, {"size", size}}).value("id").toInt();
    }
    QList<int> receivedCommands()
    {
        QList<int> out;
        for (const auto &f : cmd({{"op", "received"}}).value("frames").toArray())
            out << f.toArray().at(0).toInt();
        return out;
    }

    bool login(const QString &user = "alice", const QString &password = "secret")
    {
        loginResult = -1;
        client->Login(user, password);
        return zamtest::waitFor([&] { return loginResult >= 0 || !loginError.isEmpty(); }, 20000) && client->LoggedIn();
    }

    // Opens a directory and waits until it is shown.
    bool open(zam::disk::TZamtrelNetWorkDiskDirectory *dir)
    {
        const int before = listReady;
        client->OpenDirectory(dir);
        return zamtest::waitFor([&] { return listReady > before; }, 10000) && client->CurrentDirectory() == dir;
    }

    zam::disk::TZamtrelNetWorkDiskDirectory *child(zam::disk::TZamtrelNetWorkDiskDirectory *dir, const QString &name)
    {
        for (const auto &d : dir->Directories) {
            if (d->Name == name)
                return d.get();
        }
        return nullptr;
    }

    std::unique_ptr<zamtest::PyFake> fake;
    std::unique_ptr<zam::disk::TZamtrelNetWorkDiskClient> client;
    int loginResult = -1;
    QString loginError;
    int listReady = 0;
    int stateChanges = 0;
};
