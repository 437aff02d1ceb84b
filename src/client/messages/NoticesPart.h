#pragma once

#include "base/Registration.h"
#include "client/core/ZamtrelClient.h"
#include "client/download/DownFile.h"
#include "client/messages/SystemRecords.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>

// The small exchanges that feed the main window: system messages and advertisement panels, unread counts and current
// notices, read receipts, the face-picture requests of the chat and the server's record of the last history backup.
class TZamtrelNoticesPart : public TZamtrelClientPart
{
public:
    explicit TZamtrelNoticesPart(TZamtrelClient &client);
    ~TZamtrelNoticesPart() override;

    // The three advertisement panels (the addresses may hold "[%LoginName%]" and "[%BranchID%]").
    bool AdVisible1 = false;
    QString AdUrl1;
    uint16_t AdSize1 = 0;
    bool AdVisible2 = false;
    QString AdUrl2;
    uint16_t AdSize2 = 0;
    bool AdVisible3 = false;
    QString AdUrl3;
    QString AdText3;
    // The server's record of the user's last history backup (empty: none).
    QString ServerHistoryBackup;
    QDateTime ServerHistoryBackupTime;

    // A system-message window of kind 2 closed, with that window's values.
    void SendSystemMessageRead(uint32_t A, uint32_t B, uint32_t C, const QString &Text, bool Flag);
    void SendGetNotReadMessageCount(uint8_t Kind);
    void SendNoticeMessage(const QString &Receiver, const QString &Text);
    // Asks the peer to send the face picture of that digest (32 hex digits; anything else is not sent).
    void PleaseSendFace(const QString &LoginName, const QString &FaceMD5Code);
    void RequestFaceDownload(const QString &LoginName, const QString &FaceCode);

    // The team-face downloader: its completions fire OnDownloadTeamFace.
    TDownFile &TeamFaceDownloader() { return m_teamFaces; }

    // Frame handlers (payload only).
    void HandleSystemMessage(const QByteArray &payload);
    void HandleAdvertisement(const QByteArray &payload);
    void HandleNotReadMessageCount(const QByteArray &payload);
    void HandleSystemNotices(const QByteArray &payload);
    void HandlePleaseSendFace(const QByteArray &payload);
    void HandleHistoryBackupRecord(const QByteArray &payload);

private:
    TDownFile m_teamFaces;
    zam::Registrations m_frameHandlers;
};
