/*
 * Builds the request texts for the group service: each function gathers its arguments into a JSON
 * object and passes it with an event name to request(), which turns the pair into a Socket.IO
 * event packet. Nothing is sent here and nothing is remembered between calls; the caller gets the
 * finished text back. Message lines, intros and notices go through escapeText, the counterpart of
 * the restoreText calls in the event handlers, while names, aliases and application messages
 * travel as given. Overloads of say and search share an event name but fill in different fields.
 */
#include "client/group/GroupRequests.h"

#include "client/group/GroupText.h"
#include "client/group/SocketIoFrame.h"

namespace zam::group::requests {

namespace {
// An empty list still yields an array, so "imgs" or "files" is present in the request even without
// pictures.
QJsonArray pictureArray(const QList<Picture> &pictures)
{
    QJsonArray list;
    for (const Picture &p : pictures)
        list.append(QJsonObject{{QStringLiteral("hash"), p.hash}, {QStringLiteral("file"), p.file}});
    return list;
}
} // namespace

QString request(const QString &name, const QJsonObject &args)
{
    return socketio::eventPacket(name, args);
}

// The group's id belongs in the "groups" entry; the outer "id" stays empty. One group is asked for
// at a time, as InfoResponse reads only the first one of an answer.
QString groupInfo(const QString &groupId)
{
    const QJsonObject group{{QStringLiteral("id"), groupId}, {QStringLiteral("version"), 0}};
    return request(QStringLiteral("group.info"),
                   {{QStringLiteral("id"), QString()}, {QStringLiteral("groups"), QJsonArray{group}}});
}

QString subscribe(const QString &userId)
{
    return request(QStringLiteral("group.subscribe"), {{QStringLiteral("id"), userId}});
}

// Only the text is escaped; style entries go out unchanged. This form carries the caller's message
// id, which the overload taking a Line leaves empty.
QString say(const QString &groupId, const QString &messageId, const QStringList &style, const QString &text,
            const QList<Picture> &pictures)
{
    return request(QStringLiteral("group.say"), {{QStringLiteral("id"), messageId},
                                                 {QStringLiteral("groupid"), groupId},
                                                 {QStringLiteral("style"), QJsonArray::fromStringList(style)},
                                                 {QStringLiteral("msg"), escapeText(text)},
                                                 {QStringLiteral("imgs"), pictureArray(pictures)}});
}

QString groupFile(const QString &groupId, const QList<Picture> &pictures)
{
    return request(QStringLiteral("group.file"),
                   {{QStringLiteral("groupid"), groupId}, {QStringLiteral("files"), pictureArray(pictures)}});
}

// "type" goes out as a JSON boolean; when it comes back in the group's details, truthy() accepts a
// boolean, number or text.
QString add(const QString &name, bool multiTalk, const QStringList &users)
{
    return request(QStringLiteral("group.add"), {{QStringLiteral("name"), name},
                                                 {QStringLiteral("type"), multiTalk},
                                                 {QStringLiteral("users"), QJsonArray::fromStringList(users)}});
}

QString search(const QString &key)
{
    return request(QStringLiteral("group.search"), {{QStringLiteral("key"), key}});
}

namespace {
// These keys are built when the program starts, so the functions below must not be called from the
// initializer of a global in another source file, which may run earlier.
const QString kId = QStringLiteral("id");
const QString kGroupId = QStringLiteral("groupid");
const QString kUsers = QStringLiteral("users");
const QString kUserId = QStringLiteral("userid");

QString members(const QString &name, const QString &groupId, const QStringList &users)
{
    return request(name, {{kId, groupId}, {kUsers, QJsonArray::fromStringList(users)}});
}
} // namespace

QString unsubscribe(const QString &userId)
{
    return request(QStringLiteral("group.unsubscribe"), {{kId, userId}});
}

QString memberAdd(const QString &groupId, const QStringList &users)
{
    return members(QStringLiteral("group.member.add"), groupId, users);
}

// The first entry of users is left out: a, b, c invites b and c. A list of one or none still makes
// a request, with an empty "users" array.
QString invite(const QString &groupId, const QStringList &users)
{
    return members(QStringLiteral("group.member.add"), groupId, users.mid(1));
}

QString memberRemove(const QString &groupId, const QStringList &users)
{
    return members(QStringLiteral("group.member.remove"), groupId, users);
}

// "users" holds an object with id and alias here, not plain texts as in memberAdd and
// memberRemove; ApplyMemberAliases reads the same two keys.
QString memberUpdate(const QString &groupId, const QString &userId, const QString &alias)
{
    const QJsonObject user{{kId, userId}, {QStringLiteral("alias"), alias}};
    return request(QStringLiteral("group.member.update"), {{kId, groupId}, {kUsers, QJsonArray{user}}});
}

QString leave(const QString &groupId, const QString &userId)
{
    return request(QStringLiteral("group.member.leave"), {{kId, groupId}, {kUserId, userId}});
}

QString remove(const QString &groupId)
{
    return request(QStringLiteral("group.remove"), {{kId, groupId}});
}

// A single manager is still wrapped in an array, the shape ApplyManagers expects in the events.
QString managerAdd(const QString &groupId, const QString &userId)
{
    return request(QStringLiteral("group.manager.add"),
                   {{kId, groupId}, {QStringLiteral("managers"), QJsonArray{userId}}});
}

QString managerRemove(const QString &groupId, const QString &userId)
{
    return request(QStringLiteral("group.manager.remove"),
                   {{kId, groupId}, {QStringLiteral("managers"), QJsonArray{userId}}});
}

// All four fields are sent every time, so a caller changing one must pass the present values of
// the others; an empty intro goes out as an empty text, not as "unchanged".
QString update(const QString &groupId, const QString &intro, const QString &notice, const QString &name, int auth)
{
    const QJsonObject group{{QStringLiteral("intro"), escapeText(intro)},
                            {QStringLiteral("notice"), escapeText(notice)},
                            {QStringLiteral("name"), name},
                            {QStringLiteral("auth"), auth}};
    return request(QStringLiteral("group.update"), {{kId, groupId}, {QStringLiteral("group"), group}});
}

// The message is not escaped, and MemberApplyConfirm accordingly shows it without restoreText;
// change both sides together.
QString apply(const QString &groupId, const QString &ownLogin, const QString &message)
{
    return request(QStringLiteral("group.member.apply"), {{kId, QString()},
                                                          {kGroupId, groupId},
                                                          {kUserId, ownLogin},
                                                          {QStringLiteral("msg"), message}});
}

// The result goes out as a number exactly as given, with no range check.
QString applyReply(const QString &groupId, const QString &userId, const QString &message, int result)
{
    return request(QStringLiteral("group.member.apply.confirm.reply"), {{kId, QString()},
                                                                        {kGroupId, groupId},
                                                                        {kUserId, userId},
                                                                        {QStringLiteral("ret"), result},
                                                                        {QStringLiteral("msg"), message}});
}

// Criteria left empty are sent as empty texts rather than omitted.
QString search(const QString &keyword, const QString &name, const QString &groupId, const QString &creator)
{
    return request(QStringLiteral("group.search"), {{QStringLiteral("keyword"), keyword},
                                                    {QStringLiteral("name"), name},
                                                    {kGroupId, groupId},
                                                    {QStringLiteral("creator"), creator}});
}

// Id, timestamp and attachments are sent empty, so the keys are present although the line supplies
// no values for them.
QString say(const Line &line)
{
    return request(QStringLiteral("group.say"), {{kId, QString()},
                                                 {kGroupId, line.groupId},
                                                 {QStringLiteral("sender"), line.sender},
                                                 {QStringLiteral("style"), QJsonArray::fromStringList(line.style)},
                                                 {QStringLiteral("msg"), escapeText(line.text)},
                                                 {QStringLiteral("timestamp"), QString()},
                                                 {QStringLiteral("imgs"), pictureArray(line.pictures)},
                                                 {QStringLiteral("attachs"), QJsonArray()}});
}

// Differs from groupFile in naming the message the picture belongs to, and in carrying exactly one
// picture.
QString lineFile(const QString &messageId, const QString &groupId, const Picture &picture)
{
    return request(QStringLiteral("group.file"),
                   {{kId, messageId}, {kGroupId, groupId}, {QStringLiteral("files"), pictureArray({picture})}});
}

} // namespace zam::group::requests
