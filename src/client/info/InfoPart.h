#pragma once

#include "base/Registration.h"
#include "client/core/ZamtrelClient.h"
#include "client/download/DownFile.h"
#include "client/info/ExInformation.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <functional>

class TUserDirectory;
class TZamtrelUser;
class IZamtrelChatHost;

// What the client learns about users besides the lists: basic information, display name and signature, media
// capabilities, the offline automatic answer, extended information and head images (downloaded from the web
// address the server named at login), and the icons of web tabs.
class TZamtrelInfoPart : public TZamtrelClientPart
{
public:
    TZamtrelInfoPart(TZamtrelClient &client, TUserDirectory &users, IZamtrelChatHost &userHost);
    ~TZamtrelInfoPart() override;

    // Sends nothing unless logged in and connected. Explicit: a view asks (the client itself asks with false).
    void RequestUserInformation(const QString &LoginName, bool Explicit);
    // The user's offline automatic answer.
    void RequestUserInformations(const QString &LoginName);
    // Nothing when the information already came; Force asks whatever version the server holds.
    void RequestUserExInformation(const QString &LoginName, bool Force);
    // Sends the own extended information when any value differs from the own user's; the own user is not changed.
    void ModifyUserExInformation(const TZamtrelUserExInformation &info);
    void ResetHeadImage();
    // The head-image transfer over the server link belongs to the transfers: they set HeadImageUploader and call
    // HeadImageUploaded when the server has the file.
    void UploadHeadImage(const QString &FileName);
    std::function<void(const QString &fileName, const QString &ownLogin)> HeadImageUploader;
    void HeadImageUploaded(const QString &FileName);
    // Downloads the user's head image when its file is missing.
    void RequestHeadImage(const QString &LoginName);
    // A web-tab icon into the download folder, when it is not there yet (OnDownloadFile when it came).
    void DownloadIcon(const QString &FileName);

    // Frame handlers (payload only).
    void HandleUserInformation(const QByteArray &payload);
    void HandleHeadImageChanged(const QByteArray &payload);
    void HandleUserInfoChanged(const QByteArray &payload);
    void HandleMediaCapabilities(const QByteArray &payload);
    void HandleOfflineAutoResponse(const QByteArray &payload);
    void HandleExInformation(const QByteArray &payload);
    void HandleExInformationChanged(const QByteArray &payload);

    // For tests: the head-image and icon downloaders.
    TDownFile &HeadImageDownloader() { return m_headImages; }
    TDownFile &FileDownloader() { return m_files; }

private:
    void checkLogined() const { client.CheckLogined(); }
    void fireInformationReady(TZamtrelUser *user);
    void fireHeadImageReady(TZamtrelUser *user);
    void saveBasicCache(const TZamtrelUser &user);
    void requestHeadImageWhenMissing(TZamtrelUser *user);
    void headImageDownloaded(const QString &fileName, bool success);
    void iconDownloaded(const QString &fileName, bool success);

    TUserDirectory &m_users;
    IZamtrelChatHost &m_userHost;
    TDownFile m_headImages;
    TDownFile m_files;
    QSet<QString> m_pendingHeadImages;
    zam::Registrations m_frameHandlers;
};
