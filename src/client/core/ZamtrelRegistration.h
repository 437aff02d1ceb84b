#pragma once

#include "base/Registration.h"

#include "client/core/ZamtrelClient.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

// The logged-in user's permissions; the SMS quota fields are filled by the SMS-quota answer.
struct TUserPermission
{
    bool CanSendMobileSMS = false;
    bool CanSendSMS = false;
    int16_t GroupUserLimit = 0;
    bool CanStartBackup = false;
    uint8_t SMSQuotaPerDay = 0;
    uint8_t SMSQuotaMode = 0;
    uint32_t SMSSentCount = 0;
    uint32_t SMSRemainCount = 0;
};

// Registration with a check code, the server lists, the permissions, the web addresses and the request that makes a
// team conversation with given members.
class TZamtrelRegistration : public TZamtrelClientPart
{
public:
    explicit TZamtrelRegistration(TZamtrelClient &client);

    QString RegLoginName, RegPassword, RegDisplayName, RegWatchword;
    bool RegisterCodeReady = false;
    bool RegisterCodeIsText = false;
    QString RegisterCodeText;
    // The check-code picture, positioned at its start.
    QBuffer RegisterCodeImage;
    QString ServerListExtra;
    QString WebUrl, WebUrl2, WeatherUrl;
    bool HasCamera = false;
    bool HasMicrophone = false;
    TUserPermission Permission;

    void StartRegistration();
    void RegisterUser(const QString &ALoginName, const QString &APassword, const QString &ADisplayName,
                      const QString &AWatchword, const QString &ARegisterCode, uint8_t ASex);
    void CancelRegistration();
    void SendGetRegisterCode();
    void SendGetServerList();
    void RequestServerList();
    void SendGetWebUrl();
    void SendAddTeamUsers(const QString &TeamCaption, const QString &TextA, const QString &TextB,
                          const QStringList &LoginNames, bool FlagB, uint8_t FlagA);
    // Looks for camera and microphone; sends the media capabilities when logged in and connected.
    void DetectMediaDevices();
    // Sends the media capabilities (frame 28); a part may put its own sender here.
    std::function<void()> SendMediaCapabilities;
    // Frame 28: video when a camera is present and shared, audio when a microphone is present.
    QByteArray MediaCapabilitiesFrame() const;

    // A lost link ends the registration and forgets its check code.
    void ClearRegistrationState();

private:
    zam::Registrations m_frameHandlers;
    void handleRegisterCodeImage(const QByteArray &payload);
    void handleRegisterResult(const QByteArray &payload);
    void handleServerList(const QByteArray &payload);
    void handleServerList2(const QByteArray &payload);
    void handlePermissions(const QByteArray &payload);
    void handleWebUrl(const QByteArray &payload);
};
