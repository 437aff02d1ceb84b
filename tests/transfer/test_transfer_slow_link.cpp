// A file between two real clients whose direct link runs through the delay proxy: slow and lossy, or cut.

#include "DelayProxyProcess.h"
#include "FakeServer.h"
#include "ProxyProcess.h"
#include "TransferFixture.h"
#include "common/TestUtil.h"
#include "settings/SettingsFixture.h"

#include "base/TickClock.h"
#include "client/core/SendFileRequestInfo.h"
#include "client/core/ZamtrelChatPart.h"
#include "client/core/ZamtrelClient.h"
#include "client/transfer/FileTransferPart.h"
#include "client/transfer/PtoPFileTransmitter.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zam;
using zamtest::waitFor;

namespace {

// An unreadable file gives an empty array, while the digest of an empty file still has 16 bytes,
// so the two can be told apart.
QByteArray md5File(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Md5);
    h.addData(&f);
    return h.result();
}

// One side of the transfer. The file part is built on the client's Commands(), so the client must
// outlive it; the member order and TearDown both see to that.
struct Peer
{
    std::unique_ptr<TZamtrelClient> client;
    std::unique_ptr<TFileTransferPart> files;
    // Filled by the handler that login() installs; transfer() accepts the newest entry.
    std::vector<std::shared_ptr<TSendFileRequestInfo>> offers;
    // Chosen at construction, so the proxy can be started in front of the port before the client
    // listens on it.
    int listenPort = ProxyProcess::freePort();
    std::unique_ptr<zamtest::DelayProxyProcess> proxy; // in front of listenPort
};

} // namespace

class TransferSlowLink : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        ASSERT_TRUE(fake.isRunning());
        // Both accounts must exist on the fake before login() is called.
        for (const char *n : {"alice", "bob"})
            ASSERT_TRUE(fake.command({{"cmd", "add_user"}, {"login", n}, {"password", "pw"}}).value("ok").toBool());
    }
    void TearDown() override
    {
        for (Peer *p : {&a, &b}) {
            p->files.reset();
            p->client.reset();
        }
        setTickClock(std::make_shared<SystemTickClock>());
        SettingsFixture::TearDown();
    }

    // Both listening ports behind a proxy with these options; the fake sends the proxies' ports in the link offers.
    void proxies(const QStringList &args)
    {
        // Maps each real listening port to the port of its proxy. JSON keys are strings, hence the
        // conversion.
        QJsonObject map;
        for (Peer *p : {&a, &b}) {
            p->proxy = std::make_unique<zamtest::DelayProxyProcess>(p->listenPort, args);
            ASSERT_TRUE(p->proxy->isRunning());
            map.insert(QString::number(p->listenPort), p->proxy->port());
        }
        ASSERT_TRUE(fake.command({{"cmd", "chat_config"}, {"port_map", map}}).value("ok").toBool());
    }

    // Returns once the friend list has arrived, which serves as the sign that the login is
    // through. Call proxies() first, so that the port map is in place before any link is offered.
    void login(Peer &p, const QString &name)
    {
        auto settings = makeSettings();
        settings->LoadClientConfig();
        settings->SetLoginServerAddress("127.0.0.1");
        settings->SetLoginServerPort(fake.port());
        settings->SetMainListenPort(p.listenPort);
        settings->SetUsePort80(false);
        settings->SetUsePort443(false);
        p.client = std::make_unique<TZamtrelClient>(std::move(settings), false);
        p.files = std::make_unique<TFileTransferPart>(*p.client, p.client->Commands());
        bool listed = false;
        p.client->OnGettedFriendList = [&listed](QObject *) { listed = true; };
        // Holding p by reference works because both peers are fixture members and TearDown
        // destroys their clients first.
        p.client->OnGettedSendFileRequest = [&p](QObject *, std::shared_ptr<TSendFileRequestInfo> info) {
            p.offers.push_back(info);
        };
        p.client->Login(name, "pw", 1, {});
        ASSERT_TRUE(waitFor([&] { return listed; }, 20000)) << fake.log().toStdString();
        // The handler refers to the local flag, which is gone after the return.
        p.client->OnGettedFriendList = nullptr;
    }

    QString makeFile(const QString &name, qint64 size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        // The size is also the seed, so equal sizes give equal words on every run. Only whole
        // 32-bit words are filled: 614405 bytes take 153601 words and the last byte keeps what the
        // memory held. The tests therefore compare against the written file, not against
        // regenerated bytes.
        QRandomGenerator(uint32_t(size)).fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
        const QString path = source.filePath(name);
        EXPECT_TRUE(zamtest::writeFile(path, bytes));
        return path;
    }

    // Collects what both ends report. The handlers write through a reference, so the object must
    // stay alive while the transfer runs.
    struct Run
    {
        TPtoPFileTransmitter *sender = nullptr;
        TPtoPFileTransmitter *receiver = nullptr;
        bool sent = false, got = false;
        QStringList failed;
    };
    // Alice sends, Bob takes the file into his inbox; waits for both ends.
    void transfer(const QString &path, Run &run)
    {
        run.sender = a.files->SendFile("bob", path, 0, false);
        // Handlers go in before SendRequest(), and on the receiving side before Begin(), so that
        // no early result is missed.
        run.sender->OnCompleted = [&run](TPtoPFileTransmitter *) { run.sent = true; };
        run.sender->OnFailed = [&run](TFastStreamTransmitter *, const QString &m) { run.failed << m; };
        run.sender->SendRequest();
        ASSERT_TRUE(waitFor([&] { return !b.offers.empty(); }, 20000));
        run.receiver = b.files->AcceptFile(*b.offers.back(), inbox.path(), true, resume.path(), false);
        run.receiver->OnCompleted = [&run](TPtoPFileTransmitter *) { run.got = true; };
        run.receiver->OnFailed = [&run](TFastStreamTransmitter *, const QString &m) { run.failed << m; };
        run.receiver->Begin();
        // Any failure ends the wait as well, so a broken transfer is reported with its message at
        // once instead of after 90 seconds.
        ASSERT_TRUE(waitFor([&] { return (run.sent && run.got) || !run.failed.isEmpty(); }, 90000));
        ASSERT_TRUE(run.failed.isEmpty()) << run.failed.join("; ").toStdString();
    }

    // Opens Alice's peer link to Bob and waits until both ends hold it directly: a file offered while the link is
    // still being tried starts on the relay, which a loaded machine makes likely.
    void waitDirectLinks()
    {
        // Only Alice asks for the link; Bob's end comes up as a result, which is why both are
        // checked.
        a.client->ChatPart().Core.Users.FindUser("bob", false)->GetPtoPBox();
        ASSERT_TRUE(waitFor([&] { return zamtest::holdsDirectLink(*a.client, "bob") &&
                                         zamtest::holdsDirectLink(*b.client, "alice"); },
                            30000))
            << fake.log().toStdString();
    }

    // Number of blocks the fake server has logged as relayed; 0 means that the file went over the
    // direct link alone.
    int relayedBlocks() { return fake.command({{"cmd", "transfer_log"}}).value("blocks").toInt(); }

    zamtest::FakeServer fake;
    Peer a, b;
    QTemporaryDir source, inbox, resume;
};

TEST_F(TransferSlowLink, LostBlocksAndAcknowledgementsOnASlowDirectLinkAreSentAgainUntilTheFileIsWhole)
{
    // The fixed seed makes the proxy's random choices repeatable.
    proxies({"--delay-ms", "15", "--loss", "0.08", "--loss-codes", "65,66", "--seed", "5"});
    login(a, "alice");
    login(b, "bob");
    waitDirectLinks();
    // 150 full blocks of 4096 bytes and 5 bytes more, so the short last block is covered too.
    const qint64 size = 600 * 1024 + 5;
    const QString path = makeFile("lossy.bin", size);
    Run run;
    transfer(path, run);
    EXPECT_EQ(md5File(inbox.filePath("lossy.bin")), md5File(path));
    EXPECT_TRUE(run.receiver->DirectLink());
    EXPECT_EQ(relayedBlocks(), 0);
    // Losses were made good by sending again; the other blocks went once.
    int dropped = 0;
    for (Peer *p : {&a, &b})
        dropped += p->proxy->command({{"op", "stats"}}).value("frames_dropped").toInt();
    // Rounds up: (614405 + 4095) / 4096 = 151.
    const uint64_t blocks = (size + 4095) / 4096;
    EXPECT_GT(dropped, 0);
    EXPECT_GT(run.sender->BlockSends(), blocks);
    // Allows up to three extra sends for each dropped frame: with 10 drops at most 151 + 30 = 181.
    // A sender that repeats blocks without need would go over this.
    EXPECT_LE(run.sender->BlockSends(), blocks + uint64_t(dropped) * 3);
}

TEST_F(TransferSlowLink, ADirectLinkCutMidFileHandsTheRestToTheRelay)
{
    proxies({"--delay-ms", "2", "--cut-at", "300000"});
    login(a, "alice");
    login(b, "bob");
    // 3145739 bytes, about ten times the cut-at figure, so much of the file is still to come when
    // the link goes.
    const QString path = makeFile("cut.bin", 3 * 1024 * 1024 + 11);
    Run run;
    transfer(path, run);
    EXPECT_EQ(md5File(inbox.filePath("cut.bin")), md5File(path));
    // Without this check the test would also pass if the cut never happened.
    EXPECT_GT(relayedBlocks(), 0);
}
