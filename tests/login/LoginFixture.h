/*
 * Gives login tests a client, a fake server with one ready account, and a log of what the client
 * reports. SetUp installs the manual clock before a test can build a client; makeClient then
 * creates one from prepared settings and hooks its callbacks, which append to the shared event
 * lists. Tests start a login, wait on those lists by prefix, and ask the fake what it received.
 */
#pragma once

#include "settings/SettingsFixture.h"

#include "FakeServer.h"
#include "base/TickClock.h"
#include "client/core/ZamtrelClient.h"
#include "client/core/ZamtrelLogin.h"
#include "client/core/ZamtrelRegistration.h"
#include "client/net/BlockingTCPClient.h"
#include "common/TestUtil.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <memory>

// A client wired to a fresh messaging fake, with its settings in the test's folders and the protocol clock under the
// test's control (every sleep on it moves it on, so 30 s timeouts and 60 s countdowns take milliseconds).
class LoginFixture : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        clock = std::make_shared<zam::ManualTickClock>(1000, true);
        zam::setTickClock(clock);
        ASSERT_TRUE(fake.isRunning());
        addUser(fake, "alice", "pw-alice", "Alice");
    }

    void TearDown() override
    {
        // The client goes first: its callbacks write into this fixture, and the members holding
        // the events would otherwise be destroyed before it. It also ends while the manual clock
        // is still installed.
        client.reset();
        zam::setTickClock(std::make_shared<zam::SystemTickClock>());
        SettingsFixture::TearDown();
    }

    static void addUser(zamtest::FakeServer &server, const QString &login, const QString &password,
                        const QString &display = {})
    {
        // A failed assertion returns from this helper only, so the calling test carries on with
        // the failure recorded.
        const QJsonObject answer =
            server.command({{"cmd", "add_user"}, {"login", login}, {"password", password}, {"display_name", display}});
        ASSERT_TRUE(answer.value("ok").toBool()) << server.log().toStdString();
    }

    // Settings pointing at the fake (or the given address list and port) before the client exists.
    std::unique_ptr<zam::settings::TZamtrelClientSettings> settingsFor(const QString &address, int port)
    {
        // The stored configuration is loaded first, so the values given here are set on top of it.
        auto s = makeSettings();
        s->LoadClientConfig();
        s->SetLoginServerAddress(address);
        s->SetLoginServerPort(port);
        s->SetMainListenPort(0);
        s->SetUsePort80(false);
        s->SetUsePort443(false);
        return s;
    }

    void makeClient(std::unique_ptr<zam::settings::TZamtrelClientSettings> s = {})
    {
        if (!s)
            s = settingsFor("127.0.0.1", fake.port());
        // When a client already exists, the new one is built before the old one is destroyed.
        // Clearing the lists afterwards drops whatever the old one reported on its way out.
        client = std::make_unique<TZamtrelClient>(std::move(s), false);
        events.clear();
        countdown.clear();
        record();
    }

    // Every event of the login, as "Name" or "Name:detail", in firing order.
    void record()
    {
        TZamtrelClient &c = *client;
        c.OnLoginStateChanged = [this](QObject *) { events << "StateChanged"; };
        c.OnLoginResult = [this](QObject *, TZamtrelLoginResultType t, const QString &m) {
            events << QStringLiteral("Result:%1:%2").arg(int(t)).arg(m);
        };
        c.OnLoginFailed = [this](QObject *, const std::exception &e) { events << "Failed:" + exceptionText(e); };
        c.OnRegFailed = [this](QObject *, const std::exception &e) { events << "RegFailed:" + exceptionText(e); };
        c.OnDisconnected = [this](QObject *) { events << "Disconnected"; };
        c.OnBeDropped = [this](QObject *, const QString &why) { events << "Dropped:" + why; };
        c.OnReConnectExecute = [this](QObject *, int s) { countdown << s; };
    }

    // Matches from the start of the text: "Result:" accepts every outcome, "Result:0" a successful
    // one, and "Failed:" does not match "RegFailed:". Events stay until cleared, so an earlier
    // match satisfies the wait at once.
    bool waitEvent(const QString &prefix, int timeoutMs = 15000)
    {
        return zamtest::waitFor(
            [&] {
                for (const QString &e : events)
                    if (e.startsWith(prefix))
                        return true;
                return false;
            },
            timeoutMs);
    }

    // Tells a repeated event from an old one: after a second login without clearing, wait for a
    // count of 2.
    int countEvents(const QString &prefix) const
    {
        int n = 0;
        for (const QString &e : events)
            n += e.startsWith(prefix) ? 1 : 0;
        return n;
    }

    // Frames of one code the fake received, in order.
    static QList<zamtest::FakeServer::Frame> framesOf(zamtest::FakeServer &server, uint8_t code, int session = 0)
    {
        QList<zamtest::FakeServer::Frame> out;
        for (const auto &f : server.received(0, session, 0))
            if (f.code == code)
                out << f;
        return out;
    }

    // The login the fake parsed on its latest session.
    static QJsonObject lastLogin(zamtest::FakeServer &server)
    {
        // Later sessions overwrite earlier ones, and those without a parsed login are skipped. The
        // result is empty when there is none.
        const QJsonArray sessions = server.command({{"cmd", "sessions"}}).value("sessions").toArray();
        QJsonObject login;
        for (const auto &s : sessions)
            if (s.toObject().value("state").toObject().contains("login"))
                login = s.toObject().value("state").toObject().value("login").toObject();
        return login;
    }

    // Waits for any result, a refusal included, so tests that need success must check it
    // themselves.
    void loginAlice(int state = 1, const QString &leave = {})
    {
        client->Login("alice", "pw-alice", state, leave);
        ASSERT_TRUE(waitEvent("Result:")) << events.join(' ').toStdString() << fake.log().toStdString();
    }

    // Declared before the client, so it is destroyed after it.
    zamtest::FakeServer fake;
    std::shared_ptr<zam::ManualTickClock> clock;
    std::unique_ptr<TZamtrelClient> client;
    QStringList events;
    QList<int> countdown;
};
