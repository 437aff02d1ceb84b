#pragma once

#include "base/MainThread.h"
#include "base/Registration.h"
#include "client/transfer/FolderList.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class IZamtrelPartHost;
class TZamtrelFolderFileTransmitter;

// One folder transfer on one side. The sender offers the tree's list to each receiver (224), and for each that
// accepts (221) and opens its box (219) walks the tree item by item over that pair's stream: a folder (218) waits
// for the receiver's 217, a file (216) travels as a block stream (or is answered 217 when skipped). The receiver
// makes every folder and file below ReceiveFolder, each name checked first. Everything runs on the main thread;
// the pairs live in the host's transmitter registry and are held here by id.
class TZamtrelFolderTransmitter
{
public:
    using Event = std::function<void(TZamtrelFolderTransmitter *Sender)>;
    using NameEvent = std::function<void(TZamtrelFolderTransmitter *Sender, const QString &LoginName)>;
    using PathEvent =
        std::function<void(TZamtrelFolderTransmitter *Sender, const QString &LoginName, const QString &RelativePath)>;
    using ProgressEvent = std::function<void(TZamtrelFolderTransmitter *Sender, const QString &LoginName,
                                             const QString &RelativePath, int Speed, int64_t Position, int64_t Size)>;
    using FileCompletedEvent = std::function<void(TZamtrelFolderTransmitter *Sender, const QString &LoginName,
                                                  const QString &RelativePath, int64_t Size)>;
    using ActionEvent =
        std::function<void(TZamtrelFolderTransmitter *Sender, const QString &FileName, uint8_t &Action)>;
    using CompletedEvent =
        std::function<void(TZamtrelFolderTransmitter *Sender, const QString &LoginName, int FailedCount)>;
    using MessageEvent = std::function<void(TZamtrelFolderTransmitter *Sender, const QString &LoginName,
                                            const QString &RelativePath, const QString &Message)>;

    // Choices of OnFileExists, OnDeleteFailed and OnOpenFailed (the dialogs' codes).
    enum Action : uint8_t {
        ActionNone = 0,
        ActionReplace = 1,    // exists: receive; the old file is replaced once the new one is whole
        ActionReplaceAll = 2, // the same for every later file of this pair, without asking again
        ActionSkip = 3,       // skip this item (217)
        ActionSkipAll = 4,
        ActionStop = 6, // stop this user's part
        ActionRetry = 7,
    };

    // No frame from the other side for this long between two items ends that user's part (a dialog may be open on
    // the other side while it decides what to do with an item).
    static constexpr uint32_t IdleTimeout = 60000;

    TZamtrelFolderTransmitter(IZamtrelPartHost &host, uint32_t folderId, bool isSender, QStringList receivers);
    ~TZamtrelFolderTransmitter();
    TZamtrelFolderTransmitter(const TZamtrelFolderTransmitter &) = delete;
    TZamtrelFolderTransmitter &operator=(const TZamtrelFolderTransmitter &) = delete;

    const uint32_t FolderID;
    const bool IsSender;
    // Sender: the receivers' login names; receiver: the sender's.
    const QStringList Receivers;
    uint32_t ItemCount = 0;
    QList<zam::transfer::TFolderNode> Nodes; // sender: the tree, in the order it is sent
    QString ReceiveFolder;                   // receiver: where the tree is made

    Event OnRequestsSended, OnCanceled;
    NameEvent OnRequestAccepted, OnRequestRefused, OnFinished, OnReady;
    PathEvent OnSendDirectory, OnReceiveFile;
    std::function<void(TZamtrelFolderTransmitter *Sender, const QString &RelativePath)> OnDirectoryCreated;
    ProgressEvent OnFileProgress;
    FileCompletedEvent OnFileCompleted;
    ActionEvent OnFileExists, OnDeleteFailed, OnOpenFailed;
    CompletedEvent OnFolderCompleted;
    // An item that did not arrive: a name from the other side refused, a file that failed or could not be put in
    // place. Reported for each such item, never skipped silently.
    MessageEvent OnItemFailed;
    // That user's part ended before the folder was complete (the link went, the user went offline, silence).
    std::function<void(TZamtrelFolderTransmitter *Sender, const QString &LoginName, const QString &Message)> OnFailed;

    // The whole tree's progress for one user.
    struct Progress
    {
        int items = 0;          // items sent or received so far
        int itemCount = 0;      // of the tree
        int64_t bytes = 0;      // file bytes through, the current file's included
        int64_t totalBytes = 0; // sender: of the whole tree; receiver: unknown (-1)
    };
    Progress ProgressOf(const QString &loginName) const;
    // Every user's part ended (completed, refused, gave up, failed or cancelled).
    bool Ended() const;
    bool Completed(const QString &loginName) const;
    uint32_t EndedTick() const { return m_endedTick; }

    // --- sender ---
    // The offer to every receiver: the list compressed, in pieces of 8192 bytes.
    void SendRequests();
    // The offer again to one receiver whose part ended without the folder (refused, cancelled, gave up, failed): its
    // part starts over. False when that receiver is not one of this transfer's or its part is open or completed.
    bool SendRequest(const QString &loginName);
    // A cancel to one receiver whose part is open: that part ends, the others go on. False when there is none open.
    bool SendCancel(const QString &loginName);
    // --- receiver ---
    // 221, then the pair and its box; 219 when the box is ready.
    void AcceptRequest();

    // --- frames from the other side (the part checked the folder id; name is the other party) ---
    void HandleAccepted(const QString &name);
    void HandleRefused(const QString &name);
    void HandleReady(const QString &name, uint32_t boxId, uint32_t pairId);
    void HandleItemDone(const QString &name);
    void HandleGaveUp(const QString &name);
    void HandleDirectoryItem(const QString &name, const QString &relativePath);
    void HandleFileItem(const QString &name, uint32_t pairId, int64_t size, const QString &relativePath);
    void HandleFolderCompleted(const QString &name, uint32_t failed);
    void HandleCanceled(const QString &name);

    // Drops every event handler (the part does it when the client goes: nothing is reported to holders that may be
    // gone already).
    void Silence();
    // Ends that user's part with OnFailed (main thread; the link went, the user went offline).
    void FailUser(const QString &name, const QString &message);
    // The idle watch and the pairs' progress (from the housekeeping).
    void CheckTimeouts(uint32_t now);
    void ReportProgress();
    // Items arriving on a pair's direct link come here (on the main thread).
    std::function<void(TZamtrelFolderTransmitter *, const QString &name, uint8_t code, const QByteArray &payload)>
        RouteBoxFrame;
    // Offer pieces and cancels go through here when set: a large folder's list must not flood the server link.
    std::function<void(const QByteArray &frame)> SendPaced;

private:
    struct Peer
    {
        QString login;
        uint32_t pair = 0;
        enum class State { Offered, Accepted, Ready, Completed, Ended } state = State::Offered;
        int current = -1; // sender: the node being sent
        QStringList failedItems;
        int localFailures = 0; // receiver: files that arrived but could not be put in place
        uint8_t openFailAction = ActionNone;
        uint8_t existsAction = ActionNone;
        QString relativePath, localPath;
        int64_t currentSize = 0;
        bool itemDone = true;
        int items = 0;
        int64_t bytes = 0;
        uint32_t lastActive = 0;
        zam::Registrations boxFrames;
    };

    Peer *peer(const QString &name);
    const Peer *peer(const QString &name) const;
    TZamtrelFolderFileTransmitter *pairOf(const Peer &p) const;
    TZamtrelFolderFileTransmitter *makePair(Peer &p, bool receiver);
    void freePair(Peer &p);
    void endPeer(Peer &p, Peer::State state);
    void sendFrame(const QByteArray &frame);
    void sendPaced(const QByteArray &frame);
    void listenOnBox(Peer &p, std::initializer_list<uint8_t> codes);
    // sender
    void sendNext(Peer &p);
    bool sendFile(Peer &p, const zam::transfer::TFolderNode &node);
    void fileSent(Peer &p);
    void fileFailed(Peer &p, const QString &message);
    // receiver
    void pairReady(Peer &p);
    void receiveFile(Peer &p, int64_t size);
    void fileReceived(Peer &p);
    void skipItem(Peer &p);
    void refuseItem(Peer &p, const QString &relativePath, const QString &reason);

    IZamtrelPartHost &m_host;
    std::map<QString, std::unique_ptr<Peer>> m_peers; // by lower-case login
    uint32_t m_endedTick = 0;
    zam::SyncGate m_gate;
};
