// The chat window's file road over the transfer engine: one file of 256 MiB from Alice's chat window to Bob's
// (the missions of both windows over recorded chat views, the offer accepted from Bob's panel link) beside the same
// file through the engine alone, on a direct loopback link. The road must add at most 5 % to the engine's time:
// the panel is updated from the transmitter's progress reports, which come throttled, never once a block.
// Compare the two rows' times (the road from Bob's accept link, the engine from its own accept); view_ops_per_MiB
// counts the page operations Bob's view got.

#include "TransferBench.h"

#include "app/chat/ChatView.h"
#include "app/chat/FileMissions.h"
#include "controls/web/RecordingHtmlView.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

using namespace zambench::transfer;
using namespace zam::app;

namespace {

constexpr qint64 Bytes = 256LL * 1024 * 1024;

QString bigFile()
{
    static QTemporaryDir dir;
    static const QString path = makeFile(dir.filePath("big.bin"), Bytes, quint32(Bytes) + 1);
    return path;
}

// One side's chat window: a recorded view and the missions of the contact.
struct Window
{
    zam::RecordingHtmlView page;
    std::unique_ptr<TChatView> view;
    std::unique_ptr<TFileMissions> files;
    QString downloads;
    int completed = 0;

    void open(Side &side, const QString &contact)
    {
        view = std::make_unique<TChatView>(page);
        view->PageReady();
        TFileMissionHooks hooks;
        hooks.Transfers = [&side] { return side.parts; };
        hooks.Online = [&side] { return side.client && side.client->Online(); };
        hooks.PeerName = [contact] { return contact; };
        hooks.DownloadFolder = [this] { return downloads; };
        hooks.Confirm = [](const QString &) { return true; };
        hooks.Inform = [](const QString &, const QString &) {};
        hooks.Completed = [this](bool, const QString &, int64_t) { ++completed; };
        files = std::make_unique<TFileMissions>(*view, contact, std::move(hooks));
        files->AddLinks(view->Links());
    }
};

void BM_EngineAlone(benchmark::State &state)
{
    const QString path = bigFile();
    TransferPair pair;
    if (!pair.ok) {
        state.SkipWithError("login failed");
        return;
    }
    for (auto _ : state) {
        const FileRun run = pair.sendFile(path, Bytes);
        if (!run.ok || !run.direct)
            state.SkipWithError(run.ok ? "no direct link" : "transfer failed");
        state.SetIterationTime(run.wholeSeconds);
    }
    state.SetBytesProcessed(state.iterations() * Bytes);
}
BENCHMARK(BM_EngineAlone)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_ChatWindowRoad(benchmark::State &state)
{
    const QString path = bigFile();
    TransferPair pair;
    if (!pair.ok) {
        state.SkipWithError("login failed");
        return;
    }
    Window alice, bob;
    alice.open(pair.a, "bob");
    bob.open(pair.b, "alice");
    bob.downloads = pair.inbox.path();
    pair.b.client->OnGettedSendFileRequest = [&](QObject *, std::shared_ptr<TSendFileRequestInfo> offer) {
        pair.b.offers.push_back(offer);
        bob.files->Offered(offer);
    };
    int run = 0;
    qint64 ops = 0;
    for (auto _ : state) {
        // A name of its own each run: one still known as sent would be refused.
        const QString source = pair.outbox.filePath(QStringLiteral("road%1.bin").arg(++run));
        if (::link(QFile::encodeName(path).constData(), QFile::encodeName(source).constData()) != 0) {
            state.SkipWithError("no source");
            break;
        }
        const size_t offers = pair.b.offers.size();
        const int doneBefore = alice.completed + bob.completed;
        if (!alice.files->SendFile(source) || !waitUntil([&] { return pair.b.offers.size() > offers; }, 60000)) {
            state.SkipWithError("no offer");
            break;
        }
        const int opsBefore = int(bob.page.Scripts.size());
        QElapsedTimer whole;
        whole.start();
        bob.view->DispatchCommand(QStringLiteral("TFAccept_") + bob.files->LastId());
        if (!waitUntil([&] { return alice.completed + bob.completed == doneBefore + 2; }, 600000)) {
            state.SkipWithError("transfer failed");
            break;
        }
        state.SetIterationTime(double(whole.nsecsElapsed()) / 1e9);
        ops += int(bob.page.Scripts.size()) - opsBefore;
        QFile::remove(pair.inbox.filePath(QFileInfo(source).fileName()));
        QFile::remove(source);
    }
    state.SetBytesProcessed(state.iterations() * Bytes);
    state.counters["view_ops_per_MiB"] = double(ops) / double(state.iterations()) / 256.0;
}
BENCHMARK(BM_ChatWindowRoad)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace
