#pragma once

// The file road of the program for chat windows under test: options and the file node set by the test, boxes and
// questions through the fake notices, custom messages and opened chats recorded, a team upload that only records.

#include "app/chat/TalkingFormFiles.h"
#include "app/chat/files/TeamUploadMission.h"
#include "common/FakeUserNotices.h"

#include <stdexcept>

struct FakeTeamTransport : zam::app::disk::ITeamUploadTransport
{
    void Start(const QString &fileName, const QString &teamId) override
    {
        if (fail)
            throw std::runtime_error("refused");
        started = fileName + " > " + teamId;
        running = true;
    }
    bool Running() const override { return running; }
    qint64 FileSize() const override { return size; }
    uint32_t PeerId() const override { return 7; }
    void Stop() override { running = false; }
    QString started;
    bool fail = false;
    bool running = false;
    qint64 size = 0;
};

struct FakeFileRoad : zam::app::ITalkingFormFiles
{
    zam::app::TFileRoadOptions options;
    std::optional<zam::app::TFileNodeConfig> node;
    zam::test::FakeUserNotices notices;
    QStringList custom, chats;
    QList<bool> confirmSaved;
    FakeTeamTransport *lastTransport = nullptr;
    bool failUploads = false;

    zam::app::TFileRoadOptions Options() const override { return options; }
    void SetConfirmSendOfflineFile(bool on) override
    {
        options.ConfirmSendOfflineFile = on;
        confirmSaved << on;
    }
    zam::app::IUserNotices &Notices() override { return notices; }
    std::optional<zam::app::TFileNodeConfig> FileNode() const override { return node; }
    void SendCustomMessage(const QString &receiver, const QString &second, const QString &content) override
    {
        custom << receiver + ":" + second + ":" + content;
    }
    std::unique_ptr<zam::app::disk::ITeamUploadTransport> TeamUpload() override
    {
        auto t = std::make_unique<FakeTeamTransport>();
        t->fail = failUploads;
        lastTransport = t.get();
        return t;
    }
    void OpenChat(const QString &login) override { chats << login; }
};
