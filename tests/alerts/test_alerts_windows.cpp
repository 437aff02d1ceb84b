// The alerts and the system-message window on screen (offscreen, the real web engine): alerts stack above each
// other and slide in, hold and out by themselves; the online/offline alert shows a grey still picture for an offline
// friend; a system-message window exists once per id, refuses to close while loading, reports a request's answer,
// closes by itself when told, and gives the password only to the web server's host. Pictures go to
// ${build}/artifacts/alerts.
#include "FakeAlertsServices.h"

#include "app/alerts/AlertsArea.h"
#include "app/alerts/NoticeBar.h"
#include "app/alerts/NoticeRotation.h"
#include "app/alerts/SlideInAlerts.h"
#include "app/alerts/SystemMessageWindows.h"

#include "base/Digests.h"
#include "base/TextUtils.h"
#include "common/TestUtil.h"
#include "controls/buttons/ZamtrelButton.h"
#include "controls/buttons/ZamtrelSpeedButton.h"
#include "controls/web/LinkOpener.h"
#include "controls/web/WebBrowserWithUI.h"
#include "controls/web/ZamtrelUrlScheme.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>
#include <QWebEngineView>

#include <gtest/gtest.h>

using namespace zam;
using namespace zam::app::alerts;
using alertstest::FakeAlertsServices;

namespace {

// Before the application exists: the engine runs without its sandbox here.
const bool kEngineReady = [] {
    // The engine reads both variables when it starts, so they are set during static
    // initialisation, ahead of main() and of the first web view.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-dev-shm-usage");
    // Qt honours this attribute only if it is set before the application object is constructed;
    // the web engine needs shared contexts to draw its pages into widgets.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The web engine takes custom schemes only before the application object exists, so this can't
    // move into a fixture.
    RegisterZamtrelUrlScheme();
    // The lambda is run for its side effects; the value lets SystemMessageFixture check that they
    // took place.
    return true;
}();

// An unset and an empty ZAM_BUILD_DIR count alike, and the pictures then go below the temp
// directory. mkpath also succeeds when the directory exists, so repeated calls do no harm.
QString artifactDir()
{
    const QByteArray build = qgetenv("ZAM_BUILD_DIR");
    const QString dir = (build.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(build)) + "/artifacts/alerts";
    QDir().mkpath(dir);
    return dir;
}

// Renders the widget itself rather than the screen, so neighbouring windows don't get into the
// picture. A failed write is reported with the picture's name and the test goes on.
void save(QWidget *w, const QString &name)
{
    EXPECT_TRUE(w->grab().toImage().save(artifactDir() + "/" + name + ".png", "PNG")) << name.toStdString();
}

// Replaces the real screen's work area, so the positions expected below can be worked out: the
// right edge is 800 and the bottom 600 on whatever machine runs the tests.
const QRect kArea(0, 0, 800, 600);

// The work area, the timings and the list of open alerts are static in TAlertForm and outlive a
// test. The constructor therefore sets a known state and the destructor closes the alerts and puts
// the defaults back; without that, an alert left open would shift the stacking places in the next
// test.
struct AlertsFixture : ::testing::Test
{
    FakeAlertsServices fake;
    // One fake plays both services. It is declared first, so it is destroyed after the object that
    // refers to it.
    SlideInAlerts alerts{fake, fake};

    AlertsFixture()
    {
        TAlertForm::SetWorkAreaForTesting(kArea);
        TAlertForm::Timings() = AlertTimings{};
        alerts.AlertsEnabled = true;
        // Online/offline alerts are shown for these two logins; any other login counts as a
        // stranger.
        fake.friends = {{"corp-li", ""}, {"wang", ""}};
    }
    ~AlertsFixture() override
    {
        TAlertForm::CloseAllAlertForms();
        TAlertForm::SetWorkAreaForTesting({});
        TAlertForm::Timings() = AlertTimings{};
    }
    // Accepts null because callers pass QPointers, which become null when an alert frees itself
    // during the wait.
    static bool holding(TAlertForm *a) { return a && a->CurrentStep() == TAlertForm::Step::Hold; }
};

// A picture of the work area with the alerts where they stand.
QImage desktop(const QList<TAlertForm *> &alerts)
{
    // The work area starts at (0, 0), so an alert's position is also its place in the picture;
    // another origin would need an offset.
    QImage img(kArea.size(), QImage::Format_RGB32);
    img.fill(QColor(0x3A, 0x6E, 0xA5));
    QPainter p(&img);
    for (TAlertForm *a : alerts)
        p.drawPixmap(a->pos(), a->grab());
    return img;
}

} // namespace

// The place of a new alert comes from the number of alerts open, not from a search for a gap. With
// three shown and the first closed, two are open, so the fourth gets the third place, where the
// former third one started.
TEST_F(AlertsFixture, AlertsStackAndANewOneTakesTheTopPlaceAfterOneCloses)
{
    TAlertForm::Timings().HoldMs = 60000; // they stay while the test looks
    // Alerts delete themselves when finished. The QPointer turns null at that moment, which is
    // what the tests wait for; a plain pointer would dangle.
    QPointer<TNotifyAlertForm> a1 = alerts.ShowNotifyAlert(QStringLiteral("李四 将您添加进了群组: 项目组"));
    QPointer<TNotifyAlertForm> a2 = alerts.ShowNotifyAlert(QStringLiteral("王五 拒绝了您添加好友的请求\n理由：无"));
    QPointer<TOnlineOfflineAlertForm> a3 = alerts.ShowOnlineOfflineAlert(
        {QStringLiteral("corp-li"), QStringLiteral("李四"), QStringLiteral("今天也要加油"), 1, {}, 0});
    ASSERT_TRUE(a1 && a2 && a3);
    // The vertical step from one place to the next is 89 pixels, so the three alerts start at y =
    // 511, 422 and 333.
    const int pitch = 86 + 3;
    // x = 801 lies just beyond the 800 pixel wide area, so an alert is out of sight until it
    // slides in.
    EXPECT_EQ(a1->StartPosition(), QPoint(801, 600 - pitch));
    EXPECT_EQ(a2->StartPosition(), QPoint(801, 600 - 2 * pitch));
    EXPECT_EQ(a3->StartPosition(), QPoint(801, 600 - 3 * pitch));
    ASSERT_TRUE(zamtest::waitFor([&] { return holding(a1) && holding(a2) && holding(a3); }));
    for (TAlertForm *a : QList<TAlertForm *>{a1, a2, a3}) {
        // The resting place is x = 607: the area's width less 193.
        EXPECT_EQ(a->x(), 800 - 193) << "slid in flush with the right edge";
        EXPECT_TRUE(a->isVisible());
    }
    EXPECT_EQ(a1->Text(), QStringLiteral("李四 将您添加进了群组: 项目组"));
    // The derived class's list leaves out the online/offline alert, while TAlertForm's own list,
    // used further down, counts both kinds.
    EXPECT_EQ(TNotifyAlertForm::AlertForms(), QList<TNotifyAlertForm *>({a1, a2})) << "the notify kind alone";
    // The text carries names and reasons typed by other users, so markup in it has to appear as
    // typed and not be rendered.
    EXPECT_EQ(a1->lblMsg->textFormat(), Qt::PlainText);
    EXPECT_TRUE(desktop({a1, a2, a3}).save(artifactDir() + "/alerts-stacked.png", "PNG"));
    save(a1, "notify-alert");
    save(a3, "online-alert");

    // The first closes; a fourth takes the place of the third (the open count), not the freed bottom place.
    a1->CloseNow();
    // The alert must be gone before the next is shown, or it could still be counted and push the
    // new one a place higher.
    ASSERT_TRUE(zamtest::waitFor([&] { return a1.isNull(); }));
    QPointer<TNotifyAlertForm> a4 = alerts.ShowNotifyAlert(QStringLiteral("热键 CTRL+ALT+X 已被其它程序注册！"));
    ASSERT_TRUE(a4);
    // Two alerts are open at this point, which gives the third place: 600 - 3 * 89 = 333.
    EXPECT_EQ(a4->StartPosition(), QPoint(801, 600 - 3 * pitch));
    EXPECT_EQ(TAlertForm::AlertForms().size(), 3);
}

TEST_F(AlertsFixture, NoAlertWhenDisabledOrNotAFriend)
{
    alerts.AlertsEnabled = false;
    EXPECT_EQ(alerts.ShowNotifyAlert("x"), nullptr);
    // This login is a friend, so the switch alone accounts for the missing alert.
    EXPECT_EQ(alerts.ShowOnlineOfflineAlert({"wang", "", "", 1, {}, 0}), nullptr);
    alerts.AlertsEnabled = true;
    EXPECT_EQ(alerts.ShowOnlineOfflineAlert({"stranger", "", "", 1, {}, 0}), nullptr);
    EXPECT_NE(alerts.ShowOnlineOfflineAlert({"WANG", "", "", 1, {}, 0}), nullptr) << "login names ignore letter case";
    // One form for four calls: the refused ones left nothing behind in the static list.
    EXPECT_EQ(TAlertForm::AlertForms().size(), 1);
}

TEST_F(AlertsFixture, AnAlertHoldsThenSlidesOutAndFreesItself)
{
    TAlertForm::Timings().HoldMs = 300;
    QList<TAlertForm::Step> steps;
    QPointer<TNotifyAlertForm> a = alerts.ShowNotifyAlert(QStringLiteral("您 退出了群组: 项目组"));
    ASSERT_TRUE(a);
    // Connected after the alert was shown, so the slide in is already under way and the first step
    // recorded is Hold. The list is captured by reference, and the wait below lets the alert
    // finish before the list goes out of scope.
    QObject::connect(a, &TAlertForm::stepChanged, [&](TAlertForm::Step s) { steps << s; });
    ASSERT_TRUE(zamtest::waitFor([&] { return a.isNull(); }));
    EXPECT_EQ(steps, QList<TAlertForm::Step>(
                         {TAlertForm::Step::Hold, TAlertForm::Step::SlideOut, TAlertForm::Step::Finished}));
    // A finished alert also leaves the static list; if it stayed, later alerts would be placed too
    // high.
    EXPECT_TRUE(TAlertForm::AlertForms().isEmpty());
}

TEST_F(AlertsFixture, ButtonsCloseOpenTheChatAndTheOptions)
{
    // With a hold of a minute, it is the buttons and not the timer that end the alerts here.
    TAlertForm::Timings().HoldMs = 60000;
    QPointer<TNotifyAlertForm> n = alerts.ShowNotifyAlert("x");
    n->spbClose->click();
    // The click takes effect at once, even though the alert has not reached its hold yet.
    EXPECT_EQ(n->CurrentStep(), TAlertForm::Step::SlideOut);
    ASSERT_TRUE(zamtest::waitFor([&] { return n.isNull(); }));

    QPointer<TOnlineOfflineAlertForm> o = alerts.ShowOnlineOfflineAlert({"corp-li", "李四", "", 1, {}, 0});
    // Clicking the name does two things: it opens the chat with the friend's full login, and it
    // closes the alert.
    o->spbUserName->click();
    EXPECT_EQ(fake.chats, QStringList({"corp-li"}));
    ASSERT_TRUE(zamtest::waitFor([&] { return o.isNull(); }));

    // The set button does nothing while an options dialog is open; else the alert goes at once and the dialog
    // opens on its hint-and-sound page.
    o = alerts.ShowOnlineOfflineAlert({"corp-li", "李四", "", 1, {}, 0});
    fake.optionsOpen = true;
    o->spbSet->click();
    EXPECT_TRUE(fake.optionPages.isEmpty());
    // The alert has to survive the refused click, since the same button is clicked again below.
    EXPECT_NE(o->CurrentStep(), TAlertForm::Step::Finished);
    fake.optionsOpen = false;
    o->spbSet->click();
    EXPECT_EQ(fake.optionPages, QList<int>({2}));
    ASSERT_TRUE(zamtest::waitFor([&] { return o.isNull(); }));
}

TEST_F(AlertsFixture, OnlineOfflineAlertShowsTheFriend)
{
    TAlertForm::Timings().HoldMs = 60000;
    // Animation is allowed by the setting, so a still picture further down comes from the friend's
    // status and not from this switch.
    alerts.ShowGIFInMailForm = true;
    const QString gif = zamtest::sourceDir() + "/assets/Images/progress.gif";
    ASSERT_TRUE(QFile::exists(gif));

    auto *online =
        alerts.ShowOnlineOfflineAlert({"corp-li", QStringLiteral("李四"), QStringLiteral("签名"), 1, gif, 1});
    ASSERT_TRUE(online);
    // Status 1, the fourth value, counts as online. The same file is used again below with status
    // 5, which gives a still picture.
    EXPECT_TRUE(online->HeadImageAnimated());
    EXPECT_FALSE(online->Offline());
    EXPECT_EQ(online->lblMsg->text(), QStringLiteral("刚刚上线"));
    // The login is cut after its first dash, so "corp-li" becomes "li", and the display name
    // follows in full-width brackets.
    EXPECT_EQ(online->spbUserName->text(), QStringLiteral("li（李四）"));

    // Offline (or hidden): a still, grey picture; a missing file gives the default head image.
    for (const QString &file : {gif, QStringLiteral("/nonexistent/head.gif")}) {
        auto *offline = alerts.ShowOnlineOfflineAlert(
            {"wang", QString(), QStringLiteral("一个很长很长很长很长很长很长很长很长很长的个性签名"), 5, file, 1});
        ASSERT_TRUE(offline);
        EXPECT_FALSE(offline->HeadImageAnimated());
        EXPECT_TRUE(offline->Offline());
        EXPECT_EQ(offline->lblMsg->text(), QStringLiteral("刚刚下线"));
        // Without a dash the login stays whole, and without a display name there are no brackets.
        EXPECT_EQ(offline->spbUserName->text(), "wang");
        EXPECT_TRUE(offline->lblWatchword->text().endsWith("...")) << "a long watchword ends in dots";
        // The tool tip is filled when the text is shortened, so the label is not the sole place
        // for the watchword.
        EXPECT_FALSE(offline->lblWatchword->toolTip().isEmpty());
        const QImage head = offline->ImgHeadImage->pixmap().toImage();
        ASSERT_FALSE(head.isNull());
        // A pixel is grey when red, green and blue are equal. Every third pixel in both directions
        // is sampled, and one coloured sample makes the result false for good.
        bool grey = true;
        for (int y = 0; y < head.height(); y += 3)
            for (int x = 0; x < head.width(); x += 3) {
                const QColor c = head.pixelColor(x, y);
                grey = grey && c.red() == c.green() && c.green() == c.blue();
            }
        EXPECT_TRUE(grey) << file.toStdString();
    }
    // The alerts are still sliding when the loop ends; the picture is taken once each one in the
    // list has come to rest.
    ASSERT_TRUE(zamtest::waitFor([&] {
        for (TAlertForm *a : TAlertForm::AlertForms())
            if (!holding(a))
                return false;
        return true;
    }));
    save(TAlertForm::AlertForms().last(), "offline-alert");
}

namespace {

// A web server on this machine that answers every path with one page and remembers what was asked.
class AnyPageServer : public QObject
{
public:
    AnyPageServer()
    {
        m_server.listen(QHostAddress::Any, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, this, [this, s] {
                    const QByteArray req = s->readAll();
                    // The request line has the form "GET /path?query HTTP/1.1"; split at the
                    // blanks, its second part is the path with the query, without the host.
                    const QList<QByteArray> first = req.left(req.indexOf("\r\n")).split(' ');
                    if (first.size() > 1)
                        requested << QString::fromLatin1(first[1]);
                    // Converted to UTF-8 before the header is built, because Content-Length counts
                    // bytes and the Chinese text has more bytes than characters.
                    const QByteArray body =
                        QStringLiteral("<html><body style='font:12px sans-serif'><h3>每日新闻</h3>"
                                       "<p>今日公司新闻：年终总结会于周五下午召开。</p></body></html>")
                            .toUtf8();
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                             QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    // Closes after the pending bytes have been written, so the answer is not cut
                    // short. The disconnected signal then frees the socket.
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    int port() const { return m_server.serverPort(); }
    // Paths with their queries as they came over the wire, still percent-encoded, in order of
    // arrival.
    QStringList requested;

private:
    QTcpServer m_server;
};

// Windows opened by a test are closed in the destructor while the fake they report to still
// exists, and the static work area is reset for the tests that follow.
struct SystemMessageFixture : ::testing::Test
{
    FakeAlertsServices fake;
    SystemMessageWindows windows{fake, fake};

    SystemMessageFixture()
    {
        EXPECT_TRUE(kEngineReady);
        TAlertForm::SetWorkAreaForTesting(kArea);
    }
    ~SystemMessageFixture() override
    {
        windows.CloseAllSystemMessageForms();
        TAlertForm::SetWorkAreaForTesting({});
    }
    static bool complete(TSystemMessageForm *f) { return f && f->PageComplete(); }
};

} // namespace

// In these calls the second argument is the kind (0 notice, 1 web page, 2 request) and the third
// the placement (0 centre, 1 bottom right). After the size come title, body and address, and last
// the seconds until the window closes by itself, with 0 for no such limit.
TEST_F(SystemMessageFixture, NoticeWindowOnceAndNotClosedWhileLoading)
{
    const QString body = QStringLiteral("<p><b>关于元旦放假的通知</b></p><p>各部门：1月1日至3日放假，请做好安排。</p>");
    QPointer<TSystemMessageForm> w =
        windows.ShowSystemMessage("101", 0, 0, 0, 0, 353, 204, QStringLiteral("系统消息"), body, QString(), 0);
    ASSERT_TRUE(w);
    // Closing before the page is there does nothing.
    w->close();
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->btShowDetail->isVisible()) << "a notice without a link has no details button";
    EXPECT_TRUE(w->btClose->isDefault());
    // Centred with whole-number division: x = 447 / 2 = 223 and y = 396 / 2 = 198.
    EXPECT_EQ(w->pos(), QPoint((800 - 353) / 2, (600 - 204) / 2));
    // The long limit leaves room for the web engine to start its own processes with the first
    // page.
    ASSERT_TRUE(zamtest::waitFor([&] { return complete(w); }, 60000));
    EXPECT_FALSE(w->pnlForHideWebBrowser->isVisible());
    EXPECT_TRUE(w->BodyHtml().contains(body));

    // The same id again brings this one forward and changes nothing.
    EXPECT_EQ(windows.ShowSystemMessage("101", 2, 1, 0, 0, 200, 120, "other", "other", "x", 3), w.data());
    // The second call asked for kind 2; the window keeps the kind it was created with.
    EXPECT_EQ(w->Kind(), 0);
    EXPECT_EQ(windows.Forms().size(), 1);
    QTest::qWait(400); // the fade-in ends
    save(w, "system-message-notice");

    w->btClose->click();
    // Closed but not yet freed: the same id again is a new window.
    QPointer<TSystemMessageForm> again =
        windows.ShowSystemMessage("101", 0, 0, 0, 0, 353, 204, QStringLiteral("系统消息"), body, QString(), 0);
    // A closed window waits for its deletion in the event loop. The lookup by id must skip it
    // meanwhile, or the caller would get a window that is about to vanish.
    EXPECT_NE(again.data(), w.data());
    ASSERT_TRUE(zamtest::waitFor([&] { return w.isNull(); }));
    // The end of the old window must not take the new one along, although both have the id 101.
    EXPECT_TRUE(again);
    EXPECT_TRUE(fake.replies.isEmpty()) << "only requests answer";
}

TEST_F(SystemMessageFixture, DetailsOpenInTheBrowserWithoutLeakingThePassword)
{
    // A web address in capitals opens directly; it is another host, so the password stays out.
    QPointer<TSystemMessageForm> w = windows.ShowSystemMessage(
        "102", 0, 1, 0, 0, 258, 168, "t", "c", "HTTP://oa.example.net/doc?u=[%LoginName%]&p=[%Password%]", 0);
    ASSERT_TRUE(w && w->btShowDetail->isVisible());
    // With a link the details button answers the Enter key; in the notice without one it was the
    // close button.
    EXPECT_TRUE(w->btShowDetail->isDefault());
    ASSERT_TRUE(zamtest::waitFor([&] { return complete(w); }, 60000));
    w->btShowDetail->click();
    ASSERT_EQ(fake.opened.size(), 1);
    // The scheme comes out in lower case, "corp+zhang-san" is cut to "san", and the password's
    // placeholder is replaced by nothing, because the host is not that of the web server.
    EXPECT_EQ(fake.opened[0].toStdString(), "http://oa.example.net/doc?u=san&p=") << "login cut after its first dash";
    ASSERT_TRUE(zamtest::waitFor([&] { return w.isNull(); }));

    // A page of the portal goes through the portal's login address.
    w = windows.ShowSystemMessage("103", 0, 0, 0, 0, 258, 168, "t", "c", "Notice.aspx?id=5", 0);
    ASSERT_TRUE(zamtest::waitFor([&] { return complete(w); }, 60000));
    w->ShowDetail();
    ASSERT_EQ(fake.opened.size(), 2);
    const QUrl portal(fake.opened[1]);
    EXPECT_EQ(portal.host(), "portal.example.org");
    // The relative address is appended to the portal page's url parameter as it stands, and the
    // whole path is then Base64-encoded into the login address. The notice line below differs: it
    // percent-encodes the address first.
    EXPECT_EQ(QUrlQuery(portal).queryItemValue("URL"), Base64EncodeStr("/Messages/Default.aspx?url=Notice.aspx?id=5"));
}

// A request carries three lines in place of an address: the answer's text and two numbers. The
// reply is put together as id, second line, third line, text and a flag that is 1 for accepted and
// 0 for closed.
TEST_F(SystemMessageFixture, RequestReportsItsAnswerOnEveryClose)
{
    QPointer<TSystemMessageForm> w = windows.ShowSystemMessage(
        "204", 2, 1, 0, 0, 258, 168, QStringLiteral("请确认"),
        QStringLiteral("<p>请确认已阅读<b>安全制度</b>。</p><script>document.title='x'</script>"),
        QStringLiteral("已阅\n12\n34"), 0);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->btShowDetail->text(), QStringLiteral("接受"));
    EXPECT_TRUE(w->btShowDetail->isVisible());
    ASSERT_TRUE(zamtest::waitFor([&] { return complete(w); }, 60000));
    // The slide in ends at the bottom right.
    EXPECT_TRUE(zamtest::waitFor([&] { return w->pos() == QPoint(800 - 258 - 3, 600 - 168 - 3); }));
    save(w, "system-message-request");
    w->btShowDetail->click();
    ASSERT_TRUE(zamtest::waitFor([&] { return w.isNull(); }));
    // The lines "已阅", "12", "34" of window 204 thus come back as 204|12|34|已阅|1.
    EXPECT_EQ(fake.replies, QStringList({QStringLiteral("204|12|34|已阅|1")}));

    w = windows.ShowSystemMessage("205", 2, 0, 0, 0, 258, 168, "t", "c", QStringLiteral("不接受\n1\n2"), 0);
    ASSERT_TRUE(zamtest::waitFor([&] { return complete(w); }, 60000));
    // Closing without accepting also reports, with the flag 0, so the sender learns of a refusal
    // too.
    w->btClose->click();
    ASSERT_TRUE(zamtest::waitFor([&] { return w.isNull(); }));
    EXPECT_EQ(fake.replies.last(), QStringLiteral("205|1|2|不接受|0"));
}

TEST_F(SystemMessageFixture, WebPageGetsThePasswordOnlyOnTheWebServerAndClosesByItself)
{
    AnyPageServer server;
    // The web server is named by its number address while the second window uses localhost. Both
    // reach the same server and port, so the host as written is the one difference that decides
    // about the password.
    fake.webServer = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    const QString page = QStringLiteral("/Messages/MiniPage.aspx?LoginName=[%LoginName%]&p=[%MD5_Password%]");
    QPointer<TSystemMessageForm> own = windows.ShowSystemMessage(
        "10000", 1, 0, 0, 0, 618, 465, QStringLiteral("每日新闻"), QString(), fake.webServer + page, 0);
    QPointer<TSystemMessageForm> other =
        windows.ShowSystemMessage("10001", 1, 1, 0, 0, 300, 200, "t", QString(),
                                  QStringLiteral("http://localhost:%1").arg(server.port()) + page, 1);
    ASSERT_TRUE(own && other);
    EXPECT_FALSE(own->btShowDetail->isVisible());
    EXPECT_TRUE(own->btClose->isDefault());
    ASSERT_TRUE(zamtest::waitFor([&] { return complete(own); }, 60000));
    const QString md5 = StringToMD5Hex(fake.password);
    // In a page's address the login goes in whole. Its plus sign becomes %2B, since a bare plus in
    // a query would be read as a blank. The password goes in as its MD5 digest in hex.
    EXPECT_TRUE(own->PageAddress().endsWith("LoginName=corp%2Bzhang-san&p=" + md5)) << own->PageAddress().toStdString();
    EXPECT_TRUE(other->PageAddress().endsWith("LoginName=corp%2Bzhang-san&p=")) << other->PageAddress().toStdString();
    // Waiting for the first window says nothing about the second, whose request may still be on
    // its way.
    EXPECT_TRUE(zamtest::waitFor([&] { return server.requested.size() >= 2; }, 30000));
    bool ownGotDigest = false;
    bool otherGotNone = false;
    for (const QString &r : server.requested) {
        // The clear password must not show up in a request, neither as it is nor percent-encoded.
        EXPECT_FALSE(r.contains(fake.password) || r.contains(QUrl::toPercentEncoding(fake.password)));
        // A browser may ask for more than the page itself, such as an icon; those paths don't
        // matter here.
        if (!r.contains("MiniPage"))
            continue;
        // The order in which the two windows' requests arrive is not fixed, so each result is
        // collected in a flag and checked after the loop.
        ownGotDigest = ownGotDigest || r.endsWith("p=" + md5);
        otherGotNone = otherGotNone || r.endsWith("p=");
    }
    EXPECT_TRUE(ownGotDigest);
    EXPECT_TRUE(otherGotNone);
    QTest::qWait(600);
    save(own, "system-message-web-page");

    // The bottom-right one closes by itself after its second; the other stays.
    ASSERT_TRUE(zamtest::waitFor([&] { return other.isNull(); }, 30000));
    // This window was opened with 0 seconds, so it has no time limit of its own.
    EXPECT_TRUE(own);
}

TEST_F(SystemMessageFixture, AnAddressThatMayNotBeOpenedStillLetsTheWindowClose)
{
    QPointer<TSystemMessageForm> w =
        windows.ShowSystemMessage("300", 1, 0, 0, 0, 300, 200, "t", QString(), "file:///etc/passwd", 0);
    // A refused address has to count as complete as well. A window ignores close() while it is
    // loading, so otherwise this one could not be closed by the user.
    ASSERT_TRUE(zamtest::waitFor([&] { return complete(w); }, 60000));
    w->close();
    ASSERT_TRUE(zamtest::waitFor([&] { return w.isNull(); }));
}

TEST_F(SystemMessageFixture, TwoBottomRightMessagesTakeTheSamePlace)
{
    // Unlike alerts, these windows don't stack: both end at (539, 429), the later one over the
    // earlier.
    auto *a = windows.ShowSystemMessage("401", 0, 1, 0, 0, 258, 168, "a", "a", "", 0);
    auto *b = windows.ShowSystemMessage("402", 0, 1, 0, 0, 258, 168, "b", "b", "", 0);
    ASSERT_TRUE(zamtest::waitFor([&] { return complete(a) && complete(b); }, 60000));
    const QPoint corner(800 - 258 - 3, 600 - 168 - 3);
    EXPECT_TRUE(zamtest::waitFor([&] { return a->pos() == corner && b->pos() == corner; }));
    windows.CloseAllSystemMessageForms();
    // The list is empty right after the call, without a turn of the event loop.
    EXPECT_TRUE(windows.Forms().isEmpty());
}

TEST(NoticeBar, ShowsTheRotationAndHidesWithIt)
{
    FakeAlertsServices fake;
    QDateTime now(QDate(2026, 12, 1), QTime(9, 0));
    // The clock is handed in, so whether a notice is still valid is judged against a fixed time
    // and not the machine's.
    NoticeRotation model(
        fake, [&] { return now; }, [] { return 0u; });
    // Declared after the model and therefore destroyed first, together with the bar it owns, which
    // refers to the model.
    QWidget main;
    main.resize(300, 60);
    auto *bar = new NoticeBar(model, &main);
    bar->setGeometry(0, 0, 300, 22);
    main.show();
    // Without notices the bar stays hidden even though its parent is shown.
    EXPECT_FALSE(bar->isVisible());
    auto n1 = std::make_shared<TSystemNotices>();
    n1->Title = QStringLiteral("<b>年终总结会</b>周五下午三点在三楼会议室召开");
    n1->ValidUntil = now.addDays(2);
    auto n2 = std::make_shared<TSystemNotices>();
    n2->Title = QStringLiteral("服务器将于今晚维护");
    n2->ValidUntil = now.addDays(1);
    model.ZamtrelClientGetSystemNoticesCount(2, {n1, n2});
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->lblLogsTitle->text(), QStringLiteral("系统公告(1/2)"));
    // The title's bold tags are shown as typed, not rendered.
    EXPECT_EQ(bar->lblLogs->textFormat(), Qt::PlainText);
    save(bar, "notice-line");
    bar->btNextLog->click();
    EXPECT_EQ(bar->lblLogs->text(), QStringLiteral("服务器将于今晚维护"));
    bar->btCloseTopMessage->click();
    EXPECT_FALSE(bar->isVisible());
}

// The notice's text is a link: while the mouse rests on it the rotation waits (a new list too) and the text is
// underlined; leaving lets it go on. A click opens the notice's page through the portal's login, the address one
// encoded value of the portal's page; a notice without an address, or a web server that is no web address, opens
// nothing.
TEST(NoticeBar, HoverHoldsTheRotationAndAClickOpensTheNoticesPageThroughThePortal)
{
    FakeAlertsServices fake;
    const QDateTime now(QDate(2026, 12, 1), QTime(9, 0));
    AlertsArea area(
        fake, fake, fake, fake, nullptr, [] { return 0u; }, [&] { return now; });
    // Declared after the area so that the bar, a child of this widget, is deleted while the area's
    // rotation still exists.
    QWidget main;
    main.resize(400, 60);
    NoticeBar *bar = area.CreateNoticeBar(&main);
    bar->setGeometry(0, 0, 400, 22);
    main.show();
    // Mouse events reach a widget reliably only after its window has been exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    auto linked = std::make_shared<TSystemNotices>();
    linked->Title = QStringLiteral("年终总结会通知");
    // The blanks at both ends must be trimmed; the address expected after the click has none.
    linked->Content = QStringLiteral(" AnnouncementManage.aspx?id=7&to=全体 ");
    linked->ValidUntil = now.addDays(2);
    auto plain = std::make_shared<TSystemNotices>();
    plain->Title = QStringLiteral("服务器将于今晚维护");
    plain->ValidUntil = now.addDays(1);
    // Kept so that the very same list can be sent a second time while the mouse rests on the text.
    const std::vector<std::shared_ptr<TSystemNotices>> notices{linked, plain};
    area.ZamtrelClientGetSystemNoticesCount(2, notices);
    ASSERT_TRUE(bar->isVisible());
    EXPECT_TRUE(area.Notices.TimerRunning());
    // The hand cursor shows that this notice has an address to open.
    EXPECT_EQ(bar->lblLogs->cursor().shape(), Qt::PointingHandCursor);

    QTest::mouseMove(bar->lblLogs);
    // Entering the label arrives as an event, so the state is waited for and not read at once.
    ASSERT_TRUE(zamtest::waitFor([&] { return area.Notices.Hovered(); }));
    EXPECT_TRUE(bar->lblLogs->font().underline());
    EXPECT_FALSE(area.Notices.TimerRunning());
    // The server's next list while the user reads does not move the line on either.
    area.ZamtrelClientGetSystemNoticesCount(2, notices);
    EXPECT_FALSE(area.Notices.TimerRunning());
    save(bar, "notice-line-hovered");

    QTest::mouseClick(bar->lblLogs, Qt::LeftButton);
    ASSERT_EQ(fake.opened.size(), 1);
    const QUrl portal(fake.opened.first());
    EXPECT_EQ(portal.toString(QUrl::RemoveQuery), QStringLiteral("http://portal.example.org:8080/Login.aspx"));
    const QUrlQuery query(portal);
    EXPECT_EQ(query.queryItemValue("LoginName"), Base64EncodeStr(fake.login));
    // The login address carries the password as the Base64 form of its MD5 hex digest.
    EXPECT_EQ(query.queryItemValue("Password"), Base64EncodeStr(StringToMD5Hex(fake.password)));
    // The notice's own ?, = and & are percent-encoded. Left bare, "&to=" would end the url
    // parameter early and the portal's page would get "AnnouncementManage.aspx?id=7" and a stray
    // parameter.
    EXPECT_EQ(query.queryItemValue("URL"),
              Base64EncodeStr("/Messages/Default.aspx?url=AnnouncementManage.aspx%3Fid%3D7%26to%3D%E5%85%A8%E4%BD%93"));

    // Moving onto another widget is what makes the label see the mouse leave.
    QTest::mouseMove(bar->btCloseTopMessage);
    ASSERT_TRUE(zamtest::waitFor([&] { return !area.Notices.Hovered(); }));
    EXPECT_FALSE(bar->lblLogs->font().underline());
    EXPECT_TRUE(area.Notices.TimerRunning());

    // The next notice leads nowhere: no hand, and a click opens nothing.
    bar->btNextLog->click();
    EXPECT_EQ(bar->lblLogs->text(), plain->Title);
    EXPECT_NE(bar->lblLogs->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(bar->lblLogs, Qt::LeftButton);
    // Still the one address from the earlier click.
    EXPECT_EQ(fake.opened.size(), 1);

    // Only an http or https portal receives the login.
    bar->btPrevLog->click();
    for (const char *server : {"", "file:///tmp/portal", "javascript:alert(1)//", "ftp://portal.example.org"}) {
        // Names the address in the failure message, since the passes share the same check.
        SCOPED_TRACE(server);
        fake.webServer = QString::fromLatin1(server);
        // The web server's address is read at the time of the click, so changing the fake is
        // enough and the bar need not be built again.
        QTest::mouseClick(bar->lblLogs, Qt::LeftButton);
        EXPECT_EQ(fake.opened.size(), 1);
    }
    // The same notice and the same click work again with an https address, which shows that the
    // refusals above came from the server's address and not from the bar's state.
    fake.webServer = QStringLiteral("https://portal.example.org");
    QTest::mouseClick(bar->lblLogs, Qt::LeftButton);
    ASSERT_EQ(fake.opened.size(), 2);
    EXPECT_TRUE(fake.opened.last().startsWith("https://portal.example.org/Login.aspx?LoginName="));
}

TEST_F(SystemMessageFixture, ACustomMessageBecomesAWindowOnTheNextTick)
{
    // The tick at which the message arrives serves as its id: the window is found as "777" and the
    // message is stored and counted under 777.
    uint32_t tick = 777;
    fake.autoSave = true;
    AlertsArea area(fake, fake, fake, fake, nullptr, [&] { return tick; });
    // The message is split into lines: after the first two come the body, the address, width and
    // height, and the title stands last.
    area.ZamtrelClientReceivedCustomMessage(
        QStringLiteral("RJOA\n\n<p>您有一份<b>待审批</b>的报销单。</p>\nhttp://oa.example.net/flow?id=9\n300\n180\n0\n"
                       "待办提醒"));
    EXPECT_EQ(fake.countRequests, QList<int>({0}));
    EXPECT_TRUE(area.Windows.Forms().isEmpty()) << "shown on the queue's next tick, not at once";
    // Storing does not wait for the window; it is done as soon as the message arrives.
    EXPECT_EQ(fake.stored, QList<uint32_t>({777}));
    ASSERT_TRUE(zamtest::waitFor([&] { return area.Windows.Find("777") != nullptr; }));
    QPointer<TSystemMessageForm> w = area.Windows.Find("777");
    EXPECT_EQ(w->windowTitle(), QStringLiteral("待办提醒"));
    EXPECT_EQ(w->size(), QSize(300, 180));
    // A custom message goes to the bottom right, here to (497, 417) for its 300 by 180 pixels.
    EXPECT_EQ(w->Placement(), 1);
    EXPECT_EQ(fake.shownToday.value(777), 1);
    ASSERT_TRUE(zamtest::waitFor([&] { return complete(w); }, 60000));
    EXPECT_TRUE(zamtest::waitFor([&] { return w->pos() == QPoint(800 - 300 - 3, 600 - 180 - 3); }));
    save(w, "system-message-custom");
    w->btShowDetail->click();
    // A full web address is opened directly, without the detour through the portal's login.
    // value(0) gives an empty string if nothing was opened, so a failure is reported instead of an
    // invalid access.
    EXPECT_EQ(fake.opened.value(0), "http://oa.example.net/flow?id=9");

    // Log-out closes what is open and drops what waits.
    area.ZamtrelClientReceivedCustomMessage(QStringLiteral("QJVEK\n\n再见"));
    // Called before the event loop runs again, so the second message is still waiting in the queue
    // and has to be dropped there.
    area.LoggedOut();
    EXPECT_EQ(area.Queue.Count(), 0);
    EXPECT_FALSE(area.Queue.TimerRunning());
    EXPECT_TRUE(area.Windows.Forms().isEmpty());
}

TEST_F(SystemMessageFixture, LinksInAMessageLeaveOnlyAsWebAddresses)
{
    QList<QUrl> opened;
    // Replaces the opener for the whole process, and the lambda holds a reference to a local list.
    // It must be taken out again at the end, or a later test would write to a list that is gone.
    SetLinkOpenerForTesting([&](const QUrl &u) {
        opened << u;
        return true;
    });
    const QString body = QStringLiteral("<a id='mail' href='mailto:boss@example.org'>mail</a><br>"
                                        "<a id='file' href='file:///etc/passwd'>file</a><br>"
                                        "<a id='web' href='https://intranet.example.org/n?id=1'>web</a>");
    QPointer<TSystemMessageForm> w = windows.ShowSystemMessage("600", 0, 0, 0, 0, 353, 204, "t", body, "", 0);
    ASSERT_TRUE(zamtest::waitFor([&] { return complete(w); }, 60000));
    // Clicks with a mouse event at the link's centre instead of calling click() in the page, so
    // the engine handles it as a user's action. The page is first asked for the centre's
    // coordinates.
    auto userClick = [&](const QString &id) {
        QVariantList r;
        bool done = false;
        w->WebBrowser->RunWithArguments("var b = document.getElementById(args[0]).getBoundingClientRect();"
                                        "return [Math.round(b.left + b.width / 2), Math.round(b.top + b.height / 2)];",
                                        QJsonArray{id}, [&](const QVariant &v) {
                                            r = v.toList();
                                            done = true;
                                        });
        // The answer comes asynchronously and writes to this call's locals, so the wait also keeps
        // them alive. A failed assertion here leaves just the lambda; the test itself continues.
        ASSERT_TRUE(zamtest::waitFor([&] { return done; }, 30000));
        ASSERT_EQ(r.size(), 2);
        QWidget *view = w->WebBrowser->View();
        // The web view hands its input to an inner widget, its focus proxy; a click sent to the
        // outer view would not reach the page.
        QWidget *target = view->focusProxy() ? view->focusProxy() : view;
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(r[0].toInt(), r[1].toInt()));
    };
    userClick("mail");
    userClick("file");
    // The permitted link comes last. When its address arrives, the two earlier clicks have had
    // their turn, and the exact comparison below shows that they opened nothing.
    userClick("web");
    ASSERT_TRUE(zamtest::waitFor([&] { return !opened.isEmpty(); }, 30000));
    EXPECT_EQ(opened, QList<QUrl>({QUrl("https://intranet.example.org/n?id=1")}));
    SetLinkOpenerForTesting({});
}
