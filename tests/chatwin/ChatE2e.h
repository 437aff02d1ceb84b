#pragma once

// The two-program end-to-end runs of the chat window: each program on a private X server and session bus of its own,
// logged in to the messaging fake or the demo; the helpers that drive them with keys and clicks.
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

inline QString buildDir()
{
    return QString::fromLocal8Bit(qgetenv("ZAM_BUILD_DIR"));
}

inline QString artifacts()
{
    const QString dir = buildDir() + "/artifacts/chatwin";
    QDir().mkpath(dir);
    return dir;
}

// The smile face's yellow: how many pixels of it the picture holds.
inline int facePixels(const QImage &image)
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

inline QByteArray s8(const QString &text)
{
    const QByteArray b = text.toUtf8(); // ASCII and the fake's GBK agree for the names used here
    return QByteArray(1, char(uint8_t(b.size()))) + b;
}

// A chat message as the fake relays one (frame 58): receiver, sender, id, send time, font, text, sign-for flag.
inline QByteArray chatFrame(const QString &to, const QString &from, const QByteArray &gbkText, uint32_t id,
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

inline int sessionOf(zamtest::FakeServer &fake, const QString &login)
{
    for (const auto &v : fake.command({{"cmd", "sessions"}}).value("sessions").toArray()) {
        const QJsonObject s = v.toObject();
        if (s.value("state").toObject().value("user").toString().compare(login, Qt::CaseInsensitive) == 0)
            return s.value("id").toInt();
    }
    return 0;
}

// The picker's place on the screen, as the program logs it when the picker shows.
inline QRect pickerPlace(Program &p)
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

inline QString facesArtifacts()
{
    const QString dir = buildDir() + "/artifacts/faces";
    QDir().mkpath(dir);
    return dir;
}

inline void facesShot(Program &p, const QString &file)
{
    QTest::qWait(700); // let it paint
    EXPECT_TRUE(zamtest::screenshot(p.dpy).save(facesArtifacts() + "/" + file));
}

// A place the program logs, as x,y wxh after the given text: the last one logged.
inline QRect loggedPlace(Program &p, const QString &before, int ms = 30000)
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
inline Window openChatByFilter(Program &p, Window main, const QString &login, const QByteArray &title)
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
inline void drag(Program &p, const QPoint &from, const QPoint &to)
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
inline QSet<QString> pictureCodes(const QString &folder)
{
    QSet<QString> codes;
    for (const QFileInfo &f : QDir(folder).entryInfoList(QDir::Files))
        if (QRegularExpression(QStringLiteral("^[0-9a-fA-F]{32}$")).match(f.completeBaseName()).hasMatch())
            codes << f.completeBaseName().toLower();
    return codes;
}

// How many pixels of a colour (within a small distance) the picture holds.
inline int colourPixels(const QImage &image, QRgb colour)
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

// Alt with a key, as a user opens a menu by its underlined letter.
inline void altKey(Program &p, KeySym sym)
{
    const KeyCode alt = XKeysymToKeycode(p.dpy, XK_Alt_L);
    XTestFakeKeyEvent(p.dpy, alt, True, CurrentTime);
    p.key(sym);
    XTestFakeKeyEvent(p.dpy, alt, False, CurrentTime);
    XFlush(p.dpy);
    QTest::qWait(300);
}

// The screen point the program logged for a name ("<name> x,y"), searched from the last line holding after.
inline QPoint loggedPoint(Program &p, const QByteArray &after, const QString &name)
{
    p.logged("");
    const QString tail = QString::fromUtf8(p.log.mid(p.log.lastIndexOf(after)));
    const QRegularExpressionMatch m = QRegularExpression(name + QStringLiteral(" (\\d+),(\\d+)")).match(tail);
    return m.hasMatch() ? QPoint(m.captured(1).toInt(), m.captured(2).toInt()) : QPoint();
}

// Whether the window (by any of its titles: a contact's name comes once the program knows it) moved to and fro.
inline bool trembles(Program &p, const QList<QByteArray> &titles)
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
inline bool saveThroughDialog(Program &p, const QString &path)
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

inline QString readGb18030(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringDecoder d("GB18030");
    return d.decode(f.readAll());
}

inline QByteArray md5Of(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Md5);
    h.addData(&f);
    return h.result().toHex();
}

// Every file below a folder by its relative path, with the MD5 of its bytes.
inline QMap<QString, QByteArray> treeDigests(const QString &root)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        out.insert(QDir(root).relativeFilePath(file), md5Of(file));
    }
    return out;
}

inline void writeBytes(const QString &file, qint64 size, quint32 seed)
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
inline QPoint firstLinkOfLastLine(const QImage &image)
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
inline bool answerFileDialog(Program &p, const QByteArray &title, const QString &path)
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

// The links of the newest line of links in the chat view: where each starts (screen points, left to right).
inline QList<QPoint> linksOfLastLine(Program &p, Window w)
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
