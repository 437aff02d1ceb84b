#pragma once

// Everything the program sends to the group service, in one place: the main window, the chat windows and the team
// dialogs call these instead of composing frames. Each goes through the current group client (made at login and at
// each reconnection, so the sender asks for it at every call); while none exists, or its connection is down, a send
// does nothing. Pictures of lines travel beside the WebSocket, over the service's picture port (TGroupPictures).

#include "client/group/GroupPictures.h"
#include "client/group/GroupTypes.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TGroup;

class TWebGroupSender : public QObject
{
    Q_OBJECT

public:
    // The current group client, or nullptr while there is none.
    using TCurrentGroup = std::function<TGroup *()>;

    explicit TWebGroupSender(TCurrentGroup current, QObject *parent = nullptr);
    ~TWebGroupSender() override;

    // Where pictures go and come from: the service's host and picture port, and the received-faces folder. Until
    // this is called, lines carry no pictures and none are fetched.
    void SetPictureService(const QString &host, int imagePort, const QString &receivedFacesFolder);
    TGroupPictures *Pictures() const { return m_pictures.get(); }

    void SendWebGroupSubscribe();
    void SendWebGroupUnsubscribe();
    void RequestWebGroupInfo(const QString &GroupID);
    void SendWebGroupMemberAdd(const QString &GroupID, const QStringList &Users);
    // Users starts with the own user, as the chat window's invitation list does; the rest are invited.
    void SendWebGroupInvite(const QString &GroupID, const QStringList &Users);
    void SendWebGroupMemberRemove(const QString &GroupID, const QStringList &Users);
    void SendWebGroupMemberUpdate(const QString &GroupID, const QString &UserID, const QString &Alias);
    void SendWebGroupLeave(const QString &GroupID, const QString &UserID);
    void SendWebGroupRemove(const QString &GroupID);
    void SendWebGroupManagerAdd(const QString &GroupID, const QString &UserID);
    void SendWebGroupManagerRemove(const QString &GroupID, const QString &UserID);
    void SendWebGroupUpdate(const QString &GroupID, const QString &Intro, const QString &Notice, const QString &Name,
                            int Auth);
    // Asks to join a group. A group already in the own list is refused with the text to show ("... 已在群组列表中")
    // and nothing is sent; an empty result means it went out.
    QString SendWebGroupApply(const QString &GroupID, const QString &Message);
    void SendWebGroupApplyReply(const QString &GroupID, const QString &UserID, const QString &Message, int Result);
    void SendWebGroupSearch(const QString &Keyword, const QString &Name, const QString &GroupID,
                            const QString &Creator);

    struct SayResult
    {
        bool sent = false;
        // Picture files left out of the line, each with the reason (too large, no picture, unreadable).
        QStringList refused;
    };
    // A team line. Style: font name, size as decimal text, colour text and style text. Each picture file that is
    // acceptable goes with the line (its uppercase MD5 and its file name) and waits for the service to ask for it.
    SayResult SendWebGroupSay(const QString &GroupID, const QString &Text, const QStringList &Style,
                              const QStringList &PictureFiles = {});

    // The group client's "picture missing" (IWebGroupMainForm::UploadWebGroupFile): uploads it and, when the service
    // kept it, tells the members with "group.file". Done reports the outcome (may be empty).
    void UploadWebGroupFile(const QString &GroupID, const QString &FileName, const QString &Hash,
                            const TTempFileList &Pending, TGroupPictures::TDone Done = {});
    // The group client's "picture to fetch" (IWebGroupMainForm::DownloadWebGroupFile): the stored picture FileID
    // into the received-faces folder as LocalName (a bare name). Done gets the saved path, for the chat views'
    // waiting pictures.
    void DownloadWebGroupFile(const QString &FileID, const QString &LocalName, TGroupPictures::TDone Done = {});

private:
    TGroup *openGroup() const;
    void send(const QString &frame) const;

    TCurrentGroup m_current;
    std::unique_ptr<TGroupPictures> m_pictures;
};
