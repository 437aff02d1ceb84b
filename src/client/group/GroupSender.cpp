/*
 * Turns calls from the program's windows into socket.io frames and hands them to whichever group
 * client is current at that moment. Most methods build a frame with a function from GroupRequests
 * and pass it to send, which finds the client through openGroup; those that need something from
 * the client itself fetch it directly. Picture bytes go through m_pictures, which exists only
 * after SetPictureService. A line with pictures therefore takes several steps: it is sent with the
 * hashes, each file waits as a pending upload, and a successful upload is announced in a further
 * frame.
 */
#include "client/group/GroupSender.h"

#include "base/Logging.h"
#include "client/group/Group.h"
#include "client/group/GroupRequests.h"

#include <QFileInfo>
#include <QPointer>

namespace requests = zam::group::requests;

TWebGroupSender::TWebGroupSender(TCurrentGroup current, QObject *parent)
    : QObject(parent)
    , m_current(std::move(current))
{
}

TWebGroupSender::~TWebGroupSender() = default;

// Calling this again destroys the previous TGroupPictures object, so a pointer obtained from
// Pictures() must not be kept across it.
void TWebGroupSender::SetPictureService(const QString &host, int imagePort, const QString &receivedFacesFolder)
{
    m_pictures = std::make_unique<TGroupPictures>(host, imagePort, receivedFacesFolder);
}

// The returned pointer is borrowed and meant for immediate use, since the client is replaced at
// each reconnection. An empty m_current, a null client and a closed connection all come back as
// nullptr, so callers need only one test.
TGroup *TWebGroupSender::openGroup() const
{
    TGroup *group = m_current ? m_current() : nullptr;
    return group && group->IsOpen() ? group : nullptr;
}

void TWebGroupSender::send(const QString &frame) const
{
    // With nothing open the frame is dropped, not queued, and the log gets just its first 60
    // characters.
    if (TGroup *group = openGroup())
        group->SendText(frame);
    else
        qCInfo(lcGroup) << "group service not connected; not sent:" << frame.left(60);
}

void TWebGroupSender::SendWebGroupSubscribe()
{
    // The login name lives in the client, so the client must be at hand before the frame can be
    // built; that is why send is not used here.
    if (TGroup *group = openGroup())
        group->SendText(requests::subscribe(group->LoginName));
}

void TWebGroupSender::SendWebGroupUnsubscribe()
{
    if (TGroup *group = openGroup())
        group->SendText(requests::unsubscribe(group->LoginName));
}

void TWebGroupSender::RequestWebGroupInfo(const QString &GroupID)
{
    if (TGroup *group = openGroup())
        group->RequestGroupInfo(GroupID);
}

void TWebGroupSender::SendWebGroupMemberAdd(const QString &GroupID, const QStringList &Users)
{
    send(requests::memberAdd(GroupID, Users));
}

void TWebGroupSender::SendWebGroupInvite(const QString &GroupID, const QStringList &Users)
{
    send(requests::invite(GroupID, Users));
}

void TWebGroupSender::SendWebGroupMemberRemove(const QString &GroupID, const QStringList &Users)
{
    send(requests::memberRemove(GroupID, Users));
}

void TWebGroupSender::SendWebGroupMemberUpdate(const QString &GroupID, const QString &UserID, const QString &Alias)
{
    send(requests::memberUpdate(GroupID, UserID, Alias));
}

void TWebGroupSender::SendWebGroupLeave(const QString &GroupID, const QString &UserID)
{
    send(requests::leave(GroupID, UserID));
}

void TWebGroupSender::SendWebGroupRemove(const QString &GroupID)
{
    send(requests::remove(GroupID));
}

void TWebGroupSender::SendWebGroupManagerAdd(const QString &GroupID, const QString &UserID)
{
    send(requests::managerAdd(GroupID, UserID));
}

void TWebGroupSender::SendWebGroupManagerRemove(const QString &GroupID, const QString &UserID)
{
    send(requests::managerRemove(GroupID, UserID));
}

void TWebGroupSender::SendWebGroupUpdate(const QString &GroupID, const QString &Intro, const QString &Notice,
                                         const QString &Name, int Auth)
{
    send(requests::update(GroupID, Intro, Notice, Name, Auth));
}

QString TWebGroupSender::SendWebGroupApply(const QString &GroupID, const QString &Message)
{
    // Asks m_current directly instead of openGroup, so a group already in the list is refused even
    // while the connection is down.
    TGroup *group = m_current ? m_current() : nullptr;
    if (group && group->GetTeamList().Find(GroupID))
        return QStringLiteral("%1 已在群组列表中").arg(GroupID);
    if (TGroup *open = openGroup())
        open->SendText(requests::apply(GroupID, open->LoginName, Message));
    return {};
}

void TWebGroupSender::SendWebGroupApplyReply(const QString &GroupID, const QString &UserID, const QString &Message,
                                             int Result)
{
    send(requests::applyReply(GroupID, UserID, Message, Result));
}

void TWebGroupSender::SendWebGroupSearch(const QString &Keyword, const QString &Name, const QString &GroupID,
                                         const QString &Creator)
{
    send(requests::search(Keyword, Name, GroupID, Creator));
}

TWebGroupSender::SayResult TWebGroupSender::SendWebGroupSay(const QString &GroupID, const QString &Text,
                                                            const QStringList &Style, const QStringList &PictureFiles)
{
    SayResult result;
    TGroup *group = openGroup();
    // Without a connection the result has sent false and an empty refused list, because no picture
    // has been looked at yet.
    if (!group)
        return result;
    requests::Line line{GroupID, group->LoginName, Style, Text, {}};
    const qint64 limit = m_pictures ? m_pictures->MaxSize() : TGroupPictures::DefaultMaxSize;
    // A picture that fails a check is skipped and its reason collected; the text and the remaining
    // pictures still go out.
    for (const QString &file : PictureFiles) {
        if (!m_pictures) {
            result.refused << QStringLiteral("%1: no picture service").arg(QFileInfo(file).fileName());
            continue;
        }
        if (const auto why = TGroupPictures::CheckPicture(file, limit)) {
            result.refused << *why;
            continue;
        }
        const QString hash = TGroupPictures::PictureHash(file);
        if (hash.isEmpty()) {
            result.refused << QStringLiteral("图片文件无法读取: %1").arg(QFileInfo(file).fileName());
            continue;
        }
        line.pictures.append({hash, QFileInfo(file).fileName()});
        // Registered before the line is sent, so the entry is already there when the service asks
        // for this hash. The message id stays empty because the service assigns it later.
        group->AddPendingUpload(hash, {file, GroupID, {}});
    }
    group->SendText(requests::say(line));
    result.sent = true;
    return result;
}

void TWebGroupSender::UploadWebGroupFile(const QString &GroupID, const QString &FileName, const QString &Hash,
                                         const TTempFileList &Pending, TGroupPictures::TDone Done)
{
    if (!m_pictures) {
        if (Done)
            Done(false, {}, QStringLiteral("no picture service"));
        return;
    }
    // Copied by value because the callback needs the id and must not depend on how long the
    // caller's Pending record lives.
    const QString messageId = Pending.MessageID;
    // Should the answer arrive after this sender is destroyed, the guarded pointer is null: the
    // announcement is skipped, but Done is still called.
    QPointer<TWebGroupSender> self(this);
    m_pictures->Upload(GroupID, FileName, Hash,
                       [self, GroupID, FileName, Hash, messageId, Done](bool ok, const QString &path,
                                                                        const QString &error) {
                           // Only a picture the service kept is announced; any other answer sends nothing.
                           if (ok && self)
                               self->send(requests::lineFile(messageId, GroupID,
                                                             {Hash, QFileInfo(FileName).fileName()}));
                           if (Done)
                               Done(ok, path, error);
                       });
}

void TWebGroupSender::DownloadWebGroupFile(const QString &FileID, const QString &LocalName,
                                           TGroupPictures::TDone Done)
{
    // Without a picture service Done runs before this method returns, so a caller must be ready
    // for its callback at once.
    if (!m_pictures) {
        if (Done)
            Done(false, {}, QStringLiteral("no picture service"));
        return;
    }
    m_pictures->Download(FileID, LocalName, std::move(Done));
}
