// Two real Zamtrel programs, each on a private X server and session bus of its own, logged in to the messaging fake
// as 张三 and 李四. 张三 finds 李四 with the contact filter (Ctrl+F and the login typed) and double-clicks the result
// row, which opens the chat; he types Chinese text and the smile shortcut with real key events and presses Enter. 李四
// has no chat open: the message is queued, the tray flashes and the unread box comes up listing it; "查看全部" opens
// the window, which shows it. 李四 replies by keys and 张三's window shows the reply. Screens go to
// ${build}/artifacts/chatwin/e2e-*.png.
#include "FakeServer.h"
#include "common/TestUtil.h"
#include "common/XServer.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

// Last: Xlib's macros clash with Qt names.
#include "common/ProgramDriver.h"
#include "common/XWindows.h"
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

QString buildDir()
{
    return QString::fromLocal8Bit(qgetenv("ZAM_BUILD_DIR"));
}

QString artifacts()
{
    const QString dir = buildDir() + "/artifacts/chatwin";
    QDir().mkpath(dir);
    return dir;
}

// The smile face's yellow: how many pixels of it the picture holds.
int facePixels(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            n += qRed(p) > 230 && qGreen(p) > 190 && qGreen(p) < 235 && qBlue(p) < 110;
        }
    return n;
}

// One program on its own X server, its own session bus and its own data folders.
struct Program
{
    Program(const QString &name, int port, const QString &login, const QString &password)
        : name(name)
        , x(QStringLiteral("900x700x24"))
    {
        if (x.display.isEmpty())
            return;
        QProcessEnvironment env = zamtest::programEnvironment(x.display, data.path());
        env.insert("QT_LOGGING_RULES", "zamtrel.*.info=true;zamtrel.chat.debug=true;zamtrel.contacts.debug=true");
        env.insert("ZAMTREL_PASSWORD", password);
        // Tests run as root here, where the web engine's sandbox cannot start.
        env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
        env.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-dev-shm-usage");
        env.insert("BUS_FILE", data.filePath("bus"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        // The bus address is written under a temporary name and renamed, so it is never read half-written.
        process.start("dbus-run-session",
                      {"--", "sh", "-c",
                       "printf %s \"$DBUS_SESSION_BUS_ADDRESS\" > \"$BUS_FILE.tmp\" && mv \"$BUS_FILE.tmp\" "
                       "\"$BUS_FILE\" && exec \"$0\" \"$@\"",
                       buildDir() + "/apps/zamtrel/Zamtrel", QStringLiteral("--server=127.0.0.1:%1").arg(port),
                       "--login=" + login});
        dpy = XOpenDisplay(x.display.toLocal8Bit().constData());
    }
    ~Program()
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
    Window waitWindow(const QByteArray &title, int ms = 30000)
    {
        Window w = 0;
        zamtest::waitFor([&] { return (w = zamtest::findWindowTitled(dpy, title, true)) != 0; }, ms);
        return w;
    }
    void shot(const QString &file)
    {
        QTest::qWait(700); // let it paint
        EXPECT_TRUE(zamtest::screenshot(dpy).save(artifacts() + "/" + file));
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
    // Any character: a spare key code gets the character's key symbol for the moment, as input methods do.
    void type(const QString &text)
    {
        int min = 0, max = 0;
        XDisplayKeycodes(dpy, &min, &max);
        const KeyCode spare = KeyCode(max - 1);
        for (const QChar ch : text) {
            const uint u = ch.unicode();
            if (u < 0x80 && u > 0x20) {
                // A key of its own without shift; capitals and shifted marks go the spare key's way.
                const KeySym sym = XStringToKeysym(QByteArray(1, char(u)).constData()) ?: KeySym(u);
                const KeyCode code = XKeysymToKeycode(dpy, sym);
                if (code && XkbKeycodeToKeysym(dpy, code, 0, 0) == sym) {
                    key(sym);
                    continue;
                }
            }
            KeySym syms[2] = {KeySym(0x01000000 | u), KeySym(0x01000000 | u)};
            XChangeKeyboardMapping(dpy, spare, 2, syms, 1);
            XSync(dpy, False);
            QTest::qWait(120); // the program reads the new map
            XTestFakeKeyEvent(dpy, spare, True, CurrentTime);
            XTestFakeKeyEvent(dpy, spare, False, CurrentTime);
            XSync(dpy, False);
            QTest::qWait(60);
        }
    }
    void click(int x, int y)
    {
        XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
        XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
        XFlush(dpy);
        QTest::qWait(200);
    }
    void doubleClick(const QPoint &at)
    {
        XTestFakeMotionEvent(dpy, -1, at.x(), at.y(), CurrentTime);
        for (int i = 0; i < 2; ++i) {
            XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
            XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
        }
        XFlush(dpy);
    }
    // The web page paints a while after the program logged the block: wait until the window shows the pixels.
    bool waitShows(Window w, const std::function<bool(const QImage &)> &seen, int ms = 30000)
    {
        return zamtest::waitFor([&] { return seen(zamtest::screenshot(dpy).copy(frame(w))); }, ms);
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

    QString name;
    zamtest::XServer x;
    QTemporaryDir data;
    QProcess process;
    Display *dpy = nullptr;
    QByteArray log;
};

} // namespace

TEST(ChatWindowEndToEnd, ChineseTextWithAFaceGoesFromOneProgramToTheOtherAndBack)
{
    zamtest::FakeServer fake;
    ASSERT_TRUE(fake.isRunning());
    fake.command({{"cmd", "add_user"}, {"login", "zhangsan"}, {"password", "pw-zhang"}, {"display_name", "张三"}});
    fake.command({{"cmd", "add_user"}, {"login", "lisi"}, {"password", "pw-li"}, {"display_name", "李四"}});

    Program a("a", fake.port(), "zhangsan", "pw-zhang");
    Program b("b", fake.port(), "lisi", "pw-li");
    if (a.x.display.isEmpty() || b.x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(a.dpy && b.dpy);
    ASSERT_TRUE(a.waitLog("work area shown for \"zhangsan\"", 60000)) << a.log.toStdString();
    ASSERT_TRUE(b.waitLog("work area shown for \"lisi\"", 60000)) << b.log.toStdString();

    // 张三 looks 李四 up with the contact filter. The filter runs as the text changes, so when 李四 was not known yet
    // the login is typed afresh (Ctrl+F selects the box's text, which the first letter replaces).
    const Window mainA = a.waitWindow("Ostravo");
    ASSERT_NE(mainA, 0u) << a.log.toStdString();
    const QByteArray found = "filter \"lisi\" found 1";
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            a.focus(mainA);
            a.key(XK_f, true);
            a.type(QStringLiteral("lisi"));
            return a.waitLog(found, 5000);
        },
        60000))
        << a.log.toStdString();
    // Where the row lies: the program's log names the screen place of the first result once the panel is laid out.
    const QRegularExpression placeOfRow(QStringLiteral("first filter result \"lisi\" at (\\d+),(\\d+) (\\d+)x(\\d+)"));
    QRect row;
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            a.logged("");
            const QString after = QString::fromUtf8(a.log.mid(a.log.lastIndexOf(found)));
            const QRegularExpressionMatch m = placeOfRow.match(after);
            if (m.hasMatch())
                row = QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
            return m.hasMatch();
        },
        15000))
        << a.log.toStdString();
    a.shot("e2e-a-filter.png");
    EXPECT_FALSE(a.logged("chat window open for")) << "no chat before the double click";
    // The caption part of the row: the head picture is at its left, the icon buttons at its right.
    a.doubleClick(QPoint(row.left() + row.width() / 4, row.center().y()));
    ASSERT_TRUE(a.waitLog("chat window open for \"lisi\"", 60000)) << a.log.toStdString();
    const Window chatA = a.waitWindow("李四 - 对话");
    if (!chatA)
        a.shot("e2e-a-no-window.png");
    ASSERT_NE(chatA, 0u) << (a.log + a.process.readAll()).toStdString();
    QTest::qWait(1500); // the page loads
    a.focus(chatA);
    a.type(QStringLiteral("你好，李四！"));
    a.type(QStringLiteral("/wx"));
    a.type(QStringLiteral("明天见"));
    EXPECT_TRUE(a.waitShows(chatA, [](const QImage &shown) { return facePixels(shown) >= 30; }))
        << "the typed shortcut became the face";
    a.shot("e2e-a-typed.png");
    a.key(XK_Return);
    ASSERT_TRUE(a.waitLog("message block from \"zhangsan\"")) << "the own message echoed into the window\n"
                                                              << a.log.toStdString();

    // 李四: nothing open, so it waits in the unread queue; the tray flashes and the unread box lists it.
    ASSERT_TRUE(b.waitLog("unread queued; tray flashing")) << b.log.toStdString();
    const Window box = b.waitWindow("未读消息");
    ASSERT_NE(box, 0u) << b.log.toStdString();
    b.shot("e2e-b-unread-box.png");
    EXPECT_FALSE(b.logged("message block from")) << "no window opened by itself";

    // The entry's button, the first row under the box's caption.
    const QRect r = b.frame(box);
    b.click(r.left() + 45, r.top() + 48);
    const Window chatB = b.waitWindow("张三 - 对话");
    if (!chatB)
        b.shot("e2e-b-no-window.png");
    ASSERT_NE(chatB, 0u) << (b.log + b.process.readAll()).toStdString();
    ASSERT_TRUE(b.waitLog("message block from \"zhangsan\"")) << b.log.toStdString();
    EXPECT_TRUE(b.waitShows(chatB, [](const QImage &shown) { return facePixels(shown) >= 30; }))
        << "the opened window shows the message with its face";
    b.shot("e2e-b-opened.png");

    // The reply.
    QTest::qWait(1000);
    b.focus(chatB);
    b.type(QStringLiteral("收到，谢谢"));
    b.key(XK_Return);
    ASSERT_TRUE(b.waitLog("message block from \"lisi\"")) << b.log.toStdString();
    ASSERT_TRUE(a.waitLog("message block from \"lisi\"")) << a.log.toStdString();
    b.shot("e2e-b-replied.png");
    a.shot("e2e-a-reply.png");
}

namespace {

QByteArray s8(const QString &text)
{
    const QByteArray b = text.toUtf8(); // ASCII and the fake's GBK agree for the names used here
    return QByteArray(1, char(uint8_t(b.size()))) + b;
}

// A chat message as the fake relays one (frame 58): receiver, sender, id, send time, font, text, sign-for flag.
QByteArray chatFrame(const QString &to, const QString &from, const QByteArray &gbkText, uint32_t id,
                     bool signFor = false)
{
    QByteArray p = s8(to) + s8(from);
    p.append(reinterpret_cast<const char *>(&id), 4);
    const double when =
        (QDateTime::currentMSecsSinceEpoch() - QDateTime(QDate(1899, 12, 30), QTime(0, 0)).toMSecsSinceEpoch()) /
        86400000.0;
    p.append(reinterpret_cast<const char *>(&when), 8);
    p += s8("\"SimSun\", 10, [], [clBlack]");
    const uint16_t n = uint16_t(gbkText.size());
    p.append(reinterpret_cast<const char *>(&n), 2);
    p += gbkText;
    p.append(char(signFor ? 1 : 0));
    return p;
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

} // namespace

// The blue of a link in the chat view: where the first one lies in the image, or an empty rectangle.
QRect linkPixels(const QImage &image)
{
    QRect found;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) < 60 && qGreen(p) < 60 && qBlue(p) > 200)
                found |= QRect(x, y, 1, 1);
        }
    return found;
}

// 张三 shakes 李四's window: it opens and comes forward on 李四's screen. Then 张三's message holds a picture 李四
// does not have: 李四's window shows a placeholder and asks 张三's program for it, which sends the picture; the
// placeholder becomes the picture. Last 张三 sends a sign-for message: 李四 clicks its link, types the password and
// reads it, and the read notice goes to 张三. The frames of 张三's side come from the fake, the rest is the two
// programs.
TEST(ChatWindowEndToEnd, AShakeOpensTheWindowAPictureArrivesFromTheSendersProgramAndASignForMessageIsRead)
{
    zamtest::FakeServer fake;
    ASSERT_TRUE(fake.isRunning());
    fake.command({{"cmd", "add_user"}, {"login", "zhangsan"}, {"password", "pw-zhang"}, {"display_name", "张三"}});
    fake.command({{"cmd", "add_user"}, {"login", "lisi"}, {"password", "pw-li"}, {"display_name", "李四"}});

    Program a("a", fake.port(), "zhangsan", "pw-zhang");
    Program b("b", fake.port(), "lisi", "pw-li");
    if (a.x.display.isEmpty() || b.x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(a.dpy && b.dpy);
    ASSERT_TRUE(a.waitLog("work area shown for \"zhangsan\"", 60000)) << a.log.toStdString();
    ASSERT_TRUE(b.waitLog("work area shown for \"lisi\"", 60000)) << b.log.toStdString();
    const int sessionB = sessionOf(fake, "lisi");
    ASSERT_NE(sessionB, 0);

    // The picture 张三 has and 李四 has not: the smile face, named by the MD5 of its bytes as pictures are.
    QFile smile(zamtest::sourceDir() + "/assets/Faces/0.gif");
    ASSERT_TRUE(smile.open(QIODevice::ReadOnly));
    const QString md5 = QString::fromLatin1(QCryptographicHash::hash(smile.readAll(), QCryptographicHash::Md5).toHex());
    const QString faces = a.data.path() + "/data/Users/zhangsan/ReceivedFaces";
    ASSERT_TRUE(QDir().mkpath(faces));
    ASSERT_TRUE(QFile::copy(zamtest::sourceDir() + "/assets/Faces/0.gif", faces + "/" + md5 + ".gif"));

    ASSERT_TRUE(fake.send(sessionB, 160, s8("lisi") + s8("zhangsan")));
    ASSERT_TRUE(b.waitLog("chat window open for \"zhangsan\"", 60000)) << b.log.toStdString();
    // 张三 is a stranger to 李四: the window carries his name once 李四's program knows it, his login until then.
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
    b.shot("e2e-b-shaken.png");
    QTest::qWait(1500); // the page loads

    // "看图" in GBK, then the picture's tag.
    const QByteArray text = QByteArray("\xBF\xB4\xCD\xBC") + "[IMG:" + md5.toLatin1() + "]";
    ASSERT_TRUE(fake.send(sessionB, 58, chatFrame("lisi", "zhangsan", text, 777)));
    ASSERT_TRUE(b.waitLog("message block from \"zhangsan\"")) << b.log.toStdString();
    // The placeholder waits until the picture has come from 张三's program and matched its name.
    EXPECT_TRUE(b.waitLog("face picture \"" + md5.toLatin1() + "\" arrived for 1 placeholders", 90000))
        << b.log.toStdString() << "\n"
        << a.log.toStdString();
    EXPECT_TRUE(QFileInfo::exists(b.data.path() + "/data/Users/lisi/ReceivedFaces/" + md5 + ".gif"));
    b.shot("e2e-b-picture.png");

    // A picture whose bytes are not what its name says is dropped by the receiver, not kept or shown.
    const QString wrong = "0badf00d0badf00d0badf00d0badf00d";
    ASSERT_TRUE(QFile::copy(zamtest::sourceDir() + "/assets/Faces/1.gif", faces + "/" + wrong + ".gif"));
    ASSERT_TRUE(
        fake.send(sessionB, 58,
                  chatFrame("lisi", "zhangsan", QByteArray("\xBF\xB4\xCD\xBC[IMG:") + wrong.toLatin1() + "]", 779)));
    EXPECT_TRUE(b.waitLog("does not match its name; removed", 90000)) << b.log.toStdString();
    EXPECT_FALSE(QFileInfo::exists(b.data.path() + "/data/Users/lisi/ReceivedFaces/" + wrong + ".gif"));

    // "机密" in GBK as a sign-for message: the window shows only its link.
    ASSERT_TRUE(fake.send(sessionB, 58, chatFrame("lisi", "zhangsan", QByteArray("\xBB\xFA\xC3\xDC"), 778, true)));
    QRect link;
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            link = linkPixels(zamtest::screenshot(b.dpy).copy(b.frame(chatB)));
            return !link.isEmpty();
        },
        30000))
        << b.log.toStdString();
    b.shot("e2e-b-sign-for-link.png");
    const QRect at = link.translated(b.frame(chatB).topLeft());
    b.click(at.center().x(), at.center().y());
    const Window passwordBox = b.waitWindow("输入密码");
    ASSERT_NE(passwordBox, 0u) << b.log.toStdString();
    b.focus(passwordBox);
    b.type("pw-li");
    b.shot("e2e-b-password.png");
    b.key(XK_Return);
    const auto notices = [&] {
        QStringList out;
        for (const auto &v : fake.command({{"cmd", "notices_requests"}}).value("requests").toArray())
            if (v.toObject().value("code").toInt() == 92)
                out << v.toObject().value("receiver").toString() + ":" + v.toObject().value("text").toString();
        return out;
    };
    ASSERT_TRUE(zamtest::waitFor([&] { return !notices().isEmpty(); }, 30000)) << b.log.toStdString();
    EXPECT_TRUE(notices().value(0).startsWith("zhangsan:QJC01")) << notices().join("|").toStdString();
    EXPECT_TRUE(notices().value(0).endsWith("的签收消息对方已经阅读！")) << notices().join("|").toStdString();
    b.shot("e2e-b-sign-for-read.png");
}

namespace {

// The picker's place on the screen, as the program logs it when the picker shows.
QRect pickerPlace(Program &p)
{
    const QRegularExpression place(QStringLiteral("face picker at (-?\\d+),(-?\\d+) (\\d+)x(\\d+)"));
    QRect r;
    zamtest::waitFor(
        [&] {
            p.logged("");
            const QRegularExpressionMatch m = place.match(QString::fromUtf8(p.log));
            if (m.hasMatch())
                r = QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
            return m.hasMatch();
        },
        15000);
    return r;
}

} // namespace

// Against the demo server: demo opens a chat with the bot xiaozhu, picks a face from the face button's picker and
// sends it; the bot answers. A screen capture goes into the input box, and the main window's faces manager opens
// by its key.
TEST(ChatWindowEndToEnd, AFaceFromThePickerGoesToTheDemoBotACaptureIntoTheInputAndTheManagerOpens)
{
    zamtest::DemoServer demo;
    ASSERT_GT(demo.port, 0);
    Program p("faces", demo.port, "demo", "demo");
    if (p.x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(p.dpy);
    const QString wiring = buildDir() + "/artifacts/wiring";
    QDir().mkpath(wiring);
    const auto wiringShot = [&](const QString &file) {
        QTest::qWait(700); // let it paint
        EXPECT_TRUE(zamtest::screenshot(p.dpy).save(wiring + "/" + file));
    };
    ASSERT_TRUE(p.waitLog("work area shown for \"demo\"", 60000)) << p.log.toStdString();
    ASSERT_TRUE(p.waitLog("organisation shown:", 60000)) << p.log.toStdString();
    const Window main = p.waitWindow("Ostravo");
    ASSERT_NE(main, 0u);
    const QByteArray found = "filter \"xiaozhu\" found 1";
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            p.focus(main);
            p.key(XK_f, true);
            p.type(QStringLiteral("xiaozhu"));
            return p.waitLog(found, 5000);
        },
        60000))
        << p.log.toStdString();
    const QRegularExpression placeOfRow(QStringLiteral("first filter result \"xiaozhu\" at (\\d+),(\\d+) (\\d+)x(\\d+)"));
    QRect row;
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            p.logged("");
            const QRegularExpressionMatch m = placeOfRow.match(QString::fromUtf8(p.log.mid(p.log.lastIndexOf(found))));
            if (m.hasMatch())
                row = QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
            return m.hasMatch();
        },
        15000))
        << p.log.toStdString();
    p.doubleClick(QPoint(row.left() + row.width() / 4, row.center().y()));
    ASSERT_TRUE(p.waitLog("chat window open for \"xiaozhu\"", 60000)) << p.log.toStdString();
    const Window chat = p.waitWindow("小助手 - 对话");
    ASSERT_NE(chat, 0u) << p.log.toStdString();
    QTest::qWait(1500); // the page loads
    p.focus(chat);
    wiringShot("faces-01-chat.png");

    // The face button is the first of the tool bar; the window logs where its buttons stand.
    ASSERT_TRUE(p.waitLog("chat buttons:")) << p.log.toStdString();
    const QRegularExpressionMatch face = QRegularExpression(QStringLiteral("spbFace (\\d+),(\\d+)"))
                                             .match(QString::fromUtf8(p.log.mid(p.log.lastIndexOf("chat buttons:"))));
    ASSERT_TRUE(face.hasMatch()) << p.log.toStdString();
    p.click(face.captured(1).toInt(), face.captured(2).toInt());
    const QRect picker = pickerPlace(p);
    ASSERT_TRUE(picker.isValid()) << p.log.toStdString();
    wiringShot("faces-02-picker.png");
    // The first face of the grid.
    p.click(picker.left() + 16, picker.top() + 16);
    ASSERT_TRUE(p.waitLog("face inserted:")) << p.log.toStdString();
    wiringShot("faces-03-inserted.png");
    p.focus(chat);
    p.key(XK_Return);
    ASSERT_TRUE(p.waitLog("message block from \"demo\"")) << p.log.toStdString();
    ASSERT_TRUE(p.waitLog("message block from \"xiaozhu\"")) << "the bot answers\n" << p.log.toStdString();
    wiringShot("faces-04-answered.png");

    // The capture button ("截图", third of the tool bar): a selection drawn over the frozen screen and taken by a
    // double click goes into the input box as a picture.
    p.focus(chat);
    const QRegularExpressionMatch capture =
        QRegularExpression(QStringLiteral("spbCopyScreen (\\d+),(\\d+)"))
            .match(QString::fromUtf8(p.log.mid(p.log.lastIndexOf("chat buttons:"))));
    ASSERT_TRUE(capture.hasMatch()) << p.log.toStdString();
    p.click(capture.captured(1).toInt(), capture.captured(2).toInt());
    ASSERT_NE(p.waitWindow("截图助手", 15000), 0u) << p.log.toStdString();
    QTest::qWait(500);
    XTestFakeMotionEvent(p.dpy, -1, 250, 250, CurrentTime);
    XTestFakeButtonEvent(p.dpy, 1, True, CurrentTime);
    XFlush(p.dpy);
    QTest::qWait(100);
    for (int i = 1; i <= 10; ++i) {
        XTestFakeMotionEvent(p.dpy, -1, 250 + 15 * i, 250 + 10 * i, CurrentTime);
        XFlush(p.dpy);
        QTest::qWait(30);
    }
    XTestFakeButtonEvent(p.dpy, 1, False, CurrentTime);
    XFlush(p.dpy);
    QTest::qWait(300);
    wiringShot("faces-05-capture-selected.png");
    p.doubleClick(QPoint(320, 300));
    ASSERT_TRUE(p.waitLog("picture inserted:")) << p.log.toStdString();
    wiringShot("faces-06-capture-inserted.png");

    // The copy-screen hot key (Ctrl+Alt+S) with the chat window active captures for that window as well.
    const auto captureBy = [&](const std::function<void()> &start) {
        start();
        if (!p.waitWindow("截图助手", 15000))
            return false;
        QTest::qWait(500);
        XTestFakeMotionEvent(p.dpy, -1, 260, 260, CurrentTime);
        XTestFakeButtonEvent(p.dpy, 1, True, CurrentTime);
        XFlush(p.dpy);
        QTest::qWait(100);
        for (int i = 1; i <= 8; ++i) {
            XTestFakeMotionEvent(p.dpy, -1, 260 + 12 * i, 260 + 8 * i, CurrentTime);
            XFlush(p.dpy);
            QTest::qWait(30);
        }
        XTestFakeButtonEvent(p.dpy, 1, False, CurrentTime);
        XFlush(p.dpy);
        QTest::qWait(300);
        p.doubleClick(QPoint(300, 290));
        return zamtest::waitFor(
            [&] {
                p.logged("");
                return p.log.count("picture inserted:") >= 2;
            },
            15000);
    };
    ASSERT_TRUE(captureBy([&] {
        p.focus(chat);
        const KeyCode ctrl = XKeysymToKeycode(p.dpy, XK_Control_L), alt = XKeysymToKeycode(p.dpy, XK_Alt_L);
        XTestFakeKeyEvent(p.dpy, ctrl, True, CurrentTime);
        XTestFakeKeyEvent(p.dpy, alt, True, CurrentTime);
        p.key(XK_s);
        XTestFakeKeyEvent(p.dpy, alt, False, CurrentTime);
        XTestFakeKeyEvent(p.dpy, ctrl, False, CurrentTime);
        XFlush(p.dpy);
    })) << p.log.toStdString();
    EXPECT_TRUE(p.logged("screen-capture hot key"));

    // The faces manager of the main window, by its key (Alt+E).
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            p.focus(main);
            const KeyCode alt = XKeysymToKeycode(p.dpy, XK_Alt_L);
            XTestFakeKeyEvent(p.dpy, alt, True, CurrentTime);
            p.key(XK_e);
            XTestFakeKeyEvent(p.dpy, alt, False, CurrentTime);
            XFlush(p.dpy);
            return p.waitLog("faces manager shown", 5000);
        },
        30000))
        << p.log.toStdString();
    wiringShot("faces-07-manager.png");
}

namespace {

QString facesArtifacts()
{
    const QString dir = buildDir() + "/artifacts/faces";
    QDir().mkpath(dir);
    return dir;
}

void facesShot(Program &p, const QString &file)
{
    QTest::qWait(700); // let it paint
    EXPECT_TRUE(zamtest::screenshot(p.dpy).save(facesArtifacts() + "/" + file));
}

// A place the program logs, as x,y wxh after the given text: the last one logged.
QRect loggedPlace(Program &p, const QString &before, int ms = 30000)
{
    const QRegularExpression place(QRegularExpression::escape(before) +
                                   QStringLiteral(" at (-?\\d+),(-?\\d+) (\\d+)x(\\d+)"));
    QRect r;
    zamtest::waitFor(
        [&] {
            p.logged("");
            QRegularExpressionMatchIterator it = place.globalMatch(QString::fromUtf8(p.log));
            while (it.hasNext()) {
                const QRegularExpressionMatch m = it.next();
                r = QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
            }
            return r.isValid();
        },
        ms);
    return r;
}

// Opens the chat with a user as a user does: the contact filter (Ctrl+F and the login typed) and a double click on
// the first result; the chat window, or 0.
Window openChatByFilter(Program &p, Window main, const QString &login, const QByteArray &title)
{
    const QByteArray found = "filter \"" + login.toUtf8() + "\" found 1";
    if (!zamtest::waitFor(
            [&] {
                p.focus(main);
                p.key(XK_f, true);
                p.type(login);
                return p.waitLog(found, 5000);
            },
            60000))
        return 0;
    const QRect row = loggedPlace(p, QStringLiteral("first filter result \"%1\"").arg(login));
    if (!row.isValid())
        return 0;
    p.doubleClick(QPoint(row.left() + row.width() / 4, row.center().y()));
    if (!p.waitLog("chat window open for \"" + login.toUtf8() + "\"", 60000))
        return 0;
    return p.waitWindow(title);
}

// A press, a move in steps and a release of the left button, as a hand drags.
void drag(Program &p, const QPoint &from, const QPoint &to)
{
    XTestFakeMotionEvent(p.dpy, -1, from.x(), from.y(), CurrentTime);
    XTestFakeButtonEvent(p.dpy, 1, True, CurrentTime);
    XFlush(p.dpy);
    QTest::qWait(100);
    for (int i = 1; i <= 10; ++i) {
        const QPoint at = from + (to - from) * i / 10;
        XTestFakeMotionEvent(p.dpy, -1, at.x(), at.y(), CurrentTime);
        XFlush(p.dpy);
        QTest::qWait(30);
    }
    XTestFakeButtonEvent(p.dpy, 1, False, CurrentTime);
    XFlush(p.dpy);
    QTest::qWait(300);
}

// The names (MD5 codes) of the picture files of a folder.
QSet<QString> pictureCodes(const QString &folder)
{
    QSet<QString> codes;
    for (const QFileInfo &f : QDir(folder).entryInfoList(QDir::Files))
        if (QRegularExpression(QStringLiteral("^[0-9a-fA-F]{32}$")).match(f.completeBaseName()).hasMatch())
            codes << f.completeBaseName().toLower();
    return codes;
}

// How many pixels of a colour (within a small distance) the picture holds.
int colourPixels(const QImage &image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            n += qAbs(qRed(p) - qRed(colour)) < 24 && qAbs(qGreen(p) - qGreen(colour)) < 24 &&
                 qAbs(qBlue(p) - qBlue(colour)) < 24;
        }
    return n;
}

} // namespace

// 张三 adds a face of his own through the faces manager's add dialog (the picture chosen in the file dialog), picks
// a built-in face and his own one in the chat window's picker, pastes a picture from the clipboard with Ctrl+V,
// captures a region of the screen with the capture button and sends it all to 李四. 李四's window shows the face and
// the three pictures, which his program fetched from 张三's. Screens go to ${build}/artifacts/faces.
TEST(ChatWindowEndToEnd, AnOwnFaceABuiltInFaceAPastedPictureAndACaptureGoFromOneProgramToTheOther)
{
    zamtest::FakeServer fake;
    ASSERT_TRUE(fake.isRunning());
    fake.command({{"cmd", "add_user"}, {"login", "zhangsan"}, {"password", "pw-zhang"}, {"display_name", "张三"}});
    fake.command({{"cmd", "add_user"}, {"login", "lisi"}, {"password", "pw-li"}, {"display_name", "李四"}});

    Program a("a", fake.port(), "zhangsan", "pw-zhang");
    Program b("b", fake.port(), "lisi", "pw-li");
    if (a.x.display.isEmpty() || b.x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(a.dpy && b.dpy);
    ASSERT_TRUE(a.waitLog("work area shown for \"zhangsan\"", 60000)) << a.log.toStdString();
    ASSERT_TRUE(b.waitLog("work area shown for \"lisi\"", 60000)) << b.log.toStdString();

    // The pictures of the run: the own face a green square with a dark frame, the pasted one magenta.
    // Its path is typed by keys without shift: no underscore in it.
    QTemporaryDir pictures(QDir::tempPath() + "/zamfaces-XXXXXX");
    const QRgb green = qRgb(30, 200, 60), magenta = qRgb(230, 20, 200);
    QImage own(48, 48, QImage::Format_RGB32);
    own.fill(qRgb(20, 40, 20));
    for (int y = 4; y < 44; ++y)
        for (int x = 4; x < 44; ++x)
            own.setPixel(x, y, green);
    const QString ownFile = pictures.filePath("lvse.bmp");
    ASSERT_TRUE(own.save(ownFile));
    QImage pasted(60, 40, QImage::Format_RGB32);
    pasted.fill(magenta);
    const QString pastedFile = pictures.filePath("pasted.png");
    ASSERT_TRUE(pasted.save(pastedFile));

    const Window mainB = b.waitWindow("Ostravo");
    ASSERT_NE(mainB, 0u);
    const Window chatB = openChatByFilter(b, mainB, "zhangsan", "张三 - 对话");
    ASSERT_NE(chatB, 0u) << b.log.toStdString();
    const Window mainA = a.waitWindow("Ostravo");
    ASSERT_NE(mainA, 0u);
    const Window chatA = openChatByFilter(a, mainA, "lisi", "李四 - 对话");
    ASSERT_NE(chatA, 0u) << a.log.toStdString();
    QTest::qWait(1500); // the page loads

    // The faces manager by its key on the main window, its own faces, and the add dialog.
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            a.focus(mainA);
            const KeyCode alt = XKeysymToKeycode(a.dpy, XK_Alt_L);
            XTestFakeKeyEvent(a.dpy, alt, True, CurrentTime);
            a.key(XK_e);
            XTestFakeKeyEvent(a.dpy, alt, False, CurrentTime);
            XFlush(a.dpy);
            return a.waitLog("faces manager shown", 5000);
        },
        30000))
        << a.log.toStdString();
    const Window manager = a.waitWindow("管理自定义表情");
    ASSERT_NE(manager, 0u);
    facesShot(a, "faces-01-manager.png");
    const QRect m = a.frame(manager);
    const QPoint panel = m.topLeft() + QPoint(4, 28);
    a.click(panel.x() + 272, panel.y() + 20);  // 自定义表情
    a.click(panel.x() + 516, panel.y() + 152); // 添加自定义表情
    const Window add = a.waitWindow("添加表情", 15000);
    ASSERT_NE(add, 0u) << a.log.toStdString();
    const QRect d = a.frame(add);
    a.click(d.left() + 368, d.top() + 119); // 查找图片...
    // Qt's own file dialog: the file's whole path typed into its name box.
    Window files = 0;
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            files = zamtest::findWindowTitled(a.dpy, "打开", true);
            if (!files)
                files = zamtest::findWindowTitled(a.dpy, "Open", true);
            return files != 0;
        },
        15000))
        << a.log.toStdString();
    facesShot(a, "faces-03-file-dialog.png");
    // Keys go to the dialog's name box, which holds the dialog's focus, once the dialog holds the keyboard.
    a.focus(files);
    a.type(ownFile);
    // The dialog's open button comes on once it has found the file (its list is read in the background).
    const auto openEnabled = [&] {
        const QRect f = a.frame(files);
        const QImage button = zamtest::screenshot(a.dpy).copy(f.right() - 70, f.bottom() - 62, 50, 14);
        int dark = 0;
        for (int y = 0; y < button.height(); ++y)
            for (int x = 0; x < button.width(); ++x)
                dark += qGray(button.pixel(x, y)) < 70;
        return dark > 10;
    };
    EXPECT_TRUE(zamtest::waitFor(openEnabled, 15000));
    facesShot(a, "faces-03-file-typed.png");
    a.key(XK_Return);
    ASSERT_TRUE(zamtest::waitFor([&] { return !zamtest::hasWindowTitled(a.dpy, "打开"); }, 15000));
    facesShot(a, "faces-04-add-chosen.png");
    a.click(d.left() + 285, d.top() + 315); // 确定
    ASSERT_TRUE(zamtest::waitFor([&] { return !zamtest::hasWindowTitled(a.dpy, "添加表情"); }, 15000));
    facesShot(a, "faces-05-manager-added.png");
    a.click(m.left() + 532, m.top() + 415); // 关闭
    ASSERT_TRUE(zamtest::waitFor([&] { return !zamtest::hasWindowTitled(a.dpy, "管理自定义表情"); }, 15000));

    // The picker: a built-in face from the first page, then the own face from the tab of the own faces.
    // The window logs where its tool-bar buttons stand.
    ASSERT_TRUE(a.waitLog("chat buttons:")) << a.log.toStdString();
    const auto button = [&](const char *name) {
        const QRegularExpressionMatch m = QRegularExpression(QString::fromLatin1(name) + QStringLiteral(" (\\d+),(\\d+)"))
                                              .match(QString::fromUtf8(a.log.mid(a.log.lastIndexOf("chat buttons:"))));
        return m.hasMatch() ? QPoint(m.captured(1).toInt(), m.captured(2).toInt()) : QPoint();
    };
    const QPoint faceButton = button("spbFace"), captureButton = button("spbCopyScreen");
    ASSERT_FALSE(faceButton.isNull() || captureButton.isNull()) << a.log.toStdString();
    a.focus(chatA);
    a.click(faceButton.x(), faceButton.y());
    QRect picker = loggedPlace(a, QStringLiteral("face picker"));
    ASSERT_TRUE(picker.isValid()) << a.log.toStdString();
    facesShot(a, "faces-06-picker.png");
    a.click(picker.left() + 16, picker.top() + 16);
    ASSERT_TRUE(a.waitLog("face inserted: 0")) << a.log.toStdString();
    a.logged("");
    const qsizetype shownBefore = a.log.count("face picker at");
    a.focus(chatA);
    a.click(faceButton.x(), faceButton.y());
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            a.logged("");
            return a.log.count("face picker at") > shownBefore;
        },
        15000));
    const QRect ownTab = loggedPlace(a, QStringLiteral("face picker tab 1 \"未分组表情\""));
    ASSERT_TRUE(ownTab.isValid()) << a.log.toStdString();
    picker = loggedPlace(a, QStringLiteral("face picker"));
    a.click(ownTab.center().x(), ownTab.center().y());
    facesShot(a, "faces-07-picker-own.png");
    a.click(picker.left() + 16, picker.top() + 16);
    ASSERT_TRUE(a.waitLog("face inserted: 10")) << a.log.toStdString();
    facesShot(a, "faces-08-faces-inserted.png");

    // A PNG on 张三's clipboard (xclip holds it until the test ends) and Ctrl+V in the input box.
    QProcess clipboard;
    QProcessEnvironment clipEnv = QProcessEnvironment::systemEnvironment();
    clipEnv.insert("DISPLAY", a.x.display);
    clipboard.setProcessEnvironment(clipEnv);
    clipboard.start("xclip", {"-quiet", "-selection", "clipboard", "-t", "image/png", "-i", pastedFile});
    ASSERT_TRUE(clipboard.waitForStarted(5000)) << "xclip is missing";
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            QProcess targets;
            targets.setProcessEnvironment(clipEnv);
            targets.start("xclip", {"-o", "-selection", "clipboard", "-t", "TARGETS"});
            targets.waitForFinished(5000);
            return targets.readAllStandardOutput().contains("image/png");
        },
        15000));
    a.focus(chatA);
    a.key(XK_v, true);
    ASSERT_TRUE(a.waitLog("picture inserted:")) << a.log.toStdString();
    facesShot(a, "faces-09-pasted.png");

    // The capture button ("截图"): a rectangle dragged over the frozen screen, taken by a double click inside.
    a.focus(chatA);
    a.click(captureButton.x(), captureButton.y());
    ASSERT_NE(a.waitWindow("截图助手", 15000), 0u) << a.log.toStdString();
    QTest::qWait(500);
    drag(a, QPoint(20, 40), QPoint(150, 120));
    facesShot(a, "faces-10-capture.png");
    a.doubleClick(QPoint(80, 80));
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            a.logged("");
            return a.log.count("picture inserted:") >= 2;
        },
        15000))
        << a.log.toStdString();
    facesShot(a, "faces-11-composed.png");

    // Sent: 李四's program asks 张三's for each picture it lacks and shows them as they come.
    a.focus(chatA);
    a.key(XK_Return);
    ASSERT_TRUE(a.waitLog("message block from \"zhangsan\"")) << a.log.toStdString();
    ASSERT_TRUE(b.waitLog("message block from \"zhangsan\"")) << b.log.toStdString();
    // The pictures 李四's program fetched, by the codes it logs as each arrives: three, all of them 张三's, the own
    // face among them.
    const QRegularExpression arrived(QStringLiteral("face picture \"([0-9a-f]{32})\" arrived for 1 placeholders"));
    QSet<QString> fetched;
    EXPECT_TRUE(zamtest::waitFor(
        [&] {
            b.logged("");
            for (QRegularExpressionMatchIterator it = arrived.globalMatch(QString::fromUtf8(b.log)); it.hasNext();)
                fetched << it.next().captured(1);
            return fetched.size() >= 3;
        },
        60000))
        << b.log.toStdString();
    const QSet<QString> ownCodes = pictureCodes(a.data.path() + "/data/Users/zhangsan/MyFaces");
    const QSet<QString> his = ownCodes + pictureCodes(a.data.path() + "/data/Users/zhangsan/ReceivedFaces");
    EXPECT_EQ(fetched.size(), 3);
    EXPECT_TRUE(his.contains(fetched)) << QStringList(fetched.begin(), fetched.end()).join(",").toStdString();
    EXPECT_TRUE(ownCodes.intersects(fetched)) << "the own face";
    EXPECT_TRUE(pictureCodes(b.data.path() + "/data/Users/lisi/ReceivedFaces").contains(fetched));
    EXPECT_TRUE(b.waitShows(chatB, [&](const QImage &shown) {
        return facePixels(shown) >= 30 && colourPixels(shown, green) >= 200 && colourPixels(shown, magenta) >= 400;
    })) << "李四's window shows the built-in face, the own face and the pasted picture";
    b.shot("../faces/faces-12-received.png");
}

// 张三 and 李四 are no friends yet. 张三 finds 李四 in the search window ("查找/添加好友", Alt+S), asks to add him with
// a note, and 李四's program shows the request window; 李四 accepts (and adds 张三 back, as the window offers). Both
// friends trees show the other at once, without a restart. Screens go to ${build}/artifacts/chatwin/friends-*.png.
TEST(ChatWindowEndToEnd, AFriendRequestSentAndAcceptedShowsOnBothSidesWithoutARestart)
{
    zamtest::FakeServer fake;
    ASSERT_TRUE(fake.isRunning());
    fake.command({{"cmd", "add_user"}, {"login", "zhangsan"}, {"password", "pw-zhang"}, {"display_name", "张三"}});
    fake.command({{"cmd", "add_user"}, {"login", "lisi"}, {"password", "pw-li"}, {"display_name", "李四"}});
    ASSERT_TRUE(fake.command({{"cmd", "friendships"}, {"pairs", QJsonArray()}}).value("ok").toBool());

    Program a("a", fake.port(), "zhangsan", "pw-zhang");
    Program b("b", fake.port(), "lisi", "pw-li");
    if (a.x.display.isEmpty() || b.x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(a.dpy && b.dpy);
    ASSERT_TRUE(a.waitLog("work area shown for \"zhangsan\"", 60000)) << a.log.toStdString();
    ASSERT_TRUE(b.waitLog("work area shown for \"lisi\"", 60000)) << b.log.toStdString();
    const Window mainA = a.waitWindow("Ostravo");
    const Window mainB = b.waitWindow("Ostravo");
    ASSERT_TRUE(mainA && mainB);
    QTest::qWait(1000);
    a.shot("friends-01-a-before.png");
    b.shot("friends-02-b-before.png");

    // The search window by its key on the main window.
    Window search = 0;
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            a.focus(mainA);
            const KeyCode alt = XKeysymToKeycode(a.dpy, XK_Alt_L);
            XTestFakeKeyEvent(a.dpy, alt, True, CurrentTime);
            a.key(XK_s);
            XTestFakeKeyEvent(a.dpy, alt, False, CurrentTime);
            XFlush(a.dpy);
            return (search = a.waitWindow("查找 / 添加好友", 5000)) != 0;
        },
        30000))
        << a.log.toStdString();
    a.shot("friends-03-search.png");
    const QRect sr = a.frame(search);
    a.click(sr.left() + 253, sr.top() + 163); // 关键字
    a.type(QStringLiteral("lisi"));
    a.click(sr.left() + 371, sr.top() + 348); // 查找
    // The result page: its first row's login written in dark text.
    const auto darkIn = [](const QImage &image) {
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 90;
        return dark;
    };
    ASSERT_TRUE(a.waitShows(search, [&](const QImage &shown) { return darkIn(shown.copy(24, 88, 90, 14)) > 10; }));
    a.shot("friends-04-found.png");
    a.click(sr.left() + 60, sr.top() + 95);   // the row
    a.click(sr.left() + 139, sr.top() + 348); // 添加为好友
    const Window ask = a.waitWindow("添加好友", 15000);
    ASSERT_NE(ask, 0u) << a.log.toStdString();
    const QRect ar = a.frame(ask);
    a.click(ar.left() + 195, ar.top() + 162); // 附加说明
    a.type(QStringLiteral("我是张三"));
    a.shot("friends-05-ask.png");
    a.click(ar.left() + 249, ar.top() + 247); // 确定
    const Window sent = a.waitWindow("提示", 15000);
    ASSERT_NE(sent, 0u) << a.log.toStdString();
    a.shot("friends-06-sent.png");
    a.focus(sent);
    a.key(XK_Return);

    // 李四: the request window.
    const Window request = b.waitWindow("收到添加好友请求");
    ASSERT_NE(request, 0u) << b.log.toStdString();
    b.shot("friends-07-request.png");
    const QRect rr = b.frame(request);
    b.click(rr.left() + 274, rr.top() + 310); // 确定: accepted, and 张三 added back

    // Both trees take the other in at once.
    EXPECT_TRUE(a.waitLog("new friend \"lisi\" shown in the friends tree")) << a.log.toStdString();
    EXPECT_TRUE(b.waitLog("new friend \"zhangsan\" shown in the friends tree")) << b.log.toStdString();
    for (Program *p : {&a, &b}) {
        const QRect mr = p->frame(p == &a ? mainA : mainB);
        p->focus(p == &a ? mainA : mainB);
        p->click(mr.left() + 282, mr.top() + 230); // 我的好友
    }
    // The new friend's row, its name in dark letters: online, as the server told.
    EXPECT_TRUE(a.waitShows(mainA, [&](const QImage &shown) { return darkIn(shown.copy(50, 276, 60, 16)) > 10; }))
        << "李四 shows online";
    EXPECT_TRUE(b.waitShows(mainB, [&](const QImage &shown) { return darkIn(shown.copy(50, 276, 60, 16)) > 10; }))
        << "张三 shows online";
    a.shot("friends-08-a-after.png");
    b.shot("friends-09-b-after.png");
    const QJsonArray pairs = fake.command({{"cmd", "friendships"}}).value("pairs").toArray();
    EXPECT_EQ(pairs, QJsonArray({QJsonArray({"lisi", "zhangsan"})})) << "the server made the pair";
    // On the wire: 张三's request with his note, 李四's acceptance, and 李四's request back, marked mutual.
    QStringList wire;
    for (const auto &v : fake.command({{"cmd", "friends_requests"}}).value("requests").toArray()) {
        const QJsonObject r = v.toObject();
        if (r.value("code").toInt() == 15)
            wire << QStringLiteral("15 %1 \"%2\" %3")
                        .arg(r.value("login").toString(), r.value("text").toString())
                        .arg(r.value("mutual").toInt());
        else if (r.value("code").toInt() == 16)
            wire << QStringLiteral("16 %1 %2").arg(r.value("login").toString()).arg(r.value("accepted").toInt());
    }
    EXPECT_EQ(wire, QStringList({"15 lisi \"我是张三\" 0", "16 zhangsan 1", "15 zhangsan \"\" 1"}))
        << wire.join(" | ").toStdString();
}

namespace {

// Alt with a key, as a user opens a menu by its underlined letter.
void altKey(Program &p, KeySym sym)
{
    const KeyCode alt = XKeysymToKeycode(p.dpy, XK_Alt_L);
    XTestFakeKeyEvent(p.dpy, alt, True, CurrentTime);
    p.key(sym);
    XTestFakeKeyEvent(p.dpy, alt, False, CurrentTime);
    XFlush(p.dpy);
    QTest::qWait(300);
}

// The screen point the program logged for a name ("<name> x,y"), searched from the last line holding after.
QPoint loggedPoint(Program &p, const QByteArray &after, const QString &name)
{
    p.logged("");
    const QString tail = QString::fromUtf8(p.log.mid(p.log.lastIndexOf(after)));
    const QRegularExpressionMatch m = QRegularExpression(name + QStringLiteral(" (\\d+),(\\d+)")).match(tail);
    return m.hasMatch() ? QPoint(m.captured(1).toInt(), m.captured(2).toInt()) : QPoint();
}

// Whether the window (by any of its titles: a contact's name comes once the program knows it) moved to and fro.
bool trembles(Program &p, const QList<QByteArray> &titles)
{
    QSet<int> xs;
    zamtest::waitFor(
        [&] {
            for (const QByteArray &title : titles)
                if (const Window w = zamtest::findWindowTitled(p.dpy, title, true)) {
                    xs.insert(p.frame(w).x());
                    break;
                }
            return xs.size() >= 3;
        },
        20000);
    return xs.size() >= 3;
}

// The file dialog of a save command: the path typed over the proposed name, then Enter.
bool saveThroughDialog(Program &p, const QString &path)
{
    const Window dialog = p.waitWindow("另存为", 15000);
    if (!dialog)
        return false;
    p.focus(dialog);
    p.key(XK_a, true);
    p.type(path);
    QTest::qWait(300);
    p.key(XK_Return);
    return true;
}

QString readGb18030(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringDecoder d("GB18030");
    return d.decode(f.readAll());
}

} // namespace

// The chat window's commands in the real programs: 张三's shake opens 李四's window, which trembles. 李四 gives the
// window the two custom colours of the colour menu in turn and the second background picture, saves the conversation
// as HTML and as text and opens the files, looks at the print preview, picks a font in the font dialog and shakes 张三,
// whose window opens trembling; 张三 receives 李四's next message in that font and saves his conversation, which holds
// it. 李四's program starts again: the window of 张三 comes back in the colour and with the background chosen.
// Screens go to ${build}/artifacts/chatcmds/e2e-*.png.
TEST(ChatWindowEndToEnd, CommandsSaveAndPreviewAFontReachesThePeerColoursSurviveARestartAndShakesTremble)
{
    // The colour dialog's custom colours (red, green), in a settings folder of the test's own.
    QTemporaryDir config;
    ASSERT_TRUE(zamtest::writeFile(config.filePath("QtProject.conf"),
                                   "[Qt]\ncustomColors\\0=4290772992\ncustomColors\\1=4278231040\n"));
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    struct Restore
    {
        QByteArray value;
        ~Restore()
        {
            if (value.isEmpty())
                qunsetenv("XDG_CONFIG_HOME");
            else
                qputenv("XDG_CONFIG_HOME", value);
        }
    } restore{oldConfig};
    const QString shots = buildDir() + "/artifacts/chatcmds";
    QDir().mkpath(shots);

    zamtest::FakeServer fake;
    ASSERT_TRUE(fake.isRunning());
    fake.command({{"cmd", "add_user"}, {"login", "zhangsan"}, {"password", "pw-zhang"}, {"display_name", "张三"}});
    fake.command({{"cmd", "add_user"}, {"login", "lisi"}, {"password", "pw-li"}, {"display_name", "李四"}});
    Program a("a", fake.port(), "zhangsan", "pw-zhang");
    Program b("b", fake.port(), "lisi", "pw-li");
    if (a.x.display.isEmpty() || b.x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(a.dpy && b.dpy);
    ASSERT_TRUE(a.waitLog("work area shown for \"zhangsan\"", 60000)) << a.log.toStdString();
    ASSERT_TRUE(b.waitLog("work area shown for \"lisi\"", 60000)) << b.log.toStdString();
    const auto shot = [&](Program &p, const QString &name) {
        QTest::qWait(700);
        EXPECT_TRUE(zamtest::screenshot(p.dpy).save(shots + "/" + name));
    };

    // A shake of 张三 opens 李四's window, which trembles.
    ASSERT_TRUE(fake.send(sessionOf(fake, "lisi"), 160, s8("lisi") + s8("zhangsan")));
    EXPECT_TRUE(trembles(b, {"张三 - 对话", "zhangsan - 对话"})) << b.log.toStdString();
    ASSERT_TRUE(b.waitLog("the window trembles at a shake received")) << b.log.toStdString();
    // The name comes once 李四's program knows 张三.
    const Window chatB = b.waitWindow("张三 - 对话", 60000);
    ASSERT_NE(chatB, 0u) << b.log.toStdString();
    ASSERT_TRUE(b.waitLog("chat buttons:")) << b.log.toStdString();
    const QPoint colourButton = loggedPoint(b, "chat buttons:", "spbSelUIColor");
    const QPoint backgroundButton = loggedPoint(b, "chat buttons:", "spbBackground");
    const QPoint shakeButton = loggedPoint(b, "chat buttons:", "spbShakeWindow");
    ASSERT_FALSE(colourButton.isNull() || backgroundButton.isNull() || shakeButton.isNull()) << b.log.toStdString();
    QTest::qWait(1500); // the page loads
    shot(b, "e2e-shaken.png");

    // The colour menu's first custom colour, then the second (the current one is ticked and cannot be chosen).
    const auto chooseColour = [&](const QByteArray &saved, const QString &file) {
        b.focus(chatB);
        b.click(colourButton.x(), colourButton.y());
        QTest::qWait(500);
        shot(b, "e2e-colour-menu.png");
        b.key(XK_Down);
        b.key(XK_Return);
        ASSERT_TRUE(b.waitLog(saved)) << b.log.toStdString();
        shot(b, file);
    };
    chooseColour("window colour 192 saved for \"Uzhangsan\"", "e2e-colour-red.png");
    chooseColour("window colour 40960 saved for \"Uzhangsan\"", "e2e-colour-green.png");

    // The second built-in background from the picker.
    b.focus(chatB);
    b.click(backgroundButton.x(), backgroundButton.y());
    ASSERT_TRUE(b.waitLog("background picker at")) << b.log.toStdString();
    const QPoint picker = loggedPoint(b, "background picker at", "background picker at");
    QTest::qWait(300);
    shot(b, "e2e-background-picker.png");
    b.click(picker.x() + 188, picker.y() + 30);
    ASSERT_TRUE(b.waitLog("Back/2.jpg\" saved for \"Uzhangsan\"")) << b.log.toStdString();
    shot(b, "e2e-background.png");

    // Save as HTML ("文件" "另存为HTML文件") and as text, then open both.
    // Typed keys give lower-case letters: the files go to a folder whose name has no capitals.
    const QString out = QDir::tempPath() + QStringLiteral("/zamchat%1").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(QDir().mkpath(out));
    struct Remove
    {
        QString dir;
        ~Remove() { QDir(dir).removeRecursively(); }
    } removeOut{out};
    const QString htmlFile = out + "/chat.html";
    const QString textFile = out + "/chat.txt";
    b.focus(chatB);
    altKey(b, XK_f);
    shot(b, "e2e-menu-file.png");
    b.key(XK_t);
    ASSERT_TRUE(saveThroughDialog(b, htmlFile)) << b.log.toStdString();
    ASSERT_TRUE(b.waitLog("conversation saved as HTML")) << b.log.toStdString();
    b.focus(chatB);
    altKey(b, XK_f);
    b.key(XK_s);
    ASSERT_TRUE(saveThroughDialog(b, textFile)) << b.log.toStdString();
    ASSERT_TRUE(b.waitLog("conversation saved as text")) << b.log.toStdString();
    const QString page = readGb18030(htmlFile);
    EXPECT_TRUE(page.contains("发送了一个闪屏震动")) << page.toStdString();
    EXPECT_TRUE(page.trimmed().endsWith("</html>")) << page.toStdString();
    const QString text = readGb18030(textFile);
    EXPECT_TRUE(text.contains("给您 发送了一个闪屏震动。")) << text.toStdString();

    // The print preview.
    b.focus(chatB);
    altKey(b, XK_f);
    b.key(XK_v);
    const Window preview = b.waitWindow("打印预览", 30000);
    ASSERT_NE(preview, 0u) << b.log.toStdString();
    QTest::qWait(1000);
    shot(b, "e2e-print-preview.png");
    b.focus(preview);
    b.key(XK_Escape);
    EXPECT_TRUE(zamtest::waitFor([&] { return !zamtest::findWindowTitled(b.dpy, "打印预览", true); }, 10000));

    // A font from the font dialog ("编辑" "更改字体"): the family picked by typing its name in the family list.
    b.focus(chatB);
    altKey(b, XK_e);
    shot(b, "e2e-menu-edit.png");
    b.key(XK_f);
    const Window fontDialog = b.waitWindow("字体", 15000);
    ASSERT_NE(fontDialog, 0u) << b.log.toStdString();
    b.focus(fontDialog);
    b.type(QStringLiteral("DejaVu Serif"));
    QTest::qWait(300);
    shot(b, "e2e-font-dialog.png");
    b.key(XK_Return);
    ASSERT_TRUE(b.waitLog("input font set to")) << b.log.toStdString();
    ASSERT_TRUE(b.logged("DejaVu Serif")) << b.log.toStdString();

    // 李四 shakes 张三: 张三's window opens and trembles.
    b.focus(chatB);
    b.click(shakeButton.x(), shakeButton.y());
    ASSERT_TRUE(b.waitLog("shake sent to \"zhangsan\"")) << b.log.toStdString();
    EXPECT_TRUE(trembles(a, {"李四 - 对话", "lisi - 对话"})) << a.log.toStdString();
    ASSERT_TRUE(a.waitLog("the window trembles at a shake received")) << a.log.toStdString();
    const Window chatA = a.waitWindow("李四 - 对话", 60000);
    ASSERT_NE(chatA, 0u) << a.log.toStdString();
    QTest::qWait(1500);

    // 李四's message in the chosen font reaches 张三's window; 张三's saved conversation shows the font.
    b.focus(chatB);
    b.type(QStringLiteral("字体测试"));
    b.key(XK_Return);
    ASSERT_TRUE(a.waitLog("message block from \"lisi\"")) << a.log.toStdString();
    shot(a, "e2e-peer-font.png");
    const QString peerFile = out + "/peer.html";
    a.focus(chatA);
    altKey(a, XK_f);
    a.key(XK_t);
    ASSERT_TRUE(saveThroughDialog(a, peerFile)) << a.log.toStdString();
    ASSERT_TRUE(a.waitLog("conversation saved as HTML")) << a.log.toStdString();
    const QString peerPage = readGb18030(peerFile);
    EXPECT_TRUE(peerPage.contains("字体测试")) << peerPage.toStdString();
    EXPECT_TRUE(peerPage.contains("DejaVu Serif")) << peerPage.toStdString();

    // 李四's program starts again; 张三's next shake opens the window in the colour and with the background chosen.
    const int oldSession = sessionOf(fake, "lisi");
    const QString program = b.process.program();
    const QStringList arguments = b.process.arguments();
    b.process.terminate();
    ASSERT_TRUE(b.process.waitForFinished(15000));
    b.log.clear();
    b.process.start(program, arguments);
    ASSERT_TRUE(b.waitLog("work area shown for \"lisi\"", 60000)) << b.log.toStdString();
    // The new login's session, not the one that ended.
    int newSession = 0;
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            for (const auto &v : fake.command({{"cmd", "sessions"}}).value("sessions").toArray()) {
                const QJsonObject s = v.toObject();
                if (s.value("state").toObject().value("user").toString() == "lisi" &&
                    s.value("id").toInt() != oldSession)
                    newSession = s.value("id").toInt();
            }
            return newSession != 0;
        },
        15000));
    ASSERT_TRUE(fake.send(newSession, 160, s8("lisi") + s8("zhangsan")));
    ASSERT_TRUE(b.waitLog("window colour 40960 read for \"Uzhangsan\"", 60000)) << b.log.toStdString();
    EXPECT_TRUE(b.waitLog("Back/2.jpg\" read for \"Uzhangsan\"")) << b.log.toStdString();
    ASSERT_NE(b.waitWindow("张三 - 对话", 60000), 0u) << b.log.toStdString();
    QTest::qWait(1500);
    shot(b, "e2e-restarted.png");
}

namespace {


QByteArray md5Of(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Md5);
    h.addData(&f);
    return h.result().toHex();
}

// Every file below a folder by its relative path, with the MD5 of its bytes.
QMap<QString, QByteArray> treeDigests(const QString &root)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        out.insert(QDir(root).relativeFilePath(file), md5Of(file));
    }
    return out;
}

void writeBytes(const QString &file, qint64 size, quint32 seed)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray block(1 << 20, Qt::Uninitialized);
    quint32 x = seed | 1;
    for (qint64 done = 0; done < size; done += block.size()) {
        for (char &c : block) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = char(x);
        }
        f.write(block.constData(), std::min<qint64>(block.size(), size - done));
    }
}

// The newest line of links in the chat view (the last panel's): the screen point of its first link.
QPoint firstLinkOfLastLine(const QImage &image)
{
    int bottom = -1;
    for (int y = image.height() - 1; y >= 0 && bottom < 0; --y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) < 60 && qGreen(p) < 60 && qBlue(p) > 200) {
                bottom = y;
                break;
            }
        }
    if (bottom < 0)
        return {};
    int left = image.width();
    for (int y = std::max(0, bottom - 12); y <= bottom; ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) < 60 && qGreen(p) < 60 && qBlue(p) > 200)
                left = std::min(left, x);
        }
    return QPoint(left + 6, bottom - 5);
}

// A file dialog of the program: the path typed into its name box and taken with Enter.
bool answerFileDialog(Program &p, const QByteArray &title, const QString &path)
{
    const Window dialog = p.waitWindow(title);
    if (!dialog)
        return false;
    QTest::qWait(800);
    p.focus(dialog);
    p.key(XK_a, true); // the name box's text goes
    p.type(path);
    p.key(XK_Return);
    // A completion list may take the first Enter.
    if (zamtest::waitFor([&] { return zamtest::findWindowTitled(p.dpy, title, true) == 0; }, 3000))
        return true;
    p.key(XK_Return);
    return zamtest::waitFor([&] { return zamtest::findWindowTitled(p.dpy, title, true) == 0; }, 5000);
}

} // namespace

// 张三 sends 李四 a file of 50 MB from the chat window's "发送文件" button; 李四 accepts it from the panel and the
// saved file is byte for byte the sent one. Then 张三 sends a folder with sub-folders and Chinese names through the
// folder send dialog; 李四 accepts it in the receive dialog into a folder he chooses, and the trees are equal.
TEST(ChatWindowEndToEnd, AFileOf50MBAndAFolderGoFromOneChatWindowToTheOther)
{
    zamtest::FakeServer fake;
    ASSERT_TRUE(fake.isRunning());
    fake.command({{"cmd", "add_user"}, {"login", "zhangsan"}, {"password", "pw-zhang"}, {"display_name", "张三"}});
    fake.command({{"cmd", "add_user"}, {"login", "lisi"}, {"password", "pw-li"}, {"display_name", "李四"}});
    Program a("a", fake.port(), "zhangsan", "pw-zhang");
    Program b("b", fake.port(), "lisi", "pw-li");
    if (a.x.display.isEmpty() || b.x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(a.dpy && b.dpy);
    ASSERT_TRUE(a.waitLog("work area shown for \"zhangsan\"", 60000)) << a.log.toStdString();
    ASSERT_TRUE(b.waitLog("work area shown for \"lisi\"", 60000)) << b.log.toStdString();
    const QString files = artifacts() + "/../chatfiles";
    QDir().mkpath(files);
    const auto shot = [&](Program &p, const QString &name) {
        QTest::qWait(700);
        EXPECT_TRUE(zamtest::screenshot(p.dpy).save(files + "/" + name));
    };

    // Each side's window with the other: a shake from the other opens it.
    ASSERT_TRUE(fake.send(sessionOf(fake, "zhangsan"), 160, s8("zhangsan") + s8("lisi")));
    ASSERT_TRUE(fake.send(sessionOf(fake, "lisi"), 160, s8("lisi") + s8("zhangsan")));
    ASSERT_TRUE(a.waitLog("chat window open for \"lisi\"", 60000)) << a.log.toStdString();
    ASSERT_TRUE(b.waitLog("chat window open for \"zhangsan\"", 60000)) << b.log.toStdString();
    const QRect sendFile = loggedPlace(a, "chat file buttons: 发送文件");
    ASSERT_FALSE(sendFile.isEmpty()) << a.log.toStdString();
    const QRect sendFolder = loggedPlace(a, "; 传文件夹");
    Window chatB = 0;
    zamtest::waitFor(
        [&] {
            chatB = zamtest::findWindowTitled(b.dpy, "张三 - 对话", true);
            if (!chatB)
                chatB = zamtest::findWindowTitled(b.dpy, "zhangsan - 对话", true);
            return chatB != 0;
        },
        30000);
    ASSERT_NE(chatB, 0u);
    QTest::qWait(1500);

    // Lower-case ASCII only: the test types the path key by key.
    const QString source = QDir::tempPath() + QStringLiteral("/zamfiles-%1").arg(QCoreApplication::applicationPid());
    QDir(source).removeRecursively();
    const QString big = source + "/big-50mb.bin";
    writeBytes(big, 50 * 1024 * 1024, 7);
    a.click(sendFile.center().x(), sendFile.center().y());
    ASSERT_TRUE(answerFileDialog(a, "发送文件", big)) << a.log.toStdString();
    ASSERT_TRUE(a.waitLog("file offered to \"lisi\"")) << a.log.toStdString();
    shot(a, "e2e-a-file-offered.png");

    // 李四's panel: "接受" is the first link of its last line.
    QPoint accept;
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            accept = firstLinkOfLastLine(zamtest::screenshot(b.dpy).copy(b.frame(chatB)));
            return !accept.isNull();
        },
        30000));
    shot(b, "e2e-b-file-offer.png");
    const QPoint at = accept + b.frame(chatB).topLeft();
    b.click(at.x(), at.y());
    ASSERT_TRUE(b.waitLog("file mission completed: received", 180000)) << b.log.toStdString();
    const QRegularExpression saved(QStringLiteral("file mission completed: received \"([^\"]+)\" (\\d+)"));
    const QRegularExpressionMatch m = saved.match(QString::fromUtf8(b.log));
    ASSERT_TRUE(m.hasMatch());
    EXPECT_EQ(m.captured(2).toLongLong(), 50 * 1024 * 1024);
    EXPECT_EQ(md5Of(m.captured(1)), md5Of(big)) << "the received file is the sent one";
    ASSERT_TRUE(a.waitLog("file mission completed: sent", 30000)) << a.log.toStdString();
    shot(b, "e2e-b-file-received.png");
    shot(a, "e2e-a-file-sent.png");

    // A folder with sub-folders and Chinese names.
    const QString tree = source + "/tree";
    writeBytes(tree + "/文档/报告.txt", 3000, 11);
    writeBytes(tree + "/文档/附件/数据.bin", 2 * 1024 * 1024, 12);
    writeBytes(tree + "/图片/照片.jpg", 150000, 13);
    writeBytes(tree + "/说明.txt", 12, 14);
    a.click(sendFolder.center().x(), sendFolder.center().y());
    const QRect addFolder = loggedPlace(a, "folder send dialog buttons: 添加文件夹");
    ASSERT_FALSE(addFolder.isEmpty()) << a.log.toStdString();
    const QRect send = loggedPlace(a, "; 发送");
    a.click(addFolder.center().x(), addFolder.center().y());
    ASSERT_TRUE(answerFileDialog(a, "请选择要发送的文件夹", tree)) << a.log.toStdString();
    QTest::qWait(1000);
    shot(a, "e2e-a-folder-dialog.png");
    a.click(send.center().x(), send.center().y());

    const QRect acceptFolder = loggedPlace(b, "folder receive dialog buttons: 接受", 60000);
    ASSERT_FALSE(acceptFolder.isEmpty()) << b.log.toStdString();
    shot(b, "e2e-b-folder-offer.png");
    const QString target = source + "/inbox";
    QDir().mkpath(target);
    b.click(acceptFolder.center().x(), acceptFolder.center().y());
    ASSERT_TRUE(answerFileDialog(b, "请选择文件（夹）存放的目录", target)) << b.log.toStdString();
    const QMap<QString, QByteArray> sent = treeDigests(tree);
    ASSERT_EQ(sent.size(), 4);
    EXPECT_TRUE(zamtest::waitFor([&] { return treeDigests(target + "/tree") == sent; }, 120000))
        << QStringList(treeDigests(target + "/tree").keys()).join(", ").toStdString() << "\n"
        << b.log.toStdString();
    shot(b, "e2e-b-folder-received.png");
    shot(a, "e2e-a-folder-sent.png");
    QDir(source).removeRecursively();
}

// Against the demo: 张三 leaves 李四, who is not logged in, an offline file from the chat window's "离线文件" button;
// it goes up to the demo's file node. When 李四's program logs in later, the demo announces it, his chat window with
// 张三 opens with the offer, and the file he accepts is byte for byte the one 张三 left.
TEST(ChatWindowEndToEnd, AnOfflineFileLeftForAUserWhoIsAwayArrivesWhenHeLogsIn)
{
    // A quiet demo: no colleague coming and going and no pushes after a login, whose alerts would take the clicks.
    zamtest::DemoServer demo({"--users", "20", "--presence-period", "0", "--push-pause", "900", "--extra-user",
                              "zhangsan:pw-zhang:张三", "--extra-user", "lisi:pw-li:李四"});
    ASSERT_GT(demo.port, 0);
    const QJsonObject node = demo.ready.value("services").toObject().value("filenode").toObject();
    if (node.value("port").toInt() == 0)
        GTEST_SKIP() << "the demo runs without its file node";
    const QString nodeConfig = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OfflinefilesServerConfig>\n"
                                              "\t<OfflinefilesServer Address=\"127.0.0.1\" Port=\"%1\" "
                                              "PackageSize=\"65536\"/>\n</OfflinefilesServerConfig>\n")
                                   .arg(node.value("port").toInt());
    const auto configure = [&](Program &p) {
        QDir().mkpath(p.data.path() + "/data/XML");
        QFile f(p.data.path() + "/data/XML/OfflinefilesServerConfig.xml");
        return f.open(QIODevice::WriteOnly) && f.write(nodeConfig.toUtf8()) > 0;
    };
    const QString files = artifacts() + "/../chatfiles";
    QDir().mkpath(files);
    const auto shot = [&](Program &p, const QString &name) {
        QTest::qWait(700);
        EXPECT_TRUE(zamtest::screenshot(p.dpy).save(files + "/" + name));
    };

    auto a = std::make_unique<Program>("a", demo.port, "zhangsan", "pw-zhang");
    if (a->x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    // The program reads the node's settings when a chat window needs them: written before any window opens.
    ASSERT_TRUE(configure(*a));
    ASSERT_TRUE(a->waitLog("work area shown for \"zhangsan\"", 60000)) << a->log.toStdString();

    // 张三 finds 李四 with the contact filter and opens the chat.
    const Window mainA = a->waitWindow("Ostravo");
    ASSERT_NE(mainA, 0u);
    const QByteArray found = "filter \"lisi\" found 1";
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            a->focus(mainA);
            a->key(XK_f, true);
            a->type(QStringLiteral("lisi"));
            return a->waitLog(found, 5000);
        },
        60000))
        << a->log.toStdString();
    const QRect row = loggedPlace(*a, "first filter result \"lisi\"");
    ASSERT_FALSE(row.isEmpty()) << a->log.toStdString();
    a->doubleClick(QPoint(row.left() + row.width() / 4, row.center().y()));
    ASSERT_TRUE(a->waitLog("chat window open for \"lisi\"", 60000)) << a->log.toStdString();
    const QRect upload = loggedPlace(*a, "; 离线文件");
    ASSERT_FALSE(upload.isEmpty()) << a->log.toStdString();

    const QString source = QDir::tempPath() + QStringLiteral("/zamoffline-%1").arg(QCoreApplication::applicationPid());
    QDir(source).removeRecursively();
    const QString file = source + "/report-5mb.bin";
    writeBytes(file, 5 * 1024 * 1024 + 123, 21);
    a->click(upload.center().x(), upload.center().y());
    ASSERT_TRUE(answerFileDialog(*a, "离线文件", file)) << a->log.toStdString();
    // "确认要发送…?": OK.
    const Window question = a->waitWindow("提示");
    ASSERT_NE(question, 0u) << a->log.toStdString();
    a->focus(question);
    a->key(XK_Return);
    ASSERT_TRUE(a->waitLog("offline file sent:", 120000)) << a->log.toStdString();
    shot(*a, "e2e-a-offline-sent.png");

    // 李四 logs in now: the offer is there.
    Program b("b", demo.port, "lisi", "pw-li");
    ASSERT_TRUE(configure(b));
    ASSERT_TRUE(b.waitLog("work area shown for \"lisi\"", 60000)) << b.log.toStdString();
    ASSERT_TRUE(b.waitLog("offline file offered by \"zhangsan\"", 60000)) << b.log.toStdString();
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
    QPoint accept;
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            accept = firstLinkOfLastLine(zamtest::screenshot(b.dpy).copy(b.frame(chatB)));
            return !accept.isNull();
        },
        30000));
    shot(b, "e2e-b-offline-offer.png");
    // "接受" is the first of the offer's links; the window takes the keyboard first (a click may only activate it).
    const QPoint at = accept + b.frame(chatB).topLeft();
    const bool accepted = zamtest::waitFor(
        [&] {
            zamtest::activate(b.dpy, chatB);
            b.click(at.x(), at.y());
            return b.waitLog("offline file accepted into", 3000);
        },
        30000);
    ASSERT_TRUE(accepted) << b.log.toStdString();
    ASSERT_TRUE(b.waitLog("offline file received into", 120000)) << b.log.toStdString();
    const QRegularExpression saved(QStringLiteral("offline file received into \"([^\"]+)\""));
    const QRegularExpressionMatch m = saved.match(QString::fromUtf8(b.log));
    ASSERT_TRUE(m.hasMatch());
    EXPECT_EQ(md5Of(m.captured(1)), md5Of(file)) << "the fetched file is the one left";
    shot(b, "e2e-b-offline-received.png");
    QDir(source).removeRecursively();
}

namespace {

// The links of the newest line of links in the chat view: where each starts (screen points, left to right).
QList<QPoint> linksOfLastLine(Program &p, Window w)
{
    const QImage image = zamtest::screenshot(p.dpy).copy(p.frame(w));
    const QPoint first = firstLinkOfLastLine(image);
    QList<QPoint> out;
    if (first.isNull())
        return out;
    const int y = first.y() + 5; // the underline's row
    bool inLink = false;
    int gap = 0;
    for (int x = 0; x < image.width(); ++x) {
        const QRgb px = image.pixel(x, y);
        const bool blue = qRed(px) < 60 && qGreen(px) < 60 && qBlue(px) > 200;
        if (blue && !inLink)
            out << QPoint(x + 6, first.y()) + p.frame(w).topLeft();
        if (blue)
            gap = 0;
        else if (++gap > 6)
            inLink = false;
        inLink = inLink || blue;
    }
    return out;
}

} // namespace

// Through the relay (the server passes no addresses, so no direct link): 李四 declines one file, 张三 cancels one
// before it is answered, 李四 saves one under a name of his own ("另存为...") and it arrives byte for byte, and
// 张三 stops one in the middle: 李四's window says so and no file takes its name.
TEST(ChatWindowEndToEnd, ThroughTheRelayAFileIsDeclinedCancelledSavedAsAndStopped)
{
    zamtest::FakeServer fake;
    ASSERT_TRUE(fake.isRunning());
    fake.command({{"cmd", "add_user"}, {"login", "zhangsan"}, {"password", "pw-zhang"}, {"display_name", "张三"}});
    fake.command({{"cmd", "add_user"}, {"login", "lisi"}, {"password", "pw-li"}, {"display_name", "李四"}});
    ASSERT_TRUE(fake.command({{"cmd", "chat_config"}, {"refuse_direct", true}}).value("ok").toBool());
    Program a("a", fake.port(), "zhangsan", "pw-zhang");
    Program b("b", fake.port(), "lisi", "pw-li");
    if (a.x.display.isEmpty() || b.x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(a.waitLog("work area shown for \"zhangsan\"", 60000)) << a.log.toStdString();
    ASSERT_TRUE(b.waitLog("work area shown for \"lisi\"", 60000)) << b.log.toStdString();
    const QString files = artifacts() + "/../chatfiles";
    const auto shot = [&](Program &p, const QString &name) {
        QTest::qWait(700);
        EXPECT_TRUE(zamtest::screenshot(p.dpy).save(files + "/" + name));
    };
    ASSERT_TRUE(fake.send(sessionOf(fake, "zhangsan"), 160, s8("zhangsan") + s8("lisi")));
    ASSERT_TRUE(fake.send(sessionOf(fake, "lisi"), 160, s8("lisi") + s8("zhangsan")));
    ASSERT_TRUE(a.waitLog("chat window open for \"lisi\"", 60000)) << a.log.toStdString();
    ASSERT_TRUE(b.waitLog("chat window open for \"zhangsan\"", 60000)) << b.log.toStdString();
    const QRect sendFile = loggedPlace(a, "chat file buttons: 发送文件");
    ASSERT_FALSE(sendFile.isEmpty()) << a.log.toStdString();
    const Window chatA = a.waitWindow("李四 - 对话");
    Window chatB = 0;
    zamtest::waitFor(
        [&] {
            chatB = zamtest::findWindowTitled(b.dpy, "张三 - 对话", true);
            if (!chatB)
                chatB = zamtest::findWindowTitled(b.dpy, "zhangsan - 对话", true);
            return chatB != 0;
        },
        30000);
    ASSERT_TRUE(chatA && chatB);
    QTest::qWait(1500);

    const QString source = QDir::tempPath() + QStringLiteral("/zamrelay-%1").arg(QCoreApplication::applicationPid());
    QDir(source).removeRecursively();
    int offers = 0;
    // 张三 offers a file from "发送文件"; true once 李四's panel shows its links.
    const auto offer = [&](const QString &file) {
        a.click(sendFile.center().x(), sendFile.center().y());
        if (!answerFileDialog(a, "发送文件", file))
            return false;
        ++offers;
        return b.waitLog("file mission \"" + QByteArray::number(offers) + "\" offered by the peer", 30000) &&
               zamtest::waitFor([&] { return linksOfLastLine(b, chatB).size() >= 3; }, 30000);
    };
    // Clicks a link until the log says it was taken (under load the first click may only activate the window).
    const auto clickUntil = [&](Program &p, Window w, int index, const QByteArray &logged) {
        return zamtest::waitFor(
            [&] {
                const QList<QPoint> links = linksOfLastLine(p, w);
                if (links.size() <= index)
                    return p.waitLog(logged, 1000);
                p.focus(w);
                p.click(links[index].x(), links[index].y());
                return p.waitLog(logged, 3000);
            },
            30000);
    };

    // Declined: "拒绝" is the third link.
    writeBytes(source + "/decline.txt", 1000, 31);
    ASSERT_TRUE(offer(source + "/decline.txt")) << b.log.toStdString();
    ASSERT_TRUE(clickUntil(b, chatB, 2, "refused here")) << b.log.toStdString();
    ASSERT_TRUE(a.waitLog("refused by the peer", 30000)) << a.log.toStdString();
    shot(a, "e2e-a-declined.png");

    // Cancelled before an answer: 张三's only link.
    writeBytes(source + "/cancel.txt", 1000, 32);
    ASSERT_TRUE(offer(source + "/cancel.txt")) << b.log.toStdString();
    ASSERT_TRUE(clickUntil(a, chatA, 0, "cancelled here")) << a.log.toStdString();
    ASSERT_TRUE(b.waitLog("withdrawn by the peer", 30000)) << b.log.toStdString();
    shot(b, "e2e-b-withdrawn.png");

    // Saved as: "另存为..." and a name of 李四's own.
    const QString big = source + "/relay-20mb.bin";
    writeBytes(big, 20 * 1024 * 1024 + 5, 33);
    QDir().mkpath(source + "/saved");
    const QString savedAs = source + "/saved/copy.bin";
    ASSERT_TRUE(offer(big)) << b.log.toStdString();
    const QList<QPoint> links = linksOfLastLine(b, chatB);
    ASSERT_GE(links.size(), 2);
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            b.focus(chatB);
            b.click(links[1].x(), links[1].y());
            return b.waitWindow("另存为", 3000) != 0;
        },
        30000));
    ASSERT_TRUE(answerFileDialog(b, "另存为", savedAs)) << b.log.toStdString();
    ASSERT_TRUE(b.waitLog("file mission completed: received", 180000)) << b.log.toStdString();
    EXPECT_EQ(md5Of(savedAs), md5Of(big)) << "the file saved as is the sent one";
    shot(b, "e2e-b-saved-as.png");

    // Stopped in the middle by 张三: 李四's window says so and no file takes the offered name.
    const QString stopped = source + "/stop-30mb.bin";
    writeBytes(stopped, 30 * 1024 * 1024, 34);
    ASSERT_TRUE(offer(stopped)) << b.log.toStdString();
    const QByteArray mission = "file mission \"" + QByteArray::number(offers) + "\"";
    ASSERT_TRUE(clickUntil(b, chatB, 0, mission + " accepted")) << b.log.toStdString();
    // Under way: the bytes flow, then 张三 clicks his "中断".
    ASSERT_TRUE(b.waitLog(mission + " at", 60000)) << b.log.toStdString();
    ASSERT_TRUE(clickUntil(a, chatA, 0, "interrupted here")) << a.log.toStdString();
    ASSERT_TRUE(b.waitLog("interrupted by the peer", 30000)) << b.log.toStdString();
    shot(b, "e2e-b-stopped.png");
    shot(a, "e2e-a-stopped.png");
    EXPECT_FALSE(QFileInfo::exists(b.data.path() + "/data/Users/lisi/我接收到的文件/stop-30mb.bin"));
    QDir(source).removeRecursively();
}
