// The user card: captions without a user, the user's values, shortened branch and company with the full text as
// hint, and links only where the user has a web or mail address, opened only as http(s) and mailto.
#include "controls/buttons/ZamtrelUserCard.h"
#include "controls/web/LinkOpener.h"
#include "controls_common/OpenedLinks.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace zam;

TEST(UserCard, WithoutUserShowsCaptions)
{
    TZamtrelUserCard card;
    EXPECT_EQ(card.size(), QSize(186, 122));
    EXPECT_EQ(card.NameText(), QString::fromUtf8("姓名"));
    EXPECT_EQ(card.BranchText(), QString::fromUtf8("处室"));
    EXPECT_EQ(card.TelText(), QString::fromUtf8("办公电话"));
    EXPECT_EQ(card.MailText(), QString::fromUtf8("公务信箱"));
    EXPECT_FALSE(card.CompanyLink().isValid());
}

TEST(UserCard, ShowsTheUserAndDefaults)
{
    TZamtrelUserCard card;
    card.DefaultBranch = QString::fromUtf8("信息处");
    card.DefaultCompany = QString::fromUtf8("总公司");
    TUserCardInfo u;
    u.Caption = "  ";
    u.Duty = QString::fromUtf8("科长");
    u.Tel = "010-1234";
    u.Mobile = "13800000000";
    card.SetUser(u);
    EXPECT_EQ(card.NameText(), QString::fromUtf8("姓名")); // blank caption
    EXPECT_EQ(card.BranchText(), QString::fromUtf8("信息处"));
    EXPECT_EQ(card.CompanyText(), QString::fromUtf8("总公司"));
    EXPECT_EQ(card.DutyText(), QString::fromUtf8("科长"));
    EXPECT_EQ(card.MobileText(), "13800000000");
    EXPECT_EQ(card.MailText(), ""); // no mail: empty and plain

    OpenedLinks opened;
    EXPECT_FALSE(card.ClickCompany());
    EXPECT_FALSE(card.ClickMail());
    EXPECT_TRUE(opened.urls.isEmpty());
}

TEST(UserCard, LongBranchIsShortenedWithTheFullTextAsHint)
{
    TZamtrelUserCard card;
    TUserCardInfo u;
    u.Caption = QString::fromUtf8("张三");
    u.Branch = QString::fromUtf8("信息技术中心网络与安全运行维护管理处第三科室");
    card.SetUser(u);
    EXPECT_EQ(card.NameText(), QString::fromUtf8("张三"));
    EXPECT_TRUE(card.BranchText().endsWith("...")) << card.BranchText().toStdString();
    EXPECT_LT(card.BranchText().size(), u.Branch.size());
    EXPECT_EQ(card.BranchHint(), u.Branch);
}

// The mail field is narrow: a long address keeps its start and its domain, shows the rest shortened in the middle
// and gives the whole address as hint and link; a short one shows whole, without a hint.
TEST(UserCard, ALongMailAddressKeepsBothEndsAndTheWholeAddressAsHintAndLink)
{
    TZamtrelUserCard card;
    TUserCardInfo u;
    u.Email = " zhangsan.network.operations@information-center.example.com ";
    card.SetUser(u);
    const QString mail = u.Email.trimmed();
    const QString shown = card.MailText();
    EXPECT_NE(shown, mail);
    EXPECT_TRUE(shown.startsWith("zhang")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(".com")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    const QLineEdit *field = nullptr;
    for (const QLineEdit *e : card.findChildren<QLineEdit *>())
        if (e->text() == shown)
            field = e;
    ASSERT_NE(field, nullptr);
    EXPECT_LE(field->fontMetrics().horizontalAdvance(shown), field->width() - 4) << "the field shows all it holds";
    EXPECT_LE(field->geometry().right(), card.width()) << "the field stays inside the card";
    EXPECT_EQ(card.MailHint(), mail);
    EXPECT_EQ(card.MailLink().path(), mail);
    // Copying from the field gives the whole address, not what fits.
    QGuiApplication::clipboard()->clear();
    card.CopyMail();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), mail);

    // A domain that fits stays whole after the start of the name.
    u.Email = "zhangsan.network.operations@corp.cn";
    card.SetUser(u);
    EXPECT_TRUE(card.MailText().endsWith(QString::fromUtf8("…@corp.cn"))) << card.MailText().toStdString();
    EXPECT_TRUE(card.MailText().startsWith("zh")) << card.MailText().toStdString();
    EXPECT_EQ(card.MailHint(), u.Email);

    u.Email = "li@example.com";
    card.SetUser(u);
    EXPECT_EQ(card.MailText(), "li@example.com");
    EXPECT_EQ(card.MailHint(), "");
}

TEST(UserCard, WebAddressAndMailLinks)
{
    struct Case
    {
        const char *web;
        const char *opened;
    };
    const Case cases[] = {
        {"www.example.com/home", "http://www.example.com/home"},
        {"HTTP://www.example.com", "HTTP://www.example.com"},
        {"https://secure.example.com", "https://secure.example.com"},
        {"file:///etc/passwd", nullptr}, // no web scheme of its own: it can only become a web address
    };
    for (const Case &c : cases) {
        TZamtrelUserCard card;
        TUserCardInfo u;
        u.WebAddress = c.web;
        card.SetUser(u);
        OpenedLinks opened;
        const bool clicked = card.ClickCompany();
        if (!c.opened) {
            for (const QUrl &url : opened.urls)
                EXPECT_EQ(url.scheme(), "http") << c.web;
            continue;
        }
        EXPECT_TRUE(clicked) << c.web;
        ASSERT_EQ(opened.urls.size(), 1) << c.web;
        EXPECT_EQ(opened.urls[0].toString().toLower(), QString(c.opened).toLower());
    }

    TZamtrelUserCard card;
    TUserCardInfo u;
    u.Email = "zhang.san@example.com?cc=all@example.com&body=x";
    card.SetUser(u);
    OpenedLinks opened;
    EXPECT_TRUE(card.ClickMail());
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls[0].scheme(), "mailto");
    // The whole text is the address: nothing of it becomes a header.
    EXPECT_FALSE(opened.urls[0].hasQuery());
    EXPECT_EQ(QString::fromLatin1(opened.urls[0].toEncoded()),
              "mailto:zhang.san@example.com%3Fcc%3Dall@example.com%26body%3Dx");
}

TEST(LinkOpener, OnlyWebAndMailLeaveTheProgram)
{
    EXPECT_TRUE(SafeLinkUrl(QUrl("http://example.com/")).isValid());
    EXPECT_TRUE(SafeLinkUrl(QUrl("https://example.com/")).isValid());
    EXPECT_TRUE(SafeLinkUrl(QUrl("mailto:a@example.com")).isValid());
    for (const char *bad : {"file:///etc/passwd", "javascript:alert(1)", "zamtrel:Send", "smb://host/share",
                            "ftp://example.com/", "http:relative", "data:text/html,<b>x</b>"})
        EXPECT_FALSE(SafeLinkUrl(QUrl(bad)).isValid()) << bad;
    EXPECT_EQ(MailtoUrl("a b@example.com\r\nBcc: x@y").toEncoded(),
              QByteArray("mailto:a%20b@example.com%0D%0ABcc%3A%20x%40y").replace("%40", "@"));
}
