#pragma once

// Two real clients logged in to the messaging fake on loopback, with their transfers attached as the application
// attaches them, for the transfer benchmarks: a file or a folder from Alice to Bob, timed. Optionally each one's
// listening port is reached through a delay relay on threads of the benchmark (bench/common/DelayRelay.h), or the fake
// passes no peer-link addresses on so that every frame goes through its relay.

#include "../common/DelayRelay.h"
#include "../common/EventWait.h"
#include "FakeServer.h"
#include "ProxyProcess.h"

#include "base/Paths.h"
#include "client/core/SendFileRequestInfo.h"
#include "client/core/ZamtrelClient.h"
#include "client/settings/AutostartEntry.h"
#include "client/settings/ClientSettings.h"
#include "client/settings/SavedPasswordStore.h"
#include "client/transfer/FileTransferPart.h"
#include "client/transfer/FolderTransferPart.h"
#include "client/transfer/FolderTransmitter.h"
#include "client/transfer/PtoPFileTransmitter.h"
#include "client/transfer/TransferParts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace zambench::transfer {

inline constexpr int Block = 4096;

// Waits in the event loop with a short tick: the samples time a stream's first byte.
inline bool waitUntil(const std::function<bool()> &done, int ms, const std::function<void()> &sample = {})
{
    return zambench::waitInEventLoop(done, ms, sample, 2);
}

// A file of size random bytes (the same bytes for the same seed).
inline QString makeFile(const QString &path, qint64 size, quint32 seed)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QRandomGenerator gen(seed);
    QByteArray chunk(1 << 20, '\0');
    for (qint64 left = size; left > 0; left -= chunk.size()) {
        gen.fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
        f.write(chunk.constData(), std::min<qint64>(left, chunk.size()));
    }
    return path;
}

struct Side
{
    std::unique_ptr<TZamtrelClient> client;
    TZamtrelTransferParts *parts = nullptr;
    std::vector<std::shared_ptr<TSendFileRequestInfo>> offers;
    struct FolderOffer
    {
        uint32_t id = 0;
        QString from;
    };
    std::vector<FolderOffer> folderOffers;
    int listenPort = 0;
};

struct FileRun
{
    bool ok = false;
    bool direct = false;
    double streamSeconds = 0; // first byte at the receiver to the last
    qint64 streamBytes = 0;
    double wholeSeconds = 0; // from the answer to the last byte
    uint64_t sends = 0;
    uint64_t blocks = 0;
    // Frames of this run that went through the server instead of the direct link.
    int relayedBlocks = 0;
    int relayedAcks = 0;
};

struct FolderRun
{
    bool ok = false;
    QString failure;
    double wholeSeconds = 0; // from the offer to the receiver's end of the tree
    double afterAcceptSeconds = 0;
    int items = 0;
    int relayedBlocks = 0;
};

struct PairOptions
{
    double delayMs = -1;       // >= 0: the peer links go through a delay relay of that one-way delay
    bool refuseDirect = false; // the fake passes no addresses on: every frame is relayed
};

class TransferPair
{
public:
    explicit TransferPair(PairOptions options = {})
    {
        for (const char *name : {"ClientConfig.XML", "ServerConfig.XML", "PersonalConfig.XML", "Soviks.XML"}) {
            QDir().mkpath(tmp.path() + "/assets/XML");
            QFile::copy(QStringLiteral(ZAM_SOURCE_DIR "/assets/XML/") + name, tmp.path() + "/assets/XML/" + name);
        }
        zam::paths::setAssetRoot(tmp.path() + "/assets");
        zam::paths::setDataRoot(tmp.path() + "/data");
        zam::paths::setConfigRoot(tmp.path() + "/config");
        store = std::make_shared<zam::settings::FilePasswordStore>(tmp.path() + "/config/SavedPassword.key");
        for (const char *n : {"alice", "bob"})
            fake.command({{"cmd", "add_user"}, {"login", n}, {"password", "pw"}});
        // Hundreds of megabytes go through the fake: it keeps none of the frames (it would hold each twice over).
        fake.command({{"cmd", "config"}, {"record", false}});
        a.listenPort = ProxyProcess::freePort();
        b.listenPort = ProxyProcess::freePort();
        if (options.refuseDirect)
            fake.command({{"cmd", "chat_config"}, {"refuse_direct", true}});
        if (options.delayMs >= 0) {
            proxies.push_back(std::make_unique<zambench::DelayRelay>(a.listenPort, options.delayMs));
            proxies.push_back(std::make_unique<zambench::DelayRelay>(b.listenPort, options.delayMs));
            fake.command({{"cmd", "chat_config"},
                          {"port_map", QJsonObject{{QString::number(a.listenPort), proxies[0]->port()},
                                                   {QString::number(b.listenPort), proxies[1]->port()}}}});
        }
        ok = login(a, "alice") && login(b, "bob");
    }
    ~TransferPair()
    {
        for (Side *s : {&a, &b})
            s->client.reset();
    }
    TransferPair(const TransferPair &) = delete;
    TransferPair &operator=(const TransferPair &) = delete;

    bool login(Side &s, const QString &name)
    {
        auto set = std::make_unique<zam::settings::TZamtrelClientSettings>();
        set->SetPasswordStore(store);
        set->SetAutostartEntry(
            std::make_unique<zam::settings::AutostartEntry>("Zamtrel", "/opt/Zamtrel", tmp.path() + "/as"));
        set->LoadClientConfig();
        set->SetLoginServerAddress("127.0.0.1");
        set->SetLoginServerPort(fake.port());
        set->SetMainListenPort(s.listenPort);
        set->SetUsePort80(false);
        set->SetUsePort443(false);
        s.client = std::make_unique<TZamtrelClient>(std::move(set), false);
        s.parts = &TZamtrelTransferParts::Attach(*s.client);
        bool listed = false;
        s.client->OnGettedFriendList = [&](QObject *) { listed = true; };
        s.client->OnGettedSendFileRequest = [&s](QObject *, std::shared_ptr<TSendFileRequestInfo> info) {
            s.offers.push_back(info);
        };
        s.client->OnGettedSendFolderRequest = [&s](QObject *, uint32_t id, uint32_t, const QString &from,
                                                   QIODevice *) { s.folderOffers.push_back({id, from}); };
        s.client->Login(name, "pw", 1, {});
        const bool done = waitUntil([&] { return listed; }, 20000);
        s.client->OnGettedFriendList = nullptr;
        return done;
    }

    // Alice sends the file to Bob, who takes it into his inbox; the received copy is removed afterwards.
    FileRun sendFile(const QString &path, qint64 size)
    {
        FileRun out;
        // Each run offers a file of its own name: one still known as sent would be refused.
        const QString name = QStringLiteral("run%1.bin").arg(++m_runs);
        const QString source = outbox.filePath(name);
        QFile::remove(source);
        if (::link(QFile::encodeName(path).constData(), QFile::encodeName(source).constData()) != 0)
            return out;
        const QJsonObject logBefore = fake.command({{"cmd", "transfer_log"}});
        bool sent = false, got = false, failed = false;
        TPtoPFileTransmitter *s = a.parts->Files().SendFile("bob", source, 0, false);
        s->OnCompleted = [&](TPtoPFileTransmitter *) { sent = true; };
        s->OnFailed = [&](TFastStreamTransmitter *, const QString &) { failed = true; };
        const size_t before = b.offers.size();
        s->SendRequest();
        if (!waitUntil([&] { return b.offers.size() > before; }, 60000))
            return out;
        TPtoPFileTransmitter *r =
            b.parts->Files().AcceptFile(*b.offers.back(), inbox.path(), false, resume.path(), false);
        r->OnCompleted = [&](TPtoPFileTransmitter *) { got = true; };
        r->OnFailed = [&](TFastStreamTransmitter *, const QString &) { failed = true; };
        QElapsedTimer whole, stream;
        qint64 firstBytes = -1;
        whole.start();
        r->Begin();
        const auto sample = [&] {
            if (firstBytes < 0 && !got && r->TransmitedBytes() > 0) {
                stream.start();
                firstBytes = r->TransmitedBytes();
            }
        };
        const bool done = waitUntil([&] { return got || failed; }, 600000, sample);
        out.wholeSeconds = double(whole.nsecsElapsed()) / 1e9;
        out.streamSeconds = stream.isValid() ? double(stream.nsecsElapsed()) / 1e9 : out.wholeSeconds;
        out.streamBytes = size - std::max<qint64>(firstBytes, 0);
        out.direct = r->DirectLink() && s->DirectLink();
        waitUntil([&] { return sent || failed; }, 60000);
        out.sends = s->BlockSends();
        out.blocks = uint64_t((size + Block - 1) / Block);
        out.ok = done && got && sent && !failed;
        const QJsonObject logAfter = fake.command({{"cmd", "transfer_log"}});
        out.relayedBlocks = logAfter.value("blocks").toInt() - logBefore.value("blocks").toInt();
        out.relayedAcks = logAfter.value("acks").toInt() - logBefore.value("acks").toInt();
        QFile::remove(inbox.filePath(name));
        QFile::remove(source);
        return out;
    }

    // Alice offers the tree under root to Bob, who accepts it into target (an existing, empty folder); done when
    // both sides report the tree complete.
    FolderRun sendFolder(const QString &root, const QString &target)
    {
        FolderRun out;
        const int relayedBefore = fake.command({{"cmd", "transfer_log"}}).value("blocks").toInt();
        bool sent = false, got = false;
        int failedItems = 0;
        const auto watch = [&](TZamtrelFolderTransmitter *f, bool &completed) {
            f->OnFolderCompleted = [&completed, &failedItems](TZamtrelFolderTransmitter *, const QString &, int n) {
                completed = true;
                failedItems += n;
            };
            f->OnFailed = [&out](TZamtrelFolderTransmitter *, const QString &, const QString &m) { out.failure = m; };
            f->OnItemFailed = [&out](TZamtrelFolderTransmitter *, const QString &, const QString &p,
                                     const QString &m) { out.failure = p + ": " + m; };
        };
        QElapsedTimer whole;
        whole.start();
        TZamtrelFolderTransmitter *s = a.parts->Folders().SendFolder({"bob"}, {root}, false);
        watch(s, sent);
        const size_t before = b.folderOffers.size();
        s->SendRequests();
        if (!waitUntil([&] { return b.folderOffers.size() > before || !out.failure.isEmpty(); }, 60000) ||
            b.folderOffers.size() == before)
            return out;
        QElapsedTimer afterAccept;
        afterAccept.start();
        TZamtrelFolderTransmitter *r =
            b.parts->Folders().AcceptFolder(b.folderOffers.back().from, b.folderOffers.back().id, target);
        watch(r, got);
        const bool done = waitUntil([&] { return (sent && got) || !out.failure.isEmpty(); }, 600000);
        out.wholeSeconds = double(whole.nsecsElapsed()) / 1e9;
        out.afterAcceptSeconds = double(afterAccept.nsecsElapsed()) / 1e9;
        out.items = r->ProgressOf("alice").items;
        out.relayedBlocks = fake.command({{"cmd", "transfer_log"}}).value("blocks").toInt() - relayedBefore;
        out.ok = done && sent && got && failedItems == 0 && out.failure.isEmpty();
        a.parts->Folders().Free(s);
        b.parts->Folders().Free(r);
        return out;
    }

    QTemporaryDir tmp;
    std::shared_ptr<zam::settings::FilePasswordStore> store;
    zamtest::FakeServer fake;
    std::vector<std::unique_ptr<zambench::DelayRelay>> proxies;
    Side a, b;
    QTemporaryDir outbox, inbox, resume;
    bool ok = false;

private:
    int m_runs = 0;
};

} // namespace zambench::transfer
