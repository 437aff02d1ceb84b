// Voice, video and remote assistance in the real program on a private X server. Against the demo server: demo calls
// the bot 小助手 from its chat window's tool bar, by voice and by video (the bot answers with a test tone and colour
// bars), and hangs up with the panel's "结束"; the bot declines remote assistance. Between two programs on the
// messaging fake: 张三 calls 李四 by video and 李四 accepts in the window the call opened; then remote assistance with
// the second confirmation, the hand-over of control and its release, and a control frame sent without a grant that
// 张三's program drops. Screens go to ${build}/artifacts/chatmedia/.
#include "FakeServer.h"
#include "client/media/RemoteInputRecord.h"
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
        const QRegularExpression place(QStringLiteral("media place \"%1\" of %2 at (-?\\d+),(-?\\d+) (\\d+)x(\\d+)")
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
    // The live links of a window's chat view in reading order, found by the links' blue: lines of link pixels top
    // to bottom, runs of them left to right.
    QList<QRect> links(const QString &contact)
    {
        const QRect view = button(QStringLiteral("WebBrowser"), contact);
        if (!view.isValid())
            return {};
        const QImage shown = zamtest::screenshot(dpy).copy(view);
        auto rowHas = [&](int y, int x0, int x1) {
            for (int x = x0; x <= x1; ++x)
                if (isLinkBlue(shown.pixel(x, y)))
                    return true;
            return false;
        };
        QList<QRect> out;
        for (int y = 0; y < shown.height();) {
            if (!rowHas(y, 0, shown.width() - 1)) {
                ++y;
                continue;
            }
            // A line: rows with link pixels, the underline a row or two below the words.
            int bottom = y;
            while (bottom + 1 < shown.height() &&
                   (rowHas(bottom + 1, 0, shown.width() - 1) ||
                    (bottom + 2 < shown.height() && rowHas(bottom + 2, 0, shown.width() - 1))))
                ++bottom;
            for (int x = 0; x < shown.width();) {
                bool column = false;
                for (int yy = y; yy <= bottom && !column; ++yy)
                    column = isLinkBlue(shown.pixel(x, yy));
                if (!column) {
                    ++x;
                    continue;
                }
                int right = x;
                for (int xx = x + 1; xx < shown.width() && xx - right < 8; ++xx)
                    for (int yy = y; yy <= bottom; ++yy)
                        if (isLinkBlue(shown.pixel(xx, yy))) {
                            right = xx;
                            break;
                        }
                out << QRect(QPoint(x, y), QPoint(right, bottom)).translated(view.topLeft());
                x = right + 1;
            }
            y = bottom + 1;
        }
        return out;
    }
    static bool isLinkBlue(QRgb p) { return qRed(p) < 60 && qGreen(p) < 60 && qBlue(p) > 200; }
    // The live links once the view has settled (the same in three looks in a row), differs from `before` and holds
    // at least `atLeast` of them.
    QList<QRect> settledLinks(const QString &contact, const QList<QRect> &before = {}, int atLeast = 1)
    {
        QList<QRect> last;
        int same = 0;
        zamtest::waitFor(
            [&] {
                const QList<QRect> now = links(contact);
                same = now == last ? same + 1 : 0;
                last = now;
                if (same >= 2 && now != before && now.size() >= atLeast)
                    return true;
                QTest::qWait(150);
                return false;
            },
            20000);
        return last;
    }
    // Clicks a live link counted from the end of the view (1: the last) once the view changed from `before`.
    bool clickLink(Window chat, const QString &contact, int fromEnd = 1, const QList<QRect> &before = {})
    {
        focus(chat);
        const QList<QRect> found = settledLinks(contact, before, fromEnd);
        if (found.size() < fromEnd || found == before)
            return false;
        click(found.at(found.size() - fromEnd).center());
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

QByteArray s8(const QString &text)
{
    const QByteArray b = text.toUtf8(); // ASCII names
    return QByteArray(1, char(uint8_t(b.size()))) + b;
}

int sessionOf(zamtest::FakeServer &fake, const QString &login)
{
    for (const auto &v : fake.command({{"cmd", "sessions"}}).value("sessions").toArray()) {
        const QJsonObject s = v.toObject();
        if (s.value("state").toObject().value("user").toString().compare(login, Qt::CaseInsensitive) == 0)
            return s.value("id").toInt();
    }
    return 0;
}

QPoint pointerOf(Display *dpy)
{
    Window root = 0, child = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &child, &x, &y, &wx, &wy, &mask);
    return QPoint(x, y);
}

} // namespace

TEST(ChatMediaEndToEnd, DemoCallsTheBotByVoiceAndVideoAndTheBotDeclinesRemoteAssistance)
{
    zamtest::DemoServer demo({"--advertisement"});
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
    // The demo configures the chat windows' advertisement: its strip stands at the right of the tool bar.
    ASSERT_TRUE(p.waitLog("chat advertisement shown 111 wide", 60000)) << p.log.toStdString();
    p.shot("demo-00-advertisement.png", chat);

    // Voice: the bot takes the call; the window shows the running session, then demo hangs up with "结束".
    p.clickButton(chat, "spbAudio", "xiaozhu");
    ASSERT_TRUE(p.waitLog("音频对话 invitation sent with xiaozhu")) << p.log.toStdString();
    p.shot("demo-01-voice-invited.png", chat);
    ASSERT_TRUE(p.waitLog("音频对话 accepted with xiaozhu")) << p.log.toStdString();
    ASSERT_TRUE(p.waitLog("音频对话 connected with xiaozhu")) << p.log.toStdString();
    // The speaker and microphone buttons of the running call stand in the side panel.
    ASSERT_TRUE(p.button("spbSpk", "xiaozhu").isValid()) << p.log.toStdString();
    p.shot("demo-02-voice-connected.png", chat);
    // The speaker's button opens the voice menu: its stop switches the speaker of voice calls off, its resume on.
    const auto voiceItem = [&p](const QString &name, qsizetype from) {
        const QRegularExpression place(
            QStringLiteral("voice menu item \"%1\" at (-?\\d+),(-?\\d+) (\\d+)x(\\d+)").arg(name));
        QRect r;
        zamtest::waitFor(
            [&] {
                p.logged("");
                const QRegularExpressionMatch m = place.match(QString::fromUtf8(p.log.mid(from)));
                if (m.hasMatch())
                    r = QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                              m.captured(4).toInt());
                return m.hasMatch();
            },
            15000);
        return r;
    };
    for (const bool off : {true, false}) {
        const qsizetype from = p.log.size();
        p.clickButton(chat, "spbSpk", "xiaozhu");
        const QRect item = voiceItem(off ? "miCloseSpeak" : "miOpenSpeak", from);
        ASSERT_TRUE(item.isValid()) << p.log.mid(from).toStdString();
        if (off)
            p.shot("demo-02b-voice-menu.png");
        p.click(item.center());
        ASSERT_TRUE(p.waitLog(off ? "speaker of voice calls off" : "speaker of voice calls on")) << p.log.toStdString();
    }
    ASSERT_TRUE(p.clickLink(chat, "xiaozhu")) << "the panel's 结束";
    ASSERT_TRUE(p.waitLog("音频对话 ended here with xiaozhu")) << p.log.toStdString();
    p.shot("demo-03-voice-ended.png", chat);

    // Video: the bot's colour bars show in the contact's video view.
    p.clickButton(chat, "spbVideo", "xiaozhu");
    ASSERT_TRUE(p.waitLog("视频对话 connected with xiaozhu")) << p.log.toStdString();
    EXPECT_TRUE(
        zamtest::waitFor([&] { return showsColourBars(zamtest::screenshot(p.dpy).copy(p.frame(chat))); }, 30000))
        << "the bot's picture in the window";
    p.shot("demo-04-video-connected.png", chat);
    ASSERT_TRUE(p.clickLink(chat, "xiaozhu")) << "the panel's 结束";
    ASSERT_TRUE(p.waitLog("视频对话 ended here with xiaozhu")) << p.log.toStdString();
    p.shot("demo-05-video-ended.png", chat);

    // Remote assistance: the bot has no desktop and says no.
    p.clickButton(chat, "spbRemoteControl", "xiaozhu");
    ASSERT_TRUE(p.waitLog("远程协助 invitation sent with xiaozhu")) << p.log.toStdString();
    ASSERT_TRUE(p.waitLog("远程协助 declined with xiaozhu")) << p.log.toStdString();
    p.shot("demo-06-remote-declined.png", chat);
}

// 张三 and 李四, each in a program of his own: a voice call and a video call that 李四 accepts in the window the call
// opened, then remote assistance: 李四 accepts, 张三 confirms and his screen shows in 李四's window; a control frame
// the fake sends before any grant is dropped by 张三's program; control is offered, taken and confirmed, 李四's mouse
// moves 张三's pointer, 张三 takes control back and disconnects.
TEST(ChatMediaEndToEnd, TwoProgramsCallEachOtherAndHandControlOverAndBack)
{
    zamtest::FakeServer fake;
    ASSERT_TRUE(fake.isRunning());
    fake.command({{"cmd", "add_user"}, {"login", "zhangsan"}, {"password", "pw-zhang"}, {"display_name", "张三"}});
    fake.command({{"cmd", "add_user"}, {"login", "lisi"}, {"password", "pw-li"}, {"display_name", "李四"}});
    MediaProgram a(fake.port(), "zhangsan", "pw-zhang");
    MediaProgram b(fake.port(), "lisi", "pw-li");
    if (a.x.display.isEmpty() || b.x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(a.dpy && b.dpy);
    ASSERT_TRUE(a.waitLog("work area shown for \"zhangsan\"", 60000)) << a.log.toStdString();
    ASSERT_TRUE(b.waitLog("work area shown for \"lisi\"", 60000)) << b.log.toStdString();
    const Window chatA = a.openChat("lisi", "李四 - 对话");
    ASSERT_NE(chatA, 0u) << a.log.toStdString();
    QTest::qWait(1500); // the page loads

    // Voice: the call opens 李四's window with the invitation; he accepts there and hangs up later.
    a.clickButton(chatA, "spbAudio", "lisi");
    ASSERT_TRUE(b.waitLog("音频对话 invitation received with zhangsan")) << b.log.toStdString();
    Window chatB = 0;
    zamtest::waitFor(
        [&] {
            chatB = zamtest::findWindowTitled(b.dpy, "张三 - 对话", true);
            if (!chatB)
                chatB = zamtest::findWindowTitled(b.dpy, "zhangsan - 对话", true);
            return chatB != 0;
        },
        30000);
    ASSERT_NE(chatB, 0u) << b.log.toStdString();
    b.shot("two-01-b-voice-invited.png", chatB);
    ASSERT_TRUE(b.clickLink(chatB, "zhangsan", 2)) << "接受\n" << b.log.toStdString();
    ASSERT_TRUE(a.waitLog("音频对话 connected with lisi")) << a.log.toStdString();
    ASSERT_TRUE(b.waitLog("音频对话 connected with zhangsan")) << b.log.toStdString();
    b.shot("two-02-b-voice-connected.png", chatB);
    ASSERT_TRUE(b.clickLink(chatB, "zhangsan")) << "结束";
    ASSERT_TRUE(a.waitLog("音频对话 ended by the contact with lisi")) << a.log.toStdString();
    a.shot("two-03-a-voice-ended-by-lisi.png", chatA);

    // Video.
    a.clickButton(chatA, "spbVideo", "lisi");
    ASSERT_TRUE(b.waitLog("视频对话 invitation received with zhangsan")) << b.log.toStdString();
    ASSERT_TRUE(b.clickLink(chatB, "zhangsan", 2)) << "接受";
    ASSERT_TRUE(a.waitLog("视频对话 connected with lisi")) << a.log.toStdString();
    ASSERT_TRUE(b.waitLog("视频对话 connected with zhangsan")) << b.log.toStdString();
    a.shot("two-04-a-video-connected.png", chatA);
    ASSERT_TRUE(a.clickLink(chatA, "lisi")) << "结束";
    ASSERT_TRUE(b.waitLog("视频对话 ended by the contact with zhangsan")) << b.log.toStdString();
    b.shot("two-05-b-video-ended.png", chatB);

    // Remote assistance: 李四 accepts, 张三 confirms once more, and his screen shows in 李四's window.
    a.clickButton(chatA, "spbRemoteControl", "lisi");
    ASSERT_TRUE(a.waitLog("远程协助 invitation sent with lisi")) << a.log.toStdString();
    const QList<QRect> invited = a.settledLinks("lisi");
    ASSERT_TRUE(b.waitLog("远程协助 invitation received with zhangsan")) << b.log.toStdString();
    ASSERT_TRUE(b.clickLink(chatB, "zhangsan", 2)) << "接受";
    ASSERT_TRUE(a.waitLog("远程协助 connected with lisi")) << a.log.toStdString();
    a.shot("two-06-a-rc-confirm.png", chatA);
    ASSERT_TRUE(a.clickLink(chatA, "lisi", 2, invited)) << "接受 of the confirmation";
    const QRect viewport = b.button("ScrollBoxRC", "zhangsan", 30000);
    ASSERT_TRUE(viewport.isValid()) << b.log.toStdString();
    b.shot("two-07-b-viewer-docked.png", chatB);
    const QList<QRect> viewing = b.settledLinks("zhangsan");
    a.shot("two-07-a-sharing.png", chatA);

    // A control frame before any grant: 张三's program drops it.
    const int sessionA = sessionOf(fake, "zhangsan");
    ASSERT_NE(sessionA, 0);
    const QByteArray forged =
        zam::media::RemoteInputRecord::Mouse(zam::media::RemoteInputRecord::MouseMove, 7, 9).ToPayload();
    ASSERT_TRUE(fake.send(sessionA, 230, s8("lisi") + forged));
    ASSERT_TRUE(a.waitLog("dropped: control of this desktop is not granted")) << a.log.toStdString();
    EXPECT_NE(pointerOf(a.dpy), QPoint(7, 9));

    // Control: 张三 offers it, 李四 takes it, 张三 confirms.
    a.clickButton(chatA, "btSetControl", "lisi");
    ASSERT_TRUE(b.waitLog("远程协助 control offered with zhangsan")) << b.log.toStdString();
    const QList<QRect> offered = a.settledLinks("lisi", invited, 2);
    ASSERT_TRUE(b.clickLink(chatB, "zhangsan", 2, viewing)) << "接受 of the offer";
    ASSERT_TRUE(a.waitLog("远程协助 control offer taken with lisi")) << a.log.toStdString();
    a.shot("two-08-a-control-confirm.png", chatA);
    ASSERT_TRUE(a.clickLink(chatA, "lisi", 2, offered)) << "接受 once more";
    ASSERT_TRUE(a.waitLog("远程协助 control granted with lisi")) << a.log.toStdString();
    ASSERT_TRUE(b.waitLog("远程协助 control granted with zhangsan")) << b.log.toStdString();
    b.shot("two-09-b-controlling.png", chatB);

    // 李四's mouse over the shared screen moves 张三's pointer to the same place of his screen (larger than the
    // view, the screen starts at its top left corner).
    const QPoint over = viewport.topLeft() + QPoint(120, 90);
    EXPECT_TRUE(zamtest::waitFor(
        [&] {
            XTestFakeMotionEvent(b.dpy, -1, over.x(), over.y(), CurrentTime);
            XFlush(b.dpy);
            QTest::qWait(100);
            XTestFakeMotionEvent(b.dpy, -1, over.x() + 1, over.y(), CurrentTime);
            XFlush(b.dpy);
            return (pointerOf(a.dpy) - QPoint(121, 90)).manhattanLength() <= 2;
        },
        20000))
        << pointerOf(a.dpy).x() << "," << pointerOf(a.dpy).y();

    // 张三 takes control back: both sides say so, and a control frame is dropped again.
    a.clickButton(chatA, "btReleaseControl", "lisi");
    ASSERT_TRUE(a.waitLog("远程协助 control ended with lisi")) << a.log.toStdString();
    ASSERT_TRUE(b.waitLog("远程协助 control ended with zhangsan")) << b.log.toStdString();
    const int dropped = a.count("dropped: control of this desktop is not granted");
    ASSERT_TRUE(fake.send(sessionA, 230, s8("lisi") + forged));
    ASSERT_TRUE(a.waitCount("dropped: control of this desktop is not granted", dropped + 1)) << a.log.toStdString();
    EXPECT_NE(pointerOf(a.dpy), QPoint(7, 9));
    b.shot("two-10-b-released.png", chatB);

    // 张三 disconnects: the viewer goes from 李四's window.
    a.clickButton(chatA, "btClose", "lisi");
    ASSERT_TRUE(a.waitLog("远程协助 ended here with lisi")) << a.log.toStdString();
    ASSERT_TRUE(b.waitLog("远程协助 ended by the contact with zhangsan")) << b.log.toStdString();
    b.shot("two-11-b-ended.png", chatB);
    a.shot("two-11-a-ended.png", chatA);
}
