/*
 * Moves files and folders between the local disk and the network disk. The front of a queue is the
 * mission at work: ProcessUploadQueue or ProcessDownloadQueue marks it running and hands it to the
 * remote, and the client's events take it off and call the same method for the next. A folder
 * mission makes the remote open that folder, and OnDirectoryListReady then queues its content.
 * When a queue runs dry, closeUploads or closeDownloads returns to the parent folder and queues
 * the saved missions again. Both directions share the remote's current folder and the remembered
 * replace answer.
 */
#include "app/disk/DiskQueues.h"

#include "app/services/DiskTexts.h"
#include "app/services/SafeLocalNames.h"
#include "app/services/UserNotices.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <exception>

namespace zam::app::disk {

namespace {
const QString Waiting = QStringLiteral("队列中");
const QString Tip = QStringLiteral("提示");

// After a question this tells whether the mission asked about is still at the front; an empty
// queue counts as no. The caller stops when it is not, since its reference may point to a removed
// mission.
template <class List> bool frontIs(const List &list, const QString &id)
{
    return !list.empty() && list.front().id == id;
}

template <class List> auto findId(List &list, const QString &id)
{
    return std::find_if(list.begin(), list.end(), [&](const auto &m) { return m.id == id; });
}
} // namespace

DiskQueues::DiskQueues(IDiskRemote &remote, IDiskAsks &asks, IUserNotices &notices)
    : m_remote(remote)
    , m_asks(asks)
    , m_notices(notices)
{
}

qint64 DiskQueues::now() const
{
    return Now ? Now() : QDateTime::currentMSecsSinceEpoch();
}

void DiskQueues::changed()
{
    if (OnChanged)
        OnChanged();
}

// The saved stacks count too. A lone folder download is taken off the queue before its listing
// arrives and leaves one empty saved queue, which keeps this true meanwhile.
bool DiskQueues::Busy() const
{
    return !m_uploads.empty() || !m_downloads.empty() || !m_savedUploads.empty() || !m_savedDownloads.empty();
}

// Examples: "C:\Photos\" loses its end separator and gives "Photos", "C:\" becomes "C:" and gives
// "[C]", and "/" gives "[/]". A path without separators is returned whole, as lastIndexOf gives -1
// and mid starts at 0.
QString DiskQueues::FolderRemoteName(const QString &localPath)
{
    QString p = localPath;
    while (p.size() > 1 && (p.endsWith('/') || p.endsWith('\\')))
        p.chop(1);
    // A drive root ("C:" or "C:\") has no last part of its own.
    if (p.size() == 2 && p.at(1) == ':')
        return "[" + QString(p.at(0)) + "]";
    if (p == "/" || p.isEmpty())
        return "[/]";
    const int at = std::max(p.lastIndexOf('/'), p.lastIndexOf('\\'));
    return p.mid(at + 1);
}

// Built from kind, folder and path, so queuing the same path for the same folder again gives the
// same id: file "C:\a.txt" for folder 42 is "142C:\a.txt".
QString DiskQueues::UploadId(int kind, uint32_t dirId, const QString &path)
{
    return QString::number(kind) + QString::number(dirId) + path;
}

// A key is not split over two texts, so a text may pass 1024 by a part of its last key. With keys
// such as "F12345", 7 characters with the LF, 146 make 1022 and the 147th closes the text at 1029;
// the rest follows in later texts.
QStringList DiskQueues::DeleteBatches(const QStringList &keysFromLast)
{
    QStringList out;
    QString text;
    for (const QString &k : keysFromLast) {
        text += k + "\n";
        if (text.size() >= 1024) {
            out << text;
            text.clear();
        }
    }
    if (!text.isEmpty())
        out << text;
    return out;
}

// m_uploadIds holds the ids now in m_uploads; a removal from the queue must drop the id as well,
// or the same path would be refused from then on. Returns false for a duplicate, after a notice.
bool DiskQueues::AddUploadMission(int kind, uint32_t dirId, bool startNow, const QString &path)
{
    UploadMission m;
    m.kind = kind;
    m.dirId = dirId;
    m.path = path;
    m.id = UploadId(kind, dirId, path);
    m.caption = path;
    m.secondLine = Waiting;
    if (m_uploadIds.contains(m.id)) {
        m_notices.Information(Tip, path + " 已在任务队列中！");
        return false;
    }
    m_uploadIds << m.id;
    auto old = findId(m_uploads, m.id);
    if (old != m_uploads.end())
        *old = m;
    else
        m_uploads.push_back(m);
    changed();
    if (startNow)
        ProcessUploadQueue();
    return true;
}

void DiskQueues::AddDownloadMission(int kind, const QString &localFolder, uint32_t fileId, const QString &localFile,
                                    bool startNow)
{
    DownloadMission m;
    // The counter is not set back by CancelAll, so an id kept across a question cannot match a
    // later mission. The same file may be queued twice, unlike uploads.
    m.id = QString::number(++m_nextDownloadId);
    m.kind = kind;
    m.localFolder = localFolder;
    m.fileId = fileId;
    m.localFile = localFile;
    m.caption = kind == KindFile ? localFile : localFolder;
    m.secondLine = Waiting;
    m_downloads.push_back(m);
    changed();
    if (startNow)
        ProcessDownloadQueue();
}

void DiskQueues::DropPaths(const QStringList &paths)
{
    if (!m_uploads.empty() || !m_downloads.empty() || !m_savedUploads.empty()) {
        m_notices.Information(Tip, QStringLiteral("抱歉，系统正忙!"));
    } else {
        const uint32_t dir = m_remote.Current().id;
        for (const QString &p : paths) {
            const QFileInfo fi(p);
            if (fi.isFile())
                AddUploadMission(KindFile, dir, false, p);
            else if (fi.isDir())
                AddUploadMission(KindFolder, dir, false, p);
        }
    }
    ProcessUploadQueue();
}

void DiskQueues::QueueDownloads(const QList<DiskEntry> &entries, const QString &folder)
{
    for (const DiskEntry &e : entries) {
        const LocalTarget t = LocalChild(folder, e.name);
        if (!t.ok()) {
            if (OnStateText)
                OnStateText("已跳过“" + e.name + "”：" + t.error);
            continue;
        }
        // A folder is queued without its remote id: ProcessDownloadQueue looks it up by name in
        // the listing open at that time.
        if (e.isDir)
            AddDownloadMission(KindFolder, t.path, 0, {}, false);
        else
            AddDownloadMission(KindFile, folder, e.id, t.path, false);
    }
    ProcessDownloadQueue();
}

// ReplaceAll is remembered and answers later clashes without a question, for uploads and downloads
// alike, until m_replaceAnswer returns to -1. A Yes or No holds for one file.
int DiskQueues::askReplace(const QString &name)
{
    if (m_replaceAnswer != ReplaceAll)
        m_replaceAnswer = m_asks.AskReplace(name);
    return m_replaceAnswer;
}

void DiskQueues::ProcessUploadQueue()
{
    for (;;) {
        if (m_uploads.empty() || m_uploads.front().running) {
            closeUploads();
            return;
        }
        UploadMission &m = m_uploads.front();
        // Marked before changed() and the remote calls, so a call that comes back in here finds a
        // running front and stops.
        m.running = true;
        m.secondLine.clear();
        m.startMs = now();
        if (m.kind == KindFolder) {
            const QString name = FolderRemoteName(m.path);
            changed();
            for (const DiskEntry &e : m_remote.Entries()) {
                // An existing remote folder of this name is used, whatever its case. Otherwise it
                // is created, and OnNewDir opens it; both ways lead to OnDirectoryListReady.
                if (e.isDir && e.name.compare(name, Qt::CaseInsensitive) == 0) {
                    m_remote.OpenDirectory(e.id);
                    return;
                }
            }
            m_remote.NewDirectory(name);
            return;
        }
        const QString name = QFileInfo(m.path).fileName();
        // Clashes can be looked up only in the listing that is open, so a file for another folder
        // goes up without a question.
        if (m_remote.Current().id == m.dirId) {
            for (const DiskEntry &e : m_remote.Entries()) {
                if (e.isDir || e.name.compare(name, Qt::CaseInsensitive) != 0)
                    continue;
                const QString id = m.id;
                const int answer = askReplace(name);
                // The question waits with events running: the queue may have changed meanwhile.
                if (!frontIs(m_uploads, id))
                    return;
                if (answer == ReplaceYes || answer == ReplaceAll) {
                    // The old file goes only once the new one has arrived, so a failed upload loses nothing.
                    m.replaceFileId = e.id;
                } else if (answer == ReplaceNo) {
                    m_uploadIds.removeAll(m.id);
                    m_uploads.pop_front();
                    changed();
                    goto next;
                } else {
                    CancelAll();
                    return;
                }
                break;
            }
        }
        for (;;) {
            // A copy, because changed(), the remote or the question may alter the queue while
            // these values are still needed. An answer other than Abort or Ignore repeats the loop
            // and so tries the same file again.
            const UploadMission start = m_uploads.front();
            try {
                changed();
                m_remote.UploadFile(start.path, start.dirId, start.id);
                return;
            } catch (const std::exception &e) {
                const int answer =
                    m_asks.AskAbortRetryIgnore("上传文件时出错：\r\n\r\n" + QString::fromUtf8(e.what()));
                if (!frontIs(m_uploads, start.id))
                    return;
                if (answer == AnswerAbort) {
                    CancelAll();
                    return;
                }
                if (answer == AnswerIgnore) {
                    m_uploadIds.removeAll(m_uploads.front().id);
                    m_uploads.pop_front();
                    changed();
                    goto next;
                }
            }
        }
    next:;
    }
}

// Ends an upload level: with the queue dry, it goes back to the parent folder and resumes the
// newest saved queue. For folder A holding folder B and a.txt, B's content runs while a.txt is
// saved; then A is reopened for a.txt, and the empty queue saved for A leads back to the start
// folder.
void DiskQueues::closeUploads()
{
    if (m_uploads.empty()) {
        if (!m_savedUploads.empty()) {
            const DiskDirInfo cur = m_remote.Current();
            // The saved missions go on right after OpenParent and look up names in the remote's
            // listing, so the parent has to be listed already.
            if (cur.hasParent && cur.parentListed) {
                m_remote.OpenParent();
                std::deque<UploadMission> saved = std::move(m_savedUploads.back());
                m_savedUploads.pop_back();
                for (const UploadMission &m : saved)
                    AddUploadMission(m.kind, m.dirId, false, m.path);
                ProcessUploadQueue();
                return;
            }
        } else {
            m_remote.RequestUsedSpace();
        }
    }
    if (!Busy()) {
        m_replaceAnswer = -1;
        m_downloadFolder.clear();
    }
    changed();
}

void DiskQueues::expandUploadFolder(const UploadMission &folder)
{
    std::deque<UploadMission> saved;
    for (UploadMission m : m_uploads) {
        // The id is given up while the mission is saved; closeUploads adds it anew and would
        // otherwise be refused as a duplicate.
        m_uploadIds.removeAll(m.id);
        m.running = false;
        saved.push_back(m);
    }
    m_savedUploads.push_back(std::move(saved));
    m_uploads.clear();
    const uint32_t dir = m_remote.Current().id;
    const QDir local(folder.path);
    // Linked folders are not followed: a link to a parent would never end.
    for (const QFileInfo &fi :
         local.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                             QDir::Name)) {
        AddUploadMission(KindFolder, dir, false, fi.filePath());
    }
    for (const QFileInfo &fi : local.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        AddUploadMission(KindFile, dir, false, fi.filePath());
    // An empty local folder leaves nothing queued, and this call goes through closeUploads
    // straight back to the parent.
    ProcessUploadQueue();
}

void DiskQueues::ProcessDownloadQueue()
{
    for (;;) {
        if (m_downloads.empty() || m_downloads.front().running) {
            closeDownloads();
            return;
        }
        DownloadMission &m = m_downloads.front();
        m.running = true;
        m.secondLine.clear();
        m.startMs = now();
        if (m.kind == KindFolder) {
            const QString name = QFileInfo(m.localFolder).fileName();
            uint32_t dirId = 0;
            bool found = false;
            for (const DiskEntry &e : m_remote.Entries()) {
                if (e.isDir && e.name.compare(name, Qt::CaseInsensitive) == 0) {
                    dirId = e.id;
                    found = true;
                    break;
                }
            }
            if (!found || !QDir().mkpath(m.localFolder)) {
                if (OnStateText)
                    OnStateText((found ? "无法创建目录：" : "找不到目录：") + (found ? m.localFolder : name));
                m_downloads.pop_front();
                changed();
                continue;
            }
            // Set before OpenDirectory, because OnDirectoryListReady knows by these two that a
            // listing belongs to this download and where its content goes.
            m_downloadFolder = m.localFolder;
            m_downloadDirId = dirId;
            m_downloads.pop_front();
            std::deque<DownloadMission> saved;
            for (DownloadMission d : m_downloads) {
                d.running = false;
                saved.push_back(d);
            }
            m_savedDownloads.push_back(std::move(saved));
            m_downloads.clear();
            changed();
            m_remote.OpenDirectory(dirId);
            return;
        }
        if (QFileInfo::exists(m.localFile)) {
            const QString id = m.id;
            const int answer = askReplace(QFileInfo(m.localFile).fileName());
            if (!frontIs(m_downloads, id))
                return;
            if (answer == ReplaceNo) {
                m_downloads.pop_front();
                changed();
                continue;
            }
            if (answer != ReplaceYes && answer != ReplaceAll) {
                CancelAll();
                return;
            }
        }
        const uint32_t fileId = m_downloads.front().fileId;
        const QString file = m_downloads.front().localFile;
        changed();
        m_remote.DownloadFile(fileId, file);
        return;
    }
}

void DiskQueues::closeDownloads()
{
    if (m_downloads.empty() && !m_savedDownloads.empty()) {
        const DiskDirInfo cur = m_remote.Current();
        if (cur.hasParent && cur.parentListed) {
            m_downloadFolder.clear();
            m_remote.OpenParent();
            std::deque<DownloadMission> saved = std::move(m_savedDownloads.back());
            m_savedDownloads.pop_back();
            for (const DownloadMission &m : saved)
                AddDownloadMission(m.kind, m.localFolder, m.fileId, m.localFile, false);
            ProcessDownloadQueue();
            return;
        }
    }
    if (!Busy()) {
        m_replaceAnswer = -1;
        m_downloadFolder.clear();
    }
    changed();
}

void DiskQueues::CancelAll()
{
    QString runningUpload;
    if (!m_uploads.empty())
        runningUpload = m_uploads.front().id;
    // Emptied first: the client may report the cancels at once, and nothing may start again from them.
    m_uploads.clear();
    m_downloads.clear();
    m_savedUploads.clear();
    m_savedDownloads.clear();
    m_uploadIds.clear();
    m_replaceAnswer = -1;
    m_downloadFolder.clear();
    if (!runningUpload.isEmpty())
        m_remote.CancelUpload(runningUpload);
    m_remote.CancelDownload();
    changed();
}

void DiskQueues::CancelUpload(const QString &id)
{
    auto it = findId(m_uploads, id);
    if (it == m_uploads.end())
        return;
    m_uploadIds.removeAll(id);
    m_uploads.erase(it);
    changed();
    // The mission leaves the queue before the remote hears of it, so an abort reported for this id
    // finds nothing and writes no state text.
    m_remote.CancelUpload(id);
    ProcessUploadQueue();
}

void DiskQueues::CancelDownload(const QString &id)
{
    auto it = findId(m_downloads, id);
    if (it == m_downloads.end())
        return;
    const bool running = it->running;
    m_downloads.erase(it);
    changed();
    // The remote's CancelDownload takes no id, so it is called only for the running mission; for a
    // waiting one it would stop another file.
    if (running)
        m_remote.CancelDownload();
    ProcessDownloadQueue();
}

void DiskQueues::OnDirectoryListReady()
{
    const DiskDirInfo cur = m_remote.Current();
    if (!m_uploads.empty()) {
        const UploadMission f = m_uploads.front();
        // The listing is the awaited one when the running folder mission at the front was meant
        // for its parent and bears its name; other listings leave the uploads alone.
        if (f.kind == KindFolder && f.running && cur.hasParent && f.dirId == cur.parentId &&
            FolderRemoteName(f.path).compare(cur.name, Qt::CaseInsensitive) == 0) {
            m_uploadIds.removeAll(f.id);
            m_uploads.pop_front();
            expandUploadFolder(f);
            return;
        }
    }
    if (!m_downloadFolder.isEmpty() && cur.id == m_downloadDirId && QDir(m_downloadFolder).exists()) {
        const QString folder = m_downloadFolder;
        // Taken once: a later listing of the same folder must not queue its content again.
        m_downloadFolder.clear();
        QueueDownloads(m_remote.Entries(), folder);
    }
}

// True tells the page that the folder belongs to an upload and needs no row. The folder is then
// opened, and its listing continues in OnDirectoryListReady.
bool DiskQueues::OnNewDir(const DiskDirInfo &dir)
{
    if (m_uploads.empty())
        return false;
    const UploadMission &f = m_uploads.front();
    if (f.kind != KindFolder || f.dirId != dir.parentId ||
        FolderRemoteName(f.path).compare(dir.name, Qt::CaseInsensitive) != 0)
        return false;
    m_remote.OpenDirectory(dir.id);
    return true;
}

void DiskQueues::OnUploadedFile(const QString &missionId, uint32_t newFileId)
{
    auto it = findId(m_uploads, missionId);
    if (it != m_uploads.end()) {
        const uint32_t old = it->replaceFileId;
        m_uploadIds.removeAll(missionId);
        m_uploads.erase(it);
        changed();
        // An equal id means the new file took over the old one's id, and the delete would remove
        // what has just arrived.
        if (old != 0 && old != newFileId)
            m_remote.Delete("F" + QString::number(old) + "\n");
    }
    ProcessUploadQueue();
}

void DiskQueues::OnUploadAborted(const QString &missionId)
{
    auto it = findId(m_uploads, missionId);
    if (it != m_uploads.end()) {
        if (OnStateText)
            OnStateText("上传未完成：" + it->path);
        m_uploadIds.removeAll(missionId);
        m_uploads.erase(it);
        changed();
    }
    ProcessUploadQueue();
}

void DiskQueues::OnUploadProgress(const QString &missionId, const QString &fileName, qint64 position, qint64 total)
{
    auto it = findId(m_uploads, missionId);
    if (it == m_uploads.end())
        return;
    const QString caption = PageProgressCaption(position, total, now() - it->startMs, fileName);
    if (!caption.isEmpty()) {
        it->caption = caption;
        changed();
    }
}

void DiskQueues::OnDownloadFinished(uint32_t fileId, bool ok, const QString &error)
{
    if (!m_remote.Connected() || m_downloads.empty())
        return;
    DownloadMission &m = m_downloads.front();
    // A late report, such as one of a cancelled download, does not fit the running front and must
    // not take another mission off.
    if (!m.running || m.kind != KindFile || m.fileId != fileId)
        return;
    if (!ok) {
        const QString id = m.id;
        const int answer = m_asks.AskAbortRetryIgnore("下载文件时出错：\r\n\r\n" + error);
        if (!frontIs(m_downloads, id))
            return;
        if (answer == AnswerAbort) {
            CancelAll();
            return;
        }
        // Retry leaves the mission at the front, still running, with a new start time for the
        // rate. Ignore falls through and is dropped like a finished file.
        if (answer == AnswerRetry) {
            DownloadMission &again = m_downloads.front();
            again.startMs = now();
            m_remote.DownloadFile(again.fileId, again.localFile);
            return;
        }
    }
    m_downloads.pop_front();
    changed();
    ProcessDownloadQueue();
}

void DiskQueues::OnDownloadProgress(const QString &localFile, qint64 position, qint64 total)
{
    if (m_downloads.empty() || !m_downloads.front().running)
        return;
    DownloadMission &m = m_downloads.front();
    const QString caption = PageProgressCaption(position, total, now() - m.startMs, QFileInfo(localFile).fileName());
    if (!caption.isEmpty()) {
        m.caption = caption;
        changed();
    }
}

void DiskQueues::OnNoSpace()
{
    CancelAll();
    m_notices.Information(Tip, QStringLiteral("抱歉！您的网络硬盘空间不足，任务已取消！"));
}

void DiskQueues::OnConnectionChanged()
{
    m_replaceAnswer = -1;
    // A connect in progress is left alone; the queues are emptied only when the link is down and
    // no attempt is running.
    if (!m_remote.Connected() && !m_remote.Connecting() && Busy())
        CancelAll();
}

} // namespace zam::app::disk
