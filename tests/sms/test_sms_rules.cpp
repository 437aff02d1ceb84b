/*
 * Checks the SMS text, number, quota and address rules as plain function calls, then the send
 * queue, with no window or network. The rule tests feed small tables or single values to stateless
 * functions and compare exact strings, so a change in wording or punctuation fails them. The queue
 * test takes messages from a message list, enqueues them and pumps them into a recording callback.
 * Its clock is a local variable, so no step waits for real time.
 */
#include "app/dialogs/sms/SmsMessages.h"
#include "app/dialogs/sms/SmsRules.h"
#include "base/Gbk.h"

#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace zam::app::sms;

TEST(SmsRules, PiecesAreCountedInGbkBytes)
{
    // One Chinese character takes two bytes in GBK, so 70 of them fill a 140-byte piece. Pieces
    // are multiplied by recipients: 141 letters need 2 pieces, and 4 recipients make 8.
    const QString han = QStringLiteral("汉");
    struct Case
    {
        QString text;
        int recipients, pieces;
    } cases[] = {
        {"", 1, 0},
        {"a", 1, 1},
        {QString(140, 'a'), 1, 1},
        {QString(141, 'a'), 1, 2},
        {han.repeated(70), 1, 1},
        {han.repeated(71), 1, 2},
        {QString(139, 'a') + han, 1, 2},   // 141 bytes: the Chinese character does not fit in the first piece
        {QString(138, 'a') + han, 1, 1},   // exactly 140 bytes
        {QString(280, 'a'), 1, 2},
        {QString(281, 'a'), 1, 3},
        {han.repeated(70), 3, 3},
        {QString(141, 'a'), 4, 8},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CountSMSPieces(c.text, c.recipients), c.pieces) << c.text.size();
}

TEST(SmsRules, CounterLine)
{
    // Two Chinese characters and one letter count as 2+2+1 = 5. A recipient count of -1 leaves out
    // the multiplier, while 3 shows it as 2×(3).
    EXPECT_EQ(CounterText(QStringLiteral("你好a"), -1),
              QStringLiteral("已输入 5 个字符;每条短信上限140个字符(70个汉字);本次产生1条短信"));
    EXPECT_EQ(CounterText(QString(141, 'x'), 3),
              QStringLiteral("已输入 141 个字符;每条短信上限140个字符(70个汉字);本次产生2×(3)条短信"));
}

TEST(SmsRules, NumbersAndEntry)
{
    EXPECT_TRUE(IsMobileNumber("13800000001"));
    for (const char *bad : {"1380000000", "138000000012", "1380000000a", "", "138 0000000"})
        EXPECT_FALSE(IsMobileNumber(bad)) << bad;
    EXPECT_EQ(SplitMobiles(" 13800000001, ,13800000002,"), QStringList({"13800000001", "13800000002"}));
    // The comma is added only when the last number is complete at 11 digits; 10 or 12 digits leave
    // the text as typed.
    struct Case
    {
        QString typed, shown;
    } cases[] = {
        {"1380000000", "1380000000"},
        {"13800000001", "13800000001,"},
        {"13800000001,13800000002", "13800000001,13800000002,"},
        {"13800000001,1380000000", "13800000001,1380000000"},
        {"138000000012", "138000000012"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AutoCommaMobiles(c.typed), c.shown);
}

TEST(SmsRules, ReasonsAndQuota)
{
    // Zero gives no reason at all. An unknown code such as 7 still shows its number, so a failure
    // is never blank.
    EXPECT_EQ(SendResultReason(0), "");
    EXPECT_EQ(SendResultReason(-9999), QStringLiteral("(-9999:号码有误)"));
    EXPECT_EQ(SendResultReason(-1002), QStringLiteral("(您已经超出今天允许发送的短信条数,请明天再发)"));
    EXPECT_EQ(SendResultReason(7), "(7)");
    SmsAllowance a{true, true, true, 0, 3, 97};
    EXPECT_EQ(QuotaText(a), QStringLiteral("您处于部门模式下,本日贵部门尚可发送97条短信,您个人已发送3条短信"));
    // The same object is changed step by step: mode 0 words the quota for the department, 1 for
    // the person, and 2 gives no text.
    a.QuotaMode = 1;
    a.PerDay = false;
    EXPECT_EQ(QuotaText(a), QStringLiteral("您处于个人模式下,本月您尚可发送97条短信,您个人已发送3条短信"));
    a.QuotaMode = 2;
    EXPECT_EQ(QuotaText(a), "");
}

// The records page address: each parameter reads back as the login (in GBK), the lowercase digest and the page.
TEST(SmsRules, RecordsPageAddress)
{
    EXPECT_EQ(SmsManageAddress("", "alice", "abc"), QString());
    const struct
    {
        QString web, login, digest, prefix;
    } cases[] = {
        {"http://web.example", "alice", "0CC175B9C0F1B6A831C399E269772661", "http://web.example/Login.aspx?"},
        {"http://web.example//", QStringLiteral("张三"), "ff", "http://web.example/Login.aspx?"},
    };
    for (const auto &c : cases) {
        const QString url = SmsManageAddress(c.web, c.login, c.digest);
        EXPECT_TRUE(url.startsWith(c.prefix)) << url.toStdString();
        // The query stays percent-encoded here so that the lambda below undoes the escapes exactly
        // once, before the base64 decoding.
        const QUrlQuery q(QUrl(url).query(QUrl::FullyEncoded));
        const auto value = [&](const char *key) {
            return QByteArray::fromBase64(
                QByteArray::fromPercentEncoding(q.queryItemValue(key, QUrl::FullyEncoded).toLatin1()));
        };
        EXPECT_EQ(value("LoginName"), zam::gbkEncode(c.login));
        EXPECT_EQ(value("Password"), c.digest.toLower().toLatin1());
        EXPECT_EQ(value("URL"), QByteArray("/Messages/Default.aspx?url=SMS.aspx"));
        // Base64 can itself produce a plus, so it has to be percent-encoded in the address.
        EXPECT_FALSE(url.contains('+')) << "a plus would read as a space";
    }
}

TEST(SmsQueue, SpacesRequestsOnTheInjectedClockAndNeverSendsTwice)
{
    qint64 now = 5000;
    QList<uint32_t> out;
    // The function returns 1 each time, yet the ids of two messages must still differ.
    SMSMessageList list([] { return 1u; });
    SmsSendQueue queue([&] { return now; }, [&](TSMSMessage &m) {
        out << m.MessageID;
        return true;
    });
    queue.SetSpacing(200);
    auto a = list.Create(nullptr), b = list.Create(nullptr), c = list.Create(nullptr);
    EXPECT_NE(a->MessageID, b->MessageID);
    EXPECT_EQ(list.Find(b->MessageID), b);
    EXPECT_TRUE(queue.Enqueue(a));
    EXPECT_TRUE(queue.Enqueue(b));
    EXPECT_FALSE(queue.Enqueue(b));
    EXPECT_TRUE(queue.Enqueue(c));
    // With a spacing of 200, the first message goes at 5000, nothing at 5199, and the second at
    // 5200.
    EXPECT_EQ(queue.Pump(), 1);
    now += 199;
    EXPECT_EQ(queue.Pump(), 0);
    now += 1;
    EXPECT_EQ(queue.Pump(), 1);
    now += 1000;
    EXPECT_EQ(queue.Pump(), 1);
    EXPECT_EQ(out, QList<uint32_t>({a->MessageID, b->MessageID, c->MessageID}));
    // A retry of a message already sent is refused.
    EXPECT_FALSE(queue.Enqueue(a));
    EXPECT_EQ(queue.Pending(), 0);
}
