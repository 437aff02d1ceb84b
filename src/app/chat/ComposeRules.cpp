#include "app/chat/ComposeRules.h"

#include "base/Gbk.h"

namespace zam::app {

int GbkLength(const QString &text)
{
    return int(gbkLength(text));
}

TSendCheck CheckOutgoingText(const QString &taggedText)
{
    if (taggedText.trimmed().isEmpty())
        return TSendCheck::Empty;
    if (GbkLength(taggedText.trimmed()) > SendLimitAfterTags)
        return TSendCheck::TooLong;
    return TSendCheck::Ok;
}

TSendCheck CheckCountedLength(int countedLength)
{
    return countedLength > SendLimitBeforeTags ? TSendCheck::TooLong : TSendCheck::Ok;
}

bool EnterSends(bool ctrlHeld, bool ctrlEnterSends)
{
    return ctrlHeld == ctrlEnterSends;
}

std::optional<bool> TTypingNotifier::Changed(int length, qint64 nowMs, bool hidden)
{
    const bool due = length == 0 || !m_sent || nowMs - m_lastMs > TypingNoticeIntervalMs;
    if (!due || hidden)
        return std::nullopt;
    m_lastMs = nowMs;
    m_sent = true;
    return length > 0;
}

bool IsConnectionModeCommand(const QString &text)
{
    return text.trimmed().compare(ConnectionModeCommand, Qt::CaseInsensitive) == 0;
}

QString TypingLine(const QString &name)
{
    return name + QStringLiteral(" 正在输入消息...");
}

QString TypingCaption(const QString &name)
{
    return name + QStringLiteral(" 正在输入");
}

QString ChatCaption(const QString &name)
{
    return name + QStringLiteral(" - 对话");
}

} // namespace zam::app
