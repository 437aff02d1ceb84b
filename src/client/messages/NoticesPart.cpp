/*
 * Turns server frames into client events and stored fields, and writes the small requests that go
 * the other way. The constructor binds a handler to each command code; a handler reads its payload
 * front to back, in wire order, and fires an event with the values. The advertisement and history
 * backup handlers keep theirs in public fields instead, since the views read them later. Face
 * requests travel in both directions under one command, and a digest has to pass the same check
 * whether it is leaving or arriving.
 */
#include "client/messages/NoticesPart.h"

#include "base/Gbk.h"
#include "base/Logging.h"
#include "client/core/ZamtrelClientEvents.h"
#include "client/protocol/CommandCodes.h"
#include "client/protocol/MessageFrame.h"
#include "client/protocol/PagedList.h"
#include "client/settings/ClientFolders.h"

using namespace zam;

namespace {
// Width of the face digest on the wire: the reader takes exactly this many bytes after the name,
// with no length in front of them.
constexpr int FaceCodeBytes = 32;
constexpr int LinesPerNotice = 3;
} // namespace

// The handlers capture this, so their registrations are kept in m_frameHandlers and belong to the
// part. That member is declared after m_teamFaces and is therefore destroyed before it.
TZamtrelNoticesPart::TZamtrelNoticesPart(TZamtrelClient &owner)
    : TZamtrelClientPart(owner)
{
    CommandIndex &index = client.Commands();
    m_frameHandlers += index.Register(cmd::SystemMessage, [this](const QByteArray &p) { HandleSystemMessage(p); });
    m_frameHandlers += index.Register(cmd::Advertisement, [this](const QByteArray &p) { HandleAdvertisement(p); });
    m_frameHandlers +=
        index.Register(cmd::GetNotReadMessageCount, [this](const QByteArray &p) { HandleNotReadMessageCount(p); });
    m_frameHandlers += index.Register(cmd::SystemNoticesCount, [this](const QByteArray &p) { HandleSystemNotices(p); });
    m_frameHandlers += index.Register(cmd::PleaseSendFace, [this](const QByteArray &p) { HandlePleaseSendFace(p); });
    m_frameHandlers +=
        index.Register(cmd::HistoryBackupRecord, [this](const QByteArray &p) { HandleHistoryBackupRecord(p); });
    // Sent by some servers; nothing in it is used.
    m_frameHandlers += index.Register(cmd::IgnoredRecord, [](const QByteArray &) {});
    // A failed download is only logged; listeners of OnDownloadTeamFace hear of successful ones
    // alone and get the file, not the team.
    m_teamFaces.SetOnComplete([this](const QString &, const QString &file, const QString &error, bool success) {
        if (!success) {
            qCInfo(lcClient) << "team face not downloaded:" << error;
            return;
        }
        fireEvent(client.EventSender(), client.Events().OnDownloadTeamFace, file);
    });
}

TZamtrelNoticesPart::~TZamtrelNoticesPart() = default;

// The wire order differs from the parameter order: Text goes first, then the three numbers and the
// flag.
void TZamtrelNoticesPart::SendSystemMessageRead(uint32_t A, uint32_t B, uint32_t C, const QString &Text, bool Flag)
{
    client.SendServerFrame(
        MessageFrameWriter(cmd::SystemMessageRead).s8(Text).u32(A).u32(B).u32(C).boolean(Flag).frame());
}

void TZamtrelNoticesPart::SendGetNotReadMessageCount(uint8_t Kind)
{
    client.SendServerFrame(MessageFrameWriter(cmd::GetNotReadMessageCount).u8(Kind).frame());
}

// The zero byte between receiver and text is a fixed part of this frame; dropping it would shift
// the text for whoever reads it.
void TZamtrelNoticesPart::SendNoticeMessage(const QString &Receiver, const QString &Text)
{
    client.SendServerFrame(MessageFrameWriter(cmd::NoticeMessage).s8(Receiver).u8(0).s16(Text).frame());
}

// The login check comes first, so a bad digest is not even looked at without a login. What is sent
// is the checked form of the digest, not the caller's string.
void TZamtrelNoticesPart::PleaseSendFace(const QString &LoginName, const QString &FaceMD5Code)
{
    client.CheckLogined();
    const QString face = TZamtrelClientFolders::SafeHashName(FaceMD5Code);
    if (face.isEmpty()) {
        qCWarning(lcClient) << "face request without a face digest not sent";
        return;
    }
    client.SendServerFrame(MessageFrameWriter(cmd::PleaseSendFace).s8(LoginName).bytes(face.toLatin1()).frame());
}

void TZamtrelNoticesPart::RequestFaceDownload(const QString &LoginName, const QString &FaceCode)
{
    client.CheckLogined();
    client.SendServerFrame(
        MessageFrameWriter(cmd::RequestFaceDownload).s8(LoginName).bytes(gbkEncode(FaceCode)).frame());
}

// The reads must stay in this order, which is not the order of the fields in
// TZamtrelSystemMessage: AutoCloseTime, for one, comes before MaxShowCount here but is declared
// last there. The record is shared, so all listeners see the same object.
void TZamtrelNoticesPart::HandleSystemMessage(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    auto m = std::make_shared<TZamtrelSystemMessage>();
    m->MessageID = r.u32();
    m->MessageType = r.u8();
    // Only the value 1 counts as set; 0 and 2 to 255 all give false.
    m->ExtraFlag = r.u8() == 1;
    m->PositionType = r.u8();
    m->Left = r.s16Int();
    m->Top = r.s16Int();
    m->Width = r.s16Int();
    m->Height = r.s16Int();
    m->ExtraValue = r.u16();
    m->AutoCloseTime = r.s16Int();
    m->MaxShowCount = r.u8();
    m->Title = r.s8();
    m->Content = r.s16();
    m->Url = r.s16();
    fireEvent(client.EventSender(), client.Events().OnReceivedSystemMessage, m);
}

// The first two panels carry a flag, an address and a size; the third has a text in place of the
// size. The event passes no values, so the fields must be assigned before it fires.
void TZamtrelNoticesPart::HandleAdvertisement(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    const bool visible1 = r.u8() == 1;
    const QString url1 = r.s16();
    const uint16_t size1 = r.u16();
    const bool visible2 = r.u8() == 1;
    const QString url2 = r.s16();
    const uint16_t size2 = r.u16();
    const bool visible3 = r.u8() == 1;
    const QString url3 = r.s16();
    const QString text3 = r.s16();
    // A short frame changes nothing: the panels keep what the last whole frame said.
    AdVisible1 = visible1;
    AdUrl1 = url1;
    AdSize1 = size1;
    AdVisible2 = visible2;
    AdUrl2 = url2;
    AdSize2 = size2;
    AdVisible3 = visible3;
    AdUrl3 = url3;
    AdText3 = text3;
    fireEvent(client.EventSender(), client.Events().OnReceivedAdversement);
}

void TZamtrelNoticesPart::HandleNotReadMessageCount(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    fireEvent(client.EventSender(), client.Events().OnGetNotReadMessageCount, int(r.s16Int()));
}

void TZamtrelNoticesPart::HandleSystemNotices(const QByteArray &payload)
{
    std::vector<std::shared_ptr<TSystemNotices>> notices;
    bool complete = false;
    int count = 0;
    try {
        MessageFrameReader r(payload);
        count = r.u8();
        const QStringList lines = gbkDecode(r.restBytes()).split(QLatin1Char('\n'));
        // Set only once the text has been read and split, so an exception before this point leaves
        // it false and no notices event fires.
        complete = true;
        for (int i = 0; i < count; ++i) {
            const int at = i * LinesPerNotice;
            double days = 0;
            if (at + LinesPerNotice > lines.size() || !ParseDouble(lines[at + 2], days)) {
                qCWarning(lcClient) << "system notices end inside notice" << i;
                complete = false;
                break;
            }
            auto notice = std::make_shared<TSystemNotices>();
            notice->Title = lines[at];
            notice->Content = lines[at + 1];
            notice->ValidUntil = fromDayCount(days);
            notices.push_back(std::move(notice));
        }
    } catch (const std::exception &e) {
        qCWarning(lcClient) << "system notices unreadable:" << e.what();
    }
    if (complete)
        fireEvent(client.EventSender(), client.Events().OnGetSystemNoticesCount, count, notices);
    // Fires whether or not the notices could be read, which is why reading errors are caught above
    // instead of leaving the method.
    fireEvent(client.EventSender(), client.Events().OnLoginStateChanged);
}

void TZamtrelNoticesPart::HandlePleaseSendFace(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    const QString name = r.s8();
    // The peer names a face of our folder by its digest; nothing else may become a file name.
    const QString face = TZamtrelClientFolders::SafeHashName(QString::fromLatin1(r.bytes(FaceCodeBytes)));
    if (face.isEmpty()) {
        qCWarning(lcClient) << "face request with an invalid face code ignored";
        return;
    }
    fireEvent(client.EventSender(), client.Events().OnPleaseSendFaceToMe, name, face);
}

// Both values are read before either is stored, so a read that throws cannot pair a new name with
// an old time. No event fires; readers look at the fields.
void TZamtrelNoticesPart::HandleHistoryBackupRecord(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    const QString name = r.s8();
    const QDateTime time = r.dateTimeValue();
    ServerHistoryBackup = name;
    ServerHistoryBackupTime = time;
}
