// The team windows of web groups: a typed line goes out through the program's team tools with its pictures, the own
// line is shown and stored as the service sends it to the others only, and lines of the others reach the team's
// window or the unread queue.
#include "app/chat/ChatWindows.h"

#include "app/chat/ChatLogging.h"
#include "app/chat/TalkingForm.h"
#include "client/core/ZamtrelClient.h"
#include "client/group/GroupPictures.h"
#include "client/group/GroupText.h"
#include "client/messages/TeamRecords.h"
#include "client/settings/ClientFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>

namespace zam::app {

std::optional<QString> TChatWindows::teamLinePictures(QString &text, QStringList &files)
{
    static const QRegularExpression tag(QStringLiteral("\\[IMG:([0-9A-Fa-f]{32})\\]"));
    QStringList seen;
    for (auto it = tag.globalMatch(text); it.hasNext();) {
        const QString md5 = it.next().captured(1);
        if (seen.contains(md5, Qt::CaseInsensitive))
            continue;
        seen << md5;
        QString file;
        for (const TInputFace &copy : m_pictureCopies)
            if (copy.Tag.compare(QStringLiteral("[IMG:") + md5 + QLatin1Char(']'), Qt::CaseInsensitive) == 0)
                file = copy.FileName;
        if (file.isEmpty() && Faces().FaceListFile)
            file = Faces().FaceListFile(md5);
        if (file.isEmpty() && Faces().ReceivedFaceFile)
            file = Faces().ReceivedFaceFile(md5);
        if (file.isEmpty())
            return QStringLiteral("消息未能发送：图片已不存在，请删除后重新插入");
        if (const auto refused = TGroupPictures::CheckPicture(file))
            return QStringLiteral("消息未能发送：") + *refused;
        const QString hash = TGroupPictures::PictureHash(file);
        if (hash.isEmpty())
            return QStringLiteral("消息未能发送：图片文件无法读取: ") + QFileInfo(file).fileName();
        // The members save a picture under the name it travels with and find it by the tag's MD5: both are the MD5
        // of its bytes.
        const QFileInfo info(file);
        QString named = file;
        if (info.completeBaseName().compare(hash, Qt::CaseInsensitive) != 0) {
            QString suffix = info.suffix().toLower();
            if (suffix.isEmpty())
                suffix = QString::fromLatin1(QImageReader::imageFormat(file)).toLower();
            const QString folder = TZamtrelClientFolders::GetReceivedFacesPath();
            QDir().mkpath(folder);
            named = QDir(folder).filePath(hash + QLatin1Char('.') + suffix);
            if (!QFileInfo::exists(named) && !QFile::copy(file, named))
                return QStringLiteral("消息未能发送：图片无法复制到 ") + folder;
        }
        if (md5.compare(hash, Qt::CaseInsensitive) != 0)
            text.replace(QStringLiteral("[IMG:") + md5 + QLatin1Char(']'),
                         QStringLiteral("[IMG:") + hash + QLatin1Char(']'), Qt::CaseInsensitive);
        files << named;
    }
    return std::nullopt;
}

std::optional<QString> TChatWindows::SendTeamMessage(const QString &teamId, const QString &fontText,
                                                     const QString &text)
{
    if (!m_teamTools)
        return QStringLiteral("群组消息不可用：此版本未连接群组服务");
    QString line = text;
    QStringList pictures;
    if (auto refused = teamLinePictures(line, pictures))
        return refused;
    if (auto error = m_teamTools->SendTeamLine(teamId, fontText, line, pictures))
        return error;
    // The service passes a line to the other members only: the own window shows it from here, and it is stored.
    // At the service's clock, as every member sees the lines of the team.
    ShowWebGroupLine(teamId, zam::group::serverZoneTime(QDateTime::currentSecsSinceEpoch()), m_client.OwnLoginName,
                     line, fontText);
    return std::nullopt;
}

void TChatWindows::ShowWebGroupLine(const QString &teamId, const QDateTime &time, const QString &sender,
                                    const QString &text, const QString &fontText)
{
    TZamtrelTeamMessage message(teamId, sender, fontText, text, false);
    if (time.isValid())
        message.SendDateTime = time;
    message.SendTick = uint32_t(QDateTime::currentMSecsSinceEpoch());
    qCInfo(lcChat) << "team line of" << sender << "in" << teamId;
    routeTeam(message, false);
}

void TChatWindows::RefreshTeamWindow(const QString &teamId)
{
    if (ITalkingWindow *w = m_list->FindTeamTalkingForm(teamId))
        static_cast<TTalkingForm *>(w)->SetTeam(teamId);
}

} // namespace zam::app
