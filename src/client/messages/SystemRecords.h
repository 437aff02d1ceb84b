#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>

// A pop-up message of the server for the system-message window.
class TZamtrelSystemMessage
{
public:
    uint32_t MessageID = 0;
    uint8_t MessageType = 0;
    bool ExtraFlag = false;
    uint8_t PositionType = 0;
    int16_t Left = 0, Top = 0, Width = 0, Height = 0;
    // Carried unchanged for the window.
    uint16_t ExtraValue = 0;
    // 0: no limit; otherwise the message is shown while it was shown fewer times.
    uint8_t MaxShowCount = 0;
    QString Title;
    QString Content; // HTML
    QString Url;
    int16_t AutoCloseTime = 0;
};

// One current system notice.
class TSystemNotices
{
public:
    QString Title;
    QString Content;
    QDateTime ValidUntil;
};
