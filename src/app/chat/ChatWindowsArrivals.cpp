// What arrives for the open chat windows besides messages: the message sound, new user information, shakes,
// face pictures asked for and served, and the sign-for password and notice.
#include "app/chat/ChatWindows.h"

#include "app/services/ClientEvents.h"

#include "app/chat/ChatLogging.h"
#include "app/chat/ComposeRules.h"
#include "app/chat/FaceRequests.h"
#include "app/chat/TalkingForm.h"
#include "app/chat/UnreadBox.h"
#include "app/services/MainRecords.h"
#include "app/services/MyInputBox.h"
#include "app/settings/NoticeSettings.h"
#include "app/settings/WindowSettings.h"
#include "base/Digests.h"
#include "client/assembly/ProtocolParts.h"
#include "client/contacts/FriendsPart.h"
#include "client/core/ChatMessages.h"
#include "client/core/PtoPBox.h"
#include "client/core/SendFileRequestInfo.h"
#include "client/core/ZamtrelChatPart.h"
#include "client/core/ZamtrelClient.h"
#include "client/core/ZamtrelLogin.h"
#include "client/core/ZamtrelUser.h"
#include "client/group/GroupTypes.h"
#include "client/history/ZamtrelDBHistory.h"
#include "client/messages/NoticesPart.h"
#include "client/messages/ServerRequestsPart.h"
#include "client/protocol/MessageFrame.h"
#include "client/settings/ClientFolders.h"
#include "client/transfer/FileTransferPart.h"
#include "client/transfer/FolderList.h"
#include "client/transfer/FolderTransferPart.h"
#include "client/transfer/PtoPFileTransmitter.h"
#include "client/transfer/TransferParts.h"
#include "controls/util/DesktopUtils.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

namespace zam::app {

// The settings are read anew on each call, so a change applies from the next message on. Sound
// switched off and an empty file name both end in silence, without an error.
void TChatWindows::playMessageSound()
{
    if (!m_shell.HintAndSound().PlaySoundOnGetMessage)
        return;
    const QString file = m_shell.HintAndSound().MessageSoundFile;
    if (!file.isEmpty())
        PlaySoundFile(file);
}

// Refreshing means giving a window its own team id or login again. A team window qualifies through
// its member list, so one changed user can refresh several team windows besides the personal one.
void TChatWindows::UpdateUserInTalkingForms(const QString &login)
{
    // Newest first; a window of another account goes on the way, as in every fan-out.
    for (int i = m_list->Count() - 1; i >= 0; --i) {
        // The loop body can shorten the list, so the index is tested again before it is used. With
        // three windows and i = 2, losing two of them leaves a count of 1, and i = 1 must then be
        // skipped.
        if (i >= m_list->Count())
            continue;
        ITalkingWindow *w = m_list->At(i);
        if (m_list->BelongsToAnotherAccount(*w)) {
            m_list->Remove(w);
            continue;
        }
        // The cast is unchecked: it relies on the windows in this list being TTalkingForm objects.
        TTalkingForm *form = static_cast<TTalkingForm *>(w);
        if (form->IsTeam()) {
            if (TeamMembers(form->TeamID()).contains(login, Qt::CaseInsensitive))
                form->SetTeam(form->TeamID());
        } else if (form->LoginName() == login) {
            form->SetUser(login);
        }
    }
}

// With the setting off, the shake is dropped entirely: no window opens and nothing is counted.
void TChatWindows::shakeArrived(const QString &login)
{
    if (!m_shell.HintAndSound().ShowShakeWindow)
        return;
    // A shake always opens and activates the window.
    TTalkingForm *form = FindForm(login);
    // The form is looked up again after opening because ShowTalkingForm may not have produced one,
    // hence the second null test below.
    if (!form) {
        ShowTalkingForm(login, true);
        form = FindForm(login);
    }
    // The form decides from the current time whether this shake counts; a refusal ends here,
    // before the server's counter is touched.
    if (!form || !form->ReceivedShake(NowMs()))
        return;
    // ExecuteDBProcedure throws when the client is offline. The window has already handled the
    // shake by then, so a failed count is only logged and must not escape into the event's caller.
    try {
        ExecuteDBProcedure(&m_client, QStringLiteral("Inc_Log_RecvShakeWindowTimes"), QString());
    } catch (const std::exception &e) {
        qCInfo(lcChat) << "shake not counted:" << e.what();
    }
}

void TChatWindows::bindFaceEvents()
{
    // The listeners below capture this lambda by value, since they outlive this function and a
    // reference to the local would dangle. It looks in the received faces first and falls back to
    // the own ones.
    const auto requestedFile = [this](const QString &md5) -> std::optional<QString> {
        return FindRequestedFaceFile(m_shell.Faces(), {}, md5, [](const QString &code) {
            const QString received = FindFaceFile(TZamtrelClientFolders::GetReceivedFacesPath(), code);
            return received.isEmpty() ? FindFaceFile(TZamtrelClientFolders::GetMyFacesPath(), code) : received;
        });
    };
    m_tokens += m_events.Listen(&TZamtrelClientEvents::OnPleaseSendFaceToMe,
                                [this, requestedFile](QObject *, const QString &login, const QString &md5) {
                                    const std::optional<QString> file = requestedFile(md5);
                                    TZamtrelTransferParts *parts = Transfers(&m_client);
                                    if (!file || !parts)
                                        return;
                                    try {
                                        parts->Files().SendFile(login, *file, 1);
                                    } catch (const std::exception &e) {
                                        // The same picture already on its way to that user, or unreadable: the peer
                                        // keeps its placeholder.
                                        qCInfo(lcChat) << "face picture for" << login << "not sent:" << e.what();
                                    }
                                });
    // The answer travels back through the fileName reference. When no file is found it stays as
    // the caller set it.
    m_tokens += m_events.Listen(&TZamtrelClientEvents::OnPleaseUploadTeamFace,
                                [requestedFile](QObject *, const QString &md5, QString &fileName) {
                                    if (const std::optional<QString> file = requestedFile(md5))
                                        fileName = *file;
                                });
    // A team picture fetched from the file node takes the place of every placeholder waiting for it.
    m_tokens += m_events.Listen(&TZamtrelClientEvents::OnDownloadTeamFace,
                                [this](QObject *, const QString &fileName) { m_waitingFaces.Replace(fileName); });
}

QString TChatWindows::HeadImageFile(const void *, const QString &login) const
{
    // A login without a user record gives an empty string.
    const TZamtrelUser *user = m_client.ChatPart().Core.Users.FindExisting(login);
    return user ? user->GetHeadImageFileName() : QString();
}

std::optional<QString> TChatWindows::AskPassword(QWidget *owner)
{
    // An unset PasswordBox hook gives the same empty result as a box that returns no password.
    return PasswordBox ? PasswordBox(owner) : std::nullopt;
}

bool TChatWindows::PasswordMatches(const void *, const QString &text) const
{
    const TZamtrelLogin &login = m_client.LoginPart();
    // An empty value on either side never matches, so an empty entry cannot pass when no password
    // is held.
    if (login.Password.isEmpty() || text.isEmpty())
        return false;
    // A login from the saved password holds only its digest.
    if (login.PasswordIsDigest || login.KeepSavedPassword)
        return StringToMD5Hex(text).compare(login.Password, Qt::CaseInsensitive) == 0;
    return text == login.Password;
}

std::optional<TMessageSearchResult> TChatWindows::HistoryMessage(const QString &id)
{
    zam::TZamtrelDBHistory *h = history();
    if (!h)
        return std::nullopt;
    TMessageSearchResult row = h->GetMessage(id);
    // A row without a sender is taken as no such message.
    if (row.Sender.isEmpty())
        return std::nullopt;
    return row;
}

void TChatWindows::SendNoticeMessage(const void *, const QString &receiver, const QString &text)
{
    if (TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client))
        parts->Notices().SendNoticeMessage(receiver, text);
}

// With the prefix "corp", "anna" becomes "corp+anna", while a login that already contains a plus
// sign is returned unchanged, so applying this twice is harmless. Trimming serves only the blank
// test; the prefix itself is joined as stored.
QString TChatWindows::QualifiedLogin(const void *, const QString &login) const
{
    const QString prefix = m_client.LoginPart().DomainPrefix;
    if (prefix.trimmed().isEmpty() || login.contains(QLatin1Char('+')))
        return login;
    return prefix + QLatin1Char('+') + login;
}

// Callers must be ready for the exception thrown without a logged-in, connected client. A normal
// return does not prove that the call went out, because missing protocol parts are passed over
// silently.
void TChatWindows::ExecuteDBProcedure(const void *, const QString &name, const QString &argument)
{
    if (!m_client.Logined() || !m_client.Connected())
        throw std::runtime_error("必须先登录");
    if (TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client))
        parts->ServerRequests().ExecuteDBProcedure(name, argument);
}

// This only sends the request and does not enter the MD5 in m_waitingFaces. acceptFacePicture
// refuses a picture that is not waited for there, so the placeholder has to be registered
// separately.
void TChatWindows::PleaseSendFace(const void *, const QString &login, const QString &md5)
{
    if (TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client))
        parts->Notices().PleaseSendFace(login, md5);
}

void TChatWindows::RequestFaceDownload(const void *, const QString &login, const QString &md5)
{
    if (TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client))
        parts->Notices().RequestFaceDownload(login, md5);
}

} // namespace zam::app
