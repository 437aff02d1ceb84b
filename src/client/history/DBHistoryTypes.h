#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// The records that the history store hands out. They are plain values: the caller owns what it gets.
namespace zam {

// One row of Messages, with its body deciphered.
struct TMessageSearchResult
{
    qint64 ID = 0;
    QString TeamID;
    QString Sender;
    QString Receiver;
    QDateTime SendDateTime;
    QString Font;
    QString Message;
    bool IsPrivateMessage = false;
    bool IsRead = false;
};

// One row of SystemMessages, with its texts deciphered.
struct TSystemMessageSearchResult
{
    qint64 ID = 0;
    int MessageID = 0;
    quint8 MessageType = 0;
    quint8 PositionType = 0;
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    QString Title;
    QString Content;
    QString Url;
    int AutoCloseTime = 0;
    QDateTime SendDateTime;

    // Fills every field but ID; the main window builds a system message for display with it.
    void SetValues(int messageId, quint8 messageType, quint8 positionType, int left, int top, int width, int height,
                   const QString &title, const QString &content, const QString &url, int autoCloseTime,
                   const QDateTime &sendDateTime)
    {
        MessageID = messageId;
        MessageType = messageType;
        PositionType = positionType;
        Left = left;
        Top = top;
        Width = width;
        Height = height;
        Title = title;
        Content = content;
        Url = url;
        AutoCloseTime = autoCloseTime;
        SendDateTime = sendDateTime;
    }
};

// One page of a search. The counts stay 0 for a "newest rows" search and for an empty result; PageIndex is 1-based.
template <typename Item> struct TDBHistorySearchResult
{
    int RecordCount = 0;
    int PageCount = 0;
    int PageIndex = 0;
    QList<Item> Items;
};

using TMessagePage = TDBHistorySearchResult<TMessageSearchResult>;
using TSystemMessagePage = TDBHistorySearchResult<TSystemMessageSearchResult>;

} // namespace zam
