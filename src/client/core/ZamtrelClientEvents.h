#pragma once

#include "client/core/ClientTypes.h"

#include <QDateTime>
#include <QPoint>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

class QIODevice;
class QImage;
class QObject;
class TUserContext;

// The event types of the protocol client. Sender is the client that fires the event. Records made for an event
// (a received or failed message, a system message, a file offer, record arrays) are handed over in shared pointers
// the handler may keep; objects that stay registered with the client (users, teams, transmitters, a pending message)
// are passed as plain pointers and remain the client's.
using TNotifyEvent = std::function<void(QObject *Sender)>;
using TZamtrelManageAddrBookResultEvent =
    std::function<void(QObject *Sender, int OperatModal, int OperatCommand, uint32_t RetValue, uint32_t MessageId)>;
using TZamtrelLoginResultEvent =
    std::function<void(QObject *Sender, TZamtrelLoginResultType LoginResultType, const QString &ResultMessage)>;
using TZamtrelRegResultEvent = std::function<void(QObject *Sender, const QString &ALoginName,
                                                  TZamtrelRegResultType RegResultType, const QString &ResultMessage)>;
using TZamtrelUserInformationReadyEvent = std::function<void(QObject *Sender, TZamtrelUser *ZamtrelUser)>;
using TZamtrelBeDroppedEvent = std::function<void(QObject *Sender, const QString &Excuse)>;
using TZamtrelLoginFailedEvent = std::function<void(QObject *Sender, const std::exception &E)>;
using TZamtrelRegFailedEvent = std::function<void(QObject *Sender, const std::exception &E)>;
using TZamtrelSearchResultEvent =
    std::function<void(QObject *Sender, int ARecordCount, int APageCount, int APageIndex,
                       const std::vector<std::shared_ptr<TSearchResultRecord>> &SearchResultRecords)>;
using TZamtrelAddFriendRequestEvent =
    std::function<void(QObject *Sender, const QString &ALoginName, const QString &ATag)>;
using TZamtrelAddFriendResponseEvent =
    std::function<void(QObject *Sender, const QString &ALoginName, const QString &ATag, bool AAcceptted)>;
using TZamtrelHeadImageReadyEvent = std::function<void(QObject *Sender, TZamtrelUser *ZamtrelUser)>;
using TZamtrelChangePasswordResultEvent =
    std::function<void(QObject *Sender, bool APassChanged, const QString &ANewPassword)>;
using TZamtrelReConnectExecuteEvent = std::function<void(QObject *Sender, int ASeconds)>;
using TZamtrelRemovedUserEvent = std::function<void(QObject *Sender, const QString &ALoginName)>;
using TZamtrelAddedBlacklistsEvent = std::function<void(QObject *Sender, const QString &ALoginName)>;
using TZamtrelGetWebTabsEvent = std::function<void(QObject *Sender, int ATabCount,
                                                   const std::vector<std::shared_ptr<TWebTabRecord>> &WebTabRecords)>;
using TZamtrelDownloadFileEvent = std::function<void(QObject *Sender, const QString &AFileName)>;
using TZamtrelReceivedMessageEvent =
    std::function<void(QObject *Sender, std::shared_ptr<TZamtrelMessage> ZamtrelMessage)>;
using TZamtrelSendMessageFailedEvent =
    std::function<void(QObject *Sender, std::shared_ptr<TZamtrelMessage> ZamtrelMessage)>;
using TZamtrelSendedMessageEvent = std::function<void(QObject *Sender, TZamtrelMessage *ZamtrelMessage)>;
using TZamtrelGettedSendFileRequestEvent =
    std::function<void(QObject *Sender, std::shared_ptr<TSendFileRequestInfo> SendFileRequestInfo)>;
using TZamtrelSendedSendFileRequestEvent =
    std::function<void(QObject *Sender, TFastStreamTransmitter *FileTransmitter)>;
using TZamtrelCancelSendFileEvent =
    std::function<void(QObject *Sender, const QString &ALoginName, uint32_t AOppositeID)>;
using TZamtrelPleaseSendFaceToMeEvent =
    std::function<void(QObject *Sender, const QString &ALoginName, const QString &AFaceMD5Code)>;
using TZamtrelInputtingEvent = std::function<void(QObject *Sender, const QString &ALoginName, bool AInputting)>;
using TZamtrelSendedRemoteControlTransmiteRequestEvent =
    std::function<void(QObject *Sender, const QString &ALoginName)>;
using TZamtrelGettedRemoteControlTransmiteRequestEvent =
    std::function<void(QObject *Sender, const QString &ALoginName)>;
using TZamtrelGettedRemoteControlTransmiteResponseEvent =
    std::function<void(QObject *Sender, const QString &ALoginName, bool AAcceptted)>;
using TZamtrelGettedCancelRemoteControlTransmiteEvent = std::function<void(QObject *Sender, const QString &ALoginName)>;
using TZamtrelGettedStopRemoteControlTransmiteEvent =
    std::function<void(QObject *Sender, const QString &ALoginName, bool AIsStopper)>;
using TZamtrelGettedRemoteControlTransmiteConnecttedEvent =
    std::function<void(QObject *Sender, const QString &ALoginName)>;
using TZamtrelGettedRemoteControlTransmiteScreenSizeEvent =
    std::function<void(QObject *Sender, const QString &ALoginName, int AWidth, int AHeight)>;
using TZamtrelGettedRemoteControlTransmiteScreenImageEvent =
    std::function<void(QObject *Sender, const QString &ALoginName, int ALeft, int ATop, int AWidth, int AHeight,
                       const QPoint &AP, const QImage &ABitmap)>;
using TZamtrelGettedRemoteControlTransmiteCursorPosEvent =
    std::function<void(QObject *Sender, const QString &ALoginName, const QPoint &AP)>;
using TZamtrelSendedRemoteControlTransmiteControlRequestEvent =
    std::function<void(QObject *Sender, const QString &ALoginName)>;
using TZamtrelGettedRemoteControlTransmiteControlRequestEvent =
    std::function<void(QObject *Sender, const QString &ALoginName)>;
using TZamtrelGettedRemoteControlTransmiteControlResponseEvent =
    std::function<void(QObject *Sender, const QString &ALoginName, bool AAcceptted)>;
using TZamtrelCancelControlRemoteControlTransmiteEvent =
    std::function<void(QObject *Sender, const QString &ALoginName)>;
using TZamtrelGettedRemoteControlTransmiteBeControlResponseEvent =
    std::function<void(QObject *Sender, const QString &ALoginName, bool AAcceptted)>;
using TZamtrelSendedAudioTransmiteRequestEvent = std::function<void(QObject *Sender, const QString &ALoginName)>;
using TZamtrelGettedAudioTransmiteRequestEvent = std::function<void(QObject *Sender, const QString &ALoginName)>;
using TZamtrelGettedAudioTransmiteResponseEvent =
    std::function<void(QObject *Sender, const QString &ALoginName, bool AAcceptted)>;
using TZamtrelGettedCancelAudioTransmiteEvent = std::function<void(QObject *Sender, const QString &ALoginName)>;
using TZamtrelGettedStopAudioTransmiteEvent =
    std::function<void(QObject *Sender, const QString &ALoginName, bool AIsStopper)>;
using TZamtrelGettedAudioTransmiteConnecttedEvent = std::function<void(QObject *Sender, const QString &ALoginName)>;
using TZamtrelCalculatedWaveInVolumeEvent =
    std::function<void(QObject *Sender, const QString &ALoginName, int AVolume)>;
using TZamtrelCalculatedWaveOutVolumeEvent =
    std::function<void(QObject *Sender, const QString &ALoginName, int AVolume)>;
using TZamtrelSendedVideoTransmiteRequestEvent = std::function<void(QObject *Sender, const QString &ALoginName)>;
using TZamtrelGettedVideoTransmiteRequestEvent = std::function<void(QObject *Sender, const QString &ALoginName)>;
using TZamtrelGettedVideoTransmiteResponseEvent =
    std::function<void(QObject *Sender, const QString &ALoginName, bool AAcceptted)>;
using TZamtrelGettedCancelVideoTransmiteEvent = std::function<void(QObject *Sender, const QString &ALoginName)>;
using TZamtrelGettedStopVideoTransmiteEvent =
    std::function<void(QObject *Sender, const QString &ALoginName, bool AIsStopper)>;
using TZamtrelGettedVideoTransmiteConnecttedEvent =
    std::function<void(QObject *Sender, const QString &ALoginName, bool ASendBigBmp, bool ARecvBigBmp)>;
using TZamtrelReceivedVideoImageEvent =
    std::function<void(QObject *Sender, const QString &ALoginName, const QImage &ABitmap)>;
using TZamtrelCapturedVideoImageEvent =
    std::function<void(QObject *Sender, const QString &ALoginName, const QImage &ABitmap)>;
using TZamtrelCreateTeamResultEvent = std::function<void(QObject *Sender, const QString &ATeamCaption, bool ACreated,
                                                         const QString &ATeamID, const QString &AFailingCause)>;
using TZamtrelTeamInfoReadyEvent = std::function<void(QObject *Sender, TZamtrelTeam *AZamtrelTeam)>;
using TZamtrelJoinedTeamEvent = std::function<void(QObject *Sender, TZamtrelTeam *AZamtrelTeam)>;
using TZamtrelTeamDisbandedEvent = std::function<void(QObject *Sender, TZamtrelTeam *AZamtrelTeam)>;
using TZamtrelTeamQuittedEvent =
    std::function<void(QObject *Sender, TZamtrelTeam *AZamtrelTeam, const QString &ALoginName)>;
using TZamtrelSearchTeamResultEvent =
    std::function<void(QObject *Sender, int ARecordCount, int APageCount, int APageIndex,
                       const std::vector<std::shared_ptr<TSearchTeamResultRecord>> &SearchTeamResultRecords)>;
using TZamtrelJoinTeamRequestEvent =
    std::function<void(QObject *Sender, TZamtrelTeam *AZamtrelTeam, const QString &ALoginName, const QString &ATag)>;
using TZamtrelJoinTeamResponseEvent = std::function<void(
    QObject *Sender, const QString &ATeamID, const QString &ALoginName, const QString &ATag, bool AAcceptted)>;
using TZamtrelSendedTeamMessageEvent = std::function<void(QObject *Sender, TZamtrelTeamMessage *ZamtrelTeamMessage)>;
using TZamtrelReceivedTeamMessageEvent =
    std::function<void(QObject *Sender, std::shared_ptr<TZamtrelTeamMessage> ZamtrelTeamMessage)>;
using TZamtrelSendTeamMessageFailedEvent =
    std::function<void(QObject *Sender, std::shared_ptr<TZamtrelTeamMessage> ZamtrelTeamMessage)>;
using TZamtrelPleaseUploadTeamFaceEvent =
    std::function<void(QObject *Sender, const QString &MD5String, QString &FileName)>;
using TZamtrelDownloadTeamFaceEvent = std::function<void(QObject *Sender, const QString &AFileName)>;
using TZamtrelReceivedSystemMessageEvent =
    std::function<void(QObject *Sender, std::shared_ptr<TZamtrelSystemMessage> ASystemMessage)>;
using TZamtrelShakeWindowEvent = std::function<void(QObject *Sender, const QString &ALoginName)>;
using TZamtrelReceivedCustomMessageEvent = std::function<void(QObject *Sender, const QString &AContent)>;
using TZamtrelGetDBProcedureResultEvent =
    std::function<void(QObject *Sender, const QString &DBProcedureName, const QString &ArgIn, const QString &ArgOut)>;
using TZamtrelSMSResultEvent = std::function<void(QObject *Sender, uint32_t AMessageID, int AResult)>;
using TZamtrelReceivedSMSEvent = std::function<void(QObject *Sender, const QString &ASMSSender,
                                                    const QString &ASMSContent, const QDateTime &ASMSDateTime)>;
using TZamtrelReceivedOfflineAutoResponseSetEvent =
    std::function<void(QObject *Sender, bool AEnabled, const QString &AText)>;
using TZamtrelReceivedServerListEvent = std::function<void(QObject *Sender, const QString &AServerList)>;
using TZamtrelReceivedOfflineFileEvent =
    std::function<void(QObject *Sender, const QString &ASender, const QString &AFileName, qint64 AFileSize,
                       const QDateTime &ASendDateTime)>;
using TZamtrelGettedSendFolderRequestEvent = std::function<void(QObject *Sender, uint32_t AID, uint32_t ACount,
                                                                const QString &ALoginName, QIODevice *AFilesStream)>;
using TZamtrelCanceledSendFolderEvent = std::function<void(QObject *Sender, uint32_t AID, const QString &ALoginName)>;
using TZamtrelGetNotReadMessageCountEvent = std::function<void(QObject *Sender, int iCount)>;
using TZamtrelGetSystemNoticesCountEvent = std::function<void(
    QObject *Sender, int iCount, const std::vector<std::shared_ptr<TSystemNotices>> &NoticesRecords)>;

namespace zam::events {
// False (and logged) when an event is fired off the main thread.
bool onEventThread(const char *type);
// Logs what an event handler threw.
void handlerFailed(const char *type, const char *what);
} // namespace zam::events

// The one way an event of the client is fired: only when assigned, with the firing object as Sender, on the main
// thread (an event fired on another thread is a bug: it is logged and dropped), through a copy of the handler (a
// dialog that borrows an event may put the old one back while its own one runs). This is the exception boundary of
// the events: what a handler throws is caught and logged here, and the next event still runs.
template <typename Handler, typename... Args> void fireEvent(QObject *sender, const Handler &handler, Args &&...args)
{
    if (!handler)
        return;
    if (!zam::events::onEventThread(typeid(Handler).name()))
        return;
    const Handler call = handler;
    try {
        call(sender, std::forward<Args>(args)...);
    } catch (const std::exception &e) {
        zam::events::handlerFailed(typeid(Handler).name(), e.what());
    } catch (...) {
        zam::events::handlerFailed(typeid(Handler).name(), "unknown exception");
    }
}

// Several listeners of one event (decided once, for the windows): the events stay single-holder std::function
// members. In the program their one holder is the app layer's event bridge, which takes an event when a window first
// listens and hands each firing to every listener; a dialog that borrows an event borrows it there, and while it
// borrows, the other listeners hear nothing, exactly as with a single holder. Nothing in the client knows the bridge.
//
// Every event of the protocol client, in declaration order, one holder each. The client derives from this table and
// fires through fire(), which calls a handler only when one is assigned, with the client as Sender. Handlers run on
// the thread that fires them: the main thread, except for some events of the media transmitters.
struct TZamtrelClientEvents
{
    // Fired by team messages, SMS, custom messages and server procedures.
    TNotifyEvent OnGetCanSendSMSCount;
    // Fired by registration, server lists and permissions.
    TNotifyEvent OnGettedPermission;
    // Fired by the address book, web tabs and small requests.
    TNotifyEvent OnGettedSysMsgInterfaces;
    // Fired by the address book, web tabs and small requests.
    TZamtrelManageAddrBookResultEvent OnManageAddrBookResult;
    // Fired by the address book, web tabs and small requests.
    TNotifyEvent OnGettedAddrBookGroups;
    // Fired by the address book, web tabs and small requests.
    TNotifyEvent OnGettedAddrBookUsers;
    // Fired by the organisation branches.
    TNotifyEvent OnGettedBranchUser;
    // Fired by search, friend requests and account changes.
    TNotifyEvent OnSearchUserResult;
    // Fired by registration, server lists and permissions.
    TNotifyEvent OnGettedWebUrl;
    // Fired by the organisation branches.
    TNotifyEvent OnGettedMoreBranchList;
    // Fired by the organisation branches.
    TNotifyEvent OnGettedMoreBranchList2;
    // Fired by the organisation branches.
    TNotifyEvent OnGettedMoreUserList;
    // Never fired; kept for the user interface that binds it.
    TNotifyEvent OnWaiterInfoReady;
    // Fired by the organisation branches.
    TNotifyEvent OnUsersBranchReady;
    // Fired by the login and connection handling.
    TZamtrelLoginResultEvent OnLoginResult;
    // Fired by registration, server lists and permissions.
    TZamtrelRegResultEvent OnRegResult;
    // Fired by registration, server lists and permissions.
    TNotifyEvent OnGettedRegisterCodeImage;
    // Fired by the login and connection handling; system messages, notices and faces; registration, server lists and
    // permissions.
    TNotifyEvent OnLoginStateChanged;
    // Fired by the friend list and presence.
    TNotifyEvent OnGettedFriendList;
    // Fired by the friend list and presence.
    TNotifyEvent OnGettedBlacklists;
    // Fired by the settings (cached information loaded); the friend list and presence; user information; search, friend
    // requests and account changes.
    TZamtrelUserInformationReadyEvent OnUserInformationReady;
    // Fired by the login and connection handling.
    TZamtrelBeDroppedEvent OnBeDropped;
    // Fired by the login and connection handling.
    TZamtrelLoginFailedEvent OnLoginFailed;
    // Fired by registration, server lists and permissions.
    TZamtrelRegFailedEvent OnRegFailed;
    // Fired by search, friend requests and account changes.
    TZamtrelSearchResultEvent OnSearchResult;
    // Fired by search, friend requests and account changes.
    TZamtrelAddFriendRequestEvent OnAddFriendRequest;
    // Fired by search, friend requests and account changes.
    TZamtrelAddFriendResponseEvent OnAddFriendResponse;
    // Fired by the frame dispatcher; user information.
    TZamtrelHeadImageReadyEvent OnHeadImageReady;
    // Fired by search, friend requests and account changes.
    TZamtrelChangePasswordResultEvent OnChangePasswordResult;
    // Fired by the login and connection handling.
    TZamtrelReConnectExecuteEvent OnReConnectExecute;
    // Fired by the friend list and presence; search, friend requests and account changes.
    TZamtrelRemovedUserEvent OnRemovedUser;
    // Fired by the friend list and presence.
    TZamtrelAddedBlacklistsEvent OnAddedBlacklists;
    // Fired by the address book, web tabs and small requests.
    TZamtrelGetWebTabsEvent OnGetWebTabs;
    // Fired by the frame dispatcher; system messages, notices and faces.
    TZamtrelDownloadFileEvent OnDownloadFile;
    // Fired by user information.
    TZamtrelUserInformationReadyEvent OnUserExInformationReady;
    // Never fired; kept for the user interface that binds it.
    TZamtrelUserInformationReadyEvent OnUserExInformationChanged;
    // Fired by chat messages.
    TZamtrelReceivedMessageEvent OnReceivedMessage;
    // Fired by chat messages.
    TZamtrelSendMessageFailedEvent OnSendMessageFailed;
    // Fired by chat messages.
    TZamtrelSendedMessageEvent OnSendedMessage;
    // Fired by the login and connection handling.
    TNotifyEvent OnDisconnected;
    // Fired by the chat file transfer.
    TZamtrelGettedSendFileRequestEvent OnGettedSendFileRequest;
    // Fired by the client when it has sent a chat file offer.
    TZamtrelSendedSendFileRequestEvent OnSendedSendFileRequest;
    // Fired by the chat file transfer.
    TZamtrelCancelSendFileEvent OnCancelSendFile;
    // Fired by the chat file transfer.
    TZamtrelCancelSendFileEvent OnGettedSendOfflineFileRequest;
    // Fired by system messages, notices and faces.
    TZamtrelPleaseSendFaceToMeEvent OnPleaseSendFaceToMe;
    // Fired by chat messages.
    TZamtrelInputtingEvent OnInputting;
    // Fired by the remote-control transmitter.
    TZamtrelSendedRemoteControlTransmiteRequestEvent OnSendedRemoteControlTransmiteRequest;
    // Fired by the remote-control transmitter.
    TZamtrelGettedRemoteControlTransmiteRequestEvent OnGettedRemoteControlTransmiteRequest;
    // Fired by the remote-control transmitter.
    TZamtrelGettedRemoteControlTransmiteResponseEvent OnGettedRemoteControlTransmiteResponse;
    // Fired by the remote-control transmitter.
    TZamtrelGettedCancelRemoteControlTransmiteEvent OnGettedCancelRemoteControlTransmite;
    // Fired by the remote-control transmitter.
    TZamtrelGettedStopRemoteControlTransmiteEvent OnGettedStopRemoteControlTransmite;
    // Fired by the remote-control transmitter.
    TZamtrelGettedRemoteControlTransmiteConnecttedEvent OnGettedRemoteControlTransmiteConnectted;
    // Fired by the remote-control transmitter.
    TZamtrelGettedRemoteControlTransmiteScreenSizeEvent OnGettedRemoteControlTransmiteScreenSize;
    // Fired by the remote-control transmitter.
    TZamtrelGettedRemoteControlTransmiteScreenImageEvent OnGettedRemoteControlTransmiteScreenImage;
    // Fired by the remote-control transmitter.
    TZamtrelGettedRemoteControlTransmiteCursorPosEvent OnGettedRemoteControlTransmiteCursorPos;
    // Fired by the remote-control transmitter.
    TZamtrelSendedRemoteControlTransmiteControlRequestEvent OnSendedRemoteControlTransmiteControlRequest;
    // Fired by the remote-control transmitter.
    TZamtrelGettedRemoteControlTransmiteControlRequestEvent OnGettedRemoteControlTransmiteControlRequest;
    // Fired by the remote-control transmitter.
    TZamtrelGettedRemoteControlTransmiteControlResponseEvent OnGettedRemoteControlTransmiteControlResponse;
    // Fired by the remote-control transmitter.
    TZamtrelCancelControlRemoteControlTransmiteEvent OnCancelControlRemoteControlTransmite;
    // Fired by the remote-control transmitter.
    TZamtrelGettedRemoteControlTransmiteBeControlResponseEvent OnGettedRemoteControlTransmiteBeControlResponse;
    // Fired by the audio transmitter.
    TZamtrelSendedAudioTransmiteRequestEvent OnSendedAudioTransmiteRequest;
    // Fired by the audio transmitter.
    TZamtrelGettedAudioTransmiteRequestEvent OnGettedAudioTransmiteRequest;
    // Fired by the audio transmitter.
    TZamtrelGettedAudioTransmiteResponseEvent OnGettedAudioTransmiteResponse;
    // Fired by the audio transmitter.
    TZamtrelGettedCancelAudioTransmiteEvent OnGettedCancelAudioTransmite;
    // Fired by the audio transmitter.
    TZamtrelGettedStopAudioTransmiteEvent OnGettedStopAudioTransmite;
    // Fired by the audio transmitter.
    TZamtrelGettedAudioTransmiteConnecttedEvent OnGettedAudioTransmiteConnectted;
    // Fired by the audio transmitter.
    TZamtrelCalculatedWaveInVolumeEvent OnCalculatedWaveInVolume;
    // Fired by the audio transmitter.
    TZamtrelCalculatedWaveOutVolumeEvent OnCalculatedWaveOutVolume;
    // Fired by the video transmitter.
    TZamtrelSendedVideoTransmiteRequestEvent OnSendedVideoTransmiteRequest;
    // Fired by the video transmitter.
    TZamtrelGettedVideoTransmiteRequestEvent OnGettedVideoTransmiteRequest;
    // Fired by the video transmitter.
    TZamtrelGettedVideoTransmiteResponseEvent OnGettedVideoTransmiteResponse;
    // Fired by the video transmitter.
    TZamtrelGettedCancelVideoTransmiteEvent OnGettedCancelVideoTransmite;
    // Fired by the video transmitter.
    TZamtrelGettedStopVideoTransmiteEvent OnGettedStopVideoTransmite;
    // Fired by the video transmitter.
    TZamtrelGettedVideoTransmiteConnecttedEvent OnGettedVideoTransmiteConnectted;
    // Fired by the video transmitter.
    TZamtrelReceivedVideoImageEvent OnReceivedVideoImage;
    // Fired by the video transmitter.
    TZamtrelCapturedVideoImageEvent OnCapturedVideoImage;
    // Never fired; kept for the user interface that binds it.
    TZamtrelCreateTeamResultEvent OnCreateTeamResult;
    // Never fired; kept for the user interface that binds it.
    TZamtrelTeamInfoReadyEvent OnTeamInfoReady;
    // Never fired; kept for the user interface that binds it.
    TZamtrelJoinedTeamEvent OnJoinedTeam;
    // Never fired; kept for the user interface that binds it.
    TZamtrelTeamDisbandedEvent OnTeamDisbanded;
    // Never fired; kept for the user interface that binds it.
    TZamtrelTeamQuittedEvent OnTeamQuitted;
    // Never fired; kept for the user interface that binds it.
    TZamtrelSearchTeamResultEvent OnSearchTeamResult;
    // Never fired; kept for the user interface that binds it.
    TZamtrelJoinTeamRequestEvent OnJoinTeamRequest;
    // Never fired; kept for the user interface that binds it.
    TZamtrelJoinTeamResponseEvent OnJoinTeamResponse;
    // Never fired; kept for the user interface that binds it.
    TZamtrelSendedTeamMessageEvent OnSendedTeamMessage;
    // Never fired; kept for the user interface that binds it.
    TZamtrelReceivedTeamMessageEvent OnReceivedTeamMessage;
    // Never fired; kept for the user interface that binds it.
    TZamtrelSendTeamMessageFailedEvent OnSendTeamMessageFailed;
    // Never fired; kept for the user interface that binds it.
    TZamtrelPleaseUploadTeamFaceEvent OnPleaseUploadTeamFace;
    // Fired by system messages, notices and faces.
    TZamtrelDownloadTeamFaceEvent OnDownloadTeamFace;
    // Fired by system messages, notices and faces.
    TNotifyEvent OnReceivedAdversement;
    // Fired by system messages, notices and faces.
    TZamtrelReceivedSystemMessageEvent OnReceivedSystemMessage;
    // Fired by chat messages.
    TZamtrelShakeWindowEvent OnShakeWindow;
    // Fired by team messages, SMS, custom messages and server procedures.
    TZamtrelReceivedCustomMessageEvent OnReceivedCustomMessage;
    // Fired by team messages, SMS, custom messages and server procedures.
    TZamtrelGetDBProcedureResultEvent OnGetDBProcedureResult;
    // Fired by team messages, SMS, custom messages and server procedures.
    TZamtrelSMSResultEvent OnSMSResult;
    // Fired by team messages, SMS, custom messages and server procedures.
    TZamtrelReceivedSMSEvent OnReceivedSMS;
    // Fired by team messages, SMS, custom messages and server procedures.
    TZamtrelReceivedOfflineAutoResponseSetEvent OnReceivedOfflineAutoResponseSet;
    // Fired by registration, server lists and permissions.
    TZamtrelReceivedServerListEvent OnReceivedServerList;
    // Fired by team messages, SMS, custom messages and server procedures.
    TZamtrelReceivedOfflineFileEvent OnReceivedOfflineFile;
    // Fired by the folder transfer.
    TZamtrelGettedSendFolderRequestEvent OnGettedSendFolderRequest;
    // Fired by the folder transfer.
    TZamtrelCanceledSendFolderEvent OnCanceledSendFolder;
    // Fired by system messages, notices and faces.
    TZamtrelGetNotReadMessageCountEvent OnGetNotReadMessageCount;
    // Fired by system messages, notices and faces.
    TZamtrelGetSystemNoticesCountEvent OnGetSystemNoticesCount;
    // Fired by the address book, web tabs and small requests.
    TNotifyEvent OnGettedMiniPageSets;

protected:
    explicit TZamtrelClientEvents(QObject *sender)
        : m_sender(sender)
    {
    }

    // fireEvent with the client as Sender.
    template <typename Handler, typename... Args> void fire(const Handler &handler, Args &&...args) const
    {
        fireEvent(m_sender, handler, std::forward<Args>(args)...);
    }

    // The firing routines that do more than fire. The client clears its own flags before calling them: the logging-in
    // and logged-in flags before OnLoginFailed, the registering flag before OnRegFailed.
    // After the event the user's cached information files are deleted (errors ignored).
    void fireOnRemovedUser(const QString &ALoginName, const TUserContext &context) const;
    // The same in the folders of the process-wide last login.
    void fireOnRemovedUser(const QString &ALoginName) const;
    // OnLoginStateChanged follows.
    void fireOnRegResult(const QString &ALoginName, TZamtrelRegResultType RegResultType,
                         const QString &ResultMessage) const;
    // OnLoginStateChanged follows.
    void fireOnRegFailed(const std::exception &E) const;

    QObject *eventSender() const { return m_sender; }

private:
    QObject *m_sender;
};

// The user-facing text of an exception passed to OnLoginFailed or OnRegFailed.
QString exceptionText(const std::exception &E);
