// The options dialog in the real program under a private X server against the demo server: opened from the main
// menu, every page shown, a value changed on each, saved; after a restart of the program the dialog shows every
// changed value again. Screens go to ${build}/artifacts/options/.
#include "common/TestUtil.h"
#include "common/XServer.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>

#include <gtest/gtest.h>

// Last: Xlib's macros clash with Qt names.
#include "common/ProgramDriver.h"

using namespace zamtest;

namespace {

QString artifacts()
{
    const QString dir = buildDir() + QStringLiteral("/artifacts/options");
    QDir().mkpath(dir);
    return dir;
}

void click(Display *dpy, int x, int y)
{
    XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
    XFlush(dpy);
    QTest::qWait(60);
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XFlush(dpy);
    QTest::qWait(40);
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    XFlush(dpy);
    QTest::qWait(200);
}

// Waits for the window and gives it the keyboard as a window manager would, when the program's own activation did
// not reach it (there is none on the private display).
Window focusWindowTitled(Display *dpy, const QByteArray &title)
{
    Window w = 0;
    waitFor([&] { return (w = findDialogTitled(dpy, title)) != 0; }, 15000);
    return w && zamtest::giveFocus(dpy, w) ? w : 0;
}

// What the test changes on a page: where to click (relative to the dialog), what to type after the click, and the
// part of the dialog that shows the value (a check box, a radio button, a text box, a cell); then where to click
// after it (a button that acts on the clicked row, another row so the changed one is drawn unselected as after the
// restart).
struct PageChange
{
    int page;
    QPoint at;
    const char *typed;
    QRect shows;
    std::vector<QPoint> then = {};
};

} // namespace

TEST(OptionsProgram, EveryPageShownAndAValueOfEachChangedSavedAndShownAgainAfterARestart)
{
    XServer x(QStringLiteral("1024x768x24"));
    if (x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    // The demo's pushes after a login are held back: their windows would come over the dialog.
    DemoServer demo({QStringLiteral("--push-pause"), QStringLiteral("600")});
    ASSERT_GT(demo.port, 0);
    QTemporaryDir data;
    // The desktop's autostart folder of the program (the general page's first option) lies in the test's folder.
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", (data.path() + "/xdg").toLocal8Bit());
    const std::shared_ptr<void> restore(nullptr, [&](void *) {
        if (configHome.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", configHome);
    });
    std::unique_ptr<DemoProgram> program;
    Display *dpy = nullptr;
    const auto start = [&] {
        program = std::make_unique<DemoProgram>();
        const QString failed = program->startAndLogIn(x.display, data.path(), demo.port, "zamtrel.shell.info=true");
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
        dpy = program->dpy;
        ASSERT_TRUE(waitFor([&] { return program->logged("organisation shown:"); }, 30000))
            << program->log.toStdString();
        // The three kinds of system message the demo routes come after the login.
        ASSERT_TRUE(waitFor(
            [&] {
                program->logged({});
                return program->log.count("system message kind received") >= 3;
            },
            30000))
            << program->log.toStdString();
    };
    // The main menu by its key, then its options entry by its key; the dialog is ready once the own extended
    // information the card page asked for has come and been loaded.
    const auto openOptions = [&]() -> Window {
        program->log.clear();
        activate(dpy, program->main);
        const KeyCode alt = XKeysymToKeycode(dpy, XK_Alt_L);
        XTestFakeKeyEvent(dpy, alt, True, CurrentTime);
        key(dpy, XK_m);
        XTestFakeKeyEvent(dpy, alt, False, CurrentTime);
        XFlush(dpy);
        QTest::qWait(500);
        key(dpy, XK_o);
        if (!waitFor([&] { return program->logged("options dialog opened on page 0"); }, 15000) ||
            !waitFor([&] { return program->logged("options dialog reloaded"); }, 15000))
            return 0;
        return focusWindowTitled(dpy, "选项");
    };
    const auto shot = [&](const QString &name) {
        QTest::qWait(300);
        const QImage screen = screenshot(dpy);
        EXPECT_TRUE(screen.save(artifacts() + "/" + name + ".png"));
        return screen;
    };

    // One change a page, each kept where the program keeps it: 0 the client's automatic busy state, 1 the desktop's
    // autostart entry, 2 3 5 the user's notice, transfer and safety files, 4 the update file, 6 the client's
    // connection settings, 7 the own card on the server, 8 the send key, 9 the main window's auto-hide, 10 the demo's
    // one optional web panel ("值班", the last row) turned on in the user's web-panel file, 11 the business-trip
    // answer on the server, 12 the server's delivery of one kind of system message to the phone.
    const std::vector<PageChange> changes{
        {0, {158, 365}, nullptr, {150, 357, 16, 16}}, {1, {158, 107}, nullptr, {150, 99, 16, 16}},
        {2, {158, 123}, nullptr, {150, 115, 16, 16}}, {3, {158, 301}, nullptr, {150, 293, 16, 16}},
        {4, {158, 107}, nullptr, {150, 99, 16, 16}},  {5, {158, 107}, nullptr, {150, 99, 16, 16}},
        {6, {158, 301}, nullptr, {150, 293, 16, 16}}, {7, {337, 166}, "manager", {260, 157, 150, 18}},
        {8, {158, 230}, nullptr, {150, 222, 16, 16}}, {9, {158, 107}, nullptr, {150, 99, 16, 16}},
        {10, {240, 211}, nullptr, {424, 203, 70, 16}, {{567, 452}, {240, 121}}},
        {11, {158, 107}, nullptr, {150, 99, 16, 16}}, {12, {537, 154}, nullptr, {529, 146, 16, 16}},
    };
    const auto rowOf = [](const QRect &dlg, int page) { return QPoint(dlg.left() + 60, dlg.top() + 45 + 15 * page); };
    const auto crop = [](const QImage &screen, const QRect &dlg, const QRect &part) {
        return screen.copy(part.translated(dlg.topLeft()));
    };

    start();
    if (HasFatalFailure())
        return;
    Window dialog = openOptions();
    ASSERT_TRUE(dialog) << program->log.toStdString();
    QRect d = windowRect(dpy, dialog);
    std::map<int, QImage> before, changed;
    for (int page = 0; page < 13; ++page) {
        click(dpy, rowOf(d, page).x(), rowOf(d, page).y());
        const QImage screen = shot(QStringLiteral("%1-before").arg(page, 2, 10, QLatin1Char('0')));
        for (const PageChange &c : changes)
            if (c.page == page) {
                before[page] = crop(screen, d, c.shows);
                click(dpy, d.left() + c.at.x(), d.top() + c.at.y());
                if (c.typed) {
                    chord(dpy, XK_Control_L, XK_a);
                    typeText(dpy, c.typed);
                }
                for (const QPoint &next : c.then)
                    click(dpy, d.left() + next.x(), d.top() + next.y());
                // The keyboard and the pointer back on the page list, as after the restart: a focused or hovered
                // control is drawn with a ring.
                click(dpy, rowOf(d, page).x(), rowOf(d, page).y());
                changed[page] = crop(shot(QStringLiteral("%1-changed").arg(page, 2, 10, QLatin1Char('0'))), d, c.shows);
                EXPECT_NE(changed[page], before[page]) << "page " << page << " shows no change";
            }
    }

    // OK, and the question whether to save answered with its default (OK); the boxes that come on the way (a hot key
    // another program holds) are answered too, once looked at.
    click(dpy, d.left() + 414, d.top() + 495);
    ASSERT_TRUE(focusWindowTitled(dpy, "提示"));
    shot(QStringLiteral("13-save-question"));
    key(dpy, XK_Return);
    int boxes = 0;
    ASSERT_TRUE(waitFor(
        [&] {
            if (const Window box = focusWindowTitled(dpy, "提示"); box && boxes < 5) {
                shot(QStringLiteral("13-box-%1").arg(++boxes));
                key(dpy, XK_Return);
            }
            return findDialogTitled(dpy, "选项") == 0;
        },
        30000));
    // What lies in files is there at once.
    const QString user = data.path() + "/data/Users/demo/";
    EXPECT_TRUE(QFile::exists(data.path() + "/xdg/autostart/Zamtrel.desktop"));
    EXPECT_TRUE(readFile(user + "HintAndSoundConfig.XML").contains("<ShowHintOnOffline Value=\"True\"/>"))
        << readFile(user + "HintAndSoundConfig.XML").toStdString();
    EXPECT_TRUE(readFile(user + "SafeConfig.XML").contains("<RecvFileSafeLevel Value=\"0\"/>"))
        << readFile(user + "SafeConfig.XML").toStdString();
    const QString panels = QString::fromUtf8(readFile(user + "WebPanels.XML"));
    QString onDuty;
    for (auto it = QRegularExpression(QStringLiteral("<WebPanel\\b[^>]*>")).globalMatch(panels); it.hasNext();)
        if (const QString e = it.next().captured(); e.contains(QStringLiteral(" ID=\"103\"")))
            onDuty = e;
    EXPECT_TRUE(onDuty.contains(QStringLiteral(" Show=\"True\""))) << panels.toStdString();

    // The program ends and starts again; the dialog shows every changed value.
    program.reset();
    start();
    if (HasFatalFailure())
        return;
    dialog = openOptions();
    ASSERT_TRUE(dialog) << program->log.toStdString();
    d = windowRect(dpy, dialog);
    for (int page = 0; page < 13; ++page) {
        click(dpy, rowOf(d, page).x(), rowOf(d, page).y());
        const QImage screen = shot(QStringLiteral("%1-after-restart").arg(page, 2, 10, QLatin1Char('0')));
        for (const PageChange &c : changes)
            if (c.page == page && crop(screen, d, c.shows) != changed[page]) {
                ADD_FAILURE() << "page " << page << " lost its change";
                crop(screen, d, c.shows)
                    .scaled(160, 160)
                    .save(artifacts() + QStringLiteral("/lost-%1-after.png").arg(page));
                changed[page].scaled(160, 160).save(artifacts() + QStringLiteral("/lost-%1-changed.png").arg(page));
            }
    }
    key(dpy, XK_Escape);
}
