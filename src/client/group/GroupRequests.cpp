#include "client/group/GroupRequests.h"

#include "client/group/GroupText.h"
#include "client/group/SocketIoFrame.h"

namespace zam::group::requests {

namespace {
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

} // namespace zam::group::requests
