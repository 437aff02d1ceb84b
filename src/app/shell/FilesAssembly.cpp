/*
 * Serves the chat windows' file needs from the program's live objects: the option store, the login
 * answer and the parts attached to the client. Options are gathered afresh at each call, whereas
 * the file node's configuration is kept once it has been read. Client, store and notices are held
 * by reference and must outlive this object. Standard exceptions while saving or sending are
 * logged and go no further.
 */
#include "app/shell/FilesAssembly.h"

#include "app/chat/files/TeamUploadMission.h"
#include "app/settings/OptionsStore.h"
#include "app/shell/ShellLogging.h"
#include "client/assembly/ProtocolParts.h"
#include "client/core/ZamtrelClient.h"
#include "client/core/ZamtrelLogin.h"
#include "client/messages/ServerRequestsPart.h"
#include "client/transfer/TransferParts.h"

#include <algorithm>
#include <exception>

namespace zam::app {

FilesAssembly::FilesAssembly(TZamtrelClient &client, TOptionsStore &options, IUserNotices &notices,
                             std::function<void(const QString &login)> openChat)
    : m_client(client)
    , m_options(options)
    , m_notices(notices)
    , m_openChat(std::move(openChat))
{
}

// The server's limit is capped at 1048576 MB (1 << 20) before the cast so that it fits an int: 500
// stays 500, 4000000000 becomes 1048576.
TFileRoadOptions FilesAssembly::Options() const
{
    TFileRoadOptions o;
    o.ConfirmSendOfflineFile = m_options.Defaults.ConfirmSendOfflineFile;
    o.ScanVirus = m_options.ReceiveFile.ScanVirus;
    o.ScanVirusProgram = m_options.ReceiveFile.ScanVirusProgram;
    // The server's largest offline file, as the login answer gave it (0: no limit and no question).
    o.OfflineLimitMB = int(std::min<uint32_t>(m_client.LoginPart().MaxSendFileSizeMB, 1u << 20));
    // Without a positive number of days the default in TFileRoadOptions stands.
    if (const int days = m_client.LoginPart().OfflineFileKeepDays; days > 0)
        o.OfflineKeepDays = days;
    return o;
}

void FilesAssembly::SetConfirmSendOfflineFile(bool on)
{
    // The new value counts for the running program even if saving it throws.
    m_options.Defaults.ConfirmSendOfflineFile = on;
    try {
        m_options.SaveDefaults();
    } catch (const std::exception &e) {
        qCWarning(lcShell) << "offline question setting not saved:" << e.what();
    }
}

std::optional<TFileNodeConfig> FilesAssembly::FileNode() const
{
    // Read when a window first needs it, and again while it is missing or broken (it may be put in place while the
    // program runs); once read it stands.
    if (!m_node.Config) {
        m_node = LoadFileNodeConfig(FileNodeConfigPath());
        // A failing read is repeated at each call, but the same error in a row is logged once.
        if (!m_node.Config && m_node.Error != m_lastError)
            qCInfo(lcShell) << "offline files off:" << m_node.Error;
        m_lastError = m_node.Error;
    }
    return m_node.Config;
}

void FilesAssembly::SendCustomMessage(const QString &receiver, const QString &second, const QString &content)
{
    TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client);
    if (!parts)
        return;
    try {
        parts->ServerRequests().SendCustomMessage(receiver, second, content);
    } catch (const std::exception &e) {
        qCInfo(lcShell) << "custom message not sent:" << e.what();
    }
}

// Null while the client has no transfer parts, so callers must check; otherwise they own the new
// transport.
std::unique_ptr<disk::ITeamUploadTransport> FilesAssembly::TeamUpload()
{
    TZamtrelTransferParts *parts = TZamtrelTransferParts::Of(m_client);
    if (!parts)
        return nullptr;
    return std::make_unique<disk::ServerStreamTeamUpload>(parts->Streams());
}

void FilesAssembly::OpenChat(const QString &loginName)
{
    if (m_openChat)
        m_openChat(loginName);
}

} // namespace zam::app
