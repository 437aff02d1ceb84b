/*
 * Joins the chat windows to the media calls by acting as the windows' media tools and by leading
 * media events to the sessions of the right contact. Events are resolved by login name in two
 * ways: an invitation may open a window, while other events look for one that exists. The chat
 * windows hold a plain pointer to this object from construction until the destructor takes it
 * back, so they must outlive it.
 */
#include "app/shell/MediaAssembly.h"

#include "app/chat/ChatWindows.h"
#include "app/chat/TalkingForm.h"
#include "app/chat/media/ChatMediaSessions.h"
#include "app/chat/media/MediaEventBridge.h"
#include "app/chat/media/MediaSessionArea.h"
#include "app/chat/media/RemoteControlViewer.h"
#include "app/shell/ShellLogging.h"
#include "base/Paths.h"
#include "client/media/MediaCalls.h"

#include <stdexcept>

namespace zam::app {

TMediaAssembly::TMediaAssembly(media::TMediaCalls &calls, TChatWindows &chats, TClientEvents &events)
    : m_calls(calls)
    , m_chats(chats)
{
    m_chats.SetMediaTools(this);
    chatmedia::ListenMediaEvents(events,
                                 {[this](const QString &login) { return invited(login); },
                                  [this](const QString &login) { return existing(login); }},
                                 m_tokens);
}

TMediaAssembly::~TMediaAssembly()
{
    // The listeners go first because their handlers use this object and its chat windows;
    // afterwards no event can reach them during the teardown.
    m_tokens.clear();
    m_chats.SetMediaTools(nullptr);
}

QString TMediaAssembly::PictureFolder() const
{
    return paths::assetRoot();
}

void TMediaAssembly::RequestVideo(const QString &login)
{
    // The session shows and ends in the contact's window: without one it would run where nobody sees it.
    if (!m_chats.FindForm(login))
        m_chats.ShowTalkingForm(login, true);
    // Looked up afresh, since the window may just have been opened above. A window that could not
    // be had and one without a media part both end in the exception.
    if (TTalkingForm *form = m_chats.FindForm(login); form && form->Media())
        form->Media()->RequestSession(chatmedia::MediaKind::Video);
    else
        throw std::runtime_error("无法打开与该联系人的对话窗口");
}

chatmedia::TChatMediaSessions *TMediaAssembly::invited(const QString &login)
{
    // The invitation shows in the contact's window, opened for it when there is none.
    TTalkingForm *form = m_chats.FormForOffer(login);
    TTalkingFormMedia *media = form ? form->Media() : nullptr;
    // Checked before DrawAttention, so no window calls for attention without a session to show.
    // The null result means the invitation has nowhere to appear.
    if (!media || !media->Sessions()) {
        qCWarning(lcShell) << "media invitation of" << login << "has no chat window to show it";
        return nullptr;
    }
    qCInfo(lcShell) << "media invitation of" << login << "shown in its chat window";
    media->DrawAttention();
    return media->Sessions();
}

// Opens nothing, unlike invited: without a window or its media part the answer is null, so a late
// event does not bring up a window.
chatmedia::TChatMediaSessions *TMediaAssembly::existing(const QString &login) const
{
    TTalkingForm *form = m_chats.FindForm(login);
    TTalkingFormMedia *media = form ? form->Media() : nullptr;
    return media ? media->Sessions() : nullptr;
}

} // namespace zam::app
