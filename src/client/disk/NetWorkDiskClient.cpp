/*
 * Runs one network-disk session: Login() connects on a thread of its own and reports back to the
 * main thread, where the server's answer opens the session. Requests go out as frames and leave
 * the cached tree alone; the answers come back through processReceived() and dispatch() to
 * handlers that update the tree, the current folder and the used space, then fire events. A
 * request that sends a frame does nothing until the login has succeeded. Uploads share the link
 * and are driven through the factory, while downloads run beside it over HTTP. A polling timer
 * ends a login without an answer, sends heartbeats, and drops a silent link and idle uploads.
 */
#include "client/disk/NetWorkDiskClient.h"

#include "base/Gbk.h"
#include "base/Logging.h"
#include "base/MainThread.h"
#include "base/TickClock.h"
#include "client/disk/NetWorkDiskDownloader.h"
#include "client/disk/NetWorkDiskProtocol.h"
#include "client/net/SocketException.h"

#include <QtEndian>

namespace zam::disk {

namespace {

// Decides which frames processReceived() hands to dispatch(). A new command needs an entry both
// here and in dispatch(); without the one here, its first frame makes the whole input be dropped.
bool knownCommand(uint8_t cmd)
{
    switch (cmd) {
    case cmdLogin:
    case cmdList:
    case cmdDelete:
    case cmdNewDirectory:
    case cmdRename:
    case cmdUploadOffer:
    case cmdUsedSpace:
    case cmdNoSpace:
    case cmdDataBlock:
    case cmdBlockAck:
    case cmdHeartbeat:
        return true;
    default:
        return false;
    }
}

// A node the server names as a child must not carry the id of the folder it goes into or of one above it: it would
// shadow that folder in every lookup by id.
bool idAbove(const TZamtrelNetWorkDiskDirectory *dir, uint32_t id)
{
    // The walk starts at the folder itself and ends past the root, whose Parent is null. For
    // folder 7 inside folder 3, ids 7 and 3 give true and an unrelated 9 gives false.
    for (; dir; dir = dir->Parent) {
        if (dir->Id == id)
            return true;
    }
    return false;
}

// Milliseconds between calls of check(). It bounds how late a login time-out is noticed; the other
// checks are thinned out there to one per CheckInterval, about every twentieth call.
constexpr int TimerInterval = 50;

} // namespace

QString TZamtrelNetWorkDiskClient::loginTimedOutText()
{
    return QStringLiteral("等待服务器响应超时");
}

QString TZamtrelNetWorkDiskClient::linkClosedText()
{
    return QStringLiteral("连接已断开");
}

TZamtrelNetWorkDiskClient::TZamtrelNetWorkDiskClient(QObject *parent)
    : QObject(parent)
    , m_current(m_tree.Root())
{
    // A whole frame (up to 64 KiB) must fit in the receive buffer before it can be taken.
    m_link.SetReceiveBufferSize(4 * MaxFrameSize);
    // Every frame of the link is handled on the main thread: it is read there too, one wake-up per arrival instead
    // of two (an upload waits for the acknowledgement of each block before it sends the next).
    m_link.SetReadOnMainThread(true);
    // Runs on the connect thread, hence the atomic tick. m_loginFrame can be read without a lock
    // because Login() fills it before starting the thread and joins the former thread before
    // changing it.
    m_link.OnConnect = [this](TBlockingTCPClient *link) {
        // The wait for the answer counts from here, before the login frame leaves.
        m_connectedTick = GetTickCount();
        link->Send(m_loginFrame);
    };
    m_link.OnDisconnect = [this](TBlockingTCPClient *) { linkClosed(); };
    m_link.OnReceive = [this](TBlockingTCPClient *, TBlockingTCPClientRecvThread *recv, int) { processReceived(recv); };
    // Whatever is sent on the link, upload blocks included, postpones the next heartbeat, since
    // check() measures from this tick.
    m_link.OnSended = [this](TBlockingTCPClient *, int) { m_lastSendTick = GetTickCount(); };
    m_timer.setInterval(TimerInterval);
    connect(&m_timer, &QTimer::timeout, this, [this] { check(); });
}

TZamtrelNetWorkDiskClient::~TZamtrelNetWorkDiskClient()
{
    // The timer and the callbacks go first, so that closing the link cannot run linkClosed() and
    // fire events at the owner of a half-destroyed client.
    m_timer.stop();
    m_link.OnDisconnect = nullptr;
    m_link.OnReceive = nullptr;
    m_link.Disconnect();
    joinConnectThread();
    // The connect thread may have brought the link up after the earlier Disconnect. Once it is
    // joined, nothing here can open the link again, so this close is final.
    m_link.Disconnect();
    m_uploads.clear();
    m_downloads.clear();
}

void TZamtrelNetWorkDiskClient::joinConnectThread()
{
    // Login() relies on this before it assigns m_connectThread: overwriting or destroying a
    // std::thread that is still joinable terminates the program.
    if (!m_connectThread.joinable())
        return;
    // A connect still in progress is broken off so the join does not wait for it.
    m_link.Disconnect();
    m_connectThread.join();
}

void TZamtrelNetWorkDiskClient::send(const QByteArray &frame)
{
    if (!frame.isEmpty())
        m_link.Send(frame);
}

void TZamtrelNetWorkDiskClient::Login(const QString &userName, const QString &password)
{
    // Drop the former link first, so its end is not taken for the end of this login.
    m_loggingIn = false;
    m_awaitingAnswer = false;
    joinConnectThread();
    m_link.Disconnect();

    // The same user logging in again keeps the cached tree and the current folder; "Anna" and
    // "anna" count as the same user. For another user m_current must follow the reset, or it would
    // still point into the former tree.
    if (userName.compare(m_userName, Qt::CaseInsensitive) != 0) {
        m_tree.Reset();
        m_current = m_tree.Root();
    }
    m_userName = userName;
    m_password = password;
    m_loginFrame = LoginFrame(InternalVersion, userName, password);
    m_loggedIn = false;
    m_loggingIn = true;
    fire(OnConnectStateChanged);

    // Numbers this attempt so a late report can be told from a current one: if attempt 1 has
    // queued its result when attempt 2 starts, the lambda finds serial 1 against m_loginSerial 2
    // and does nothing.
    const uint64_t serial = ++m_loginSerial;
    m_timer.start();
    m_connectThread = std::thread([this, serial] {
        QString error;
        try {
            m_link.Connect(true);
        } catch (const Exception &e) {
            error = e.message();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        // Covers a connect that returned without throwing but left no link, and an exception whose
        // message is empty. Otherwise connectDone() would take the empty text for success.
        if (error.isEmpty() && !m_link.Connected())
            error = linkClosedText();
        // connectDone() changes flags, stops the timer and fires events, all of which belong to
        // the main thread.
        runOnMainThread(
            [this, serial, error] {
                if (serial == m_loginSerial)
                    connectDone(error);
            },
            this);
    });
}

void TZamtrelNetWorkDiskClient::connectDone(const QString &error)
{
    // The server's answer can be handled before this queued report runs. The login is then already
    // settled, and m_awaitingAnswer must not be switched on again.
    if (!m_loggingIn)
        return;
    if (!error.isEmpty()) {
        qCInfo(lcClient) << "network disk: connect failed:" << error;
        m_link.Disconnect();
        loginFailed(error);
        return;
    }
    // From here check() applies LoginTimeout, measured from m_connectedTick and not from this
    // moment, so a delay in the main thread's queue does not lengthen the wait.
    m_awaitingAnswer = true;
}

void TZamtrelNetWorkDiskClient::loginFailed(const QString &error)
{
    // Flags and timer are settled before the events, so a handler of OnLoginFailed can call
    // Login() at once without its new state or timer being undone here.
    m_awaitingAnswer = false;
    m_loggedIn = false;
    m_loggingIn = false;
    m_timer.stop();
    fire(OnConnectStateChanged);
    if (OnLoginFailed)
        OnLoginFailed(this, error);
}

void TZamtrelNetWorkDiskClient::ReloadRoot()
{
    // The cache is emptied even when not logged in; in that case OpenDirectory() sends no request
    // and the root stays empty.
    m_tree.Reset();
    m_current = m_tree.Root();
    OpenDirectory(m_current);
}

void TZamtrelNetWorkDiskClient::OpenDirectory(TZamtrelNetWorkDiskDirectory *dir)
{
    if (!m_loggedIn || !dir)
        return;
    // A cached folder is shown at once and the event fires before this call returns. For any other
    // folder m_current stays as it is until handleListing() has the last page, so callers must
    // wait for OnDirectoryListReady.
    if (dir->Listed) {
        setCurrent(dir);
        fire(OnDirectoryListReady);
    } else {
        send(ListFrame(dir->Id));
    }
}

void TZamtrelNetWorkDiskClient::NewDirectory(const QString &name)
{
    if (m_loggedIn)
        send(NewDirectoryFrame(m_current->Id, name));
}

void TZamtrelNetWorkDiskClient::Rename(uint8_t kind, uint32_t id, const QString &newName)
{
    // Kind 0 means a folder and any other value a file, as handleRename() reads the answer. The
    // cached name changes only when that answer arrives.
    if (m_loggedIn)
        send(RenameFrame(kind, id, newName));
}

void TZamtrelNetWorkDiskClient::Delete(const QString &list)
{
    if (!m_loggedIn)
        return;
    // A long list may need several frames. Each answer is handled by itself, so OnDeleteResult can
    // fire more than once for one call.
    for (const QByteArray &frame : DeleteFrames(list))
        send(frame);
}

void TZamtrelNetWorkDiskClient::RequestUsedSpaceSize()
{
    if (m_loggedIn)
        send(MakeFrame(cmdUsedSpace, {}));
}

void TZamtrelNetWorkDiskClient::UploadFile(const QString &fileName, uint32_t directoryId, const QString &missionId)
{
    if (!m_loggedIn || !m_uploadFactory)
        return;
    std::unique_ptr<INetWorkDiskUpload> upload =
        m_uploadFactory->CreateUpload(m_link, fileName, directoryId, missionId);
    // The factory may decline by returning null; no event tells the caller.
    if (!upload)
        return;
    upload->OnCompleted = [this](INetWorkDiskUpload *u) { handleUploadCompleted(u); };
    upload->OnAborted = [this](INetWorkDiskUpload *u) {
        // An upload that ends by itself (its file could not be read) goes at once, not after the idle time.
        freeUpload(u);
        // The upload can still be asked for its mission id, because freeUpload() only takes it off
        // the list and leaves its destruction to a queued event.
        if (OnUploadFileAborted)
            OnUploadFileAborted(this, u->MissionID());
    };
    upload->OnProgress = [this](INetWorkDiskUpload *u, qint64 position) {
        if (OnUploadingFile)
            OnUploadingFile(this, u, position);
    };
    m_uploads.push_back(std::move(upload));
}

void TZamtrelNetWorkDiskClient::freeUpload(INetWorkDiskUpload *upload)
{
    // An upload that is no longer listed is ignored. This lets callers run Cancel() and then
    // freeUpload() even if the cancel has already led here through OnAborted.
    auto it = std::find_if(m_uploads.begin(), m_uploads.end(), [upload](const auto &u) { return u.get() == upload; });
    if (it == m_uploads.end())
        return;
    // Freed after the current event: the upload may be the one calling.
    std::shared_ptr<INetWorkDiskUpload> gone(std::move(*it));
    m_uploads.erase(it);
    // The empty lambda exists to hold the last reference; the upload is destroyed when the event
    // loop lets go of it.
    QMetaObject::invokeMethod(
        this, [gone] {}, Qt::QueuedConnection);
}

void TZamtrelNetWorkDiskClient::CancelUpload(const QString &missionId)
{
    // The matches are collected first because freeUpload() erases from m_uploads, which would
    // break a loop over it. The collected pointers stay valid because destruction is deferred.
    std::vector<INetWorkDiskUpload *> hits;
    for (const auto &u : m_uploads) {
        if (u->MissionID() == missionId)
            hits.push_back(u.get());
    }
    for (INetWorkDiskUpload *u : hits) {
        u->Cancel();
        freeUpload(u);
    }
}

void TZamtrelNetWorkDiskClient::cancelUploads()
{
    std::vector<INetWorkDiskUpload *> all;
    for (const auto &u : m_uploads)
        all.push_back(u.get());
    for (INetWorkDiskUpload *u : all) {
        u->Cancel();
        freeUpload(u);
    }
}

void TZamtrelNetWorkDiskClient::DownloadFile(uint32_t fileId, const QString &fileName)
{
    // An earlier download is not stopped: it keeps running in m_downloads, and the new one becomes
    // the one that FileDownloader() returns and CancelDownload() acts on.
    auto d = std::make_unique<TZamtrelNWDFileDownloader>(fileId, fileName, DownloadUrl(m_downloadBaseUrl, fileId),
                                                         m_link.Proxy());
    d->OnTransmitting = [this](TZamtrelNWDFileDownloader *x) {
        if (OnDownloadFileTransmitting)
            OnDownloadFileTransmitting(this, x);
    };
    d->OnFinished = [this](TZamtrelNWDFileDownloader *x, bool ok) { downloadFinished(x, ok); };
    m_downloader = d.get();
    m_downloads.push_back(std::move(d));
    m_downloader->Start();
}

bool TZamtrelNetWorkDiskClient::DownloadFileTo(uint32_t fileId, const QString &folder)
{
    const TZamtrelNetWorkDiskFile *file = m_tree.FindFile(fileId);
    if (!file)
        return false;
    // The name came from the server, so it has to pass SafeLocalPath() before it becomes part of a
    // local path; an empty result is a refusal.
    const QString path = SafeLocalPath(folder, file->Name);
    if (path.isEmpty()) {
        qCWarning(lcClient) << "network disk: refused to save a file under the name" << file->Name;
        return false;
    }
    DownloadFile(fileId, path);
    return true;
}

void TZamtrelNetWorkDiskClient::downloadFinished(TZamtrelNWDFileDownloader *d, bool ok)
{
    // An older download that finishes must not clear the pointer to a newer one. It is cleared
    // before the event, so a handler can start the next download and have it stay current.
    if (m_downloader == d)
        m_downloader = nullptr;
    const auto &event = ok ? OnDownloadFileCompleted : OnDownloadFileAborted;
    if (event)
        event(this, d);
    // Freed after this event: the downloader's own completion is still on the stack.
    QMetaObject::invokeMethod(
        this, [this, d] { std::erase_if(m_downloads, [d](const auto &x) { return x.get() == d; }); },
        Qt::QueuedConnection);
}

void TZamtrelNetWorkDiskClient::CancelDownload()
{
    if (!m_downloader)
        return;
    // The object itself stays in m_downloads; downloadFinished() is what takes it out.
    m_downloader->Cancel();
    m_downloader = nullptr;
}

void TZamtrelNetWorkDiskClient::Disconnect()
{
    if (!m_link.Connected())
        return;
    // Uploads are cancelled while the link is still up. The session flags are not touched here:
    // linkClosed() resets them when the link reports its end.
    cancelUploads();
    m_link.Disconnect();
}

void TZamtrelNetWorkDiskClient::setCurrent(TZamtrelNetWorkDiskDirectory *dir)
{
    // Null stands for the root, so m_current always has a folder to point to.
    m_current = dir ? dir : m_tree.Root();
}

void TZamtrelNetWorkDiskClient::leaveSubtree(TZamtrelNetWorkDiskDirectory *dir)
{
    if (dir->Contains(m_current))
        m_current = dir;
}

// ---- receiving -----------------------------------------------------------------------------------------------------

void TZamtrelNetWorkDiskClient::processReceived(TBlockingTCPClientRecvThread *recv)
{
    // Takes every complete frame that has arrived. The attachment is tested again for each one
    // because a handler may have closed the link in the meantime.
    while (recv->isAttached() && recv->Available() >= FrameHeaderSize) {
        const auto *head = reinterpret_cast<const uchar *>(recv->data());
        // The header is a command byte followed by a little-endian 16-bit length that counts the
        // header too. Length bytes 00 90 give 36864; read as signed they would give -28672.
        const uint8_t cmd = head[0];
        // Unsigned: a long listing page must not turn into a negative length.
        const int length = qFromLittleEndian<uint16_t>(head + 1);
        if (length < FrameHeaderSize || !knownCommand(cmd)) {
            qCWarning(lcClient) << "network disk: unknown frame" << cmd << length << "- input dropped";
            // Frames carry no marker between them, so after a bad header there is no telling where
            // the next one starts, and everything buffered has to go.
            recv->consume(recv->Available());
            break;
        }
        // The rest of the frame is still on its way. Nothing is consumed, and the next arrival
        // starts again at this header.
        if (length > recv->Available())
            break;
        // The payload is copied out before consume() gives up the bytes, and the frame is consumed
        // before dispatch so that it is off the buffer whatever the handler does.
        const QByteArray payload(recv->data() + FrameHeaderSize, length - FrameHeaderSize);
        recv->consume(length);
        dispatch(cmd, payload);
    }
    // Any arrival counts as a sign of life, even part of a frame, so a large frame trickling in
    // does not run into ReplyTimeout.
    if (m_watching)
        m_lastReplyTick = GetTickCount();
}

void TZamtrelNetWorkDiskClient::dispatch(uint8_t cmd, const QByteArray &payload)
{
    switch (cmd) {
    case cmdLogin:
        handleLoginAnswer(payload);
        break;
    case cmdList:
        handleListing(payload);
        break;
    case cmdDelete:
        handleDeleteAnswer(payload);
        break;
    case cmdNewDirectory:
        handleNewDirectory(payload);
        break;
    case cmdRename:
        handleRename(payload);
        break;
    case cmdUsedSpace:
    case cmdNoSpace: {
        PayloadReader r(payload);
        const qint64 used = qint64(r.u64());
        // A payload too short for the figure leaves the used space as it was and fires nothing.
        if (!r.ok())
            break;
        m_usedSpace = used;
        fire(cmd == cmdUsedSpace ? OnGettedUsedSpaceSize : OnNoSpace);
        break;
    }
    // Upload frames are passed on unparsed; without a factory they are dropped.
    case cmdUploadOffer:
        if (m_uploadFactory)
            m_uploadFactory->HandleUploadAnswer(payload);
        break;
    case cmdDataBlock:
        if (m_uploadFactory)
            m_uploadFactory->HandleDataBlock(payload);
        break;
    case cmdBlockAck:
        if (m_uploadFactory)
            m_uploadFactory->HandleBlockAck(payload);
        break;
    case cmdHeartbeat:
        // The time from sending the last heartbeat to its answer: sent at tick 120000 and answered
        // at 120045, the delay is 45 ms.
        m_heartbeatDelay = tickDiff(m_lastHeartbeatTick, GetTickCount());
        m_lastReplyTick = GetTickCount();
        break;
    }
}

void TZamtrelNetWorkDiskClient::handleLoginAnswer(const QByteArray &payload)
{
    // Ignores an answer that comes after the login has timed out, and a second answer to the same
    // login.
    if (!m_loggingIn)
        return;
    m_awaitingAnswer = false;
    const std::optional<LoginAnswer> answer = ParseLoginAnswer(payload);
    if (!answer) {
        // An answer we cannot read ends the login: going on would run on space figures and an address we never got.
        m_loggingIn = false;
        // m_loggingIn is already off, so a linkClosed() set off by this does not report the
        // failure a second time.
        m_link.Disconnect();
        loginFailed(QStringLiteral("服务器的登录应答无效"));
        return;
    }
    if (answer->result == 0) {
        m_totalSpace = answer->totalSpace;
        m_usedSpace = answer->usedSpace;
        m_downloadBaseUrl = answer->downloadBaseUrl;
        m_loggedIn = true;
        m_loggingIn = false;
        fire(OnConnectStateChanged);
        m_watching = true;
        // Both ticks must start now: left at zero or at the last session's values, they could make
        // the first check() see a reply time-out and disconnect.
        m_lastReplyTick = m_lastCheckTick = GetTickCount();
        m_timer.start();
    } else {
        m_loggedIn = false;
        m_loggingIn = false;
        m_link.Disconnect();
    }
    // A refusal by the server is reported here with its non-zero result and not through
    // OnLoginFailed, which is for logins that never got a readable answer.
    if (OnLoginResult)
        OnLoginResult(this, answer->result);
}

void TZamtrelNetWorkDiskClient::handleListing(const QByteArray &payload)
{
    const std::optional<ListingPage> page = ParseListingPage(payload);
    if (!page)
        return;
    TZamtrelNetWorkDiskDirectory *dir = m_tree.FindDirectory(page->id);
    if (!dir)
        return;
    // The root keeps its own ParentId, whatever the page says.
    if (dir->Parent)
        dir->ParentId = page->parentId;
    dir->Name = page->name;
    dir->Time = page->time;
    if (page->index == 1) {
        // Listed again from the start: the old content goes, and the view never stays inside it.
        dir->Listed = false;
        dir->PageBuffer.clear();
        dir->NextPage = 1;
        leaveSubtree(dir);
        // This must come after leaveSubtree(), or m_current could be left pointing at a freed
        // folder.
        m_tree.FreeContent(dir);
    }
    // Pages come in order, from 1 to the count; what they hold together stays bounded.
    if (page->index == 0 || page->index != dir->NextPage || page->index > page->count ||
        dir->PageBuffer.size() + page->text.size() > MaxListingBytes) {
        // Reports a broken listing once; the pages that still trail in find NextPage at 0 and are
        // dropped quietly.
        if (dir->NextPage != 0)
            qCWarning(lcClient) << "network disk: listing of folder" << page->id << "dropped at page" << page->index
                                << "of" << page->count;
        dir->PageBuffer = QByteArray();
        // 0 means that no listing is under way, and only a page 1 starts one. If page 3 of 3
        // arrives after page 1, NextPage is 2, so the listing is dropped here and a late page 2 is
        // refused as well.
        dir->NextPage = 0;
        return;
    }
    dir->PageBuffer.append(page->text);
    ++dir->NextPage;
    if (page->index != page->count)
        return;
    dir->NextPage = 0;
    // Parsing waits for the joined text, so a record or a multi-byte character cut by a page
    // boundary is whole again.
    const QByteArray text = std::exchange(dir->PageBuffer, {});
    for (const ListingRecord &rec : ParseListing(text)) {
        if (rec.isDirectory) {
            if (!idAbove(dir, rec.id))
                m_tree.AddDirectory(dir, rec.id, rec.name, rec.createTime);
        } else {
            m_tree.AddFile(dir, rec.id, rec.name, rec.size, rec.createTime, rec.modifyTime);
        }
    }
    // Only a complete listing is served from the cache later.
    dir->Listed = true;
    // The view moves to whichever folder finishes listing, even if another was opened after it was
    // requested.
    setCurrent(dir);
    fire(OnDirectoryListReady);
}

void TZamtrelNetWorkDiskClient::handleDeleteAnswer(const QByteArray &payload)
{
    const QString text = gbkDecode(payload);
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // Each line is a kind letter and a decimal id, such as "D12" or "F34". A line too short to
        // hold both is skipped, and trimming the id tolerates a carriage return at the end.
        if (line.size() < 2)
            continue;
        bool ok = false;
        const uint32_t id = line.mid(1).trimmed().toUInt(&ok);
        if (!ok)
            continue;
        if (line[0] == QLatin1Char('D')) {
            TZamtrelNetWorkDiskDirectory *dir = m_tree.FindDirectory(id);
            // The root and the folder on show (with the folders above it) stay.
            if (!dir || !dir->Parent || dir->Contains(m_current))
                continue;
            m_tree.FreeDirectory(dir);
        } else if (line[0] == QLatin1Char('F')) {
            if (TZamtrelNetWorkDiskFile *file = m_tree.FindFile(id)) {
                // The size has to be read before FreeFile() takes the node away.
                m_usedSpace -= file->Size;
                m_tree.FreeFile(file);
            }
        }
    }
    if (OnDeleteResult)
        OnDeleteResult(this, text);
}

void TZamtrelNetWorkDiskClient::handleNewDirectory(const QByteArray &payload)
{
    PayloadReader r(payload);
    const uint32_t parentId = r.u32();
    const uint32_t id = r.u32();
    const QString name = gbkDecode(r.rest());
    if (!r.ok())
        return;
    TZamtrelNetWorkDiskDirectory *parent = m_tree.FindDirectory(parentId);
    // The new folder can only be placed under a parent that is in the cache; otherwise the answer
    // is dropped without an event.
    if (!parent || idAbove(parent, id))
        return;
    TZamtrelNetWorkDiskDirectory *dir = m_tree.AddDirectory(parent, id, name, DateTimeNow());
    // One of two events fires: if another folder is on show, the view switches to the parent and
    // the list is announced as a whole; otherwise OnNewDirResult reports just the new entry.
    if (parent != m_current) {
        setCurrent(parent);
        fire(OnDirectoryListReady);
    } else if (OnNewDirResult) {
        OnNewDirResult(this, dir);
    }
}

void TZamtrelNetWorkDiskClient::handleRename(const QByteArray &payload)
{
    PayloadReader r(payload);
    const uint8_t kind = r.u8();
    const uint32_t id = r.u32();
    const QString name = gbkDecode(r.rest());
    if (!r.ok())
        return;
    if (kind == 0) {
        TZamtrelNetWorkDiskDirectory *dir = m_tree.FindDirectory(id);
        if (!dir)
            return;
        dir->Name = name;
        // The root has no parent to show; it is reported where it is.
        if (dir->Parent && dir->Parent != m_current) {
            setCurrent(dir->Parent);
            fire(OnDirectoryListReady);
        } else if (OnRenamedDir) {
            OnRenamedDir(this, dir);
        }
    } else {
        TZamtrelNetWorkDiskFile *file = m_tree.FindFile(id);
        if (!file)
            return;
        file->Name = name;
        file->ModifyTime = DateTimeNow();
        // As with new folders, a file renamed outside the folder on show switches the view to its
        // folder, and OnRenamedFile is not fired.
        if (file->Directory != m_current) {
            setCurrent(file->Directory);
            fire(OnDirectoryListReady);
        } else if (OnRenamedFile) {
            OnRenamedFile(this, file);
        }
    }
}

void TZamtrelNetWorkDiskClient::handleUploadCompleted(INetWorkDiskUpload *upload)
{
    const QString missionId = upload->MissionID();
    TZamtrelNetWorkDiskDirectory *dir = m_tree.FindDirectory(upload->DirectoryID());
    // The target folder may have left the cache during the upload. The upload is then released
    // without an event, and the used space stays as last known.
    if (!dir) {
        freeUpload(upload);
        return;
    }
    // An upload replaces a file of the same name, ignoring case, and the space follows: with 100
    // used, replacing a file of 30 by one of 50 gives 120. The loop must end right after
    // FreeFile(), which changes the list being walked.
    for (const auto &f : dir->Files) {
        if (f->Name.compare(upload->FileName(), Qt::CaseInsensitive) == 0) {
            m_usedSpace -= f->Size;
            m_tree.FreeFile(f.get());
            break;
        }
    }
    const TDateTime now = DateTimeNow();
    TZamtrelNetWorkDiskFile *file =
        m_tree.AddFile(dir, upload->FileID(), upload->FileName(), upload->FileSize(), now, now);
    m_usedSpace += file->Size;
    freeUpload(upload);
    // Unlike a rename or a new folder, an upload into another folder fires both events: the list
    // first, then OnUploadedFile.
    if (dir != m_current) {
        setCurrent(dir);
        fire(OnDirectoryListReady);
    }
    if (OnUploadedFile)
        OnUploadedFile(this, file, missionId);
}

// ---- link end and watchdog ----------------------------------------------------------------------------------------

void TZamtrelNetWorkDiskClient::linkClosed()
{
    // Remembered before the flags are cleared, because it decides whether this end is also a
    // failed login. In that case OnConnectStateChanged fires twice, here and in loginFailed().
    const bool waiting = m_loggingIn;
    CancelDownload();
    cancelUploads();
    m_loggedIn = false;
    m_loggingIn = false;
    m_awaitingAnswer = false;
    m_watching = false;
    m_timer.stop();
    fire(OnConnectStateChanged);
    if (waiting)
        loginFailed(linkClosedText());
}

void TZamtrelNetWorkDiskClient::check()
{
    const uint32_t now = GetTickCount();
    // Tested on every timer call, before the CheckInterval filter below. The flags are cleared
    // ahead of Disconnect() so that the failure is reported as a time-out and not as a closed
    // link.
    if (m_loggingIn && m_awaitingAnswer && tickDiff(m_connectedTick, now) >= LoginTimeout) {
        m_awaitingAnswer = false;
        m_loggingIn = false;
        m_link.Disconnect();
        loginFailed(loginTimedOutText());
        return;
    }
    if (!m_watching || !m_loggedIn || tickDiff(m_lastCheckTick, now) < CheckInterval)
        return;
    m_lastCheckTick = now;
    // Only a quiet link needs a heartbeat. With 30 s between them and 300 s allowed without a
    // reply, several go unanswered before the link is given up.
    if (tickDiff(m_lastSendTick, now) > HeartbeatInterval) {
        m_lastHeartbeatTick = now;
        send(MakeFrame(cmdHeartbeat, {}));
    }
    if (tickDiff(m_lastReplyTick, now) >= ReplyTimeout) {
        qCInfo(lcClient) << "network disk: no answer for" << ReplyTimeout / 1000 << "s, disconnecting";
        Disconnect();
        return;
    }
    // Idle uploads are collected first, since freeUpload() changes m_uploads. Each one has its own
    // activity tick, so a stalled upload goes while the others carry on.
    std::vector<INetWorkDiskUpload *> idle;
    for (const auto &u : m_uploads) {
        if (tickDiff(u->LastActiveTick(), now) > UploadIdleTimeout)
            idle.push_back(u.get());
    }
    for (INetWorkDiskUpload *u : idle) {
        u->Cancel();
        freeUpload(u);
    }
}

} // namespace zam::disk
