// The chat window on the real web view, offscreen:
//   - appending one message to a view that holds 5,000 (target: 5 ms), until the page has it;
//   - opening a window with 50 recent messages from the history (target: 300 ms), until its page shows them all.
// Beside each, the plain way a person would do it without our builder and queue: one QWebEngineView, HTML strings
// escaped with QString::toHtmlEscaped and put in with insertAdjacentHTML, or the whole page given to setHtml.
// Times are wall clock per iteration, waits included (the page works in another process).
//
// Run: build/bench/chatwindow/bench_chatwindow (offscreen unless a display is named; as root with
// QTWEBENGINE_DISABLE_SANDBOX=1). On the 8-core build machine, RelWithDebInfo, load about 1: append one to 5,000
// held 2.7 ms (plain 71 ms), opening with 50 recent 160 ms (plain page 148 ms). The page works in its own process,
// so the figures follow the machine's load: at a load of 3 to 5 they were 4-8 ms and 230-330 ms, at 35 about
// 10-16 ms and 715 ms, the plain ways slowing alike.
// Writing the opening blocks into the window's first document instead of putting them in by script after an empty
// page made no difference (pinned to six cores, medians of five interleaved runs of ten openings, load 10: 370 against
// 356 ms, plain 289 ms); the opening alone was mostly the start of the chat profile's renderer (53% of its samples),
// and beside another chat window, which saves that start, it took 95-97 ms (plain 54-62 ms).
// The program keeps a spare chat page written aside (TSpareOwnPage) once its friend list is shown and it is idle, and
// the next chat window takes it: OpenWith50RecentFromSpare. Pinned to two cores, medians of five interleaved runs,
// each benchmark in a process of its own, of ten openings: at a load of 3 to 5, alone 230 ms, from the spare 70 ms,
// the plain page 213 ms (0.33x); beside another window 78 ms, the plain page beside another 47 ms (the spare against
// it 1.49x). With both cores also kept busy by two spinning processes: alone 444 ms, from the spare 137 ms, plain 413
// ms (0.33x); beside another 158 ms, plain beside another 80 ms (1.72x). Profile of the openings (perf record -k mono
// with ZAM_BENCH_CHAT_PHASES=1, samples inside the openings only): alone 440 ms of processor time an opening, 61% in
// the new renderer's main thread (a fifth of that page faults and relocations of its start); from the spare 125 ms,
// half of it the renderer laying out and painting the blocks, about 27 ms the window's own thread (its construction
// 8 ms, its first paint 6 ms, the commands' side boxes 3 ms). What is left over the plain page beside another is the
// window's construction and its larger page. Run in one process, the plain benchmarks print the ratios (x_...).
// Memory of the whole program: bench/chatwindow/chat_memory.py. At 50,000 people five windows take the same with the
// spare as without (PSS 246 and 246 MB, in a busier series 353 and 354 MB; USS and RSS within 2 MB); with no chat
// window open the spare holds the renderer: PSS 27-52 MB and RSS 90 MB more. The two series differed in how many
// other processes mapped the web engine's library, not in the load (PSS shares those pages among them all): on a
// machine where no other process maps it the program's PSS comes close to its physical pages ("held"). On such a
// machine (medians of five interleaved runs, load 2-4, Release build, pinned to two cores), five
// windows took PSS 362 MB, USS 274, RSS 514, held 392 (main process 168 MB anonymous, web engine 96 MB PSS in four
// processes); without the software OpenGL driver, with lighter rows and users, shared branch ids and no zygotes
// where there is no sandbox: PSS 276 MB, USS 216, RSS 345, held 287 (main 114 MB anonymous, web engine 79 MB PSS in
// one renderer). What remains of the main heap (78 MB in use) is mostly the organisation: the two trees' rows of
// every person (17 MB and 6 MB of look-up tables), their texts (10 MB), the filter index (7 MB); users 21 MB apart.

#include "../common/BenchMain.h"
#include "FakeChatHost.h"
#include "app/chat/MessageBlocks.h"
#include "app/chat/TalkingForm.h"
#include "client/protocol/MessageFrame.h"
#include "controls/web/SpareOwnPage.h"
#include "controls/web/WebBrowserWithUI.h"
#include "controls/web/WebEngineProcesses.h"
#include "controls/web/ZamtrelUrlScheme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

using namespace zam::app;

namespace {

// ZAM_BENCH_CHAT_HELD sets another number of held messages.
const int kHeld = qEnvironmentVariableIntValue("ZAM_BENCH_CHAT_HELD") > 0
                      ? qEnvironmentVariableIntValue("ZAM_BENCH_CHAT_HELD")
                      : 5000;
constexpr int kRecent = 50;
const QString kFont = QStringLiteral("\"宋体\", 9, [], [clBlack]");

// Sleeps between events (a 1 ms tick wakes it) rather than spinning, so the wait takes no processor from the page.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 60000)
{
    QElapsedTimer t;
    t.start();
    QTimer tick;
    tick.start(1);
    while (!done() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return done();
}

QVariant evalIn(QWebEnginePage *page, const QString &script, quint32 world = QWebEngineScript::MainWorld)
{
    QVariant result;
    bool done = false;
    page->runJavaScript(script, world, [&](const QVariant &v) {
        result = v;
        done = true;
    });
    waitUntil([&] { return done; });
    return result;
}

QString bodyText(int i)
{
    return QStringLiteral("第%1条消息：今天下午三点开会，请准时参加 <不是标签> http://example.com/%1").arg(i);
}

TZamtrelMessage message(int i)
{
    TZamtrelMessage m(i % 2 ? QStringLiteral("lisi") : QStringLiteral("me"),
                      i % 2 ? QStringLiteral("me") : QStringLiteral("lisi"), kFont, bodyText(i), false);
    m.SendDateTime = zam::toDayCount(QDateTime::currentDateTime());
    return m;
}

FakeChatHost &host()
{
    static FakeChatHost h = [] {
        FakeChatHost f;
        f.users.insert("lisi", TChatUserFacts{"lisi", "李四", 1, {}, {}, false, {}});
        f.options.AllowUrl = true;
        return f;
    }();
    return h;
}

// Our page runs no script in its main world; our scripts and this count run in the host's own world. The blocks
// are grouped in sections under the body.
int blocksInPage(zam::TWebBrowserWithUI &browser)
{
    QVariant result;
    bool done = false;
    browser.RunWithArguments(QStringLiteral("return document.querySelectorAll('#chat > div > *').length;"), {},
                             [&](const QVariant &v) {
                                 result = v;
                                 done = true;
                             });
    waitUntil([&] { return done; });
    return result.toInt();
}

// The text of the newest block, found from the end of the page without walking it.
QString lastBlockText(zam::TWebBrowserWithUI &browser)
{
    QVariant result;
    bool done = false;
    browser.RunWithArguments(QStringLiteral("var s=document.getElementById('chat').lastElementChild;"
                                            "return s&&s.lastElementChild?s.lastElementChild.textContent:'';"),
                             {}, [&](const QVariant &v) {
                                 result = v;
                                 done = true;
                             });
    waitUntil([&] { return done; });
    return result.toString().trimmed();
}

// One chat window with kHeld messages in its view.
struct HeldWindow
{
    std::unique_ptr<TTalkingForm> form;
    HeldWindow()
    {
        form = std::make_unique<TTalkingForm>(host(), TOpenRequest{false, "lisi", &host()});
        form->resize(804, 585);
        form->show();
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kHeld; ++i)
            form->ShowPersonalMessage(message(i), false);
        waitUntil([&] { return form->IsWebBrowserReady(); });
        // Two DIVs a message.
        if (!waitUntil([&] { return blocksInPage(form->Browser()) >= 2 * kHeld; }, 300000))
            fprintf(stderr, "the view never held %d messages\n", kHeld);
        fprintf(stderr, "%d messages in the view after %lld ms\n", kHeld, qint64(t.elapsed()));
    }
};

void BM_ChatWindow_AppendOneTo5000(benchmark::State &state)
{
    static HeldWindow held;
    int i = kHeld;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        held.form->ShowPersonalMessage(message(i), false);
        // Runs after the append, in the same world: the page has it.
        const QString last = lastBlockText(held.form->Browser());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        if (!last.startsWith(QStringLiteral("第%1条").arg(i++))) {
            state.SkipWithError("the appended message is not the last block");
            break;
        }
    }
    state.counters["blocks"] = held.form->BlockCount();
}

// Plain: a web view, escaped text in a DIV, insertAdjacentHTML, its scripts run in an isolated world as ours are.
// (Leaving blocks out of sight unlaid with content-visibility made the plain append slower here, 208-271 ms against
// 133-185 ms at a load of about 20, and scrollIntoView on the new block instead of scrollTo changed nothing.)
struct PlainView
{
    QWebEngineView view;
    explicit PlainView(int messages)
    {
        QString html = QStringLiteral("<html><body id=chat>");
        for (int i = 0; i < messages; ++i)
            html += plainBlock(i);
        html += QStringLiteral("</body></html>");
        bool loaded = false;
        QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool) { loaded = true; });
        view.resize(600, 400);
        view.show();
        view.setHtml(html);
        waitUntil([&] { return loaded; });
    }
    static QString plainBlock(int i)
    {
        return QStringLiteral("<div><span style='color:blue'>李四 12:00:00</span><div>") + bodyText(i).toHtmlEscaped() +
               QStringLiteral("</div></div>");
    }
};

void BM_Plain_AppendOneTo5000(benchmark::State &state)
{
    static PlainView plain(kHeld);
    int i = kHeld;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const QString block = PlainView::plainBlock(i++);
        QString literal = block;
        literal.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
        plain.view.page()->runJavaScript(QStringLiteral("document.body.insertAdjacentHTML('beforeend','%1');"
                                                        "window.scrollTo(0,document.body.scrollHeight);")
                                             .arg(literal),
                                         QWebEngineScript::ApplicationWorld);
        evalIn(plain.view.page(), "document.body.childElementCount", QWebEngineScript::ApplicationWorld);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
}

// Each opening's time by kind, for the ratios the plain benchmarks print.
std::map<std::string, std::vector<double>> &openingTimes()
{
    static std::map<std::string, std::vector<double>> times;
    return times;
}

double medianOpening(const std::string &kind)
{
    std::vector<double> v = openingTimes()[kind];
    if (v.empty())
        return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// ZAM_BENCH_CHAT_PHASES=1 prints each opening's phases on the monotonic clock (which perf record -k mono uses, to
// profile the openings alone): constructed and shown, page ready, blocks in the page.
void printPhases(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point shown,
                 std::chrono::steady_clock::time_point ready, std::chrono::steady_clock::time_point end)
{
    static const bool wanted = qEnvironmentVariableIntValue("ZAM_BENCH_CHAT_PHASES") > 0;
    if (!wanted)
        return;
    const auto s = [](std::chrono::steady_clock::time_point t) {
        return std::chrono::duration<double>(t.time_since_epoch()).count();
    };
    const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
    fprintf(stderr, "opening %.6f %.6f built+shown %.1f ms, page ready +%.1f ms, blocks in +%.1f ms\n", s(start),
            s(end), ms(shown - start), ms(ready - shown), ms(end - ready));
}

// A window opens with the last 5 stored messages and then the unread ones: 50 unread messages, stored as they came.
// With a spare chat page kept (TSpareOwnPage, as the program keeps one from the time its main window is idle) each
// opening finds one written: the wait for it is not timed.
void openWith50Recent(benchmark::State &state, bool fromSpare, const char *kind)
{
    FakeChatHost &h = host();
    h.history.clear();
    const QDateTime t0 = QDateTime::currentDateTime().addSecs(-3600);
    for (int i = kRecent + 5; i > 0; --i)
        h.history << zam::TMessageSearchResult{
            i, "-1", i % 2 ? "lisi" : "me", i % 2 ? "me" : "lisi", t0.addSecs(i), kFont, bodyText(i), false, false};
    for (auto _ : state) {
        if (fromSpare && !waitUntil([] { return zam::TSpareOwnPage::IsReady(); })) {
            state.SkipWithError("no spare page was written");
            break;
        }
        h.queued.clear();
        for (int i = 0; i < kRecent; ++i)
            h.queued["lisi"].push_back(
                TQueuedChat{std::make_shared<TZamtrelMessage>(message(2 * i + 1)), nullptr, false});
        const auto start = std::chrono::steady_clock::now();
        TTalkingForm form(h, TOpenRequest{false, "lisi", &h});
        form.resize(804, 585);
        form.show();
        form.ShowPendingMessages();
        const auto shown = std::chrono::steady_clock::now();
        waitUntil([&] { return form.IsWebBrowserReady(); });
        const auto ready = std::chrono::steady_clock::now();
        // Two history rules, 5 stored and 50 unread blocks of two DIVs each.
        if (!waitUntil([&] { return blocksInPage(form.Browser()) >= 2 + 2 * (kRecent + 5); })) {
            state.SkipWithError("the window never showed its messages");
            break;
        }
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        openingTimes()[kind].push_back(std::chrono::duration<double>(end - start).count());
        printPhases(start, shown, ready, end);
    }
}

void BM_ChatWindow_OpenWith50Recent(benchmark::State &state)
{
    openWith50Recent(state, false, "alone");
}

// The program's way: the spare page is kept from the start, and another is written a moment after each opening.
void BM_ChatWindow_OpenWith50RecentFromSpare(benchmark::State &state)
{
    zam::TSpareOwnPage::Keep(ChatPageHtml(), 0);
    openWith50Recent(state, true, "spare");
    zam::TSpareOwnPage::Keep({}, 0);
}

// The same beside a chat window already open, as most openings are: pages of one profile share one renderer, so this
// one starts none.
void BM_ChatWindow_OpenWith50RecentBesideAnother(benchmark::State &state)
{
    static TTalkingForm other(host(), TOpenRequest{false, "wangwu", &host()});
    other.show();
    waitUntil([&] { return other.IsWebBrowserReady(); });
    openWith50Recent(state, false, "beside");
}

// The plain page's openings; the ratios of the chat window's openings measured before it in this run, by medians.
void plainOpenWith50(benchmark::State &state, const char *name, std::initializer_list<const char *> chats)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        PlainView plain(kRecent + 5);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        openingTimes()[name].push_back(seconds);
    }
    const double plain = medianOpening(name);
    for (const char *chat : chats)
        if (plain > 0 && medianOpening(chat) > 0)
            state.counters[std::string("x_") + chat] = medianOpening(chat) / plain;
}

void BM_Plain_OpenWith50BesideAnother(benchmark::State &state)
{
    static PlainView other(1);
    plainOpenWith50(state, "plain_beside", {"beside", "spare"});
}

void BM_Plain_OpenWith50(benchmark::State &state)
{
    plainOpenWith50(state, "plain", {"alone", "spare"});
}

} // namespace

BENCHMARK(BM_ChatWindow_AppendOneTo5000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_Plain_AppendOneTo5000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_ChatWindow_OpenWith50Recent)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ChatWindow_OpenWith50RecentFromSpare)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Plain_OpenWith50)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ChatWindow_OpenWith50RecentBesideAnother)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Plain_OpenWith50BesideAnother)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-dev-shm-usage");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    zam::RegisterZamtrelUrlScheme();
    // The engine's processes as the program has them.
    zam::ConfigureWebEngineProcesses();
    return zambench::runWithApplication<QApplication>(argc, argv);
}
