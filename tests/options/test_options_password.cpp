/*
 * Drives the password, about and QR code windows through their widgets and public methods, with
 * fakes in place of the server, the clock and the notices. A fixture builds a password form around
 * a recording client and a ticker whose beats come only from the test, so thirty seconds of
 * waiting pass instantly. A test fills the fields, presses OK, then either ticks or hands the form
 * an answer, and reads the outcome from the notices, button states and Result(). The last test
 * goes through TOptionsWindows instead, where hooks act on each window while it is open.
 */
#include "app/dialogs/options/AboutForm.h"
#include "app/dialogs/options/ChangePassForm.h"
#include "app/dialogs/options/OptionsWindows.h"

#include "FakeOptionsStore.h"
#include "base/Exception.h"
#include "common/FakeUserNotices.h"
#include "common/TestUtil.h"
#include "controls/buttons/ZamtrelButton.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace zam::app::options;
using zam::test::FakeUserNotices;

namespace {

// mkpath creates missing parents and also succeeds when the directory exists, so tests can call
// this in any order or run alone.
QString passwordArtifacts()
{
    const QString dir = QStringLiteral(ZAM_TEST_BUILD_DIR) + "/artifacts/options";
    QDir().mkpath(dir);
    return dir;
}

// The one-second beat, driven by the test.
struct DrivenTicker : ISecondTicker
{
    void Start() override { active = true; }
    void Stop() override { active = false; }
    bool Active() const override { return active; }
    void tick(int seconds = 1)
    {
        // The active flag is checked before each beat, so once a handler stops the ticker the
        // remaining beats are dropped. A tick(40) on a stopped ticker calls nothing.
        for (int i = 0; i < seconds && active; ++i)
            OnTick();
    }
    bool active = false;
};

// Stands in for the server connection. Each accepted request is kept as "old|new", so one string
// comparison checks both passwords and their order.
struct RecordingPasswordClient : IPasswordClient
{
    void ChangePassword(const QString &oldPassword, const QString &newPassword) override
    {
        // Throws before recording, so a refused request leaves sent unchanged.
        if (!loggedIn)
            throw zam::Exception(QStringLiteral("必须先登录"));
        sent << oldPassword + "|" + newPassword;
    }
    bool loggedIn = true;
    QStringList sent;
};

class PasswordWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The raw pointer has to be taken before std::move empties owned. It is replaced on each
        // SetUp, together with the form that received the ticker.
        auto owned = std::make_unique<DrivenTicker>();
        ticker = owned.get();
        form = std::make_unique<TChangePassForm>(client, notices, std::move(owned));
    }
    void fill(const QString &oldPassword, const QString &newPassword, const QString &confirm)
    {
        form->edOldPassword->setText(oldPassword);
        form->edPassword->setText(newPassword);
        form->edConfirmPassword->setText(confirm);
    }

    RecordingPasswordClient client;
    FakeUserNotices notices;
    DrivenTicker *ticker = nullptr;
    // Declared last, so it is destroyed first, while the client and notices it was built with
    // still exist.
    std::unique_ptr<TChangePassForm> form;
};

} // namespace

TEST_F(PasswordWindow, FieldsAreCheckedInOrderBeforeAnythingIsSent)
{
    // Each row breaks one rule. "Abc" against "abc" shows that the comparison is case-sensitive,
    // and the last row shows trimming: "abc " and " abc" count as equal and " old " is sent as
    // "old".
    const struct
    {
        const char *oldPassword, *newPassword, *confirm;
        const char *shown; // nullptr: sent
        const char *sent;
    } cases[] = {
        {"  ", "new", "new", "错误: 原密码不能为空", nullptr},
        {"old", " ", "", "错误: 新密码不能为空", nullptr},
        {"old", "abc", "abd", "错误: 两次输入的密码不一致", nullptr},
        {"old", "Abc", "abc", "错误: 两次输入的密码不一致", nullptr},
        {" old ", "abc ", " abc", nullptr, "old|abc"},
    };
    for (const auto &c : cases) {
        // Gives each row a fresh form and ticker, on top of the SetUp gtest has already run. The
        // client and notices are not rebuilt, which is why both lists are cleared at the end of
        // the loop.
        SetUp();
        fill(c.oldPassword, c.newPassword, c.confirm);
        form->btOKClick();
        if (c.shown) {
            // value(0) yields an empty string when nothing was shown, so a missing notice is a
            // failed comparison and not an out-of-range access.
            EXPECT_EQ(notices.shown.value(0), QString::fromUtf8(c.shown));
            EXPECT_TRUE(client.sent.isEmpty());
            EXPECT_FALSE(form->Waiting());
        } else {
            EXPECT_EQ(client.sent, QStringList{c.sent});
            EXPECT_TRUE(form->Waiting());
        }
        notices.shown.clear();
        client.sent.clear();
    }
}

TEST_F(PasswordWindow, CountsDownAndGivesUpAfterThirtySeconds)
{
    fill("old", "new", "new");
    // The window must be visible for the later close() and isVisible() checks to mean anything.
    form->show();
    form->btOKClick();
    EXPECT_FALSE(form->btOK->isEnabled());
    EXPECT_FALSE(form->btCancel->isEnabled());
    // The wait starts at 30, so one beat gives 29, twenty more give 9 and eight more give 1. The
    // thirtieth beat ends the wait, and no notice may appear before it.
    ticker->tick();
    EXPECT_EQ(form->btOK->text(), QStringLiteral("改密码(29)"));
    ticker->tick(20);
    EXPECT_EQ(form->btOK->text(), QStringLiteral("改密码(9)"));
    EXPECT_TRUE(form->grab().toImage().save(passwordArtifacts() + "/change-password-waiting.png"));
    // The frame's close does nothing while waiting.
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    ticker->tick(8);
    EXPECT_EQ(form->btOK->text(), QStringLiteral("改密码(1)"));
    EXPECT_TRUE(notices.shown.isEmpty());
    ticker->tick();
    EXPECT_EQ(notices.shown, QStringList{QStringLiteral("错误: 等待服务器反馈超时")});
    EXPECT_EQ(form->btOK->text(), QStringLiteral("确定"));
    EXPECT_TRUE(form->btOK->isEnabled());
    EXPECT_TRUE(form->btCancel->isEnabled());
    EXPECT_FALSE(ticker->active);
    // A late answer still counts: success closes the window.
    form->ChangePasswordResult(true, QString());
    // last() is used because the timeout notice is still first in the list.
    EXPECT_EQ(notices.shown.last(), QStringLiteral("提示: 密码修改成功！"));
    EXPECT_EQ(form->Result(), mrOK);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(PasswordWindow, TheServersAnswerEndsTheWait)
{
    fill("wrong", "new", "new");
    form->show();
    form->btOKClick();
    ticker->tick(3);
    // The empty message makes the form show its own wrong-password text.
    form->ChangePasswordResult(false, QString());
    EXPECT_EQ(notices.shown, QStringList{QStringLiteral("错误: 未能修改密码，原密码不正确！")});
    EXPECT_FALSE(ticker->active);
    EXPECT_EQ(form->btOK->text(), QStringLiteral("确定"));
    EXPECT_TRUE(form->btOK->isEnabled());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->Result(), mrNone);
    // Forty beats exceed the full wait, so a ticker left running would add a timeout notice to the
    // single one expected.
    ticker->tick(40);
    EXPECT_EQ(notices.shown.size(), 1);

    // The same form is used again: a rejected attempt must leave it ready for another.
    fill("right", "new", "new");
    form->btOKClick();
    form->ChangePasswordResult(true, QString());
    EXPECT_EQ(form->Result(), mrOK);
}

TEST_F(PasswordWindow, ANotLoggedInClientEndsTheWaitAtOnce)
{
    // The client throws inside btOKClick, which has to turn the exception into a notice and leave
    // the waiting state before it returns.
    client.loggedIn = false;
    fill("old", "new", "new");
    form->btOKClick();
    EXPECT_EQ(notices.shown, QStringList{QStringLiteral("错误: 必须先登录")});
    EXPECT_FALSE(form->Waiting());
    EXPECT_TRUE(form->btOK->isEnabled());
}

TEST(AboutAndQRCode, TheAboutBoxShowsTitleAndVersionWithoutABlank)
{
    EXPECT_EQ(AboutVersionLine("Zamtrel", "1.2.3.4"), "Zamtrel1.2.3.4");
    TAboutForm about({QStringLiteral("Zamtrel"), QStringLiteral("0.1.0.7"), QStringLiteral("版权所有 (C) 示例单位"),
                      QStringLiteral("http://www.example.org")});
    about.show();
    ASSERT_TRUE(zamtest::waitFor([&] { return about.isVisible(); }));
    EXPECT_EQ(about.LblVersion->text(), "Zamtrel0.1.0.7");
    EXPECT_TRUE(about.grab().toImage().save(passwordArtifacts() + "/about.png"));
    about.btOK->click();
    EXPECT_EQ(about.Result(), mrOK);
}

TEST(AboutAndQRCode, TheQRCodeCarriesItsFinderPatterns)
{
    // Width and height differ, so swapping them would fail the size check.
    const QSize size(402, 401);
    const QImage image = QRCodeImage(QStringLiteral("http://www.example.org/zamtrel"), size);
    ASSERT_EQ(image.size(), size);
    // Find the code's top-left corner and module size from the first dark row and run.
    int top = -1, left = -1;
    // Scans row by row. The code's top row begins with a finder pattern, so the first dark pixel
    // is the code's top-left corner.
    for (int y = 0; y < size.height() && top < 0; ++y)
        for (int x = 0; x < size.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                top = y;
                left = x;
                break;
            }
    ASSERT_GE(top, 0);
    int run = 0;
    while (qGray(image.pixel(left + run, top)) < 128)
        ++run;
    // A dark run of 70 pixels, for example, gives modules of 10 pixels.
    const int module = run / 7; // the finder pattern's top edge is 7 modules dark
    ASSERT_GT(module, 0);
    // Samples the centre of a module, away from its edges. With 10-pixel modules, dark(3, 3) reads
    // the pixel 35 right of left and 35 below top.
    auto dark = [&](int mx, int my) {
        return qGray(image.pixel(left + mx * module + module / 2, top + my * module + module / 2)) < 128;
    };
    // A finder pattern: dark ring, light ring, dark 3x3 core.
    EXPECT_TRUE(dark(0, 0) && dark(6, 6) && dark(3, 3) && dark(2, 2));
    // These three points lie in the light ring, one module in from the outer edge.
    EXPECT_FALSE(dark(1, 1) || dark(5, 5) || dark(1, 3));
    // The quiet zone around the code is white.
    EXPECT_GE(left, 4 * module);
    EXPECT_GE(top, 4 * module);
    EXPECT_NE(image, QRCodeImage(QStringLiteral("other text"), size));
    const QImage empty = QRCodeImage(QString(), size);
    // Empty text still gives an image that can be read, white near its middle where a code would
    // have been drawn.
    EXPECT_EQ(empty.pixel(200, 200), QColor(Qt::white).rgb());

    TQRCodeForm form(QStringLiteral("http://www.example.org/zamtrel"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("二维码"));
    form.show();
    EXPECT_TRUE(form.grab().toImage().save(passwordArtifacts() + "/qr-code.png"));
}

TEST(AboutAndQRCode, TheOpenersShowEachWindowOnceAndRouteThePasswordAnswer)
{
    zam::test::FakeOptionsStore store;
    FakeUserNotices notices;
    RecordingPasswordClient client;
    TOptionsWindows windows({store,
                             notices,
                             client,
                             {},
                             {},
                             [] {
                                 return AboutTexts{"Zamtrel", "9.8.7.6", "", ""};
                             },
                             [] { return QStringLiteral("http://example.org"); },
                             {}});
    DrivenTicker *ticker = nullptr;
    // Keeps a raw pointer to the ticker before giving it away, so the hook below can drive it. It
    // must be set before ShowChangePassword.
    windows.MakeTicker = [&] {
        auto t = std::make_unique<DrivenTicker>();
        ticker = t.get();
        return t;
    };
    // Runs while the window is open. The answer is given to windows and not to f, so an mrOK
    // result proves it was routed to the open form.
    windows.ChangePassTestHook = [&](TChangePassForm &f) {
        f.edOldPassword->setText("a");
        f.edPassword->setText("b");
        f.edConfirmPassword->setText("b");
        f.btOKClick();
        ticker->tick(2);
        windows.OnChangePasswordResult(true, QString());
        EXPECT_EQ(f.Result(), mrOK);
    };
    windows.ShowChangePassword();
    // After the call returns no form is registered, which is the state the later unmatched answer
    // relies on.
    EXPECT_EQ(windows.ChangePassForm(), nullptr);
    EXPECT_EQ(notices.shown.last(), QStringLiteral("提示: 密码修改成功！"));
    // Nothing open: an answer goes nowhere.
    windows.OnChangePasswordResult(false, QString());

    QString version;
    // The text is copied out inside the hook, so the check after ShowAbout does not need the form.
    windows.AboutTestHook = [&](TAboutForm &f) { version = f.LblVersion->text(); };
    windows.ShowAbout();
    EXPECT_EQ(version, "Zamtrel9.8.7.6");
    bool qrShown = false;
    windows.QRCodeTestHook = [&](TQRCodeForm &f) { qrShown = !f.Image1->pixmap().isNull(); };
    windows.ShowQRCode();
    EXPECT_TRUE(qrShown);
}
