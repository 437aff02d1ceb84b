#pragma once

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include "PyFake.h"
#include "base/TickClock.h"
#include "client/disk/NetWorkDiskClient.h"
#include "common/TestUtil.h"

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
