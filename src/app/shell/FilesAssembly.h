#pragma once

#include "app/chat/TalkingFormFiles.h"

#include <functional>

class TZamtrelClient;

// The chat windows' file road over the program: the options of the store (the offline question, the virus scanner),
// the message boxes, the file node of "OfflinefilesServerConfig.xml", custom messages and team uploads through the
// client.
namespace zam::app {

class TOptionsStore;

class FilesAssembly : public ITalkingFormFiles
{
public:
    FilesAssembly(TZamtrelClient &client, TOptionsStore &options, IUserNotices &notices,
                  std::function<void(const QString &login)> openChat);

    TFileRoadOptions Options() const override;
    void SetConfirmSendOfflineFile(bool on) override;
    IUserNotices &Notices() override { return m_notices; }
    std::optional<TFileNodeConfig> FileNode() const override;
    void SendCustomMessage(const QString &receiver, const QString &second, const QString &content) override;
    std::unique_ptr<disk::ITeamUploadTransport> TeamUpload() override;
    void OpenChat(const QString &loginName) override;

private:
    TZamtrelClient &m_client;
    TOptionsStore &m_options;
    IUserNotices &m_notices;
    std::function<void(const QString &)> m_openChat;
    // The machine-wide file of the file node, read on first need.
    mutable TFileNodeConfigResult m_node;
    mutable QString m_lastError;
};

} // namespace zam::app
