/*
 * Sends chat messages and holds each one until its receiver acknowledges it or it grows too old,
 * and filters repeats out of what arrives. A pending message lives in two places that must change
 * together: m_pending owns it and keeps the order, while m_pendingIds finds it by id through a
 * plain pointer. SendChatMessage fills both, HandleMessageAck and failMessage empty them, and
 * ResendMessagesStep, called at intervals, decides by age between resending and giving up.
 */
#include "client/core/ChatMessages.h"

#include "base/Logging.h"
#include "base/TickClock.h"
#include "client/core/ChatCore.h"
#include "client/core/ChatHost.h"
#include "client/core/PtoPBox.h"
#include "client/core/ZamtrelClientEvents.h"
#include "client/protocol/CommandCodes.h"
#include "client/protocol/CommandDispatcher.h"
#include "client/protocol/MessageFrame.h"

#include <cstring>

using namespace zam;

TChatMessages::TChatMessages(IZamtrelChatHost &host)
    : m_host(host)
{
}

void TChatMessages::RegisterHandlers(CommandIndex &index)
{
    m_frameHandlers += index.Register(cmd::ChatMessage, [this](const QByteArray &p) { HandleChatMessage(p); });
    m_frameHandlers += index.Register(cmd::MessageAck, [this](const QByteArray &p) { HandleMessageAck(p); });
    m_frameHandlers += index.Register(cmd::Inputting, [this](const QByteArray &p) { HandleInputting(p); });
    m_frameHandlers += index.Register(cmd::ShakeWindow, [this](const QByteArray &p) { HandleShakeWindow(p); });
}

bool TChatMessages::blacklisted(const QString &loginName) const
{
    return m_host.Chat().Users.Blacklist.Contains(loginName);
}

// Resends build the frame again from the same message, so the id and the time stay identical. The
// receiver's duplicate check depends on that.
QByteArray TChatMessages::BuildChatFrame(const TZamtrelMessage &m)
{
    MessageFrameWriter w(cmd::ChatMessage);
    w.s8(m.Receiver).s8(m.Sender).u32(m.MessageID).dateTime(m.SendDateTime).s8(m.FontText);
    // The flag byte after the text must still fit.
    w.s16(m.Text, w.room() - 3);
    w.u8(m.IsPrivateMessage ? 1 : 0);
    return w.frame();
}

void TChatMessages::SendChatMessage(TZamtrelPtoPBox &box, bool IsPrivateMessage, const QString &FontText,
                                    const QString &Text)
{
    if (blacklisted(box.LoginName))
        return;
    auto m = std::make_shared<TZamtrelMessage>(m_host.OwnLoginName(), box.LoginName, FontText, Text, IsPrivateMessage);
    m->CreatedTick = GetTickCount();
    // Unique among the pending ones without waiting: the next free value after the tick.
    uint32_t id = m->CreatedTick;
    // Zero is skipped because SendMessageAck ignores it, so such a message would never be
    // confirmed. With 5000 and 5001 pending, a message created at tick 5000 gets 5002.
    while (id == 0 || m_pendingIds.contains(id))
        ++id;
    m->MessageID = id;
    m->SendDateTime = nowDayCount();
    m_pending.insert(m_pending.begin(), m);
    m_pendingIds.insert(id, m.get());
    // The message is registered before the event and the frame go out, so an acknowledgement can
    // find it however early it comes. The local shared pointer keeps it alive for the frame even
    // if a handler causes its removal.
    fireEvent(m_host.EventSender(), m_host.Events().OnSendedMessage, m.get());
    m_host.SendServerFrame(BuildChatFrame(*m));
}

void TChatMessages::SendMessageAck(const QString &LoginName, uint32_t MessageID)
{
    if (MessageID == 0)
        return;
    // LoginName is the author of the acknowledged message and fills both name fields;
    // HandleMessageAck skips the first and checks the second.
    m_host.SendServerFrame(MessageFrameWriter(cmd::MessageAck).s8(LoginName).s8(LoginName).u32(MessageID).frame());
}

// A repeat fires no event but is acknowledged again, since a lost acknowledgement is one reason
// for the sender to resend. A message from a blacklisted sender is also acknowledged without an
// event. A frame with no sender, or with the wrong one for its direct link, gets neither.
void TChatMessages::HandleChatMessage(const QByteArray &payload, const QString &fromPeer)
{
    MessageFrameReader r(payload);
    const QString receiver = r.s8();
    const QString sender = r.s8().trimmed();
    const uint32_t senderId = r.u32();
    const double sendTime = r.dateTime();
    const QString font = r.s8();
    const QString text = r.s16();
    // The flag may be absent at the end of the frame; the message then counts as not private.
    const bool isPrivate = !r.atEnd() && r.boolean();
    if (sender.isEmpty())
        return;
    if (!fromPeer.isEmpty() && sender.compare(fromPeer, Qt::CaseInsensitive) != 0) {
        qCWarning(lcClient) << "chat message naming" << sender << "on the direct link of" << fromPeer << "dropped";
        return;
    }
    // The sender's id is part of the key: two messages of the same second are two messages. The time and the id go in
    // as their bits (a resent message carries the very same ones), which costs far less than their text.
    QString key = sender.toCaseFolded();
    // Seven more characters: one LF, four for the 64 time bits and two for the 32 id bits.
    key.reserve(key.size() + 7);
    key += QLatin1Char('\n');
    uint64_t timeBits;
    std::memcpy(&timeBits, &sendTime, sizeof timeBits);
    for (int shift = 0; shift < 64; shift += 16)
        key += QChar(char16_t(timeBits >> shift));
    key += QChar(char16_t(senderId));
    key += QChar(char16_t(senderId >> 16));
    const qsizetype known = m_receivedKeys.size();
    m_receivedKeys.insert(key);
    // The set grows only when the key is new, which spares a separate lookup.
    if (m_receivedKeys.size() != known) {
        auto m = std::make_shared<TZamtrelMessage>(sender, receiver, font, text, isPrivate);
        // A local value: the sender's own id is needed only for the acknowledgement below and is
        // not stored in the message.
        m->MessageID = GetTickCount();
        m->CreatedTick = m->MessageID;
        m->SendDateTime = sendTime;
        if (!blacklisted(sender))
            fireEvent(m_host.EventSender(), m_host.Events().OnReceivedMessage, m);
    }
    TZamtrelUser *user = m_host.Chat().Users.FindUser(sender, false);
    if (TZamtrelPtoPBox *box = user ? user->GetPtoPBox() : nullptr)
        box->SendMessageAck(sender, senderId);
    else
        SendMessageAck(sender, senderId);
}

void TChatMessages::HandleMessageAck(const QByteArray &payload, const QString &fromPeer)
{
    MessageFrameReader r(payload);
    r.s8();
    const QString author = r.s8();
    const uint32_t id = r.u32();
    // An id no longer pending, as after a second or late acknowledgement, finds nothing and is
    // ignored.
    TZamtrelMessage *m = m_pendingIds.value(id, nullptr);
    if (!m || m->Sender.compare(author, Qt::CaseInsensitive) != 0)
        return;
    // On a direct link only the addressee of the message can acknowledge it.
    if (!fromPeer.isEmpty() && m->Receiver.compare(fromPeer, Qt::CaseInsensitive) != 0)
        return;
    m_pendingIds.remove(id);
    // This may release the last reference, so m must not be used afterwards.
    std::erase_if(m_pending, [m](const auto &p) { return p.get() == m; });
}

void TChatMessages::HandleInputting(const QByteArray &payload, const QString &fromPeer)
{
    MessageFrameReader r(payload);
    r.s8();
    const QString sender = r.s8().trimmed();
    const bool typing = r.u8() == 1;
    if (!fromPeer.isEmpty() && sender.compare(fromPeer, Qt::CaseInsensitive) != 0)
        return;
    if (!blacklisted(sender))
        fireEvent(m_host.EventSender(), m_host.Events().OnInputting, sender, typing);
}

// Shake notices are neither acknowledged nor checked for repeats, so each frame that passes the
// sender checks fires the event.
void TChatMessages::HandleShakeWindow(const QByteArray &payload, const QString &fromPeer)
{
    MessageFrameReader r(payload);
    r.s8();
    const QString sender = r.s8().trimmed();
    if (!fromPeer.isEmpty() && sender.compare(fromPeer, Qt::CaseInsensitive) != 0)
        return;
    if (!blacklisted(sender))
        fireEvent(m_host.EventSender(), m_host.Events().OnShakeWindow, sender);
}

// Removes the message before the event, so a handler that looks at the pending list or sends again
// no longer meets it. The argument must not refer to an element of m_pending itself, because the
// erase would pull it away before the event uses it.
void TChatMessages::failMessage(const std::shared_ptr<TZamtrelMessage> &m)
{
    m_pendingIds.remove(m->MessageID);
    std::erase(m_pending, m);
    fireEvent(m_host.EventSender(), m_host.Events().OnSendMessageFailed, m);
}

// Handles each pending message by its age: at 12000 ms it is just sent again, at 42000 ms its box
// is first forced onto the server relay, and from 60000 ms it is reported failed. Below 10000 ms
// nothing happens.
void TChatMessages::ResendMessagesStep()
{
    const uint32_t now = GetTickCount();
    // Oldest first; a copy, since a failure handler may send new messages.
    const auto pending = m_pending;
    for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
        const std::shared_ptr<TZamtrelMessage> &m = *it;
        // The copy can still hold a message that a handler earlier in this loop caused to be
        // removed; it must not be sent or failed again.
        if (!m_pendingIds.contains(m->MessageID))
            continue;
        const uint32_t age = tickDiff(m->CreatedTick, now);
        if (age >= MessageFailAge) {
            failMessage(m);
        } else if (age >= MessageRelayAge) {
            TZamtrelUser *user = m_host.Chat().Users.FindUser(m->Receiver, false);
            if (TZamtrelPtoPBox *box = user ? user->GetPtoPBox() : nullptr)
                box->ForceServerRelay();
            m_host.SendServerFrame(BuildChatFrame(*m));
        } else if (age >= MessageResendAge) {
            m_host.SendServerFrame(BuildChatFrame(*m));
        }
    }
}

void TChatMessages::ConnectionLost()
{
    // Nothing the user wrote vanishes silently: what the peer never confirmed is reported as not delivered.
    const auto pending = m_pending;
    // Emptied before the events, so messages a handler sends in response are not wiped. With the
    // received keys gone, a message repeated after this point counts as new.
    m_pending.clear();
    m_pendingIds.clear();
    m_receivedKeys.clear();
    for (auto it = pending.rbegin(); it != pending.rend(); ++it)
        fireEvent(m_host.EventSender(), m_host.Events().OnSendMessageFailed, *it);
}
