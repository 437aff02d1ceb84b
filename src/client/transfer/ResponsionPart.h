#pragma once

#include "base/MainThread.h"
#include "base/Registration.h"

#include <QString>

#include <cstdint>
#include <functional>

class IZamtrelPartHost;
class TFileTransmitter;
class THeadImageTransmitter;
class TResponsionStreamTransmitter;
namespace zam {
class CommandIndex;
}

// The stop-and-wait streams with the messaging server: files the server offers ('$') land in the login's download
// folder, head images (17) in its head-image folder; our uploads go up the same way. The transmitters live in the
// host's registry; any idle for two minutes is freed.
class TResponsionPart
{
public:
    // Lives inside the client's lifetime: made after it, freed before it (it frees its transmitters on the way out).
    TResponsionPart(IZamtrelPartHost &host, zam::CommandIndex &commands);
    ~TResponsionPart();
    TResponsionPart(const TResponsionPart &) = delete;
    TResponsionPart &operator=(const TResponsionPart &) = delete;

    // Uploads; each raises its texts when the file cannot be sent.
    TFileTransmitter *UploadFile(const QString &path, uint8_t kind, const QString &serverPath);
    THeadImageTransmitter *UploadHeadImage(const QString &path);

    // A head image arrived (the user whose image it is, the cached file).
    std::function<void(const QString &loginName, const QString &file)> OnHeadImage;
    // A name from the server that would leave its folder, or a download that could not start: reported, not taken.
    std::function<void(const QString &name, const QString &reason)> OnRefused;

    void PurgeIdle();
    TResponsionStreamTransmitter *Find(uint32_t id) const;

private:
    uint32_t newId() const;
    TResponsionStreamTransmitter *byPeer(uint32_t peerId) const;
    void handleFileOffer(const QByteArray &payload);
    void handleFileAnswer(const QByteArray &payload);
    void handleHeadImageOffer(const QByteArray &payload);
    void handleHeadImageAnswer(const QByteArray &payload);
    void handleBlock(const QByteArray &payload);
    void handleAck(const QByteArray &payload);
    void refuse(const QString &name, const QString &reason);
    void freeLater(uint32_t id);

    IZamtrelPartHost &m_host;
    zam::Registrations m_registrations;
    zam::SyncGate m_gate;
};
