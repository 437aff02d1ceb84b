#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// The requests the main window and the group dialogs send through TGroup::SendText, as whole socket.io frames.
namespace zam::group::requests {

struct Picture
{
    QString hash;
    QString file;
};

// {"name":"group.info","args":[{"id":"","groups":[{"id":GroupID,"version":0}]}]}
QString groupInfo(const QString &groupId);
QString subscribe(const QString &userId);
// A chat line: the message id, the font (name, size, colour, styles), the text (line breaks escaped for the wire)
// and the pictures it carries.
QString say(const QString &groupId, const QString &messageId, const QStringList &style, const QString &text,
            const QList<Picture> &pictures = {});
// Pictures of a line that were uploaded after it was sent.
QString groupFile(const QString &groupId, const QList<Picture> &pictures);
QString add(const QString &name, bool multiTalk, const QStringList &users);
QString search(const QString &key);
// Any other request of the dialogs.
QString request(const QString &name, const QJsonObject &args);

// The program's own events, as the service reads them. Every value goes through the JSON writer, so ids, names and
// texts from users or the service can never change the frame's structure.
QString unsubscribe(const QString &userId);
// Every entry of users joins (the team options dialog).
QString memberAdd(const QString &groupId, const QStringList &users);
// An invitation into a temporary talk: the list starts with the own user, who is no new member.
QString invite(const QString &groupId, const QStringList &users);
QString memberRemove(const QString &groupId, const QStringList &users);
// A member's name in the group.
QString memberUpdate(const QString &groupId, const QString &userId, const QString &alias);
QString leave(const QString &groupId, const QString &userId);
QString remove(const QString &groupId);
QString managerAdd(const QString &groupId, const QString &userId);
QString managerRemove(const QString &groupId, const QString &userId);
// Intro and notice travel with their line breaks escaped; auth is the join rule.
QString update(const QString &groupId, const QString &intro, const QString &notice, const QString &name, int auth);
QString apply(const QString &groupId, const QString &ownLogin, const QString &message);
QString applyReply(const QString &groupId, const QString &userId, const QString &message, int result);
QString search(const QString &keyword, const QString &name, const QString &groupId, const QString &creator);

// A line of a team chat window as the program sends it: the service gives it its id and time. Style holds four
// texts (font name, size, colour, styles); each picture is named by its file name (no folder) and the uppercase MD5
// of its bytes.
struct Line
{
    QString groupId;
    QString sender;
    QStringList style;
    QString text;
    QList<Picture> pictures;
};
QString say(const Line &line);
// A picture the service asked for has been uploaded: the members may fetch it now.
QString lineFile(const QString &messageId, const QString &groupId, const Picture &picture);

} // namespace zam::group::requests
