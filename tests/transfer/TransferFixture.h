/*
 * Runs two real clients, Alice and Bob, against a fake server so that tests can send files and
 * folders between them. SetUp installs a hand-driven clock and registers both users; login then
 * builds a client, attaches its transfer parts and hooks its callbacks. Those callbacks only
 * record what arrives in the client's Side, where tests wait for it or look it up. Time-dependent
 * behaviour is driven through advance, which also serves the housekeeping of both clients.
 */
#pragma once

#include "FakeServer.h"
#include "ProxyProcess.h"
#include "chat/ClockDriver.h"
#include "common/TestUtil.h"
#include "settings/SettingsFixture.h"

#include "base/Gbk.h"
#include "base/TickClock.h"
#include "client/core/PtoPBox.h"
#include "client/core/SendFileRequestInfo.h"
#include "client/core/ZamtrelChatPart.h"
#include "client/core/ZamtrelClient.h"
#include "client/transfer/FileTransferPart.h"
#include "client/transfer/FolderTransferPart.h"
#include "client/transfer/TransferParts.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Two real clients with their transfers attached, logged in to the messaging fake, which relays the transfer frames
// (and passes the peer-link offers on, so the clients open direct links unless the fake is told to refuse them).
namespace zamtest {

struct FolderOffer
{
    uint32_t id = 0;
    uint32_t count = 0;
    QString from;
    QStringList lines;
};

// Whether the client holds its peer link to peer directly: not on the relay, not still connecting.
inline bool holdsDirectLink(TZamtrelClient &client, const QString &peer)
{
    // The user and the link box may not exist yet while this is polled, so each is checked before
    // the next is used.
    TZamtrelUser *u = client.ChatPart().Core.Users.FindExisting(peer);
    return u && u->PtoPBox && u->PtoPBox->LinkMode() != lmServerRelay && !u->PtoPBox->ConnectThreadRunning();
}

// One client with everything it reported. The raw pointers are filled by login from the parts
// attached to that client.
struct Side
{
    std::unique_ptr<TZamtrelClient> client;
    TZamtrelTransferParts *parts = nullptr;
    TFileTransferPart *files = nullptr;
    TFolderTransferPart *folders = nullptr;
    int friendLists = 0;
    std::vector<std::shared_ptr<TSendFileRequestInfo>> offers;
    std::vector<FolderOffer> folderOffers;
    QStringList withdrawn;
    QStringList foldersCanceled;
    QTemporaryDir inbox;
    QTemporaryDir resume;
};

// A file that cannot be opened gives an empty array, which never equals a real 16-byte digest.
inline QByteArray md5File(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Md5);
    h.addData(&f);
    return h.result();
}

// The same size and seed give the same bytes again. Whole chunks of 64 KB are generated and the
// last write is cut: 100000 bytes are written as 65536 and then 34464.
inline QString makeFile(const QString &path, qint64 size, quint32 seed)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QRandomGenerator gen(seed);
    QByteArray chunk(64 * 1024, '\0');
    for (qint64 left = size; left > 0; left -= chunk.size()) {
        gen.fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
        f.write(chunk.constData(), std::min<qint64>(left, chunk.size()));
    }
    return path;
}

class TransferFixture : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // The clock is replaced before any client exists, so the clients run on it from the start.
        clock = std::make_shared<zam::ManualTickClock>(5000, true);
        zam::setTickClock(clock);
        ASSERT_TRUE(fake.isRunning());
        for (const char *n : {"alice", "bob"})
            ASSERT_TRUE(fake.command({{"cmd", "add_user"}, {"login", n}, {"password", "pw"}}).value("ok").toBool());
    }
    void TearDown() override
    {
        // The clients go first, while the manual clock they ran on is still installed and the base
        // fixture is still up.
        for (Side *s : {&a, &b})
            s->client.reset();
        zam::setTickClock(std::make_shared<zam::SystemTickClock>());
        SettingsFixture::TearDown();
    }

    void login(Side &s, const QString &name)
    {
        auto settings = makeSettings();
        settings->LoadClientConfig();
        // These settings come after loading, so that loaded values cannot replace them.
        settings->SetLoginServerAddress("127.0.0.1");
        settings->SetLoginServerPort(fake.port());
        // Both clients run on one machine, so each asks for a free port of its own.
        settings->SetMainListenPort(ProxyProcess::freePort());
        settings->SetUsePort80(false);
        settings->SetUsePort443(false);
        s.client = std::make_unique<TZamtrelClient>(std::move(settings), false);
        s.parts = &TZamtrelTransferParts::Attach(*s.client);
        s.files = &s.parts->Files();
        s.folders = &s.parts->Folders();
        // The callbacks hold the Side by reference, so it has to outlive its client.
        s.client->OnGettedFriendList = [&s](QObject *) { ++s.friendLists; };
        s.client->OnGettedSendFileRequest = [&s](QObject *, std::shared_ptr<TSendFileRequestInfo> info) {
            s.offers.push_back(info);
        };
        // Entries read "name/id", for example "alice/7".
        s.client->OnCancelSendFile = [&s](QObject *, const QString &n, uint32_t id) {
            s.withdrawn << n + "/" + QString::number(id);
        };
        s.client->OnGettedSendFolderRequest = [&s](QObject *, uint32_t id, uint32_t count, const QString &from,
                                                   QIODevice *list) {
            FolderOffer offer{id, count, from, {}};
            // The list is read to its end inside the callback; its lines are GBK, and trimming
            // removes the line ends.
            while (!list->atEnd())
                offer.lines << zam::gbkDecode(list->readLine()).trimmed();
            s.folderOffers.push_back(offer);
        };
        s.client->OnCanceledSendFolder = [&s](QObject *, uint32_t id, const QString &from) {
            s.foldersCanceled << from + "/" + QString::number(id);
        };
        // The count is taken before logging in, so a second login on the same Side waits for a new
        // friend list and is not satisfied by the old one.
        const int before = s.friendLists;
        s.client->Login(name, "pw", 1, {});
        ASSERT_TRUE(waitFor([&] { return s.friendLists > before; }, 20000)) << fake.log().toStdString();
    }

    // A failed ASSERT inside login leaves only that function, so Bob's login is still tried after
    // Alice's fails.
    void loginBoth()
    {
        login(a, "alice");
        login(b, "bob");
    }

    // Opens Alice's peer link to Bob and waits until both ends hold it directly: a file offered while the link is
    // still being tried starts on the relay, which a loaded machine makes likely.
    void waitDirectLinks()
    {
        a.client->ChatPart().Core.Users.FindUser("bob", false)->GetPtoPBox();
        ASSERT_TRUE(waitFor([&] { return holdsDirectLink(*a.client, "bob") && holdsDirectLink(*b.client, "alice"); },
                            30000))
            << fake.log().toStdString();
    }

    void refuseDirectLinks()
    {
        ASSERT_TRUE(fake.command({{"cmd", "chat_config"}, {"refuse_direct", true}}).value("ok").toBool());
    }
    // Relayed frames of these codes are dropped by the fake.
    void dropRelayed(const QJsonArray &codes)
    {
        ASSERT_TRUE(fake.command({{"cmd", "transfer_config"}, {"block_codes", codes}}).value("ok").toBool());
    }
    int relayedBlocks() { return fake.command({{"cmd", "transfer_log"}}).value("blocks").toInt(); }

    // Moves protocol time on while the main thread serves both clients' housekeeping.
    bool advance(uint32_t ms, const std::function<bool()> &until = {})
    {
        // The housekeeping list is built by a function that skips a Side without a client, so one
        // client alone can be driven too.
        return driveClock(
            *clock, ms,
            [this] {
                std::vector<THousekeeping *> out;
                for (Side *s : {&a, &b})
                    if (s->client)
                        out.push_back(&s->client->Housekeeping());
                return out;
            },
            until);
    }

    // Declared before the two Sides, so it is destroyed after them.
    FakeServer fake;
    std::shared_ptr<zam::ManualTickClock> clock;
    Side a, b;
    QTemporaryDir source;
};

} // namespace zamtest
