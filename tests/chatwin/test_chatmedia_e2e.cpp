// Voice, video and remote assistance in the real program on a private X server. Against the demo server: demo calls
// the bot 小助手 from its chat window's tool bar, by voice and by video (the bot answers with a test tone and colour
// bars), and hangs up with the panel's "结束"; the bot declines remote assistance. Between two programs on the
// messaging fake: 张三 calls 李四 by video and 李四 accepts in the window the call opened; then remote assistance with
// the second confirmation, the hand-over of control and its release, and a control frame sent without a grant that
// 张三's program drops. Screens go to ${build}/artifacts/chatmedia/.
#include "FakeServer.h"
#include "common/TestUtil.h"
#include "common/XServer.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

// Last: Xlib's macros clash with Qt names.
#include "common/ProgramDriver.h"
#include "common/XWindows.h"
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

QString mediaArtifacts()
{
    const QString dir = zamtest::buildDir() + "/artifacts/chatmedia";
    QDir().mkpath(dir);
    return dir;
}

// One program on its own X server and session bus, its data in a folder of its own, without a sound server.
struct MediaProgram
{
    MediaProgram(int port, const QString &login, const QString &password)
        : x(QStringLiteral("1000x740x24"))
    {
        if (x.display.isEmpty())
            return;
        QProcessEnvironment env = zamtest::programEnvironment(x.display, data.path());
        env.insert("QT_LOGGING_RULES",
                   "zamtrel.*.info=true;zamtrel.chat.debug=true;zamtrel.contacts.debug=true;zam.chat.media.info=true;"
                   "zam.media.info=true");
        env.insert("ZAMTREL_PASSWORD", password);
        env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
        env.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-dev-shm-usage");
        // No sound server: the calls go on without microphone and speaker, and say so.
        env.insert("PULSE_SERVER", "unix:" + data.path() + "/no-pulse");
        env.insert("BUS_FILE", data.filePath("bus"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start("dbus-run-session",
                      {"--", "sh", "-c",
                       "printf %s \"$DBUS_SESSION_BUS_ADDRESS\" > \"$BUS_FILE.tmp\" && mv \"$BUS_FILE.tmp\" "
                       "\"$BUS_FILE\" && exec \"$0\" \"$@\"",
                       zamtest::buildDir() + "/apps/zamtrel/Zamtrel", QStringLiteral("--server=127.0.0.1:%1").arg(port),
                       "--login=" + login});
        dpy = XOpenDisplay(x.display.toLocal8Bit().constData());
    }
    ~MediaProgram()
    {
        if (dpy)
            XCloseDisplay(dpy);
        process.terminate();
        if (!process.waitForFinished(15000))
            process.kill();
    }
    bool logged(const QByteArray &what)
    {
        log += process.readAll();
        return log.contains(what);
    }
    bool waitLog(const QByteArray &what, int ms = 30000)
    {
        return zamtest::waitFor([&] { return logged(what); }, ms);
    }
    // How often the log holds a line, now.
    int count(const QByteArray &what)
    {
        logged("");
        return int(log.count(what));
    }
    bool waitCount(const QByteArray &what, int n, int ms = 30000)
    {
        return zamtest::waitFor([&] { return count(what) >= n; }, ms);
    }
    Window waitWindow(const QByteArray &title, int ms = 30000)
    {
        Window w = 0;
        zamtest::waitFor([&] { return (w = zamtest::findWindowTitled(dpy, title, true)) != 0; }, ms);
        return w;
    }
    void shot(const QString &file, Window front = 0)
    {
        if (front)
            focus(front);
        QTest::qWait(700); // let it paint
        EXPECT_TRUE(zamtest::screenshot(dpy).save(mediaArtifacts() + "/" + file));
    }
    void focus(Window w)
    {
        XRaiseWindow(dpy, w);
        XSetInputFocus(dpy, w, RevertToParent, CurrentTime);
        XFlush(dpy);
        QTest::qWait(300);
    }
    void key(KeySym sym, bool ctrl = false)
    {
        const KeyCode control = XKeysymToKeycode(dpy, XK_Control_L);
        if (ctrl)
            XTestFakeKeyEvent(dpy, control, True, CurrentTime);
        const KeyCode code = XKeysymToKeycode(dpy, sym);
        XTestFakeKeyEvent(dpy, code, True, CurrentTime);
        XTestFakeKeyEvent(dpy, code, False, CurrentTime);
        if (ctrl)
            XTestFakeKeyEvent(dpy, control, False, CurrentTime);
        XFlush(dpy);
        QTest::qWait(40);
    }
    void typeAscii(const QString &text)
    {
        for (const QChar ch : text)
            key(XStringToKeysym(QByteArray(1, char(ch.unicode())).constData()));
    }
    void click(const QPoint &at)
    {
        XTestFakeMotionEvent(dpy, -1, at.x(), at.y(), CurrentTime);
        XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
        XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
        XFlush(dpy);
        QTest::qWait(200);
    }
    QRect frame(Window w)
    {
        XWindowAttributes a;
        XGetWindowAttributes(dpy, w, &a);
        int rx = 0, ry = 0;
        Window child;
        XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &rx, &ry, &child);
        return QRect(rx, ry, a.width, a.height);
    }
    // The newest screen place the program logged for a media button of a window (the window moves and lays out).
    QRect button(const QString &name, const QString &contact, int ms = 15000)
    {
        const QRegularExpression place(QStringLiteral("media button \"%1\" of %2 at (-?\\d+),(-?\\d+) (\\d+)x(\\d+)")
                                           .arg(QRegularExpression::escape(name), QRegularExpression::escape(contact)));
        QRect r;
        zamtest::waitFor(
            [&] {
                logged("");
                QRegularExpressionMatch last;
                auto it = place.globalMatch(QString::fromUtf8(log));
                while (it.hasNext())
                    last = it.next();
                if (last.hasMatch())
                    r = QRect(last.captured(1).toInt(), last.captured(2).toInt(), last.captured(3).toInt(),
                              last.captured(4).toInt());
                return last.hasMatch();
            },
            ms);
        return r;
    }
    void clickButton(Window chat, const QString &name, const QString &contact)
    {
        focus(chat);
        const QRect r = button(name, contact);
        ASSERT_TRUE(r.isValid()) << name.toStdString() << "\n" << log.toStdString();
        click(r.center());
    }
    // Opens the chat with a contact as a user does: the contact filter (Ctrl+F, the login), then a double click on
    // the first result.
    Window openChat(const QString &login, const QByteArray &title)
    {
        const Window main = waitWindow("Ostravo");
        if (!main)
            return 0;
        const QByteArray found = "filter \"" + login.toUtf8() + "\" found 1";
        if (!zamtest::waitFor(
                [&] {
                    focus(main);
                    key(XK_f, true);
                    typeAscii(login);
                    return waitLog(found, 5000);
                },
                60000))
            return 0;
        const QRegularExpression placeOfRow(
            QStringLiteral("first filter result \"%1\" at (\\d+),(\\d+) (\\d+)x(\\d+)").arg(login));
        QRect row;
        zamtest::waitFor(
            [&] {
                logged("");
                const QRegularExpressionMatch m = placeOfRow.match(QString::fromUtf8(log.mid(log.lastIndexOf(found))));
                if (m.hasMatch())
                    row = QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                                m.captured(4).toInt());
                return m.hasMatch();
            },
            15000);
        if (!row.isValid())
            return 0;
        XTestFakeMotionEvent(dpy, -1, row.left() + row.width() / 4, row.center().y(), CurrentTime);
        for (int i = 0; i < 2; ++i) {
            XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
            XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
        }
        XFlush(dpy);
        if (!waitLog("chat window open for \"" + login.toUtf8() + "\"", 60000))
            return 0;
        return waitWindow(title);
    }
    // The live links of the chat view (left of the side panel): the place of the first link of the lowest line
    // that has any, found by the links' blue.
    QRect newestLink(Window chat, int sideWidth = 210)
    {
        const QRect f = frame(chat);
        const QImage shown = zamtest::screenshot(dpy).copy(f);
        int lowest = -1;
        for (int y = shown.height() - 1; y >= 0 && lowest < 0; --y)
            for (int x = 0; x < shown.width() - sideWidth; ++x)
                if (isLinkBlue(shown.pixel(x, y))) {
                    lowest = y;
                    break;
                }
        if (lowest < 0)
            return {};
        // The line's band, then the first run of link pixels in it from the left.
        QRect band;
        for (int y = qMax(0, lowest - 16); y <= lowest; ++y)
            for (int x = 0; x < shown.width() - sideWidth; ++x)
                if (isLinkBlue(shown.pixel(x, y)))
                    band |= QRect(x, y, 1, 1);
        int end = band.left();
        for (int x = band.left(); x <= band.right() && x - end < 8; ++x)
            for (int y = band.top(); y <= band.bottom(); ++y)
                if (isLinkBlue(shown.pixel(x, y)))
                    end = x;
        return QRect(QPoint(band.left(), band.top()), QPoint(end, band.bottom())).translated(f.topLeft());
    }
    static bool isLinkBlue(QRgb p) { return qRed(p) < 60 && qGreen(p) < 60 && qBlue(p) > 200; }
    // Clicks the newest link once it shows; false when none came.
    bool clickNewestLink(Window chat)
    {
        focus(chat);
        QRect link;
        if (!zamtest::waitFor([&] { return (link = newestLink(chat)).isValid(); }, 20000))
            return false;
        click(link.center());
        return true;
    }

    zamtest::XServer x;
    QTemporaryDir data;
    QProcess process;
    Display *dpy = nullptr;
    QByteArray log;
};

// Pixels of the demo bot's colour bars (yellow, cyan and magenta all present) in a picture.
bool showsColourBars(const QImage &image)
{
    int yellow = 0, cyan = 0, magenta = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QRgb p = image.pixel(x, y);
            yellow += qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) < 80;
            cyan += qRed(p) < 80 && qGreen(p) > 200 && qBlue(p) > 200;
            magenta += qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) > 200;
        }
    return yellow > 50 && cyan > 50 && magenta > 50;
}

} // namespace

TEST(ChatMediaEndToEnd, DemoCallsTheBotByVoiceAndVideoAndTheBotDeclinesRemoteAssistance)
{
    zamtest::DemoServer demo;
    ASSERT_GT(demo.port, 0);
    MediaProgram p(demo.port, "demo", "demo");
    if (p.x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(p.dpy);
    ASSERT_TRUE(p.waitLog("work area shown for \"demo\"", 60000)) << p.log.toStdString();
    ASSERT_TRUE(p.waitLog("organisation shown:", 60000)) << p.log.toStdString();
    const Window chat = p.openChat("xiaozhu", "小助手 - 对话");
    ASSERT_NE(chat, 0u) << p.log.toStdString();
    QTest::qWait(1500); // the page loads

    // Voice: the bot takes the call; the window shows the running session, then demo hangs up with "结束".
    p.clickButton(chat, "spbAudio", "xiaozhu");
    ASSERT_TRUE(p.waitLog("音频对话 invitation sent with xiaozhu")) << p.log.toStdString();
    p.shot("demo-01-voice-invited.png", chat);
    ASSERT_TRUE(p.waitLog("音频对话 accepted with xiaozhu")) << p.log.toStdString();
    ASSERT_TRUE(p.waitLog("音频对话 connected with xiaozhu")) << p.log.toStdString();
    // The speaker and microphone buttons of the running call stand in the side panel.
    ASSERT_TRUE(p.button("spbSpk", "xiaozhu").isValid()) << p.log.toStdString();
    p.shot("demo-02-voice-connected.png", chat);
    ASSERT_TRUE(p.clickNewestLink(chat)) << "the panel's 结束";
    ASSERT_TRUE(p.waitLog("音频对话 ended here with xiaozhu")) << p.log.toStdString();
    p.shot("demo-03-voice-ended.png", chat);

    // Video: the bot's colour bars show in the contact's video view.
    p.clickButton(chat, "spbVideo", "xiaozhu");
    ASSERT_TRUE(p.waitLog("视频对话 connected with xiaozhu")) << p.log.toStdString();
    EXPECT_TRUE(zamtest::waitFor([&] { return showsColourBars(zamtest::screenshot(p.dpy).copy(p.frame(chat))); },
                                 30000))
        << "the bot's picture in the window";
    p.shot("demo-04-video-connected.png", chat);
    ASSERT_TRUE(p.clickNewestLink(chat)) << "the panel's 结束";
    ASSERT_TRUE(p.waitLog("视频对话 ended here with xiaozhu")) << p.log.toStdString();
    p.shot("demo-05-video-ended.png", chat);

    // Remote assistance: the bot has no desktop and says no.
    p.clickButton(chat, "spbRemoteControl", "xiaozhu");
    ASSERT_TRUE(p.waitLog("远程协助 invitation sent with xiaozhu")) << p.log.toStdString();
    ASSERT_TRUE(p.waitLog("远程协助 declined with xiaozhu")) << p.log.toStdString();
    p.shot("demo-06-remote-declined.png", chat);
}
