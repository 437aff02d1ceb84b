#include "app/dialogs/sms/SmsRules.h"

#include "base/Gbk.h"

namespace zam::app::sms {

int CountSMSPieces(const QString &text, int recipients)
{
    const qsizetype bytes = gbkLength(text);
    const qsizetype pieces = bytes / SMSPieceBytes + (bytes % SMSPieceBytes != 0 ? 1 : 0);
    return int(pieces) * recipients;
}

QString CounterText(const QString &text, int multiplier)
{
    QString out = QStringLiteral("已输入 %1 个字符;每条短信上限140个字符(70个汉字);本次产生%2")
                      .arg(gbkLength(text))
                      .arg(CountSMSPieces(text, 1));
    if (multiplier >= 0)
        out += QStringLiteral("×(%1)").arg(multiplier);
    return out + QStringLiteral("条短信");
}

bool IsMobileNumber(const QString &number)
{
    if (number.size() != 11)
        return false;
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

} // namespace zam::app::sms
