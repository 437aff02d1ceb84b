#pragma once

#include <QString>

#include <cstdint>
#include <utility>

// An incoming chat file offer, made by the receiving file transmitter when the offer arrives and handed to
// OnGettedSendFileRequest.
class TSendFileRequestInfo
{
public:
    TSendFileRequestInfo(QString LoginName, uint8_t FileKind, uint32_t OppositeID, qint64 FileSize, QString FileName,
                         QString FileKey, QString ThumbnailFile)
        : LoginName(std::move(LoginName))
        , FileKind(FileKind)
        , OppositeID(OppositeID)
        , FileSize(FileSize)
        , FileName(std::move(FileName))
        , FileKey(std::move(FileKey))
        , ThumbnailFile(std::move(ThumbnailFile))
    {
    }

    QString LoginName;       // the offering user
    uint8_t FileKind = 0;    // 0 ordinary file, 1 face picture
    uint32_t OppositeID = 0; // the sender's transmitter id
    qint64 FileSize = 0;     // bytes
    QString FileName;        // without folder
    QString FileKey;         // 32 lower-case hex digits identifying the file
    QString ThumbnailFile;   // the received preview picture; empty when the offer had none
};
