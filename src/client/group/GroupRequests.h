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

} // namespace zam::group::requests
