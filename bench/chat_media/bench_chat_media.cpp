// A video session's frame from the sharer's camera to the contact's window, in one process over the media tests'
// relay: the caller films one 320 x 240 picture, and the time runs until the callee has it
//   - as the client's received-picture event (the transmitters alone: capture queue, encoder, relay, decoder), and
//   - in the chat window's session area (the same, then the program's event table, the sessions and the scaled
//     picture in the contact's video view, painted offscreen).
// One picture at a time, each waited for; wall and processor time per frame (processor time of the whole process,
// the codec threads included). The chat window should add no more than a tenth to either.
//
// Run: build/bench/chat_media/bench_chat_media (offscreen unless QT_QPA_PLATFORM is set; QT_LOGGING_RULES=
// "zam.chat.media.info=false" keeps the session steps out of the output). On the 8-core build machine, RelWithDebInfo,
// load about 8, three runs of 3 s: the transmitters alone 10.2 ms a frame (3.4-3.8 ms processor), the chat window
// 10.0 ms (2.8 ms processor): the window adds nothing measurable. The wall time is the sender's 10 ms pace (it takes
// a queued picture on a 10 ms timer), not work.

#include "../common/BenchMain.h"
#include "FakeMediaDevices.h"
#include "RelayMediaHost.h"
#include "app/chat/media/ChatMediaSessions.h"
#include "app/chat/media/MediaCallsPort.h"
#include "app/chat/media/MediaEventBridge.h"
#include "app/chat/media/MediaSessionArea.h"
#include "app/chat/media/RemoteControlViewer.h"
#include "app/services/ClientEvents.h"
#include "client/media/MediaCalls.h"
#include "client/media/VideoTransmitter.h"
#include "controls/trackbar/AudioMixer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

#include <benchmark/benchmark.h>

using namespace zam;
using namespace zam::app;

namespace {

bool waitUntil(const std::function<bool()> &done, int timeoutMs = 10000)
{
    QElapsedTimer t;
    t.start();
    QTimer tick;
    tick.start(1);
    while (!done() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return done();
}

QByteArray picture(int n)
{
    QByteArray bgr(320 * 240 * 3, char(0));
    for (int i = 0; i < 320 * 240; ++i) {
        bgr[i * 3] = char((i + n * 7) % 256);
        bgr[i * 3 + 1] = char((i % 320) * 255 / 320);
        bgr[i * 3 + 2] = char(n * 13 % 256);
    }
    return bgr;
}

class NoMixer : public IAudioMixer
{
public:
    bool IsAvailable() const override { return false; }
    std::optional<MixerVolume> GetVolume(MixerLine) override { return std::nullopt; }
    bool SetVolume(MixerLine, const MixerVolume &) override { return false; }
};

struct NullWindow : chatmedia::IMediaWindow, chatmedia::IMediaPage
{
    QString ContactNameHtml() const override { return QStringLiteral("李四"); }
    QString PictureFolder() const override { return QStringLiteral("/nonexistent"); }
    void DrawAttention() override {}
    void CountUsage(const QString &, const QString &) override {}
    bool DockViewer(QWidget *) override { return false; }
    void AppendHtml(const QString &) override {}
    bool SetInnerHtml(const QString &, const QString &) override { return true; }
    bool FreezeElement(const QString &, const QString &) override { return true; }
    bool SetImageSource(const QString &, const QString &) override { return true; }
};

// Alice films, Bob watches; with `window`, Bob's chat window shows it.
struct Session
{
    explicit Session(bool window)
    {
        if (window) {
            sessions = std::make_unique<chatmedia::TChatMediaSessions>(
                bobWindow, bobWindow, port, QStringLiteral("alice"), QStringLiteral("/nonexistent"), nullptr,
                [] { return std::make_unique<NoMixer>(); });
            auto mine = [this](const QString &n) { return n == QLatin1String("alice") ? sessions.get() : nullptr; };
            bridge = std::make_unique<TClientEvents>(bob.events);
            chatmedia::ListenMediaEvents(*bridge, {mine, mine}, tokens);
            host.resize(260, 420);
            sessions->Area()->setParent(&host);
            host.show();
        } else {
            bob.events.OnReceivedVideoImage = [this](QObject *, const QString &, const QImage &) { ++received; };
        }
        aliceCalls.RequestVideoTransmite("bob");
        waitUntil([&] { return bobCalls.FindVideo("alice") != nullptr; });
        bobCalls.AcceptVideoTransmite("alice");
        ok = waitUntil([&] { return aliceDevices.camera->running; });
    }
    ~Session()
    {
        tokens.clear();
        aliceCalls.StopVideoTransmite("bob");
        waitUntil([&] { return bobCalls.FindVideo("alice") == nullptr; }, 3000);
    }
    // One picture filmed and waited for until Bob has it (in the window: until its video view shows a new one).
    bool frame(int n)
    {
        const int before = received;
        const qint64 shown = sessions ? sessions->Area()->YourVideo()->pixmap().cacheKey() : 0;
        aliceDevices.Film(picture(n));
        if (!sessions)
            return waitUntil([&] { return received > before; });
        if (!waitUntil([&] { return sessions->Area()->YourVideo()->pixmap().cacheKey() != shown; }))
            return false;
        sessions->Area()->repaint();
        return true;
    }

    RelayWorld world;
    RelayMediaHost alice{world, "alice"};
    RelayMediaHost bob{world, "bob"};
    FakeMediaDevices aliceDevices, bobDevices;
    media::TMediaCalls aliceCalls{alice, aliceDevices, [] { return true; }};
    media::TMediaCalls bobCalls{bob, bobDevices, [] { return true; }};
    chatmedia::TMediaCallsPort port{bobCalls};
    NullWindow bobWindow;
    QWidget host;
    std::unique_ptr<chatmedia::TChatMediaSessions> sessions;
    std::unique_ptr<TClientEvents> bridge;
    zam::Registrations tokens;
    int received = 0;
    bool ok = false;
};

void runFrames(benchmark::State &state, bool window)
{
    Session s(window);
    if (!s.ok) {
        state.SkipWithError("the video session did not connect");
        return;
    }
    int n = 0;
    for (auto _ : state)
        if (!s.frame(++n)) {
            state.SkipWithError("a picture did not arrive");
            return;
        }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_VideoFrame_Transmitters(benchmark::State &state)
{
    runFrames(state, false);
}

void BM_VideoFrame_ChatWindow(benchmark::State &state)
{
    runFrames(state, true);
}

} // namespace

BENCHMARK(BM_VideoFrame_Transmitters)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_VideoFrame_ChatWindow)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return zambench::runWithApplication<QApplication>(argc, argv);
}
