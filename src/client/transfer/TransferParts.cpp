/*
 * Ties the file, folder and server stream parts of one client together. Sending passes a login
 * check and goes to the part concerned; a user going offline, a lost connection and a logout all
 * end in failTransfers, where an empty name stands for everyone. The object belongs to the client
 * it is attached to, and Of finds it there again.
 */
#include "client/transfer/TransferParts.h"

#include "client/core/ZamtrelChatPart.h"
#include "client/transfer/FileTransferPart.h"
#include "client/transfer/FolderTransferPart.h"
#include "client/transfer/PtoPFileTransmitter.h"
#include "client/transfer/ResponsionPart.h"

TZamtrelTransferParts &TZamtrelTransferParts::Attach(TZamtrelClient &client)
{
    // The cast relies on AdoptPart handing back the very part it was given.
    return static_cast<TZamtrelTransferParts &>(*client.AdoptPart(std::make_unique<TZamtrelTransferParts>(client)));
}

TZamtrelTransferParts *TZamtrelTransferParts::Of(const TZamtrelClient &client)
{
    return client.FindPart<TZamtrelTransferParts>();
}

TZamtrelTransferParts::TZamtrelTransferParts(TZamtrelClient &owner)
    : TZamtrelClientPart(owner)
    , m_files(std::make_unique<TFileTransferPart>(owner, owner.Commands()))
    , m_folders(std::make_unique<TFolderTransferPart>(owner, owner.Commands()))
    , m_streams(std::make_unique<TResponsionPart>(owner, owner.Commands()))
{
    // The callbacks capture this; the parts holding them are reset in the destructor, so they do
    // not outlive it.
    m_files->IsBlacklisted = [this](const QString &name) { return IsBlacklisted(name); };
    m_folders->IsBlacklisted = [this](const QString &name) { return IsBlacklisted(name); };
    // Before the core frees the user's boxes: the send threads stop first, then the boxes go.
    m_registrations +=
        owner.WatchUserOffline([this](const QString &name) { failTransfers(name, QStringLiteral("对方已离线")); });
}

TZamtrelTransferParts::~TZamtrelTransferParts()
{
    // The offline watch goes first, so it cannot reach failTransfers while the parts are being
    // reset. Folders go before files because folder pairs stream their blocks through the files
    // part.
    m_registrations.clear();
    m_folders.reset();
    m_files.reset();
    m_streams.reset();
}

bool TZamtrelTransferParts::IsBlacklisted(const QString &loginName) const
{
    return client.ChatPart().Core.Users.Blacklist.Contains(loginName);
}

TPtoPFileTransmitter *TZamtrelTransferParts::SendFile(const QString &loginName, const QString &fileName,
                                                      uint8_t fileKind)
{
    // Comes before the blacklist test, so a caller who is not logged in gets the exception rather
    // than a nil result.
    client.CheckLogined();
    if (IsBlacklisted(loginName))
        return nullptr;
    return m_files->SendFile(loginName, fileName, fileKind);
}

TZamtrelFolderTransmitter *TZamtrelTransferParts::SendFolder(const QString &loginName, const QString &folderPath)
{
    client.CheckLogined();
    return m_folders->SendFolder({loginName}, {folderPath});
}

void TZamtrelTransferParts::failTransfers(const QString &loginName, const QString &message)
{
    m_files->FailUser(loginName, message);
    m_folders->FailUser(loginName, message);
}

void TZamtrelTransferParts::StopConnectionThreads()
{
    // The client frees every transmitter next; each running one says first that it did not finish.
    failTransfers(QString(), QStringLiteral("连接已断开"));
}

void TZamtrelTransferParts::LoggingOut()
{
    failTransfers(QString(), QStringLiteral("已退出登录"));
}
