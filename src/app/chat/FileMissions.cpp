#include "app/chat/FileMissions.h"

#include "app/chat/ChatHtml.h"
#include "app/chat/ChatLinkDispatcher.h"
#include "app/chat/ChatLogging.h"
#include "app/chat/ChatView.h"
#include "app/chat/FileMissionHtml.h"
#include "client/core/SendFileRequestInfo.h"
#include "client/transfer/FileTransferPart.h"
#include "client/transfer/FolderTransferPart.h"
#include "client/transfer/FolderTransmitter.h"
#include "client/transfer/PtoPFileTransmitter.h"
#include "client/transfer/SafeNames.h"
#include "client/transfer/TransferParts.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <exception>

namespace zam::app {

namespace fh = filehtml;

struct TFileMissions::Mission
{
    QString id;
    bool receiving = false;
    QString fileName; // sending: the full path; receiving: the offered name
    int64_t size = 0;
    uint32_t transmitter = 0;
    uint32_t requestId = 0;
    std::shared_ptr<TSendFileRequestInfo> offer;
    QString savedFile;
    bool started = false;
    bool ended = false;
};

struct TFileMissions::FolderMission
{
    QString id;
    uint32_t folderId = 0;
    bool sending = false;
    QString name;
    bool answered = false;
    bool ended = false;
};

namespace {

const QString SendErrorTitle = QStringLiteral("发送文件时出错");
const QString AcceptErrorTitle = QStringLiteral("错误");
const QString AcceptErrorText = QStringLiteral("抱歉，系统在接受文件时发生错误：");

bool refusedBySafety(const QString &fileName, int level)
{
    if (level == 0)
        return true;
    const QString suffix = QFileInfo(fileName).suffix();
    return level == 1 && (suffix.compare(QLatin1String("exe"), Qt::CaseInsensitive) == 0 ||
                          suffix.compare(QLatin1String("com"), Qt::CaseInsensitive) == 0);
}

} // namespace

TFileMissions::TFileMissions(TChatView &view, QString loginName, TFileMissionHooks hooks)
    : m_view(view)
    , m_login(std::move(loginName))
    , m_hooks(std::move(hooks))
{
}

TFileMissions::~TFileMissions()
{
    CancelAll();
}

bool IsProgramFile(const QString &path)
{
    // What the desktop runs instead of showing when it is opened: Windows programs (through Wine), launchers, Java
    // archives, scripts, self-contained programs and installers. The execute bit covers the rest.
    static const QStringList programSuffixes = {
        QStringLiteral("exe"),      QStringLiteral("com"),     QStringLiteral("bat"), QStringLiteral("cmd"),
        QStringLiteral("msi"),      QStringLiteral("desktop"), QStringLiteral("jar"), QStringLiteral("sh"),
        QStringLiteral("bash"),     QStringLiteral("py"),      QStringLiteral("pl"),  QStringLiteral("rb"),
        QStringLiteral("appimage"), QStringLiteral("run")};
    const QFileInfo info(path);
    if (programSuffixes.contains(info.suffix(), Qt::CaseInsensitive))
        return true;
    return info.isFile() && info.isExecutable();
}

void TFileMissions::AddLinks(TChatLinkDispatcher &links)
{
    using Arg = TChatLinkDispatcher::Argument;
    links.Add(QStringLiteral("TFAccept_"), Arg::AfterUnderscore, [this](const QString &id) { Accept(id); });
    links.Add(QStringLiteral("TFSaveAs_"), Arg::AfterUnderscore, [this](const QString &id) { SaveAs(id); });
    links.Add(QStringLiteral("TFDecline_"), Arg::AfterUnderscore, [this](const QString &id) { Decline(id); });
    links.Add(QStringLiteral("TFCancel_"), Arg::AfterUnderscore, [this](const QString &id) { Cancel(id); });
    links.Add(QStringLiteral("TFStop_"), Arg::AfterUnderscore, [this](const QString &id) { Stop(id); });
    links.Add(QStringLiteral("FDAccept_"), Arg::AfterUnderscore, [this](const QString &id) { Accept(id); });
    links.Add(QStringLiteral("FDDecline_"), Arg::AfterUnderscore, [this](const QString &id) { Decline(id); });
    links.Add(QStringLiteral("FDStop_"), Arg::AfterUnderscore, [this](const QString &id) { Stop(id); });
    links.Add(QStringLiteral("File://_"), Arg::AfterUnderscore, [this](const QString &path) {
        if (!m_hooks.Open || !m_written.MayOpenFile(path)) {
            qCInfo(lcChat) << "file link refused: not a file this window received";
            return;
        }
        // The file as it was written, not the link's spelling of it.
        const QString file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        if (IsProgramFile(file) && !(m_hooks.ConfirmProgram && m_hooks.ConfirmProgram(OpenProgramQuestion)))
            return;
        m_hooks.Open(file);
    });
    links.Add(QStringLiteral("Path://_"), Arg::AfterUnderscore, [this](const QString &path) {
        const QString folder = m_written.FolderToOpen(path);
        if (m_hooks.Open && !folder.isEmpty())
            m_hooks.Open(folder);
        else
            qCInfo(lcChat) << "folder link refused: not the folder of a file this window received";
    });
}

QString TFileMissions::peer() const
{
    const QString name = m_hooks.PeerName ? m_hooks.PeerName() : QString();
    return name.isEmpty() ? m_login : name;
}

QString TFileMissions::newId()
{
    return QString::number(++m_nextId);
}

int TFileMissions::OpenCount() const
{
    int n = 0;
    for (const auto &m : m_missions)
        n += m->ended ? 0 : 1;
    for (const auto &f : m_folders)
        n += f->ended ? 0 : 1;
    return n;
}

QString TFileMissions::LastId() const
{
    return QString::number(m_nextId);
}

TFileMissions::Mission *TFileMissions::find(const QString &id) const
{
    for (const auto &m : m_missions)
        if (m->id == id && !m->ended)
            return m.get();
    return nullptr;
}

TFileMissions::Mission &TFileMissions::add(bool receiving, const QString &fileName, int64_t size)
{
    auto m = std::make_unique<Mission>();
    m->id = newId();
    m->receiving = receiving;
    m->fileName = fileName;
    m->size = size;
    m_missions.push_back(std::move(m));
    return *m_missions.back();
}

static TPtoPFileTransmitter *transmitterOf(TZamtrelTransferParts *parts, uint32_t id)
{
    return parts && id ? parts->Files().Find(id) : nullptr;
}

void TFileMissions::bind(Mission &m)
{
    TPtoPFileTransmitter *t = transmitterOf(m_hooks.Transfers(), m.transmitter);
    if (!t)
        return;
    const QString id = m.id;
    // Every callback finds its mission again by id: one that ended meanwhile is not touched.
    t->OnAccepted = [this, id](TPtoPFileTransmitter *) {
        if (Mission *m = find(id))
            showStarted(*m);
    };
    t->OnRefused = [this, id](TPtoPFileTransmitter *) {
        if (Mission *m = find(id)) {
            m->transmitter = 0; // the client frees a refused offer itself
            showRefused(*m);
        }
    };
    t->OnProgress = [this, id](TFastStreamTransmitter *sender, int speed) {
        Mission *m = find(id);
        if (!m || sender->FileSize <= 0)
            return;
        const int64_t done = sender->TransmitedBytes();
        qCDebug(lcChat) << "file mission" << id << "at" << fh::Percent(done, sender->FileSize) << "%";
        setBar(*m, fh::Percent(done, sender->FileSize));
        setStatus(*m, fh::ProgressText(done, sender->FileSize, speed));
    };
    t->OnCompleted = [this, id](TPtoPFileTransmitter *) {
        if (Mission *m = find(id))
            completed(*m);
    };
    t->OnFailed = [this, id](TFastStreamTransmitter *, const QString &message) {
        if (Mission *m = find(id))
            failed(*m, message);
    };
    t->OnCanceled = [this, id](TPtoPFileTransmitter *) {
        if (Mission *m = find(id))
            showInterrupted(*m, false);
    };
}

void TFileMissions::detach(Mission &m)
{
    if (TPtoPFileTransmitter *t = transmitterOf(m_hooks.Transfers(), m.transmitter)) {
        t->OnAccepted = t->OnRefused = t->OnCompleted = t->OnCanceled = nullptr;
        t->OnProgress = nullptr;
        t->OnFailed = nullptr;
    }
}

void TFileMissions::remove(Mission *m)
{
    // Often called from inside one of the transmitter's own callbacks: the callbacks go and the ended transfer is
    // freed on the next turn of the event loop, never under the running callback.
    m->ended = true;
    QTimer::singleShot(0, this, [this, id = m->id] {
        for (auto it = m_missions.begin(); it != m_missions.end(); ++it) {
            Mission *m = it->get();
            if (m->id != id)
                continue;
            detach(*m);
            TZamtrelTransferParts *parts = m_hooks.Transfers();
            if (TPtoPFileTransmitter *t = transmitterOf(parts, m->transmitter); t && t->Ended())
                parts->Files().Cancel(t->ID);
            m_missions.erase(it);
            return;
        }
    });
}

void TFileMissions::setStatus(const Mission &m, const QString &text)
{
    m_view.SetElementHtml(fh::PercentId(m.id), html::Text(text));
}

void TFileMissions::setLinks(const Mission &m, const QString &html)
{
    m_view.SetElementHtml(fh::ActionId(m.id), html);
}

void TFileMissions::setBar(const Mission &m, int percent)
{
    m_view.SetElementAttribute(fh::CompletedId(m.id), QStringLiteral("width"), QString::number(percent) + '%');
    m_view.SetElementAttribute(fh::UndoneId(m.id), QStringLiteral("width"), QString::number(100 - percent) + '%');
}

void TFileMissions::closePicture(const Mission &m)
{
    m_view.SetElementAttribute(fh::ImageId(m.id), QStringLiteral("src"), QStringLiteral("Images/FileClose.gif"));
}

bool TFileMissions::SendFile(const QString &path)
{
    TZamtrelTransferParts *parts = m_hooks.Transfers ? m_hooks.Transfers() : nullptr;
    if (!parts || (m_hooks.Online && !m_hooks.Online()))
        return false;
    TPtoPFileTransmitter *t = nullptr;
    try {
        t = parts->SendFile(m_login, path, 0);
    } catch (const std::exception &e) {
        m_hooks.Inform(SendErrorTitle, QString::fromUtf8(e.what()));
        return false;
    }
    if (!t)
        return false; // the contact is on the blacklist
    Mission &m = add(false, t->FileName, t->FileSize);
    m.transmitter = t->ID;
    bind(m);
    m_view.AppendHtml(fh::PanelHtml(m.id, false, peer(), m.fileName, m.size, {}));
    qCInfo(lcChat) << "file offered to" << m_login << "as mission" << m.id;
    return true;
}

void TFileMissions::Offered(const std::shared_ptr<TSendFileRequestInfo> &offer, int safeLevel)
{
    if (!offer || offer->FileKind == 1)
        return; // face pictures are the message view's, not a panel's
    Mission &m = add(true, offer->FileName, offer->FileSize);
    m.offer = offer;
    m.requestId = offer->OppositeID;
    const QString icon = QFileInfo::exists(offer->ThumbnailFile) ? offer->ThumbnailFile : QString();
    m_view.AppendHtml(fh::PanelHtml(m.id, true, peer(), m.fileName, m.size, icon));
    qCInfo(lcChat) << "file mission" << m.id << "offered by the peer";
    if (refusedBySafety(offer->FileName, safeLevel)) {
        Decline(m.id);
        return;
    }
    if (m_hooks.Attention)
        m_hooks.Attention();
}

void TFileMissions::Withdrawn(uint32_t offerId)
{
    for (const auto &p : m_missions) {
        Mission &m = *p;
        if (m.ended || !m.receiving || m.started || m.requestId != offerId)
            continue;
        closePicture(m);
        qCInfo(lcChat) << "file mission" << m.id << "withdrawn by the peer";
        setStatus(m, QStringLiteral("对方已取消发送此文件"));
        setLinks(m, fh::EndMark(QStringLiteral("已取消")));
        m_view.AppendHtml(fh::WithdrawnNotice(peer(), m.fileName));
        remove(&m);
        return;
    }
}

void TFileMissions::SwitchedToOffline(uint32_t offerId)
{
    for (const auto &p : m_missions) {
        Mission &m = *p;
        if (m.ended || !m.receiving || m.requestId != offerId)
            continue;
        setStatus(m, QStringLiteral("对方已经转用离线方式发送此文件"));
        m_view.SetElementAttribute(fh::PercentId(m.id), QStringLiteral("style"), QStringLiteral("color:#FF0000"));
        setLinks(m, QString());
        remove(&m);
        return;
    }
}

void TFileMissions::Accept(const QString &id)
{
    if (FolderMission *f = nullptr; id.startsWith(QLatin1Char('F'))) {
        for (const auto &p : m_folders)
            if (p->id == id && !p->ended)
                f = p.get();
        if (!f || f->sending || f->answered)
            return;
        const QString folder = m_hooks.DownloadFolder ? m_hooks.DownloadFolder() : QString();
        TZamtrelTransferParts *parts = m_hooks.Transfers();
        if (!parts)
            return;
        try {
            if (folder.isEmpty() || !QDir(folder).exists())
                throw std::runtime_error("接收文件的目录不存在");
            parts->Folders().AcceptFolder(m_login, f->folderId, folder);
            f->answered = true;
            bindFolder(*f);
            m_view.AppendHtml(fh::FolderNotice(QStringLiteral("正在接收文件夹到 %1").arg(folder), false) +
                              stopLinkHtml(f->id));
            m_view.SetElementHtml(folderAnswerId(f->id), fh::EndMark(QStringLiteral("已接受")));
        } catch (const std::exception &e) {
            m_hooks.Inform(AcceptErrorTitle, AcceptErrorText + QString::fromUtf8(e.what()));
        }
        return;
    }
    Mission *m = find(id);
    if (!m || !m->receiving || m->started)
        return;
    const QString folder = m_hooks.DownloadFolder ? m_hooks.DownloadFolder() : QString();
    if (folder.isEmpty() || !QDir(folder).exists()) {
        SaveAs(id);
        return;
    }
    const zam::transfer::TSafePath target = zam::transfer::ResolveFileName(folder, m->fileName);
    if (!target.ok()) {
        m_hooks.Inform(AcceptErrorTitle, AcceptErrorText + target.error);
        return;
    }
    // The old file stays until the new one is complete: the transfer puts it in place by one rename.
    if (QFileInfo::exists(target.path) &&
        !(m_hooks.Confirm && m_hooks.Confirm(QStringLiteral("指定的文件已存在,覆盖它吗？"))))
        return;
    accept(*m, target.path);
}

void TFileMissions::SaveAs(const QString &id)
{
    Mission *m = find(id);
    if (!m || !m->receiving || m->started || !m_hooks.ChooseSaveFile)
        return;
    QString chosen = m_hooks.ChooseSaveFile(m->fileName);
    if (chosen.isEmpty())
        return;
    const QString offeredSuffix = QFileInfo(m->fileName).suffix();
    if (QFileInfo(chosen).suffix().isEmpty() && !offeredSuffix.isEmpty())
        chosen += QLatin1Char('.') + offeredSuffix;
    accept(*m, chosen);
}

void TFileMissions::accept(Mission &m, const QString &target)
{
    TZamtrelTransferParts *parts = m_hooks.Transfers ? m_hooks.Transfers() : nullptr;
    if (!parts || (m_hooks.Online && !m_hooks.Online())) {
        showStarted(m);
        return;
    }
    try {
        TPtoPFileTransmitter *t =
            parts->Files().AcceptFileAs(*m.offer, target, true, QFileInfo(target).absolutePath(), false);
        m.transmitter = t->ID;
        m.savedFile = t->FileName;
        qCInfo(lcChat) << "file mission" << m.id << "accepted";
        showStarted(m);
        bind(m);
        t->Begin();
    } catch (const std::exception &e) {
        // Before the start the offer still waits and can be accepted again.
        m_hooks.Inform(AcceptErrorTitle, AcceptErrorText + QString::fromUtf8(e.what()));
    }
}

void TFileMissions::Decline(const QString &id)
{
    if (id.startsWith(QLatin1Char('F'))) {
        for (const auto &p : m_folders)
            if (p->id == id && !p->ended && !p->sending && !p->answered) {
                if (TZamtrelTransferParts *parts = m_hooks.Transfers())
                    parts->Folders().RefuseFolder(m_login, p->folderId);
                folderNotice(QStringLiteral("您已拒绝接受文件夹：") + p->name, true);
                removeFolder(p.get(), QStringLiteral("已拒绝"));
                return;
            }
        return;
    }
    Mission *m = find(id);
    if (!m || !m->receiving || m->started)
        return;
    showRefused(*m);
    TZamtrelTransferParts *parts = m_hooks.Transfers ? m_hooks.Transfers() : nullptr;
    if (parts && (!m_hooks.Online || m_hooks.Online()))
        parts->Files().RefuseFile(*m->offer);
}

void TFileMissions::Cancel(const QString &id)
{
    Mission *m = find(id);
    if (!m || m->receiving || m->started)
        return;
    qCInfo(lcChat) << "file mission" << m->id << "cancelled here";
    closePicture(*m);
    setStatus(*m, QStringLiteral("您已取消发送此文件"));
    setLinks(*m, fh::EndMark(QStringLiteral("已取消")));
    if (TZamtrelTransferParts *parts = m_hooks.Transfers(); parts && m->transmitter) {
        detach(*m);
        parts->Files().Cancel(m->transmitter);
        m->transmitter = 0;
    }
    remove(m);
}

void TFileMissions::Stop(const QString &id)
{
    if (id.startsWith(QLatin1Char('F'))) {
        for (const auto &p : m_folders)
            if (p->id == id && !p->ended) {
                if (auto *f = folderOf(*p)) {
                    f->Silence();
                    m_hooks.Transfers()->Folders().Free(f);
                }
                folderNotice(QStringLiteral("您中断了文件夹的传输：") + p->name, true);
                removeFolder(p.get(), QStringLiteral("已中断"));
                return;
            }
        return;
    }
    Mission *m = find(id);
    if (!m || !m->started)
        return;
    if (TZamtrelTransferParts *parts = m_hooks.Transfers(); parts && m->transmitter) {
        detach(*m);
        parts->Files().Cancel(m->transmitter);
        m->transmitter = 0;
    }
    showInterrupted(*m, true);
}

void TFileMissions::CancelAll()
{
    for (auto it = m_missions.rbegin(); it != m_missions.rend(); ++it) {
        Mission &m = **it;
        if (m.ended)
            continue;
        if (!m.started)
            m.receiving ? Decline(m.id) : Cancel(m.id);
        else
            Stop(m.id);
    }
    for (auto it = m_folders.rbegin(); it != m_folders.rend(); ++it)
        if (!(*it)->ended)
            (*it)->sending || (*it)->answered ? Stop((*it)->id) : Decline((*it)->id);
    // Nothing may report to us any more: every callback goes now, not on the next turn.
    for (auto &m : m_missions)
        detach(*m);
    m_missions.clear();
    m_folders.clear();
}

void TFileMissions::showStarted(Mission &m)
{
    m.started = true;
    setStatus(m, QStringLiteral("正在建立连接..."));
    setLinks(m, fh::RunningLinks(m.id));
    if (m_hooks.Attention)
        m_hooks.Attention();
}

void TFileMissions::showRefused(Mission &m)
{
    qCInfo(lcChat) << "file mission" << m.id << (m.receiving ? "refused here" : "refused by the peer");
    m.started = false;
    closePicture(m);
    setStatus(m, m.receiving ? QStringLiteral("您已拒绝接受此文件") : QStringLiteral("对方拒绝接受此文件"));
    setLinks(m, fh::EndMark(m.receiving ? QStringLiteral("已拒绝") : QStringLiteral("已被拒绝")));
    if (!m.receiving)
        m_view.AppendHtml(fh::RefusedNotice(peer(), m.fileName));
    if (m_hooks.Attention)
        m_hooks.Attention();
    remove(&m);
}

void TFileMissions::showInterrupted(Mission &m, bool byMe)
{
    qCInfo(lcChat) << "file mission" << m.id << (byMe ? "interrupted here" : "interrupted by the peer");
    closePicture(m);
    setStatus(m, byMe ? QStringLiteral("您中断了此文件的传输") : QStringLiteral("对方中断了此文件的传输"));
    setLinks(m, fh::EndMark(QStringLiteral("已中断")));
    if (!byMe)
        m_view.AppendHtml(fh::InterruptedNotice(peer(), m.fileName));
    if (m_hooks.Attention)
        m_hooks.Attention();
    remove(&m);
}

void TFileMissions::completed(Mission &m)
{
    setBar(m, 100);
    setStatus(m, QStringLiteral("已完成"));
    if (m.receiving)
        m_written.Add(m.savedFile);
    if (m_hooks.Completed)
        m_hooks.Completed(m.receiving, m.receiving ? m.savedFile : m.fileName, m.size);
    if (m.receiving) {
        setLinks(m, fh::ReceivedLinks(m.savedFile));
        m_view.AppendHtml(fh::ReceivedNotice(peer(), m.savedFile));
        if (m_hooks.Record)
            m_hooks.Record(QStringLiteral("您成功的从 ") + peer() + QStringLiteral(" 处接收了文件： ") + m.savedFile);
    } else {
        setLinks(m, fh::DoneMark(QStringLiteral("文件发送完毕")));
        m_view.AppendHtml(fh::SentNotice(m.fileName));
        if (m_hooks.Record)
            m_hooks.Record(QStringLiteral("您成功的发送了文件： ") + m.fileName);
    }
    if (m_hooks.Attention)
        m_hooks.Attention();
    remove(&m);
}

void TFileMissions::failed(Mission &m, const QString &message)
{
    closePicture(m);
    setStatus(m, message);
    setLinks(m, fh::EndMark(QStringLiteral("已停止")));
    m_view.AppendHtml(fh::FailedNotice(m.fileName));
    if (m_hooks.Attention)
        m_hooks.Attention();
    remove(&m);
}

// --- folders ---

bool TFileMissions::SendFolder(const QString &folder)
{
    TZamtrelTransferParts *parts = m_hooks.Transfers ? m_hooks.Transfers() : nullptr;
    if (!parts || (m_hooks.Online && !m_hooks.Online()))
        return false;
    TZamtrelFolderTransmitter *t = nullptr;
    try {
        t = parts->SendFolder(m_login, folder);
    } catch (const std::exception &e) {
        m_hooks.Inform(SendErrorTitle, QString::fromUtf8(e.what()));
        return false;
    }
    if (!t)
        return false;
    auto f = std::make_unique<FolderMission>();
    f->id = QStringLiteral("F") + newId();
    f->folderId = t->FolderID;
    f->sending = true;
    f->name = QFileInfo(folder).fileName();
    m_folders.push_back(std::move(f));
    bindFolder(*m_folders.back());
    m_view.AppendHtml(
        fh::FolderNotice(QStringLiteral("您要给 %1 发送文件夹：%2").arg(peer(), m_folders.back()->name), false) +
        stopLinkHtml(m_folders.back()->id));
    return true;
}

void TFileMissions::FolderOffered(uint32_t folderId, uint32_t itemCount, const QString &folderName)
{
    auto f = std::make_unique<FolderMission>();
    f->id = QStringLiteral("F") + newId();
    f->folderId = folderId;
    const QString id = f->id;
    m_folders.push_back(std::move(f));
    const QString offered =
        folderName.isEmpty()
            ? QStringLiteral("%1 要给您发送一个文件夹（%2 项）").arg(peer()).arg(itemCount)
            : QStringLiteral("%1 要给您发送文件夹：%2（%3 项）").arg(peer(), folderName).arg(itemCount);
    m_view.AppendHtml(fh::FolderNotice(offered, false) +
                      QStringLiteral("<span id=\"%1\"><a href=\"%2\">接受</a>　<a href=\"%3\">拒绝</a></span>")
                          .arg(html::Attr(folderAnswerId(id)), html::CommandAttr(QStringLiteral("FDAccept_") + id),
                               html::CommandAttr(QStringLiteral("FDDecline_") + id)));
    m_folders.back()->name = folderName.isEmpty() ? QStringLiteral("（%1 项）").arg(itemCount)
                                                  : QStringLiteral("%1（%2 项）").arg(folderName).arg(itemCount);
    if (m_hooks.Attention)
        m_hooks.Attention();
}

void TFileMissions::folderNotice(const QString &text, bool failed)
{
    m_view.AppendHtml(fh::FolderNotice(text, failed));
}

QString TFileMissions::folderStateId(const QString &id)
{
    return QStringLiteral("FolderState_") + id;
}

QString TFileMissions::folderAnswerId(const QString &id)
{
    return QStringLiteral("FolderAnswer_") + id;
}

QString TFileMissions::stopLinkHtml(const QString &id)
{
    return QStringLiteral(
               "<span id=\"%1\"></span> <span id=\"%2\"><a href=\"%3\" title=\"中断传输文件夹\">中断</a></span>")
        .arg(html::Attr(folderStateId(id)), html::Attr(QStringLiteral("FolderLinks_") + id),
             html::CommandAttr(QStringLiteral("FDStop_") + id));
}

void TFileMissions::endFolder(FolderMission &f, const QString &mark)
{
    // The links of an ended folder must not look live: each becomes the mark of how it ended.
    f.ended = true;
    if (f.sending || f.answered)
        m_view.SetElementHtml(QStringLiteral("FolderLinks_") + f.id, fh::EndMark(mark));
    else
        m_view.SetElementHtml(folderAnswerId(f.id), fh::EndMark(mark));
}

TZamtrelFolderTransmitter *TFileMissions::folderOf(const FolderMission &f) const
{
    TZamtrelTransferParts *parts = m_hooks.Transfers ? m_hooks.Transfers() : nullptr;
    if (!parts)
        return nullptr;
    for (const auto &candidate : parts->Folders().Folders())
        if (candidate->FolderID == f.folderId && candidate->IsSender == f.sending &&
            candidate->Receivers.contains(m_login, Qt::CaseInsensitive))
            return candidate.get();
    return nullptr;
}

void TFileMissions::removeFolder(FolderMission *f, const QString &mark)
{
    endFolder(*f, mark);
    if (auto *t = folderOf(*f))
        t->Silence();
}

void TFileMissions::FolderWithdrawn(uint32_t folderId)
{
    for (const auto &p : m_folders)
        if (!p->sending && !p->answered && !p->ended && p->folderId == folderId) {
            folderNotice(QStringLiteral("对方已取消发送文件夹：") + p->name, true);
            endFolder(*p, QStringLiteral("已取消"));
            return;
        }
}

void TFileMissions::bindFolder(FolderMission &f)
{
    TZamtrelFolderTransmitter *t = folderOf(f);
    if (!t)
        return;
    const QString id = f.id;
    auto live = [this, id]() -> FolderMission * {
        for (const auto &p : m_folders)
            if (p->id == id && !p->ended)
                return p.get();
        return nullptr;
    };
    t->OnRequestRefused = [this, live](TZamtrelFolderTransmitter *, const QString &) {
        if (FolderMission *f = live()) {
            folderNotice(peer() + QStringLiteral(" 拒绝接受文件夹：") + f->name, true);
            endFolder(*f, QStringLiteral("已被拒绝"));
        }
    };
    t->OnFolderCompleted = [this, live](TZamtrelFolderTransmitter *, const QString &, int failedCount) {
        if (FolderMission *f = live()) {
            QString text = f->sending ? QStringLiteral("文件夹 %1 发送完毕").arg(f->name)
                                      : QStringLiteral("文件夹 %1 接收完毕").arg(f->name);
            if (failedCount > 0)
                text += QStringLiteral("，%1 项未能传输").arg(failedCount);
            folderNotice(text, failedCount > 0);
            endFolder(*f, QStringLiteral("已完成"));
        }
    };
    // The whole tree's count and the current file's bytes, on one line that is replaced.
    t->OnFileProgress = [this, live](TZamtrelFolderTransmitter *sender, const QString &login, const QString &path,
                                     int speed, int64_t position, int64_t size) {
        if (FolderMission *f = live()) {
            const auto p = sender->ProgressOf(login);
            m_view.SetElementText(folderStateId(f->id), QStringLiteral("%1/%2 项，").arg(p.items).arg(p.itemCount) +
                                                            path + QLatin1Char(' ') +
                                                            fh::ProgressText(position, size, speed));
        }
    };
    t->OnItemFailed = [this, live](TZamtrelFolderTransmitter *, const QString &, const QString &path,
                                   const QString &message) {
        if (live())
            folderNotice(path + QStringLiteral("：") + message, true);
    };
    t->OnFailed = [this, live](TZamtrelFolderTransmitter *, const QString &, const QString &message) {
        if (FolderMission *f = live()) {
            folderNotice(QStringLiteral("文件夹 %1 传输失败：%2").arg(f->name, message), true);
            endFolder(*f, QStringLiteral("已中断"));
        }
    };
    t->OnCanceled = [this, live](TZamtrelFolderTransmitter *) {
        if (FolderMission *f = live()) {
            folderNotice(peer() + QStringLiteral(" 中断了文件夹的传输：") + f->name, true);
            endFolder(*f, QStringLiteral("已中断"));
        }
    };
}

} // namespace zam::app
