#include <gtest/gtest.h>

#include <QFile>
#include <QObject>
#include <QTemporaryDir>

#include <set>

#include "base/Exception.h"
#include "base/Paths.h"
#include "client/core/SendFileRequestInfo.h"
#include "client/core/ZamtrelClientEvents.h"
#include "client/settings/ClientFolders.h"
#include "client/settings/UserInfoCache.h"
#include "common/TestUtil.h"

namespace {

zam::settings::TUserInfoCacheFields named(const QString &login, const QString &display)
{
    zam::settings::TUserInfoCacheFields f;
    f.LoginName = login;
    f.DisplayName = display;
    return f;
}

// The way the protocol client holds its event table.
class EventClient : public QObject, public TZamtrelClientEvents
{
public:
    EventClient()
        : TZamtrelClientEvents(this)
    {
    }
    using TZamtrelClientEvents::fire;
    using TZamtrelClientEvents::fireOnRegFailed;
    using TZamtrelClientEvents::fireOnRegResult;
    using TZamtrelClientEvents::fireOnRemovedUser;
};

} // namespace

TEST(ClientEvents, HandlersGetTheClientAsSenderAndTheirArguments)
{
    EventClient client;
    // Nothing assigned: firing is a no-op.
    client.fire(client.OnLoginResult, rtOther, QString("x"));
    client.fire(client.OnDisconnected);

    QObject *sender = nullptr;
    TZamtrelLoginResultType type = rtLoginOK;
    QString message;
    client.OnLoginResult = [&](QObject *s, TZamtrelLoginResultType t, const QString &m) {
        sender = s;
        type = t;
        message = m;
    };
    client.fire(client.OnLoginResult, rtMustUpdate, QString::fromUtf8("请升级"));
    EXPECT_EQ(sender, &client);
    EXPECT_EQ(type, rtMustUpdate);
    EXPECT_EQ(message, QString::fromUtf8("请升级"));

    // A file offer is handed over: the handler may keep it after the event.
    std::shared_ptr<TSendFileRequestInfo> kept;
    client.OnGettedSendFileRequest = [&](QObject *, std::shared_ptr<TSendFileRequestInfo> info) { kept = info; };
    client.fire(client.OnGettedSendFileRequest,
                std::make_shared<TSendFileRequestInfo>("ann", 1, 77, 1234, "a.png", QString(32, 'f'), ""));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->LoginName, "ann");
    EXPECT_EQ(kept->OppositeID, 77u);
    EXPECT_EQ(kept->FileSize, 1234);

    // "var" parameters come back to the firing code.
    client.OnPleaseUploadTeamFace = [](QObject *, const QString &md5, QString &fileName) { fileName = md5 + ".gif"; };
    QString fileName;
    client.fire(client.OnPleaseUploadTeamFace, QString("abc"), fileName);
    EXPECT_EQ(fileName, "abc.gif");
}

// Marks whether the closure that holds it still exists: the set of live marks is outside the closure.
struct LiveMark
{
    static std::set<const LiveMark *> &live()
    {
        static std::set<const LiveMark *> marks;
        return marks;
    }
    LiveMark() { live().insert(this); }
    LiveMark(const LiveMark &) { live().insert(this); }
    ~LiveMark() { live().erase(this); }
    bool alive() const { return live().count(this) > 0; }
};

// Dialogs borrow an event and put the old handler back, sometimes from inside their own handler.
TEST(ClientEvents, AHandlerMayReplaceItselfWhileRunning)
{
    EventClient client;
    int outer = 0;
    bool aliveAfterReplace = false;
    TNotifyEvent original = [&](QObject *) { ++outer; };
    client.OnGettedFriendList = [&, mark = LiveMark()](QObject *) {
        client.OnGettedFriendList = original;
        aliveAfterReplace = mark.alive();
    };
    client.fire(client.OnGettedFriendList);
    EXPECT_TRUE(aliveAfterReplace);
    client.fire(client.OnGettedFriendList);
    EXPECT_EQ(outer, 1);
}

TEST(ClientEvents, RegistrationEventsAreFollowedByAStateChange)
{
    EventClient client;
    QStringList order;
    client.OnRegResult = [&](QObject *, const QString &name, TZamtrelRegResultType t, const QString &) {
        order << QString("result %1 %2").arg(name).arg(int(t));
    };
    client.OnRegFailed = [&](QObject *, const std::exception &e) { order << "failed " + exceptionText(e); };
    client.OnLoginStateChanged = [&](QObject *) { order << "state"; };
    client.fireOnRegResult("ann", rgLoginNameExist, "taken");
    client.fireOnRegFailed(zam::Exception(QString::fromUtf8("连接已断开")));
    client.fireOnRegFailed(std::runtime_error("socket"));
    EXPECT_EQ(order, (QStringList{"result ann 4", "state", QString::fromUtf8("failed 连接已断开"), "state",
                                  "failed socket", "state"}));
}

TEST(ClientEvents, RemovedUserLosesItsCachedInformationAfterTheEvent)
{
    QTemporaryDir dir;
    zam::paths::setDataRoot(dir.path());
    TZamtrelClientFolders::SetCurrentLoginName("me");
    ASSERT_TRUE(zam::settings::SaveUserInfoCache("bob", named("bob", "Bob")));
    ASSERT_TRUE(zam::settings::SaveUserExInfoCache("bob", {}));
    ASSERT_TRUE(zam::settings::SaveUserInfoCache("ann", named("ann", "Ann")));

    EventClient client;
    bool filesDuringEvent = false;
    client.OnRemovedUser = [&](QObject *, const QString &name) {
        filesDuringEvent = QFile::exists(zam::settings::UserInfoCacheFile(name)) &&
                           QFile::exists(zam::settings::UserExInfoCacheFile(name));
    };
    client.fireOnRemovedUser("bob");
    EXPECT_TRUE(filesDuringEvent);
    EXPECT_FALSE(QFile::exists(zam::settings::UserInfoCacheFile("bob")));
    EXPECT_FALSE(QFile::exists(zam::settings::UserExInfoCacheFile("bob")));
    EXPECT_TRUE(QFile::exists(zam::settings::UserInfoCacheFile("ann")));
    // Nothing cached and no handler: still fine.
    client.OnRemovedUser = nullptr;
    client.fireOnRemovedUser("nobody");
}

TEST(ClientEvents, AThrowingHandlerIsCaughtAndLoggedAtTheFireAndTheNextEventRuns)
{
    EventClient client;
    int after = 0;
    client.OnDisconnected = [](QObject *) { throw std::runtime_error("handler broke"); };
    client.OnLoginStateChanged = [&](QObject *) { ++after; };
    EXPECT_NO_THROW(client.fire(client.OnDisconnected));
    client.fire(client.OnLoginStateChanged);
    EXPECT_EQ(after, 1);
}

TEST(ClientEvents, ADialogThatBorrowsAnEventPutsTheOldHandlerBackWhileItsOwnRuns)
{
    EventClient client;
    QStringList calls;
    client.OnLoginStateChanged = [&](QObject *) { calls << "window"; };
    // The borrowing dialog: saves the handler, installs its own, and restores the old one from inside its own call.
    TNotifyEvent saved = client.OnLoginStateChanged;
    client.OnLoginStateChanged = [&](QObject *s) {
        calls << "dialog";
        client.OnLoginStateChanged = saved;
        saved(s);
    };
    client.fire(client.OnLoginStateChanged);
    client.fire(client.OnLoginStateChanged);
    EXPECT_EQ(calls, (QStringList{"dialog", "window", "window"}));
}
