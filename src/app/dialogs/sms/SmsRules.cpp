/*
 * Turns what is typed or received in the SMS windows into counts, lists, addresses and notice
 * texts. The functions hold no state and can be called in any order; CounterText takes its piece
 * count from CountSMSPieces. Sizes are GBK bytes, not QString characters, so a Chinese character
 * weighs two.
 */
#include "app/dialogs/sms/SmsRules.h"

#include "base/Gbk.h"

#include <QUrl>

namespace zam::app::sms {

int CountSMSPieces(const QString &text, int recipients)
{
    const qsizetype bytes = gbkLength(text);
    // 141 bytes make one full piece and a started one, so 2, and 3 recipients then need 6; zero
    // bytes need none.
    const qsizetype pieces = bytes / SMSPieceBytes + (bytes % SMSPieceBytes != 0 ? 1 : 0);
    return int(pieces) * recipients;
}

QString CounterText(const QString &text, int multiplier)
{
    QString out = QStringLiteral("已输入 %1 个字符;每条短信上限140个字符(70个汉字);本次产生%2")
                      .arg(gbkLength(text))
                      .arg(CountSMSPieces(text, 1));
    // The multiplier is only shown, not multiplied in: 2 pieces with a multiplier of 3 read 2×(3),
    // and 0 is shown too.
    if (multiplier >= 0)
        out += QStringLiteral("×(%1)").arg(multiplier);
    return out + QStringLiteral("条短信");
}

bool IsMobileNumber(const QString &number)
{
    if (number.size() != 11)
        return false;
    // Comparing with '0' to '9' refuses full-width and other Unicode digits, which QChar::isDigit
    // would accept.
    for (QChar c : number)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

QStringList SplitMobiles(const QString &line)
{
    QStringList out;
    for (const QString &piece : line.split(u',')) {
        const QString t = piece.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

QString AutoCommaMobiles(const QString &text)
{
    if (text.size() < 11)
        return text;
    // A text that already ends in a comma fails the digit test, so no second comma is added.
    const QString tail = text.right(11);
    for (QChar c : tail)
        if (c < u'0' || c > u'9')
            return text;
    // Only a number that starts the line or follows a comma is complete; a twelfth digit is the user's mistake.
    if (text.size() > 11 && text.at(text.size() - 12) != u',')
        return text;
    return text + u',';
}

QString SendResultReason(int result)
{
    if (result == 0)
        return {};
    if (result == -9999)
        return QStringLiteral("(-9999:号码有误)");
    if (result == -1002)
        return QStringLiteral("(您已经超出今天允许发送的短信条数,请明天再发)");
    return QStringLiteral("(%1)").arg(result);
}

QString QuotaText(const SmsAllowance &a)
{
    const QString period = a.PerDay ? QStringLiteral("日") : QStringLiteral("月");
    if (a.QuotaMode == 0)
        return QStringLiteral("您处于部门模式下,本%1贵部门尚可发送%2条短信,您个人已发送%3条短信")
            .arg(period)
            .arg(a.RemainingCount)
            .arg(a.SentCount);
    if (a.QuotaMode == 1)
        return QStringLiteral("您处于个人模式下,本%1您尚可发送%2条短信,您个人已发送%3条短信")
            .arg(period)
            .arg(a.RemainingCount)
            .arg(a.SentCount);
    return {};
}

QString SmsManageAddress(const QString &webUrl, const QString &loginName, const QString &passwordMd5Hex)
{
    QString base = webUrl.trimmed();
    if (base.isEmpty())
        return {};
    while (base.endsWith(u'/'))
        base.chop(1);
    // The texts go as GBK bytes, as everything the server reads. Base64 may hold '+', '/' and '=': they are escaped,
    // else the web login would read a '+' as a space.
    const auto b64 = [](const QString &s) {
        return QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(gbkEncode(s).toBase64())));
    };
    // All three values go into one arg call because an escaped '+' reads %2B, and a chained arg
    // would take its %2 for a placeholder.
    return base + QStringLiteral("/Login.aspx?LoginName=%1&Password=%2&URL=%3")
                      .arg(b64(loginName), b64(passwordMd5Hex.toLower()),
                           b64(QStringLiteral("/Messages/Default.aspx?url=SMS.aspx")));
}

} // namespace zam::app::sms
