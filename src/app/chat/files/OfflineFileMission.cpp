/*
 * Runs one offline file of a chat, either an upload to the file node or a download from an offered
 * URL, and mirrors its state in a panel of the chat view. The two Create functions build the
 * mission and append its panel; later updates reach the panel's elements through ids made from Id.
 * Receive and Resume start an attempt and TransferProgress redraws it. An attempt ends in
 * showInterrupted, which leaves a link for another try, or in TransferCompleted, which takes
 * effect once and schedules the mission's deletion. The transfer callbacks hold a QPointer, so a
 * late report finds no mission instead of a dangling one.
 */
#include "app/chat/files/OfflineFileMission.h"

#include "app/services/DiskTexts.h"
#include "app/services/SafeLocalNames.h"
#include "base/TickClock.h"
#include "client/download/DownFile.h"
#include "client/upload/FileStreamTransmitter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QMetaObject>

namespace zam::app::disk {

namespace {
const QString IdeographicSpace = QString(QChar(0x3000));

QString escape(const QString &text)
{
    return text.toHtmlEscaped();
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}
} // namespace

QString OfflineFileMission::NewId()
{
    // Tick counts name the panel's elements; two missions made in the same tick still get their own.
    static uint32_t last = 0;
    uint32_t t = zam::GetTickCount();
    // With last at 5000, two more calls at tick 5000 give 5001 and 5002. A tick count that has
    // wrapped to a small value takes the same branch, so ids go on from last. The static has no
    // lock: call this from one thread.
    if (t <= last)
        t = last + 1;
    last = t;
    return QString::number(t);
}

// FileName has two meanings that the rest of the class relies on: the local path of the file for
// an upload, the offered URL for a download. ShownName and extension turn either one into
// something fit for display.
OfflineFileMission::OfflineFileMission(IOfflineMissionHost &host, bool isDownload, const QString &fileName,
                                       const QString &peerLoginName, const QDateTime &sendTime, qint64 fileSize)
    : Id(NewId())
    , IsDownload(isDownload)
    , FileName(fileName)
    , FileSize(fileSize)
    , PeerLoginName(peerLoginName)
    , SendTime(sendTime)
    , m_host(host)
{
}

OfflineFileMission::~OfflineFileMission()
{
    // The callbacks are removed before Cancel because their QPointer does not protect this moment:
    // Qt clears it only in the QObject destructor, which runs after this body. A report caused by
    // the cancel would otherwise enter a mission that is being destroyed.
    if (m_download) {
        m_download->SetOnComplete(nullptr);
        m_download->SetOnProgress(nullptr);
        m_download->Cancel();
    }
}

// The callbacks are set and the panel drawn before Start, since the first event already writes to
// the panel's elements. FileSize is taken from the transmitter before drawing because the panel
// prints it. The mission has no QObject parent and deletes itself only on completion, so until
// then it belongs to the caller.
OfflineFileMission *OfflineFileMission::CreateSending(IOfflineMissionHost &host, const QString &nodeHost,
                                                      int nodePort, int blockSize, const QString &fileName,
                                                      const QString &peerLoginName)
{
    auto *m = new OfflineFileMission(host, false, fileName, peerLoginName, QDateTime::currentDateTime(), 0);
    m->m_transmitter = std::make_unique<zam::upload::TFileStreamTransmitter>(
        nodeHost, nodePort, blockSize, host.MyLoginName(), fileName, peerLoginName);
    auto *t = m->m_transmitter.get();
    QPointer<OfflineFileMission> self(m);
    t->OnProgress = [self](zam::upload::TFileStreamTransmitter *, qint64 pos, qint64 start) {
        if (self)
            self->TransferProgress(pos, start);
    };
    t->OnCompleted = [self](zam::upload::TFileStreamTransmitter *) {
        // The transmitter is inside its own event: the mission ends on the next turn of the loop.
        if (self)
            QMetaObject::invokeMethod(self.data(), [self] {
                if (self)
                    self->TransferCompleted();
            }, Qt::QueuedConnection);
    };
    // The m_finished test keeps a failure reported after completion from turning a finished panel
    // back into an interrupted one.
    t->OnFailed = [self](zam::upload::TFileStreamTransmitter *, int, const QString &text) {
        // The node refused or the link broke: the panel says so and offers to send again.
        if (self && !self->m_finished)
            self->showInterrupted(text);
    };
    m->FileSize = t->FileSize();
    m->m_startMs = nowMs();
    m->drawPanel();
    t->Start();
    m->showSending();
    return m;
}

OfflineFileMission *OfflineFileMission::CreateReceiving(IOfflineMissionHost &host, const QString &url,
                                                        const QString &peerLoginName, const QDateTime &sendTime,
                                                        qint64 fileSize)
{
    auto *m = new OfflineFileMission(host, true, url, peerLoginName, sendTime, fileSize);
    m->drawPanel();
    return m;
}

// Only the part after the last slash is used, so a shown name "docs/plan.txt" becomes "plan.txt"
// inside folder. When LocalChild refuses the name the result is empty, and Receive answers an
// empty target by failing the download before it starts.
QString OfflineFileMission::DefaultTarget(const QString &folder, const QString &url)
{
    QString name = OfflineShownName(url);
    name = name.section('/', -1);
    const LocalTarget t = LocalChild(folder, name);
    return t.ok() ? t.path : QString();
}

QString OfflineFileMission::ShownName() const
{
    return IsDownload ? OfflineShownName(FileName) : FileName;
}

// The result keeps its dot and starts at the last one: "a.tar.gz" gives ".gz", and a name without
// a dot gives an empty string. For an upload the folders are cut off first, so a dot in a folder
// name is not mistaken for an extension.
QString OfflineFileMission::extension() const
{
    const QString name = IsDownload ? ShownName() : QFileInfo(FileName).fileName();
    const int dot = name.lastIndexOf('.');
    return dot >= 0 ? name.mid(dot) : QString();
}

QString OfflineFileMission::PanelHtml()
{
    const QString folder = m_host.ProgramFolder();
    QString h;
    h += "<table width=\"100%\" style=\"font-size:9pt;border:0px; padding:2px; color:#000000; "
         "margin-top:2px;margin-bottom:5px;\"><tr><td>";
    h += "<img id=\"" + ImageId() + "\" src=\"" + folder + "\\Images\\File.gif" +
         "\" width=\"16\" height=\"16\" align=\"absbottom\"> ";
    if (IsDownload) {
        h += escape(m_host.PeerName()) + " 于 " + QLocale().toString(SendTime, QLocale::ShortFormat) +
             " 给您传送了文件(离线传送)：";
    } else {
        h += " 您要给 " + escape(m_host.PeerName()) +
             " 传送文件(离线传送，服务器将为您<font color=\"#FF0000\">保留 " +
             QString::number(m_host.OfflineKeepDays()) + " 天</Font>)：";
    }
    const QString iconFile = m_host.FileExtImagesPath() + extension().mid(1) + ".ICO";
    if (QFileInfo::exists(iconFile)) {
        h += "<br><img src=\"" + iconFile +
             "\" width=\"32\" height=\"32\" align=\"absbottom\" hspace=\"20\" vspace =\"3\"><br>";
    }
    h += escape(ShownName()) + "（" + MissionSizeText(FileSize) + "）<br>";
    h += "<span id=\"" + PercentId() + "\" style=\"position:relative;top:18px;left:5px;\">" +
         (IsDownload ? "还未接收..." : "正在准备...") + "</span>";
    h += "<table  width=\"308\" border=\"0\" cellpadding=\"0\" cellspacing=\"1\" bgcolor=\"#BABABA\" "
         "style=\"margin-bottom:5px\">"
         "   <tr bgcolor=\"#FFFFFF\">"
         "     <td>"
         "       <table width=\"308\" border=\"0\" cellpadding=\"0\" cellspacing=\"0\" height=\"18\">"
         "       <tr bgcolor=\"#FFFFFF\">";
    // The progress bar is these two table cells side by side. Their widths must add up to 100%, so
    // TransferProgress and TransferCompleted set both together.
    h += "<td id=\"" + CompletedId() + "\" width=\"0%\" bgcolor=\"#5FFF3F\"></td>";
    h += "<td id=\"" + UndoneId() + "\" width=\"100%\"></td>";
    h += "      </tr>      </table>    </td>  </tr></table>";
    h += "<span id=\"" + ActionId() + "\">";
    if (IsDownload) {
        h += "<a href=\"NAccept_" + Id + "\" title=\"接受并将此文件保存至默认目录\">接受</a>" + IdeographicSpace;
        h += "<a href=\"NSaveAs_" + Id + "\" title=\"接受并将此文件保存至其它目录\">另存为...</a>" + IdeographicSpace;
        h += "<a href=\"NDecline_" + Id + "\" title=\"拒绝接受此文件\">拒绝</a> ";
        h += "<a href=\"NNextAccept_" + Id + "\" title=\"下次接受此文件\">下次接受</a> ";
    }
    h += "</span><hr width=\"68\" height=\"1\" noshade size=\"1px\" color=\"#ABABAB\" align=\"left\">";
    h += "</td></tr></table>";
    return h;
}

void OfflineFileMission::drawPanel()
{
    // The status is stored directly, not through setStatus, because the percent element does not
    // exist until the HTML is appended. The texts must stay equal to those in PanelHtml.
    m_status = IsDownload ? "还未接收..." : "正在准备...";
    m_host.AppendHtml(PanelHtml());
}

// The text goes into the page as HTML without escaping, so a caller that passes foreign text
// escapes it first, as showInterrupted does.
void OfflineFileMission::setStatus(const QString &html)
{
    m_status = html;
    m_host.SetInnerHtml(PercentId(), html);
}

void OfflineFileMission::showConnecting()
{
    setStatus("正在建立连接...");
    m_host.SetInnerHtml(ActionId(), "<a href=\"NCancel_" + Id + "\" title=\"取消传输文件\" >取消</a> ");
    m_host.SetStyle(CompletedId(), "backgroundColor", "#5FFF3F");
    m_host.FlashAndSound();
}

void OfflineFileMission::showSending()
{
    m_host.SetInnerHtml(ActionId(), "<a href=\"NCancel_" + Id + "\" title=\"取消传送此文件\">取消</a> ");
}

void OfflineFileMission::showPreparing()
{
    setStatus("正在准备...");
    m_host.SetInnerHtml(ActionId(), "<a href=\"NCancel_" + Id + "\" title=\"取消传输文件\" >取消</a> ");
    m_host.SetStyle(CompletedId(), "backgroundColor", "#5FFF3F");
}

// An empty reason stands for an interruption by the user. The link left behind differs by
// direction, and the bar turns grey; showConnecting and showPreparing set it back to green for the
// next attempt.
void OfflineFileMission::showInterrupted(const QString &why)
{
    m_host.SetAttribute(ImageId(), "src", m_host.ProgramFolder() + "\\Images\\FileClose.gif");
    setStatus(why.isEmpty() ? QStringLiteral("您中断了此文件的传输") : "传输中断：" + escape(why));
    m_host.SetInnerHtml(ActionId(), IsDownload
                                        ? "<a href=\"NGoOn_" + Id + "\" title=\"重新传输文件\" >重新接收</a> "
                                        : "<a href=\"NSend_" + Id + "\" title=\"重新发送文件\" >继续发送</a> ");
    m_host.SetStyle(CompletedId(), "backgroundColor", "#BCBCBC");
    m_host.FlashAndSound();
}

// Reached only for downloads, so FileName is the offered URL here. It is sent when a download
// completes, fails, is declined, or is cancelled while running; without a login nothing is sent.
void OfflineFileMission::releaseNotice()
{
    if (m_host.LoggedIn())
        m_host.SendCustomMessage(m_host.ContactLoginName(), m_host.MyLoginName(), FileName);
}

void OfflineFileMission::Receive(const QString &targetFileName)
{
    TargetFileName = targetFileName;
    showConnecting();
    if (!IsDownload || !m_host.LoggedIn())
        return;
    if (!OfflineUrlAllowed(FileName, m_host.NodeHost())) {
        downloadFailed("文件地址不是本单位的文件服务器");
        return;
    }
    if (TargetFileName.isEmpty()) {
        downloadFailed({});
        return;
    }
    // A second accept replaces the running download. The old one loses its callbacks first, so its
    // end cannot be taken for the end of the new one.
    if (m_download) {
        m_download->SetOnComplete(nullptr);
        m_download->SetOnProgress(nullptr);
        m_download->Cancel();
    }
    m_download = std::make_shared<TDownFile>();
    QPointer<OfflineFileMission> self(this);
    m_startMs = m_lastReportMs = nowMs();
    m_download->SetOnProgress([self](qint64 pos, qint64, const QString &, const QString &) {
        // Worker thread: handed to the main thread; dropped when the mission is gone.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, pos] {
            if (!self || !self->m_download)
                return;
            const qint64 now = nowMs();
            // Limits redrawing to about two per second: with the last report at 1000 ms, one at
            // 1500 is dropped and one at 1501 is drawn. Position is absolute, so dropped reports
            // lose nothing.
            if (now - self->m_lastReportMs <= 500)
                return;
            self->m_lastReportMs = now;
            self->TransferProgress(pos, 0);
        }, Qt::QueuedConnection);
    });
    m_download->SetOnComplete([self](const QString &, const QString &, const QString &error, bool ok) {
        if (!self)
            return;
        if (ok)
            self->TransferCompleted();
        else
            self->downloadFailed(error);
    });
    m_download->Download(FileName, TargetFileName);
}

// Also called before a download exists, hence the null test. Clearing m_download at once makes
// Downloading() false and stops queued progress reports, while the copy held by the queued lambda
// keeps the object alive until the current callback has returned.
void OfflineFileMission::downloadFailed(const QString &error)
{
    if (m_download) {
        // Not freed inside its own completion: it goes on the next turn of the loop.
        auto old = m_download;
        m_download.reset();
        QMetaObject::invokeMethod(QCoreApplication::instance(), [old] {}, Qt::QueuedConnection);
    }
    showInterrupted(error);
    releaseNotice();
}

// Only the panel changes here. Unlike Decline, no notice is sent.
void OfflineFileMission::ReceiveLater()
{
    m_host.SetAttribute(ImageId(), "src", m_host.ProgramFolder() + "\\Images\\FileClose.gif");
    setStatus("您已选择下次接受此文件");
    m_host.SetInnerHtml(ActionId(), "<font color=\"#990000\">已取消接受</font>");
}

void OfflineFileMission::Decline()
{
    m_host.SetAttribute(ImageId(), "src", m_host.ProgramFolder() + "\\Images\\FileClose.gif");
    setStatus("您已拒绝接受此文件");
    m_host.SetInnerHtml(ActionId(), "<font color=\"#990000\">已拒绝</font>");
    m_host.FlashAndSound();
    if (IsDownload)
        releaseNotice();
}

void OfflineFileMission::Cancel()
{
    showInterrupted();
    if (!m_host.LoggedIn())
        return;
    if (IsDownload) {
        if (m_download) {
            // The member is emptied and the callbacks removed before Cancel. Otherwise the
            // cancelled download could come back through downloadFailed, which would redraw the
            // panel and send the notice a second time. Progress reports still in the queue see the
            // empty member and drop out.
            auto old = m_download;
            m_download.reset();
            old->SetOnComplete(nullptr);
            old->SetOnProgress(nullptr);
            old->Cancel();
            releaseNotice();
        }
    } else if (m_transmitter) {
        // The transmitter is told to stop but is not freed, because Resume starts this same object
        // again.
        m_transmitter->Cmd = 3;
    }
}

void OfflineFileMission::Resume()
{
    if (IsDownload || !m_transmitter)
        return;
    showPreparing();
    m_transmitter->Cmd = 1;
    // Cmd and State are reset before Start so the earlier cancel does not carry over. The new
    // start time makes the speed cover this attempt only.
    m_transmitter->State = zam::upload::TFileStreamTransmitter::StateRetry;
    m_startMs = nowMs();
    m_transmitter->Start();
    showSending();
}

void OfflineFileMission::TransferProgress(qint64 position, qint64 startOffset)
{
    if (FileSize <= 0)
        return;
    const qint64 elapsed = (nowMs() - m_startMs) / 1000;
    // Only bytes moved in this attempt count towards the speed. For a size of 2000000, position
    // 1000000, start 500000 and 5 seconds, 500000 / 5 is 100000, times 1.2 gives 120000, and the
    // bar stands at 50%. Elapsed time is in whole seconds, so the first second shows 0 instead of
    // dividing by zero.
    const qint64 speed = elapsed > 0 ? qint64(double((position - startOffset) / elapsed) * 1.2) : 0;
    const qint64 p = std::clamp<qint64>(position * 100 / FileSize, 0, 100);
    m_host.SetStyle(CompletedId(), "width", QString::number(p) + "%");
    m_host.SetStyle(UndoneId(), "width", QString::number(100 - p) + "%");
    setStatus(MissionProgressText(position, FileSize, speed));
}

void OfflineFileMission::TransferCompleted()
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_download) {
        // Inside the download's own completion: it is freed on the next turn of the loop.
        auto old = m_download;
        m_download.reset();
        QMetaObject::invokeMethod(QCoreApplication::instance(), [old] {}, Qt::QueuedConnection);
    }
    const QString folder = m_host.ProgramFolder();
    m_host.SetStyle(CompletedId(), "width", "100%");
    m_host.SetStyle(UndoneId(), "width", "0%");
    setStatus("已完成");
    const QString baseName = QFileInfo(FileName).fileName();
    if (IsDownload) {
        m_host.SetInnerHtml(ActionId(), "<font color=\"#000000\">文件接受完毕</font>" + IdeographicSpace +
                                            "<a href=\"about:blankPath://_" + TargetFileName +
                                            "\" >打开所在文件夹</a>");
    } else {
        QString action = "<font color=\"#000000\">文件传送完毕</font>";
        const bool team = m_host.IsTeamWindow();
        if (team || m_host.ContactHasMobile()) {
            // The span gets an id of its own, and the link carries it as the last of three parts
            // split by question marks, after the receiver and the file name. A team window names
            // the contact, a single chat the peer.
            const QString span = NewId();
            action += " <img src=\"" + folder + "Images\\Small\\SMS.bmp" +
                      "\" width=\"16\" height=\"16\" hspace=\"1\" align=\"absmiddle\" border=\"0\"><span id=\"" +
                      span + (team ? "\"><a href=\"about:blankOfflineFileSMSHint://_"
                                   : "\" ><a href=\"about:blankOfflineFileSMSHint://_") +
                      (team ? m_host.ContactLoginName() : PeerLoginName) + "?" + baseName + "?" + span +
                      "\">短信提醒对方</a></span><br>";
        }
        m_host.SetInnerHtml(ActionId(), action);
    }
    // Statistics, chat line and history: a refusal (not logged in) ends this unit, the rest still runs.
    [&] {
        const QString size = QString::number(FileSize);
        if (!m_host.ExecuteDBProcedure(IsDownload ? "Inc_Log_RecvOfflineFilesLength" : "Inc_Log_SendOfflineFilesLength",
                                       size))
            return;
        // The argument joins extension, size and a zero, for example ".pdf,2048,0". A file without
        // an extension skips this counter alone; the chat line and history still follow.
        const QString ext = extension();
        if (!ext.isEmpty()) {
            if (!m_host.ExecuteDBProcedure(IsDownload ? "Inc_FileExt_Log_Counter_Recver"
                                                      : "Inc_FileExt_Log_Counter_Sender",
                                           ext + "," + size + ",0"))
                return;
        }
        const QString colour = m_host.NoticeColour();
        if (IsDownload) {
            m_host.AppendHtml("<div style=\"color:" + colour + "\"><img src=\"" + folder +
                              "\\Images\\File.gif\" align=\"absbottom\"> 您成功的从 " + escape(m_host.PeerName()) +
                              " 处接收了 <a href=\"about:blankFile://_" + TargetFileName + "\" title=\"打开文件\">" +
                              escape(TargetFileName) + "</a>&nbsp;&nbsp;<a href=\"about:blankPath://_" +
                              TargetFileName + "\" >[打开所在文件夹]</a></div>");
            const QString text = "您成功的从 " + m_host.PeerName() + " 处接收了文件: " + TargetFileName;
            if (!m_host.AddHistory(text))
                m_host.AddHistory(text);
        } else {
            m_host.AppendHtml("<div style=\"color:" + colour + "\"><img src=\"" + folder +
                              "\\Images\\File.gif\" align=\"absbottom\"> 文件 " + escape(FileName) +
                              " 传送完毕</div>");
            const QString text = "您给 " + m_host.PeerName() + " 发送了离线文件：" + FileName + " (服务器将为您保留 " +
                                 QString::number(m_host.OfflineKeepDays()) + " 天)";
            if (!m_host.AddHistory(text))
                m_host.AddHistory(text);
        }
    }();
    if (IsDownload)
        m_host.ScanReceivedFile(TargetFileName);
    m_host.FlashAndSound();
    if (IsDownload && m_host.LoggedIn()) {
        releaseNotice();
        m_host.SendNoticeMessage(PeerLoginName, "QJC02\r\nQJVEK\r\n0\r\n您发送给" + m_host.MyCaption() +
                                                    "的离线文件［" + ShownName() + "］对方已经接收成功！");
    }
    // OnFinished runs while the mission is still whole, so the handler may read its fields. It
    // must not delete the mission, because deleteLater is called on it right afterwards.
    if (OnFinished)
        OnFinished(this);
    deleteLater();
}

} // namespace zam::app::disk
