/*
 * Stands in for the program behind a chat window: questions are answered from public fields, and
 * actions are appended to lists or counted. Tests fill the fields, let the window work, then
 * compare the records. Some calls also change what later calls answer: taking queued items removes
 * them, fetching a stored message marks it read, and saving the window's rectangle replaces the
 * saved one. The untyped pointer that many calls carry is ignored, so one set of fields answers
 * for whatever is passed there.
 */
#pragma once

// A host for chat windows without a client (tests and the chat window bench): users, teams, history rows and queued
// items are set by the test; what the window sends and asks is recorded.

#include "app/chat/TalkingForm.h"
#include "app/chat/WaitingFaces.h"
#include "client/core/ChatMessages.h"

#include <QMap>

#include <deque>

struct FakeChatHost : zam::app::ITalkingFormHost
{
    struct Sent
    {
        QString to;
        bool signFor = false;
        QString font;
        QString text;
    };

    // The clock stands still unless a test moves it, so time limits can be checked to the
    // millisecond without waiting.
    qint64 now = 100000;
    zam::app::TChatOptions options;
    zam::app::TFaceSource faces;
    QList<zam::app::TDefaultFace> standard;
    QMap<int, zam::app::TInputFace> inputFaces;
    QString own = QStringLiteral("me");
    std::optional<zam::app::TChatUserFacts> ownUser = zam::app::TChatUserFacts{"me", "我", 1, {}, {}, false, {}};
    QMap<QString, zam::app::TChatUserFacts> users;
    QMap<QString, zam::app::TChatTeamFacts> teams;
    QMap<QString, QStringList> members;
    QList<zam::TMessageSearchResult> history; // newest first
    QMap<QString, std::vector<zam::app::TQueuedChat>> queued;
    // While set, SendChatMessage answers with this text and records nothing; nullopt means that
    // the message went.
    std::optional<QString> sendError;
    // Not owned: a test that sets one of these keeps the object alive as long as the window may
    // use it. Null is what the window gets by default.
    zam::app::ITalkingFormFaces *faceTools = nullptr;
    zam::app::ITalkingFormCommands *commands = nullptr;

    QList<Sent> sent;
    QList<Sent> teamSent;
    QList<bool> typing;
    QStringList informed;
    int historyAsked = 0;
    int closing = 0;

    qint64 NowMs() const override { return now; }
    zam::app::TChatOptions Options() const override { return options; }
    // Handed out by reference, so a change to the field shows at once to a caller that kept the
    // reference.
    const zam::app::TFaceSource &Faces() const override { return faces; }
    QList<zam::app::TDefaultFace> StandardFaces() const override { return standard; }
    std::optional<zam::app::TInputFace> InputFace(int index) const override
    {
        // The lookup with value() alone would give a default-built face for an unknown index,
        // which a caller could not tell from a real one.
        if (!inputFaces.contains(index))
            return std::nullopt;
        return inputFaces.value(index);
    }
    zam::app::ITalkingFormFaces *FaceTools() override { return faceTools; }
    zam::app::ITalkingFormMedia *mediaTools = nullptr;
    zam::app::ITalkingFormMedia *MediaTools() override { return mediaTools; }
    zam::app::ITalkingFormCommands *Commands() override { return commands; }
    zam::app::ITalkingFormAdvertisements *advertisements = nullptr;
    zam::app::ITalkingFormAdvertisements *Advertisements() override { return advertisements; }
    zam::app::ITalkingFormFiles *fileRoad = nullptr;
    zam::app::ITalkingFormFiles *FileRoad() override { return fileRoad; }
    QString OwnLoginName(const void *) const override { return own; }
    std::optional<zam::app::TChatUserFacts> OwnUser(const void *) const override { return ownUser; }
    std::optional<zam::app::TChatUserFacts> User(const void *, const QString &login) const override
    {
        // A map lookup is case-sensitive, so the keys are walked instead: "LiSi" finds the entry
        // "lisi". If two keys differ only in case, the first in key order wins.
        for (auto it = users.begin(); it != users.end(); ++it)
            if (it.key().compare(login, Qt::CaseInsensitive) == 0)
                return it.value();
        return std::nullopt;
    }
    bool Blacklisted(const void *, const QString &) const override { return false; }
    std::optional<zam::app::TChatTeamFacts> Team(const QString &id) const override
    {
        if (!teams.contains(id))
            return std::nullopt;
        return teams.value(id);
    }
    QString MemberAlias(const QString &, const QString &) const override { return {}; }
    QStringList TeamMembers(const QString &id) const override { return members.value(id); }
    std::optional<QString> SendChatMessage(const void *, const QString &login, bool signFor, const QString &font,
                                           const QString &text) override
    {
        // Checked before the append, so sent holds accepted messages only.
        if (sendError)
            return sendError;
        sent << Sent{login, signFor, font, text};
        return std::nullopt;
    }
    void SendInputting(const void *, const QString &, bool flag) override { typing << flag; }
    std::optional<QString> SendTeamMessage(const QString &teamId, const QString &font, const QString &text) override
    {
        // Team messages have no sign-for flag, so it is stored as false. Unlike a message to a
        // contact, this one does not look at sendError.
        teamSent << Sent{teamId, false, font, text};
        return std::nullopt;
    }
    void ShowSMSForm(const QString &login) override { smsOpened << login; }
    QStringList smsOpened;
    QString ConnectionModeText(const void *, const QString &) const override
    {
        return QStringLiteral("连接方式: 服务器中转");
    }
    QList<zam::TMessageSearchResult> RecentHistory(const QString &, const QString &, const QString &,
                                                   int count) override
    {
        // Counts the requests, including those that find no rows, so a test can see whether the
        // window asked at all.
        ++historyAsked;
        // The list runs from newest to oldest, so its front part is the latest rows: with five
        // rows and a count of 2, rows 0 and 1. A count above the size gives the whole list.
        return history.mid(0, count);
    }
    // Looks without taking: the items stay queued until TakeQueued is called with the same key. An
    // unknown key counts 0.
    int QueuedCount(const QString &key) const override { return int(queued.value(key).size()); }
    std::vector<zam::app::TQueuedChat> TakeQueued(const QString &key) override
    {
        // The items are copied out before the key is removed, so each batch is delivered once; a
        // second call gives an empty vector and QueuedCount falls to 0.
        auto out = queued.value(key);
        queued.remove(key);
        return out;
    }
    void Inform(QWidget *, const QString &title, const QString &text) override { informed << title + ":" + text; }
    bool Confirm(QWidget *, const QString &title, const QString &text) override
    {
        // The question is recorded whatever the answer. The answer is yes unless the test clears
        // confirmAnswer.
        asked << title + ":" + text;
        return confirmAnswer;
    }
    void Closing(zam::app::TTalkingForm &) override { ++closing; }
    std::optional<QRect> SavedWindowRect() const override { return savedRect; }
    // Read back by SavedWindowRect, so a window opened later over the same host gets the rectangle
    // an earlier one saved.
    void SaveWindowRect(const QRect &frame) override { savedRect = frame; }
    std::optional<zam::app::TClosingTeam> ClosingTeam(const void *, const QString &teamId) const override
    {
        return closingTeams.contains(teamId) ? std::optional(closingTeams.value(teamId)) : std::nullopt;
    }
    void LeaveTeam(const void *, const QString &teamId, bool disband) override
    {
        // Disbanding and quitting share one list, so the prefix tells them apart: "disband:42" or
        // "quit:42".
        left << (disband ? "disband:" : "quit:") + teamId;
    }

    // Sign-for messages: the password box's answer, the login's password, the stored rows, the notices sent.
    std::optional<QString> passwordAnswer;
    QString password = QStringLiteral("pw");
    QMap<QString, zam::TMessageSearchResult> stored;
    QStringList notices;
    std::optional<QString> AskPassword(QWidget *) override { return passwordAnswer; }
    bool PasswordMatches(const void *, const QString &text) const override { return text == password; }
    std::optional<zam::TMessageSearchResult> HistoryMessage(const QString &id) override
    {
        if (!stored.contains(id))
            return std::nullopt;
        // Copied before the flag changes, so the first fetch shows the row as it was, unread if
        // the test stored it so, and the next one shows it read.
        const zam::TMessageSearchResult row = stored.value(id);
        stored[id].IsRead = true; // as the store does: read once fetched
        return row;
    }
    void SendNoticeMessage(const void *, const QString &to, const QString &text) override
    {
        notices << to + ":" + text;
    }
    // Server procedures and picture requests, as "name:argument" and "login:md5".
    QStringList procedures;
    QStringList faceRequests;
    QStringList teamFaceRequests;
    zam::app::TWaitingFaces waiting;
    void ExecuteDBProcedure(const void *, const QString &name, const QString &argument) override
    {
        // No own user means not logged in. The throw comes before the record, so procedures holds
        // accepted calls only.
        if (!ownUser)
            throw std::runtime_error("必须先登录");
        procedures << name + ":" + argument;
    }
    void PleaseSendFace(const void *, const QString &login, const QString &md5) override
    {
        faceRequests << login + ":" + md5;
    }
    void RequestFaceDownload(const void *, const QString &login, const QString &md5) override
    {
        teamFaceRequests << login + ":" + md5;
    }
    // The list belongs to the host and is shared by the windows opened over it, so the pointer is
    // good as long as the host lives.
    zam::app::TWaitingFaces *WaitingFaceList() override { return &waiting; }
    int sounds = 0;
    void PlayMessageSound() override { ++sounds; }
    QMap<QString, QString> headImages;
    // A login without an entry gives an empty file name.
    QString HeadImageFile(const void *, const QString &login) const override { return headImages.value(login); }

    QStringList asked;
    bool confirmAnswer = true;
    std::optional<QRect> savedRect;
    QMap<QString, zam::app::TClosingTeam> closingTeams;
    QStringList left;
};
