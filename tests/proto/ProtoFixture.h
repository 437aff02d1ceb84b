#pragma once

#include "settings/SettingsFixture.h"

#include "FakeServer.h"
#include "ProxyProcess.h"
#include "base/TickClock.h"
#include "client/assembly/ProtocolParts.h"
#include "client/core/UserDirectory.h"
#include "client/core/ZamtrelChatPart.h"
#include "client/core/ZamtrelClient.h"
#include "common/TestUtil.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <memory>

// Clients logged in to the messaging fake on loopback, with the protocol clock under the test's control.
class ProtoFixture : public SettingsFixture
{
protected:
    struct Side
    {
        std::unique_ptr<TZamtrelClient> client;
        TZamtrelProtocolParts *parts = nullptr;
        int friendLists = 0;
        int blacklists = 0;
        TUserDirectory &users() { return client->ChatPart().Core.Users; }
    };

    void SetUp() override
    {
        SettingsFixture::SetUp();
        clock = std::make_shared<zam::ManualTickClock>(5000, true);
        zam::setTickClock(clock);
        ASSERT_TRUE(fake.isRunning());
    }
    void TearDown() override
    {
        a.client.reset();
        b.client.reset();
        zam::setTickClock(std::make_shared<zam::SystemTickClock>());
        SettingsFixture::TearDown();
    }

    void addUser(const QString &login, QJsonObject extra = {})
    {
        extra.insert("cmd", "add_user");
        extra.insert("login", login);
        extra.insert("password", "pw");
        ASSERT_TRUE(fake.command(extra).value("ok").toBool()) << fake.log().toStdString();
    }

    // Logs the side in and waits for its friend list.
    void login(Side &s, const QString &name)
    {
        auto settings = makeSettings();
        settings->LoadClientConfig();
        settings->SetLoginServerAddress("127.0.0.1");
        settings->SetLoginServerPort(fake.port());
        settings->SetMainListenPort(ProxyProcess::freePort());
        settings->SetUsePort80(false);
        settings->SetUsePort443(false);
        s.client = std::make_unique<TZamtrelClient>(std::move(settings), false);
        s.parts = &TZamtrelProtocolParts::Attach(*s.client);
        s.client->OnGettedFriendList = [&s](QObject *) { ++s.friendLists; };
        s.client->OnGettedBlacklists = [&s](QObject *) { ++s.blacklists; };
        s.client->Login(name, "pw", 1, {});
        ASSERT_TRUE(zamtest::waitFor([&] { return s.friendLists > 0; }, 20000)) << fake.log().toStdString();
    }

    // Logs the side in and waits until the server's blacklist has arrived too. The client asks for it a pause after
    // the friend list, and its answer replaces the whole local blacklist: a test that edits the local lists itself
    // waits for it, or the late answer may undo the edit.
    void loginSettled(Side &s, const QString &name)
    {
        login(s, name);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(zamtest::waitFor([&] { return s.blacklists > 0; }, 20000)) << fake.log().toStdString();
    }

    QJsonObject command(const QJsonObject &c) { return fake.command(c); }

    // The requests a fake module decoded (its "<name>" control command), waiting until at least min are there.
    QJsonArray requests(const QString &name, int min = 1, int code = -1)
    {
        QJsonArray out;
        zamtest::waitFor(
            [&] {
                out = QJsonArray();
                for (const auto &v : fake.command({{"cmd", name}}).value("requests").toArray())
                    if (code < 0 || v.toObject().value("code").toInt() == code)
                        out << v;
                return out.size() >= min;
            },
            5000);
        return out;
    }

    // The fake's session of a logged-in user.
    int sessionOf(const QString &login)
    {
        for (const auto &v : fake.command({{"cmd", "sessions"}}).value("sessions").toArray()) {
            const QJsonObject o = v.toObject();
            if (o.value("state").toObject().value("user").toString().compare(login, Qt::CaseInsensitive) == 0)
                return o.value("id").toInt();
        }
        return -1;
    }

    zamtest::FakeServer fake;
    std::shared_ptr<zam::ManualTickClock> clock;
    Side a, b;
};
