/*
 * Writes the user interface's requests as frames and turns the server's answers into events.
 * Requests and answers are not tied together by any pending state here: an answer arrives later
 * through the handler bound to its command code, and several requests share that code with their
 * answer. Handlers read the whole payload in wire order before firing. The SMS quota is stored in
 * the client's registration record and the automatic answer in this object, in both cases before
 * the event that announces it.
 */
#include "client/messages/ServerRequestsPart.h"

#include "base/Exception.h"
#include "base/Gbk.h"
#include "base/Logging.h"
#include "client/core/ZamtrelClientEvents.h"
#include "client/core/ZamtrelRegistration.h"
#include "client/protocol/CommandCodes.h"
#include "client/protocol/MessageFrame.h"
#include "client/settings/ClientFolders.h"

using namespace zam;

TZamtrelServerRequestsPart::TZamtrelServerRequestsPart(TZamtrelClient &owner)
    : TZamtrelClientPart(owner)
{
    // Each handler captures this; m_frameHandlers holds the registrations as a member, so they
    // belong to the part. Custom messages use two codes, one for sending and another for
    // receiving, unlike SMS, where the result returns under the code of the request.
    CommandIndex &index = client.Commands();
    m_frameHandlers += index.Register(cmd::SMS, [this](const QByteArray &p) { HandleSMSResult(p); });
    m_frameHandlers += index.Register(cmd::ReceivedSMS, [this](const QByteArray &p) { HandleReceivedSMS(p); });
    m_frameHandlers += index.Register(cmd::GetCanSendSMSCount, [this](const QByteArray &p) { HandleSMSQuota(p); });
    m_frameHandlers +=
        index.Register(cmd::ReceivedCustomMessage, [this](const QByteArray &p) { HandleCustomMessage(p); });
    m_frameHandlers += index.Register(cmd::DBProcedure, [this](const QByteArray &p) { HandleDBProcedure(p); });
    m_frameHandlers +=
        index.Register(cmd::OfflineAutoResponse, [this](const QByteArray &p) { HandleOfflineAutoResponse(p); });
    m_frameHandlers += index.Register(cmd::OfflineFile, [this](const QByteArray &p) { HandleOfflineFile(p); });
}

TZamtrelServerRequestsPart::~TZamtrelServerRequestsPart() = default;

// No frame leaves from here: after the login check the call ends either in the membership
// exception or in a log line. Callers must be ready for the exception.
void TZamtrelServerRequestsPart::SendTeamMessage(bool IsPrivateMessage, const QString &TeamID, const QString &FontText,
                                                 const QString &Text)
{
    Q_UNUSED(IsPrivateMessage);
    Q_UNUSED(FontText);
    Q_UNUSED(Text);
    client.CheckLogined();
    if (TeamList.find(TeamID) == TeamList.end())
        throw Exception(QString::fromUtf8("您已不是群组 ") + TeamID + QString::fromUtf8(" 的成员"));
    // Team messages travel through the group service; an old-style team has no frame of its own.
    qCWarning(lcClient) << "message to old-style team" << TeamID << "not sent";
}

void TZamtrelServerRequestsPart::QuitTeam(const QString &TeamID)
{
    client.CheckLogined();
    send(MessageFrameWriter(cmd::QuitTeam).s8(TeamID).frame());
}

void TZamtrelServerRequestsPart::DisbandTeam(const QString &TeamID)
{
    client.CheckLogined();
    send(MessageFrameWriter(cmd::DisbandTeam).s8(TeamID).frame());
}

// SendTime goes on the wire only when Timed is set, and the flag just before it tells the reader
// whether a time follows. Writing it for an untimed message would leave extra bytes after the
// flag.
void TZamtrelServerRequestsPart::SendSMS(const QString &Receivers, const QString &Text, uint32_t MessageID, bool Timed,
                                         const QDateTime &SendTime)
{
    client.CheckLogined();
    MessageFrameWriter w(cmd::SMS);
    w.s8(Receivers).s16(Text).u32(MessageID).boolean(Timed);
    if (Timed)
        w.dateTime(SendTime);
    send(w.frame());
}

// The request has no body; the answer comes back under the same code and is handled by
// HandleSMSQuota.
void TZamtrelServerRequestsPart::SendGetCanSendSMSCount()
{
    send(MessageFrameWriter(cmd::GetCanSendSMSCount).frame());
}

void TZamtrelServerRequestsPart::SendCustomMessage(const QString &Receiver, const QString &SenderName,
                                                   const QString &Content)
{
    client.CheckLogined();
    send(MessageFrameWriter(cmd::CustomMessage).s8(Receiver).s8(SenderName).s8(Content).frame());
}

// The call returns without a result. The answer reaches OnGetDBProcedureResult with the procedure
// name and input argument beside the output, which is what a caller has to recognise its own
// request by, as no request number is sent.
void TZamtrelServerRequestsPart::ExecuteDBProcedure(const QString &ProcName, const QString &ArgIn)
{
    client.CheckLogined();
    send(MessageFrameWriter(cmd::DBProcedure).s8(ProcName).s16(ArgIn).frame());
}

// Leaves OfflineAutoResponseEnabled and OfflineAutoResponseText as they are; those change when the
// server's own frame arrives. The text is written with rest and so must stay the last field, and a
// disabled answer sends the flag alone.
void TZamtrelServerRequestsPart::SetOfflineAutoResponse(bool Enabled, const QString &Text)
{
    client.CheckLogined();
    MessageFrameWriter w(cmd::OfflineAutoResponse);
    w.boolean(Enabled);
    if (Enabled)
        w.rest(Text);
    send(w.frame());
}

void TZamtrelServerRequestsPart::HandleSMSResult(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    const uint32_t id = r.u32();
    // The result is signed but read as unsigned, so the cast restores negative values: 0xFFFFFFFF
    // becomes -1.
    const int result = int32_t(r.u32());
    fireEvent(client.EventSender(), client.Events().OnSMSResult, id, result);
}

void TZamtrelServerRequestsPart::HandleReceivedSMS(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    const QString sender = r.s8();
    const QString content = r.s8();
    const QDateTime time = r.dateTimeValue();
    fireEvent(client.EventSender(), client.Events().OnReceivedSMS, sender, content, time);
}

// Works on a copy of the permission record, so the fields that this frame does not carry keep
// their values, and a read that throws halfway leaves the stored quota untouched. The event has no
// arguments; listeners read the record, hence the store before it.
void TZamtrelServerRequestsPart::HandleSMSQuota(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    TUserPermission quota = client.Registration().Permission;
    quota.SMSQuotaPerDay = r.u8();
    quota.SMSQuotaMode = r.u8();
    quota.SMSSentCount = r.u32();
    quota.SMSRemainCount = r.u32();
    client.Registration().Permission = quota;
    fireEvent(client.EventSender(), client.Events().OnGetCanSendSMSCount);
}

void TZamtrelServerRequestsPart::HandleCustomMessage(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    fireEvent(client.EventSender(), client.Events().OnReceivedCustomMessage, r.s16());
}

void TZamtrelServerRequestsPart::HandleDBProcedure(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    const QString name = r.s8();
    const QString argIn = r.s16();
    const QString argOut = r.s16();
    fireEvent(client.EventSender(), client.Events().OnGetDBProcedureResult, name, argIn, argOut);
}

// The flag decides whether text is read at all: when it is not 1, the stored text is cleared, so
// no earlier answer lingers behind a disabled flag.
void TZamtrelServerRequestsPart::HandleOfflineAutoResponse(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    OfflineAutoResponseEnabled = r.u8() == 1;
    OfflineAutoResponseText = OfflineAutoResponseEnabled ? r.rest() : QString();
    fireEvent(client.EventSender(), client.Events().OnReceivedOfflineAutoResponseSet, OfflineAutoResponseEnabled,
              OfflineAutoResponseText);
}

// The frame holds name, sender, size and time, while the event passes the sender first. All four
// are read before the name is judged.
void TZamtrelServerRequestsPart::HandleOfflineFile(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    const QString name = r.s8();
    const QString sender = r.s8();
    const qint64 size = qint64(r.u64());
    const QDateTime time = r.dateTimeValue();
    // The file node's download address goes on as given: the offline mission fetches it only from the configured
    // node and saves it under a checked base name. Anything else is a name the views save under: only its last part
    // is taken.
    const bool address = name.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                         name.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    const QString file = address ? name : TZamtrelClientFolders::SafeBaseName(name);
    if (file.isEmpty()) {
        qCWarning(lcClient) << "offline file notice without a usable file name ignored";
        return;
    }
    fireEvent(client.EventSender(), client.Events().OnReceivedOfflineFile, sender, file, size, time);
}
