// The connection page's proxy test against real proxies on loopback: a working proxy is reported as working, one
// that refuses or fails is reported with its reason, and the test never saves anything.

#include "FakeOptionsStore.h"
#include "ProxyProcess.h"

#include "app/dialogs/options/OptionsForm.h"
#include "app/dialogs/options/ProxyTest.h"
#include "common/FakeUserNotices.h"
#include "common/TestUtil.h"
#include "controls/buttons/ZamtrelButton.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace zam::app::options;
using zam::test::FakeOptionsStore;
using zam::test::FakeUserNotices;

namespace {

// Builds settings that reach a loopback server through a loopback proxy. As the cases below use
// it, type 0 is no proxy, 1 is SOCKS5 and 2 is HTTP; targetPort belongs to the server behind the
// proxy.
ConnectionValues through(int type, int proxyPort, const QString &user, const QString &password, int targetPort)
{
    ConnectionValues c;
    c.ServerAddress = QStringLiteral("127.0.0.1");
    c.ServerPort = targetPort;
    c.ProxyType = type;
    c.ProxyAddress = QStringLiteral("127.0.0.1");
    c.ProxyPort = proxyPort;
    c.ProxyUserName = user;
    c.ProxyPassword = password;
    return c;
}

} // namespace

TEST(OptionsProxyTest, RealProxiesAreTriedAndFailuresReported)
{
    // Both programs are needed, so the whole test is skipped if either is absent.
    if (!ProxyProcess::available("tinyproxy") || !ProxyProcess::available("danted"))
        GTEST_SKIP() << "tinyproxy and danted are installed by scripts/setup";
    // Listening is enough: the system completes incoming connections without the test accepting
    // them.
    QTcpServer target;
    ASSERT_TRUE(target.listen(QHostAddress::LocalHost));
    ProxyProcess http, socks;
    ASSERT_TRUE(startTinyproxy(http, "zamuser", "zam-pass"));
    ASSERT_TRUE(startDanted(socks, "none"));
    // Serves as the proxy port on which nobody listens.
    const int closed = ProxyProcess::freePort();

    const struct
    {
        const char *name;
        ConnectionValues values;
        bool ok;
        const char *contains;
    } cases[] = {
        {"http with the right password", through(2, http.port(), "zamuser", "zam-pass", target.serverPort()), true,
         "成功"},
        {"http with a wrong password", through(2, http.port(), "zamuser", "wrong", target.serverPort()), false, "失败"},
        {"socks5 without a user", through(1, socks.port(), "", "", target.serverPort()), true, "成功"},
        {"nobody listens on the proxy port", through(1, closed, "", "", target.serverPort()), false,
         "无法建立与代理服务器的连接"},
        {"no proxy chosen", through(0, http.port(), "", "", target.serverPort()), false, "没有设置代理服务器"},
        {"no server to reach",
         [&] {
             // Starts from the working HTTP case and blanks only the server address, so the
             // expected message can come from nothing else. A single space has to count as empty.
             auto c = through(2, http.port(), "zamuser", "zam-pass", target.serverPort());
             c.ServerAddress = " ";
             return c;
         }(),
         false, "请先填写服务器地址"},
    };
    for (const auto &c : cases) {
        // The result is returned directly, so no event loop or waiting is needed here, unlike in
        // the button test.
        const ProxyTestResult r = TestProxyTunnel(c.values);
        EXPECT_EQ(r.Ok, c.ok) << c.name << ": " << r.Text.toStdString();
        EXPECT_TRUE(r.Text.contains(QString::fromUtf8(c.contains))) << c.name << ": " << r.Text.toStdString();
        // The password never appears in what the user is told.
        EXPECT_FALSE(r.Text.contains("zam-pass")) << c.name;
    }
}

TEST(OptionsProxyTest, TheButtonReportsAndSavesNothing)
{
    QTcpServer refusing;
    ASSERT_TRUE(refusing.listen(QHostAddress::LocalHost));
    const int closed = ProxyProcess::freePort();
    FakeOptionsStore store;
    store.fillSample();
    FakeUserNotices notices;
    TOptionsForm form(store, notices, {}, {});
    form.SetStartPage(6);
    // Loading comes before the edits below, so that they are the values in the fields when the
    // button is pressed.
    form.LoadSettings();
    // Differs from the stored type 2, so the last check would notice if the edited value had been
    // saved.
    form.cbProxyType->setCurrentIndex(1);
    form.edProxyAddress->setText("127.0.0.1");
    form.edProxyPort->setValue(closed);
    form.edServerAddress->setText("127.0.0.1");
    form.edServerPort->setValue(refusing.serverPort());
    // Drops the calls made while loading; whatever is recorded from here on comes from the proxy
    // test.
    store.calls.clear();
    form.btTestProxy->click();
    // Checked straight after the click, before events are processed again, so the button must be
    // disabled and relabelled within the click itself.
    EXPECT_FALSE(form.btTestProxy->isEnabled());
    EXPECT_EQ(form.btTestProxy->text(), QStringLiteral("正在测试..."));
    // waitFor lets the outcome arrive. The server port is listening, so the failure comes from the
    // closed proxy port.
    ASSERT_TRUE(zamtest::waitFor([&] { return !notices.shown.isEmpty(); }));
    EXPECT_TRUE(notices.shown.first().startsWith(QStringLiteral("错误: 代理服务器测试失败：")))
        << notices.shown.first().toStdString();
    EXPECT_TRUE(form.btTestProxy->isEnabled());
    EXPECT_FALSE(form.ProxyTestRunning());
    EXPECT_TRUE(store.calls.isEmpty());
    EXPECT_EQ(store.connection.ProxyType, 2);
}
