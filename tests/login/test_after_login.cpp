// What the client asks and tells the server after its login and friend list, and settings that act while logged in.
#include "LoginFixture.h"

#include "base/Digests.h"
#include "client/core/ZamtrelChatPart.h"
#include "client/protocol/CommandCodes.h"

#include <QJsonArray>

#include <chrono>

using namespace zam;
using zamtest::waitFor;

namespace {

struct Request
{
    int code;
    QByteArray payload;
    double ms;
};

QList<Request> requestsOf(zamtest::FakeServer &server)
{
    QList<Request> out;
    for (const auto &r : server.command({{"cmd", "request_log"}}).value("requests").toArray()) {
        const QJsonObject o = r.toObject();
        out.append({o.value("code").toInt(), QByteArray::fromHex(o.value("payload").toString().toLatin1()),
                    o.value("ms").toDouble()});
    }
    return out;
}

QList<int> codesOf(const QList<Request> &requests)
{
    QList<int> codes;
    for (const Request &r : requests)
        codes << r.code;
    return codes;
}

} // namespace

class AfterLogin : public LoginFixture
{
};

TEST_F(AfterLogin, TheFriendListIsFollowedByPacedRequestsAndCameraChangesAreTold)
{
    makeClient();
    client->Registration().HasCamera = true;
    client->Registration().HasMicrophone = true;
    int lists = 0;
    double listMs = 0; // on CLOCK_MONOTONIC, the clock the fake stamps arrivals with
    client->OnGettedFriendList = [&](QObject *) {
        ++lists;
        listMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
    loginAlice();
    ASSERT_TRUE(waitFor([&] { return requestsOf(fake).size() >= 4; }, 10000)) << fake.log().toStdString();
    EXPECT_EQ(lists, 1);
    const QList<Request> got = requestsOf(fake);
    ASSERT_EQ(codesOf(got),
              (QList<int>{cmd::GetRelayPort, cmd::MediaCapabilities, cmd::GetBlacklists, cmd::GetWebTabs}));
    EXPECT_EQ(got[0].payload, QByteArray("\x01", 1)) << "46 asks for the relay port";
    ASSERT_TRUE(client->Settings().ShareCamera());
    EXPECT_EQ(got[1].payload, QByteArray("\x01\x01", 2)) << "camera shared, microphone present";
    EXPECT_TRUE(got[2].payload.isEmpty());
    EXPECT_TRUE(got[3].payload.isEmpty());
    // A pause of 100 ms after each request. Arrival gaps at a busy fake prove nothing, but the last request cannot
    // arrive before both pauses have passed since the friend list was handled here; the bound leaves some slack.
    EXPECT_GE(got[3].ms - listMs, 150.0);

    // Withdrawing the camera while logged in is told at once; so is a new look at the devices.
    client->Settings().SetShareCamera(false);
    ASSERT_TRUE(waitFor([&] { return requestsOf(fake).size() >= 5; }));
    EXPECT_EQ(requestsOf(fake)[4].code, cmd::MediaCapabilities);
    EXPECT_EQ(requestsOf(fake)[4].payload, QByteArray("\x00\x01", 2));
    client->Registration().DetectMediaDevices();
    ASSERT_TRUE(waitFor([&] { return requestsOf(fake).size() >= 6; }));
    EXPECT_EQ(requestsOf(fake)[5].code, cmd::MediaCapabilities);
}

TEST_F(AfterLogin, AutomaticStateSettingsActWhileLoggedIn)
{
    makeClient();
    loginAlice();
    ASSERT_TRUE(waitFor([&] { return client->ChatPart().Core.Housekeeping.Running(); }));
    THousekeeping &hk = client->ChatPart().Core.Housekeeping;
    client->Settings().SetAutoLeaveInterval(7);
    client->Settings().SetAutoLeave(!client->Settings().AutoLeave());
    client->Settings().SetAutoBusy(!client->Settings().AutoBusy());
    hk.AutoStateStep();
    EXPECT_EQ(hk.AutoLeave, client->Settings().AutoLeave());
    EXPECT_EQ(hk.AutoLeaveInterval, 7);
    EXPECT_EQ(hk.AutoBusy, client->Settings().AutoBusy());
}

TEST_F(AfterLogin, ALoginThatKeepsTheSavedPasswordNoLongerCountsItAsSaved)
{
    makeClient();
    client->Login("alice", "pw-alice", 1, {}, true);
    ASSERT_TRUE(waitEvent("Result:0"));
    ASSERT_TRUE(client->Settings().HasSavedPassword());
    const QString stored = client->Settings().SavedPassword();
    client->Logout();
    events.clear();
    client->Login("alice", StringToMD5Hex(QStringLiteral("pw-alice")), 1, {}, false, true);
    EXPECT_FALSE(client->Settings().HasSavedPassword());
    ASSERT_TRUE(waitEvent("Result:0", 15000));
    // The file keeps what it held: the login with a kept password saves nothing.
    auto reread = makeSettings();
    reread->LoadClientConfig();
    EXPECT_EQ(reread->SavedPassword(), stored);
}
