// Uploads asked for by a team's web page: the scripts the page gets, the stop, and the team's notice.

#include "app/chat/files/TeamUploadMission.h"
#include "common/TestUtil.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace zam::app::disk;

namespace {

// Stands in for the page and the server: each request goes into a list as text, so that a test can
// compare the whole sequence. A script is stored before pageWorks decides the answer, so one that
// the page failed to run still shows up in scripts.
struct FakeTeamHost : ITeamUploadHost
{
    bool RunPageScript(const QString &script) override
    {
        scripts << script;
        return pageWorks;
    }
    bool SendTeamMessage(const QString &teamId, const QString &text) override
    {
        calls << "team " + teamId + " " + text;
        return true;
    }
    bool LoggedIn() const override { return loggedIn; }
    void ExecuteDBProcedure(const QString &name, const QString &argument) override
    {
        calls << "proc " + name + " " + argument;
    }
    QStringList scripts, calls;
    bool pageWorks = true;
    bool loggedIn = true;
};

struct FakeTransport : ITeamUploadTransport
{
    void Start(const QString &fileName, const QString &teamId) override
    {
        // Throws before started and running are set, so a failed start leaves the transport
        // looking untouched.
        if (fail)
            throw std::runtime_error("no file");
        started = fileName + " > " + teamId;
        running = true;
    }
    bool Running() const override { return running; }
    qint64 FileSize() const override { return size; }
    // This number comes back in the tests as the argument of StopFileTransmitter.
    uint32_t PeerId() const override { return 77; }
    void Stop() override
    {
        running = false;
        ++stops;
    }
    QString started;
    bool running = false;
    bool fail = false;
    qint64 size = 100000;
    int stops = 0;
};

struct TeamUpload : ::testing::Test
{
    // Builds a mission on the fixture's host and clock. The transport moves into the mission, and
    // the raw pointer kept here lets a test steer it, so it must not be used once the mission is
    // gone.
    TeamUploadMission *make(const QString &file = "C:\\共享\\a.doc")
    {
        auto t = std::make_unique<FakeTransport>();
        transport = t.get();
        auto *m = new TeamUploadMission(host, std::move(t), file, "team9", "req-1");
        m->Now = [this] { return clock; };
        return m;
    }
    FakeTeamHost host;
    FakeTransport *transport = nullptr;
    // Milliseconds; a test adds to it to let time pass without waiting.
    qint64 clock = 1000000;
};

} // namespace

TEST_F(TeamUpload, ScriptsQuoteWhatTheyCarry)
{
    // Four backslashes in the C++ literal are two in the script, which the page's script engine
    // reads as one.
    EXPECT_EQ(TeamUploadMission::ProgressScript("r", "C:\\共享\\a.doc", 10, 5, "1 KB/秒", "1分 "),
              QString::fromUtf8("UploadProgress(\"r\", \"C:\\\\共享\\\\a.doc\", 10, 5, \"1 KB/秒\", \"1分 \")"));
    EXPECT_EQ(TeamUploadMission::EndScript("r", 2), "StopUpload(\"r\", 2)");
    // A name or request with a quote or a line break stays one string argument.
    EXPECT_EQ(TeamUploadMission::ScriptText("a\"b\nc"), "a\\\"b\\u000ac");
}

TEST_F(TeamUpload, ProgressReachesThePageOnlyWithASpeed)
{
    QPointer<TeamUploadMission> m = make();
    ASSERT_TRUE(m->Start());
    EXPECT_EQ(transport->started, QString::fromUtf8("C:\\共享\\a.doc > team9"));
    // 900 ms is still short of one whole second, so no speed can be worked out yet.
    clock += 900;
    m->TransferProgress(1000);
    EXPECT_TRUE(host.scripts.isEmpty()); // within the first second
    clock += 1100;                       // two whole seconds
    m->TransferProgress(40000);
    ASSERT_EQ(host.scripts.size(), 1);
    // 40000 / 2 * 1.2 = 24000 bytes a second; 60000 left: 2 seconds.
    EXPECT_EQ(host.scripts.first(), QString::fromUtf8("UploadProgress(\"req-1\", \"C:\\\\共享\\\\a.doc\", 100000, 40000, "
                                                      "\"24.0 KB/秒\", \"2秒 \")"));
    delete m;
}

TEST_F(TeamUpload, APageThatCannotRunTheScriptStopsTheUpload)
{
    QPointer<TeamUploadMission> m = make();
    ASSERT_TRUE(m->Start());
    host.pageWorks = false;
    // Far enough past the first second for a progress script to be due; that script is the one
    // that fails.
    clock += 3000;
    m->TransferProgress(50000);
    EXPECT_TRUE(m->Stopped());
    // The failed progress script was recorded first, so the stop is looked for at the end of the
    // list.
    EXPECT_EQ(host.scripts.last(), "StopUpload(\"req-1\", 2)");
    EXPECT_EQ(host.calls, QStringList{"proc StopFileTransmitter 77"});
    delete m;
}

TEST_F(TeamUpload, StoppingTwiceTellsTheServerOnce)
{
    QPointer<TeamUploadMission> m = make();
    ASSERT_TRUE(m->Start());
    m->Stop();
    m->Stop();
    // The page hears of both calls, but the server procedure below runs for the first one alone.
    EXPECT_EQ(host.scripts, (QStringList{"StopUpload(\"req-1\", 2)", "StopUpload(\"req-1\", 2)"}));
    EXPECT_EQ(host.calls, QStringList{"proc StopFileTransmitter 77"});
    delete m;
}

TEST_F(TeamUpload, CompletionTellsThePageAndTheTeamTheNameOnly)
{
    QPointer<TeamUploadMission> m = make();
    ASSERT_TRUE(m->Start());
    bool finished = false;
    m->OnFinished = [&](TeamUploadMission *) { finished = true; };
    transport->OnCompleted();
    // Nothing is deleted here: the mission frees itself after completion, and the QPointer turning
    // null shows it.
    ASSERT_TRUE(zamtest::waitFor([&] { return finished && m.isNull(); }));
    EXPECT_EQ(host.scripts, QStringList{"StopUpload(\"req-1\", 0)"});
    // The whole list is compared, so a stop procedure sent after a normal completion would fail
    // here too.
    EXPECT_EQ(host.calls, QStringList{"team team9 <TeamShare>a.doc</TeamShare>"});
}

TEST_F(TeamUpload, AFileThatCannotBeSentEndsAtOnce)
{
    QPointer<TeamUploadMission> m = make();
    // Set after make(), because make() is what creates the transport.
    transport->fail = true;
    EXPECT_FALSE(m->Start());
    EXPECT_EQ(host.scripts, QStringList{"StopUpload(\"req-1\", 2)"});
    EXPECT_TRUE(host.calls.isEmpty());
    delete m;
}
