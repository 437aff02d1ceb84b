#pragma once

// The transfers of one client, as the application uses them. Attach them once to a client (the client owns them from
// then on) and reach them with Of(client):
//
//   auto &transfers = TZamtrelTransferParts::Attach(client);
//   TPtoPFileTransmitter *t = transfers.SendFile("bob", "/home/alice/report.pdf");       // a chat file
//   TZamtrelFolderTransmitter *f = transfers.SendFolder("bob", "/home/alice/photos");    // a folder tree
//
// Set the returned transmitter's events at once (they fire on the main thread, not before the next turn of the event
// loop). Incoming offers arrive through the client's OnGettedSendFileRequest / OnGettedSendFolderRequest; answer them
// with Files().AcceptFile / RefuseFile and Folders().AcceptFolder / RefuseFolder. Files() also carries the block
// streams of the folder pairs, Streams() the stop-and-wait streams with the server (head images, server files).
//
// A transfer whose other user goes offline, or that is under way when the connection to the server is lost or the
// user logs out, ends with its failure event (OnFailed of the file or folder transmitter) exactly once, before the
// client frees it.

#include "base/Registration.h"
#include "client/core/ZamtrelClient.h"

#include <memory>

class TFileTransferPart;
class TFolderTransferPart;
class TResponsionPart;
class TPtoPFileTransmitter;
class TZamtrelFolderTransmitter;

class TZamtrelTransferParts : public TZamtrelClientPart
{
public:
    static TZamtrelTransferParts &Attach(TZamtrelClient &client);
    // The parts attached to that client; nil when none were.
    static TZamtrelTransferParts *Of(const TZamtrelClient &client);

    explicit TZamtrelTransferParts(TZamtrelClient &client);
    ~TZamtrelTransferParts() override;

    TFileTransferPart &Files() { return *m_files; }
    TFolderTransferPart &Folders() { return *m_folders; }
    TResponsionPart &Streams() { return *m_streams; }

    // Offers a file (full path) to a user; kind 1 for a face picture (sent without preview). Nothing happens, and nil
    // comes back, when the user is on the own blacklist. Raises "必须先登录" when not logged in, "未能发送文件：…"
    // when the same file is already being sent to that user, and the file system's reason when it cannot be read.
    TPtoPFileTransmitter *SendFile(const QString &loginName, const QString &fileName, uint8_t fileKind = 0);
    // Offers a folder (full path) with everything below it to a user. Raises "必须先登录" when not logged in and
    // "文件夹“…”不存在" when there is no such folder.
    TZamtrelFolderTransmitter *SendFolder(const QString &loginName, const QString &folderPath);

    bool IsBlacklisted(const QString &loginName) const;

    void StopConnectionThreads() override;
    void LoggingOut() override;

private:
    // Every transfer with that user (empty: with anyone) ends with its failure event.
    void failTransfers(const QString &loginName, const QString &message);

    std::unique_ptr<TFileTransferPart> m_files;
    std::unique_ptr<TFolderTransferPart> m_folders;
    std::unique_ptr<TResponsionPart> m_streams;
    zam::Registrations m_registrations;
};
