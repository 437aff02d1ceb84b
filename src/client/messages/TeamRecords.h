#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>

// An old-style team the client belongs to; only its id is known here.
class TZamtrelTeam
{
public:
    explicit TZamtrelTeam(const QString &teamId)
        : TeamID(teamId)
    {
    }
    QString TeamID;
};

// A message to a team, as the main window builds it for the chat lines of groups.
class TZamtrelTeamMessage
{
public:
    TZamtrelTeamMessage(const QString &ATeamID, const QString &ASender, const QString &AFontText, const QString &AText,
                        bool AIsPrivateMessage)
        : IsPrivateMessage(AIsPrivateMessage)
        , TeamID(ATeamID)
        , Sender(ASender)
        , FontText(AFontText)
        , Text(AText)
        , SendDateTime(QDateTime::currentDateTime())
    {
    }
    bool IsPrivateMessage = false;
    QString TeamID;
    QString Sender;
    QString FontText;
    QString Text;
    uint32_t SendTick = 0;
    QDateTime SendDateTime;
};
