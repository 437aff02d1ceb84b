#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// The rules of the chat input that do not need the widget: the length limits (in GBK bytes, as the body travels,
// each picture counted as the tag that stands for it), the send key, the send throttle and the typing notice.
namespace zam::app {

inline constexpr int InputMaxLength = 3500;
// A little more than the box holds, for the pictures before they become tags.
inline constexpr int SendLimitBeforeTags = InputMaxLength + 64;
inline constexpr int SendLimitAfterTags = 4096;
inline constexpr qint64 SendIntervalMs = 200;
inline constexpr qint64 TypingNoticeIntervalMs = 5000;
inline constexpr int TypingClearIntervalMs = 5200;

inline const QString TooFastText = QStringLiteral("抱歉，您发送消息的速度太快了！");
inline const QString TooLongText = QStringLiteral("对不起，您输入消息太长");
inline const QString EmptyText = QStringLiteral("对不起，不能发送空消息");
inline const QString HintCaption = QStringLiteral("提示");
inline const QString ConnectionModeCommand = QStringLiteral("/P2PType");

int GbkLength(const QString &text);

enum class TSendCheck { Ok, TooFast, Empty, TooLong };

// The outgoing text with its pictures as tags, trimmed: may it go?
TSendCheck CheckOutgoingText(const QString &taggedText);
// The box's content before the pictures become tags (its counted length).
TSendCheck CheckCountedLength(int countedLength);

// Sends no faster than one message per SendIntervalMs; the first send is never held back.
class TSendThrottle
{
public:
    bool TooFast(qint64 nowMs) const { return m_sent && nowMs - m_lastMs < SendIntervalMs; }
    void Sent(qint64 nowMs)
    {
        m_lastMs = nowMs;
        m_sent = true;
    }

private:
    qint64 m_lastMs = 0;
    bool m_sent = false;
};

// Enter sends unless the send key is Ctrl+Enter; then it is the other way round.
bool EnterSends(bool ctrlHeld, bool ctrlEnterSends);

// When the own typing notice goes out: at once when the box becomes empty, otherwise at most every 5 s.
class TTypingNotifier
{
public:
    // The flag to send for the box's new length, or nothing when no notice is due.
    std::optional<bool> Changed(int length, qint64 nowMs, bool hidden);

private:
    qint64 m_lastMs = 0;
    bool m_sent = false;
};

// "/P2PType" typed alone, in any case, asks for the connection mode (contact windows only).
bool IsConnectionModeCommand(const QString &text);

// The typing-notice line and the caption of a contact window.
QString TypingLine(const QString &name);
QString TypingCaption(const QString &name);
QString ChatCaption(const QString &name);

} // namespace zam::app
