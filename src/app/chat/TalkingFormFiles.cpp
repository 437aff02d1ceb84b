/*
 * Connects a chat window to its file traffic: peer-to-peer sends, offline files kept on a server,
 * and team uploads. User commands and dropped files go through a sender built from callbacks, or
 * straight to sendOffline and sendTeam, which start missions. Missions report back through the
 * host methods at the end, where their HTML is rewritten for the chat view, and links in that HTML
 * find their mission again by id. Missions are children of this object and also tracked by weak
 * pointers, as they can vanish on their own. Dialogs run nested event loops, so the window may be
 * gone when they return.
 */
#include "app/chat/TalkingFormFiles.h"

#include "app/chat/ChatHtml.h"
#include "app/chat/ChatLinkDispatcher.h"
#include "app/chat/ChatLogging.h"
#include "app/chat/ChatView.h"
#include "app/chat/FileMissions.h"
#include "app/chat/TalkingForm.h"
#include "app/chat/files/ConfirmDialogs.h"
#include "app/chat/files/FileSender.h"
#include "app/chat/files/FolderDialogs.h"
#include "app/chat/files/VirusScanner.h"
#include "app/chat/files/TeamUploadMission.h"
#include "app/services/UserNotices.h"
#include "base/Paths.h"
#include "client/settings/ClientFolders.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <exception>

namespace zam::app {

namespace {

const QString SendErrorTitle = QStringLiteral("发送文件时出错");
// 20 × 1048576 bytes, the 20M named in sendTeam's message. The test there is "greater than", so a
// file of exactly this size still goes up.
constexpr qint64 TeamUploadLimit = 20971520;

// Gives the top-left corner in screen coordinates, then the size: a button of 80 by 24 at (100,
// 200) becomes "100,200 80x24".
QString place(const QWidget *w)
{
    const QPoint at = w->mapToGlobal(QPoint(0, 0));
    return QStringLiteral("%1,%2 %3x%4").arg(at.x()).arg(at.y()).arg(w->width()).arg(w->height());
}

// Where the end-to-end run finds a dialog's buttons: the program logs their places once the dialog shows.
void logButtonPlaces(QWidget *dialog, const char *what)
{
    // The dialog is the timer's context object, so the call is dropped if the dialog is destroyed
    // within the 300 ms. The text in "what" is kept as a bare pointer and must outlive that delay;
    // a string literal does.
    QTimer::singleShot(300, dialog, [dialog, what] {
        QStringList places;
        for (const QPushButton *b : dialog->findChildren<QPushButton *>())
            if (b->isVisible())
                places << b->text() + QStringLiteral(" at ") + place(b);
        qCInfo(lcChat).noquote() << what << "buttons:" << places.join(QStringLiteral("; "));
    });
}

} // namespace

// Turns a mission's picture path into one the view can use. "\Images\a.gif" becomes
// "/Images/a.gif" and then "Images/a.gif". A path with anything but slashes before "Images/", such
// as "C:\x\Images\a.gif", only gets its backslashes turned.
QString OfflinePictureForView(const QString &src)
{
    QString path = src;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The program's own pictures come as "<program folder>\Images\…"; the program folder given to the missions is
    // empty, so they start with the picture folder.
    static const QRegularExpression own(QStringLiteral("^/*(Images/.*)$"), QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch m = own.match(path); m.hasMatch())
        return m.captured(1);
    return path;
}

// Copies the HTML through and rewrites just the href and src values. The text between two matches
// is copied as it stands, with "last" marking the end of the previous match. Attributes in single
// quotes or without quotes don't match and pass unchanged.
QString OfflineHtmlForView(const QString &html)
{
    static const QRegularExpression attr(QStringLiteral("\\b(href|src)=\"([^\"]*)\""),
                                         QRegularExpression::CaseInsensitiveOption);
    QString out;
    out.reserve(html.size() + 64);
    qsizetype last = 0;
    for (auto it = attr.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += html.mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        // The missions write their values unescaped except for what HTML needs: one level of entities at most.
        QString value = m.captured(2);
        // &quot; has to be decoded before &amp;. That way "&amp;quot;" ends as the literal text
        // "&quot;"; in the opposite order it would be decoded twice and end as a bare quote.
        value.replace(QStringLiteral("&quot;"), QStringLiteral("\""))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        if (m.captured(1).compare(QLatin1String("src"), Qt::CaseInsensitive) == 0) {
            out += QStringLiteral("src=\"") + html::FileSrcAttr(OfflinePictureForView(value)) + QLatin1Char('"');
            continue;
        }
        const QString command = CleanChatLink(value);
        // Web addresses stay ordinary URLs. Any other href is written as a command, which is how
        // links such as "NAccept_" plus an id reach the handlers set in addLinks.
        const bool web = command.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                         command.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
        out += QStringLiteral("href=\"") + (web ? html::UrlAttr(QUrl(command)) : html::CommandAttr(command)) +
               QLatin1Char('"');
    }
    // The text after the last match; when nothing matched, "last" is still 0 and this is the whole
    // input.
    out += html.mid(last);
    return out;
}

// The team upload's page is the window itself: its progress goes to the "群文件" button, its end to a chat line.
class TeamUploadHost : public disk::ITeamUploadHost
{
public:
    // The form, host and view are kept by reference and must outlive this object. The button may
    // be null, as it comes from a findChild lookup.
    TeamUploadHost(TTalkingForm &form, ITalkingFormHost &host, TChatView &view, QToolButton *button, QString name)
        : m_form(form)
        , m_host(host)
        , m_view(view)
        , m_button(button)
        , m_name(std::move(name))
    {
    }
    // No script is run: the call text is parsed, and the two known calls are turned into button
    // text and chat lines. Any other script is ignored, and the mission gets true in each case.
    bool RunPageScript(const QString &script) override
    {
        // The leading ".*" is greedy and the end is anchored, so the numbers are taken from the
        // tail even if an earlier argument holds commas or digits. UploadProgress("a, 1, 2", 200,
        // 50, "x", "y") gives size 200 and position 50, shown as 25%.
        static const QRegularExpression progress(QStringLiteral("^UploadProgress\\(.*, (\\d+), (\\d+), \"[^\"]*\", "
                                                                "\"[^\"]*\"\\)$"));
        static const QRegularExpression end(QStringLiteral("^StopUpload\\(.*, (\\d+)\\)$"));
        if (const auto m = progress.match(script); m.hasMatch() && m_button) {
            const qint64 size = m.captured(1).toLongLong();
            const qint64 position = m.captured(2).toLongLong();
            // A size of 0 shows 0% instead of dividing by zero. The integer division rounds down,
            // so 100% appears only once the position has reached the size.
            m_button->setText(QStringLiteral("群文件 %1%").arg(size > 0 ? position * 100 / size : 0));
        } else if (const auto e = end.match(script); e.hasMatch()) {
            if (m_button)
                m_button->setText(QStringLiteral("群文件"));
            // A last argument of 0 means success. This flag also unlocks SendTeamMessage, so the
            // mission has to report its end before it sends the share notice.
            m_ok = e.captured(1) == QLatin1String("0");
            // Stopped or failed: the window says so once.
            if (!m_ok && !m_told) {
                // Set before the line is written, so further failing end calls for the same upload
                // add no second message.
                m_told = true;
                Failed(m_name);
            }
        }
        return true;
    }
    // Refuses until the upload has ended with code 0, so the team is not told of a file that
    // didn't arrive. The window's host returns an error text on failure and nothing on success,
    // hence the negation.
    bool SendTeamMessage(const QString &teamId, const QString &text) override
    {
        if (!m_ok)
            return false;
        const std::optional<QString> error = m_host.SendTeamMessage(teamId, QString(), text);
        if (error)
            qCInfo(lcChat) << "team share notice not sent:" << *error;
        return !error;
    }
    bool LoggedIn() const override { return m_host.OwnUser(m_form.Client()).has_value(); }
    // A standard exception from the procedure stops here and is not passed on to the mission.
    void ExecuteDBProcedure(const QString &name, const QString &argument) override
    {
        try {
            m_host.ExecuteDBProcedure(m_form.Client(), name, argument);
        } catch (const std::exception &) {
        }
    }
    void Failed(const QString &name)
    {
        m_view.AppendHtml(QStringLiteral("<div style=\"color:#990000\">") +
                          html::Text(QStringLiteral("文件 %1 上传到群共享失败").arg(name)) + QStringLiteral("</div>"));
    }

private:
    TTalkingForm &m_form;
    ITalkingFormHost &m_host;
    TChatView &m_view;
    // Weak, because the button belongs to the window's widgets: once it is destroyed, progress is
    // no longer shown but the end of the upload is still handled.
    QPointer<QToolButton> m_button;
    QString m_name;
    bool m_ok = false;
    bool m_told = false;
};

// Fills the dialog hooks with real dialogs before the sender and the links are set up. The hooks
// are looked up at the time of each call, so one that is replaced later takes effect without
// rebuilding the sender.
TTalkingFormFiles::TTalkingFormFiles(TTalkingForm &form, ITalkingFormHost &host, TFileMissions &missions,
                                     TChatView &view)
    : m_form(form)
    , m_host(host)
    , m_missions(missions)
    , m_view(view)
{
    ChooseOfflineFile = [this] { return QFileDialog::getOpenFileName(&m_form, QStringLiteral("离线文件")); };
    ChooseTeamFile = [this] { return QFileDialog::getOpenFileName(&m_form, QStringLiteral("上传文件")); };
    ConfirmOffline = [this](const QString &file) {
        return m_host.Confirm(&m_form, QStringLiteral("提示"),
                              QStringLiteral("确认要发送") + file + QStringLiteral("?"));
    };
    AskOffline = [this](bool &dontAskAgain) {
        files::TConfirmSendOfflineFileDialog dialog(&m_form);
        const bool ok = dialog.exec() == QDialog::Accepted;
        // Written even when the dialog is rejected, so the caller gets the tick box state along
        // with either answer.
        dontAskAgain = dialog.DontAskAgain();
        return ok;
    };
    ChooseOfflineTarget = [this](const QString &suggested) {
        return m_form.ChooseSaveFile ? m_form.ChooseSaveFile(suggested) : QString();
    };
    buildSender();
    addLinks();
}

// The missions hold this object as their host. They are deleted here, while its members and
// overrides still exist, and not left to QObject's deletion of children, which runs after those
// are gone.
TTalkingFormFiles::~TTalkingFormFiles()
{
    CloseAll();
}

// May return null, in which case offline files and team sharing are unavailable. It is asked again
// at each use and not stored, and callers check the result.
ITalkingFormFiles *TTalkingFormFiles::road() const
{
    return m_host.FileRoad();
}

void TTalkingFormFiles::Bind(QToolButton *sendFile, QToolButton *sendFolder, QToolButton *uploadFile,
                             QToolButton *teamDisk)
{
    sendFile->setObjectName(QStringLiteral("spbSendFile"));
    sendFolder->setObjectName(QStringLiteral("spbSendFolder"));
    uploadFile->setObjectName(QStringLiteral("spbUploadFile"));
    uploadFile->setToolTip(QStringLiteral("将文件上传至服务器，接收人自行选择是否接受。"));
    // sendTeam finds the button by this object name to show its progress, so the two strings must
    // stay the same.
    teamDisk->setObjectName(QStringLiteral("spbTeamNetWorkDisk"));
    // The end-to-end run clicks the buttons where the program says they are.
    auto logPlaces = [sendFile, sendFolder, uploadFile] {
        qCInfo(lcChat).noquote() << "chat file buttons: 发送文件 at" << place(sendFile) << "; 传文件夹 at"
                                 << place(sendFolder) << "; 离线文件 at" << place(uploadFile)
                                 << (sendFile->isEnabled() ? "" : "(disabled)");
    };
    // The buttons are captured as plain pointers and must exist whenever the page reports that it
    // is ready.
    connect(&m_form, &TTalkingForm::pageReady, this, logPlaces);
}

// Gives the sender its view of this window as callbacks, so login state, contact and options are
// read when needed. Notices and ProgramFolder are the exception: they are read once, here.
void TTalkingFormFiles::buildSender()
{
    files::TFileSenderServices s;
    s.Route = [this] {
        files::RouteInput in;
        // There is one source for both flags: having an own user on this client counts as
        // connected and as logged in.
        in.connected = in.loggedIn = m_host.OwnUser(m_form.Client()).has_value();
        in.isTeam = m_form.IsTeam();
        if (!in.isTeam) {
            const auto user = m_host.User(m_form.Client(), m_form.LoginName());
            in.contactKnown = user.has_value();
            // A contact that isn't found is treated as offline. In a team window these fields keep
            // their defaults, as there is no single contact to look up.
            in.contactState = user ? user->State : files::StateOffline;
        }
        return in;
    };
    s.SendOnline = [this](const QString &path) { return m_missions.SendFile(path); };
    s.SendOffline = [this](const QString &path) { sendOffline(path); };
    s.SendTeam = [this](const QString &path) { sendTeam(path); };
    s.ShowSendFolder = [this](const QString &folder) { ShowSendFolder(folder); };
    s.ChooseFile = [this] { return m_form.ChooseFileToSend ? m_form.ChooseFileToSend() : QString(); };
    // Falls back to 0 without a file road; UploadCommand reads 0 as "no limit".
    s.OfflineLimit = [this] { return road() ? road()->Options().OfflineLimitMB : 0; };
    s.ConfirmOffline = [this] { return road() && road()->Options().ConfirmSendOfflineFile; };
    s.SetConfirmOffline = [this](bool on) {
        if (road())
            road()->SetConfirmSendOfflineFile(on);
    };
    s.AskOffline = [this](bool &dontAskAgain) { return AskOffline(dontAskAgain); };
    s.Procedure = [this](const QString &name, const QString &argument) { ExecuteDBProcedure(name, argument); };
    s.ScanVirus = [this] { return road() && road()->Options().ScanVirus; };
    s.ScanVirusProgram = [this] { return road() ? road()->Options().ScanVirusProgram : QString(); };
    s.Open = [](const QString &path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    s.Notices = road() ? &road()->Notices() : nullptr;
    s.Window = &m_form;
    s.ProgramFolder = paths::assetRoot();
    m_sender = std::make_unique<files::TFileSender>(std::move(s));
}

// Registers the links that missions put into the chat. Old links stay in the page after their
// mission has ended, so each handler looks the mission up by id and does nothing if it is gone.
void TTalkingFormFiles::addLinks()
{
    using Arg = TChatLinkDispatcher::Argument;
    auto &links = m_view.Links();
    links.Add(QStringLiteral("NAccept_"), Arg::AfterUnderscore,
              [this](const QString &id) { receiveOffline(id, false); });
    links.Add(QStringLiteral("NSaveAs_"), Arg::AfterUnderscore,
              [this](const QString &id) { receiveOffline(id, true); });
    links.Add(QStringLiteral("NGoOn_"), Arg::AfterUnderscore, [this](const QString &id) {
        // Continues a download into the file chosen earlier. Without a target the offer was never
        // accepted, and there is nothing to go on with.
        if (disk::OfflineFileMission *m = findOffline(id); m && m->IsDownload && !m->TargetFileName.isEmpty())
            m->Receive(m->TargetFileName);
    });
    links.Add(QStringLiteral("NSend_"), Arg::AfterUnderscore, [this](const QString &id) {
        if (disk::OfflineFileMission *m = findOffline(id))
            m->Resume();
    });
    links.Add(QStringLiteral("NCancel_"), Arg::AfterUnderscore, [this](const QString &id) {
        if (disk::OfflineFileMission *m = findOffline(id))
            m->Cancel();
    });
    links.Add(QStringLiteral("NDecline_"), Arg::AfterUnderscore, [this](const QString &id) {
        // An offer can be declined only while it isn't downloading; a running download is ended by
        // the cancel link. Dropping the mission afterwards makes a second click on the same link
        // find nothing.
        if (disk::OfflineFileMission *m = findOffline(id); m && m->IsDownload && !m->Downloading()) {
            m->Decline();
            dropOffline(m);
        }
    });
    // Postpones the offer. The mission leaves the list just as with a decline, so the other links
    // of this offer stop working in this window too.
    links.Add(QStringLiteral("NNextAccept_"), Arg::AfterUnderscore, [this](const QString &id) {
        if (disk::OfflineFileMission *m = findOffline(id); m && m->IsDownload && !m->Downloading()) {
            m->ReceiveLater();
            dropOffline(m);
        }
    });
}

void TTalkingFormFiles::SendFileCommand()
{
    if (m_form.IsTeam())
        return;
    m_sender->SendFileCommand();
}

void TTalkingFormFiles::SendFolderCommand()
{
    if (m_form.IsTeam() || !m_host.OwnUser(m_form.Client()))
        return;
    m_sender->SendFolderCommand();
}

void TTalkingFormFiles::Drop(const QStringList &paths, files::DropPlace place)
{
    m_sender->Drop(paths, place);
}

// Opens a folder dialog that doesn't depend on this window. Its hooks therefore capture the host,
// client and file road by value and never "this", and the dialog gets no parent.
void TTalkingFormFiles::ShowSendFolder(const QString &folder)
{
    files::TFolderDialogHooks hooks;
    const void *client = m_form.Client();
    ITalkingFormHost *host = &m_host;
    ITalkingFormFiles *files = road();
    // The dialog may outlive this window, never the program's chat windows (the host): it asks only while they are.
    auto *hostObject = dynamic_cast<QObject *>(host);
    const QPointer<QObject> alive(hostObject);
    // A host that isn't a QObject can't be watched and is taken to be alive; otherwise the weak
    // pointer decides.
    const auto live = [hostObject, alive] { return !hostObject || alive; };
    hooks.Transfers = [host, client, live]() -> TZamtrelTransferParts * {
        return live() ? host->Transfers(client) : nullptr;
    };
    hooks.Caption = [host, client, live](const QString &login) {
        const auto user = live() ? host->User(client, login) : std::nullopt;
        return user ? user->Caption : QString();
    };
    hooks.Procedure = [host, client, live](const QString &name, const QString &argument) {
        try {
            if (live())
                host->ExecuteDBProcedure(client, name, argument);
        } catch (const std::exception &) {
        }
    };
    hooks.ChooseFolder = [](const QString &caption) { return QFileDialog::getExistingDirectory(nullptr, caption); };
    hooks.ChooseFiles = [] { return QFileDialog::getOpenFileNames(nullptr, QStringLiteral("添加文件")); };
    if (files) {
        hooks.OpenChat = [files](const QString &login) { files->OpenChat(login); };
        hooks.Notices = &files->Notices();
    }
    auto *dialog = new files::TSendFolderDialog(std::move(hooks), m_form.LoginName());
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    logButtonPlaces(dialog, "folder send dialog");
    if (!folder.isEmpty()) {
        const QPointer<files::TSendFolderDialog> guard(dialog);
        dialog->AddFolder(folder);
        if (!guard)
            return;
    }
}

// --- offline files ---

void TTalkingFormFiles::UploadCommand()
{
    const void *client = m_form.Client();
    if (!m_host.OwnUser(client) || m_form.IsTeam())
        return;
    if (!road()) {
        m_host.Inform(&m_form, HintCaption, QStringLiteral("离线文件在此版本中不可用"));
        return;
    }
    // The file dialog and the confirmation run their own event loops, in which the window can be
    // closed. "self" is tested after each of them, before any member is touched.
    const QPointer<TTalkingFormFiles> self(this);
    const QString file = ChooseOfflineFile ? ChooseOfflineFile() : QString();
    if (!self || file.isEmpty())
        return;
    const int limit = road()->Options().OfflineLimitMB;
    // The cast to 64 bits comes before the multiplication: a limit of 2048 gives 2147483648, one
    // more than a 32-bit int can hold. A limit of 10 allows up to 10485760 bytes, and 0 or less
    // switches the check off.
    if (limit > 0 && QFileInfo(file).size() > qint64(limit) * 1048576) {
        m_host.Inform(&m_form, SendErrorTitle, QStringLiteral("发送文件大小不允许超过 %1M ！").arg(limit));
        return;
    }
    if (!ConfirmOffline || !ConfirmOffline(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath())) || !self)
        return;
    sendOffline(QFileInfo(file).absoluteFilePath());
}

// Starts an upload for the contact through the configured node. With no node, or if creating the
// mission throws, the user is told and nothing is added to the list.
void TTalkingFormFiles::sendOffline(const QString &path)
{
    ITalkingFormFiles *files = road();
    const std::optional<TFileNodeConfig> node = files ? files->FileNode() : std::nullopt;
    if (!node) {
        m_host.Inform(&m_form, SendErrorTitle, QStringLiteral("没有可用的离线文件服务器，无法发送离线文件"));
        return;
    }
    try {
        disk::OfflineFileMission *m = disk::OfflineFileMission::CreateSending(
            *this, node->Address, node->Port, node->PackageSize, path, m_form.LoginName());
        m->setParent(this);
        // Called from inside the mission, so the mission must not be deleted at once; dropOffline
        // takes it off the list and defers the deletion.
        m->OnFinished = [this](disk::OfflineFileMission *done) {
            qCInfo(lcChat) << "offline file sent:" << done->FileName;
            dropOffline(done);
        };
        m_offline.push_back(m);
        qCInfo(lcChat) << "offline file" << QFileInfo(path).fileName() << "going up for" << m_form.LoginName()
                       << "as mission" << m->Id;
    } catch (const std::exception &e) {
        m_host.Inform(&m_form, SendErrorTitle, QString::fromUtf8(e.what()));
    }
}

// Registers an incoming offer as a mission. Nothing is downloaded here: that starts in
// receiveOffline, when the user follows a link.
void TTalkingFormFiles::OfflineOffered(const QString &url, qint64 size, const QDateTime &sendTime)
{
    disk::OfflineFileMission *m =
        disk::OfflineFileMission::CreateReceiving(*this, url, m_form.LoginName(), sendTime, size);
    m->setParent(this);
    m->OnFinished = [this](disk::OfflineFileMission *done) {
        // The file it wrote may be opened from its links.
        if (!done->TargetFileName.isEmpty())
            m_missions.NoteWritten(done->TargetFileName);
        qCInfo(lcChat) << "offline file received into" << done->TargetFileName;
        dropOffline(done);
    };
    m_offline.push_back(m);
    // Path and query are stripped, so the log shows the server of the offer but not the file's
    // full address.
    qCInfo(lcChat) << "offline file offered by" << m_form.LoginName() << "as mission" << m->Id << "from"
                   << QUrl(url).toString(QUrl::RemoveQuery | QUrl::RemovePath) << "node" << NodeHost();
    FlashAndSound();
}

// Entries can be null, since the list holds weak pointers and a mission may have been freed since
// the last cleanup.
disk::OfflineFileMission *TTalkingFormFiles::findOffline(const QString &id) const
{
    for (const auto &m : m_offline)
        if (m && m->Id == id)
            return m.data();
    return nullptr;
}

// Searches from the back, so it returns the newest mission that still exists, or null.
disk::OfflineFileMission *TTalkingFormFiles::LastOffline() const
{
    for (auto it = m_offline.rbegin(); it != m_offline.rend(); ++it)
        if (*it)
            return it->data();
    return nullptr;
}

// Removes the given mission and, in the same pass, any entries whose mission is already gone.
// Deletion waits for the event loop because the caller may be the mission's own OnFinished, still
// on the stack.
void TTalkingFormFiles::dropOffline(disk::OfflineFileMission *mission)
{
    for (auto it = m_offline.begin(); it != m_offline.end();) {
        if (!*it || it->data() == mission)
            it = m_offline.erase(it);
        else
            ++it;
    }
    // A completed mission frees itself; one that ended by a link goes on the next turn of the loop.
    if (mission)
        mission->deleteLater();
}

// Picks the target and starts the download. A plain accept uses the download folder if it exists;
// "save as", or a missing folder, asks the user. Calls for an upload, or for a download already
// running, are ignored.
void TTalkingFormFiles::receiveOffline(const QString &id, bool saveAs)
{
    disk::OfflineFileMission *m = findOffline(id);
    qCDebug(lcChat) << "offline offer" << id << (saveAs ? "to be saved as" : "accepted") << (m != nullptr);
    if (!m || !m->IsDownload || m->Downloading())
        return;
    const QPointer<TTalkingFormFiles> self(this);
    // The mission needs its own guard besides "self": while a dialog is open, another link can
    // drop it although the window lives on.
    const QPointer<disk::OfflineFileMission> mission(m);
    QString target;
    const QString folder = m_host.DownloadFolder();
    if (!saveAs && !folder.isEmpty() && QDir(folder).exists())
        target = disk::OfflineFileMission::DefaultTarget(folder, m->FileName);
    if (target.isEmpty()) {
        // The suggestion starts in the download folder, or in the home folder if none is set.
        QString suggested =
            disk::OfflineFileMission::DefaultTarget(folder.isEmpty() ? QDir::homePath() : folder, m->FileName);
        target = ChooseOfflineTarget ? ChooseOfflineTarget(suggested) : QString();
        if (!self || !mission || target.isEmpty())
            return;
    } else if (QFileInfo::exists(target)) {
        // Only the automatic target is checked for an existing file here; a path from
        // ChooseOfflineTarget is used as the user chose it.
        const bool replace = m_host.Confirm(&m_form, HintCaption, QStringLiteral("指定的文件已存在,覆盖它吗？"));
        if (!self || !mission || !replace)
            return;
    }
    qCInfo(lcChat) << "offline file accepted into" << target;
    m->Receive(target);
}

void TTalkingFormFiles::MissionCompleted(bool receiving, const QString &file, int64_t size)
{
    qCInfo(lcChat) << "file mission completed:" << (receiving ? "received" : "sent") << file << size;
    receiving ? m_sender->MissionReceived(file, size) : m_sender->MissionSent(file, size);
}

// Ends all missions of this window. A second call finds an empty list and no team upload, so the
// destructor can follow an earlier close.
void TTalkingFormFiles::CloseAll()
{
    for (const auto &m : m_offline)
        if (m) {
            // Cleared first so that a mission being deleted can't call back into dropOffline,
            // which would erase from the list while this loop walks it.
            m->OnFinished = nullptr;
            delete m.data();
        }
    m_offline.clear();
    if (m_teamUpload) {
        // Without this, stopping could still run the handler that writes the "uploaded" line to
        // the chat.
        m_teamUpload->OnFinished = nullptr;
        m_teamUpload->Stop();
        delete m_teamUpload.data();
    }
}

// --- team uploads ---

void TTalkingFormFiles::TeamUploadCommand()
{
    if (!m_form.IsTeam() || !m_host.OwnUser(m_form.Client()))
        return;
    const QPointer<TTalkingFormFiles> self(this);
    const QString file = ChooseTeamFile ? ChooseTeamFile() : QString();
    if (!self || file.isEmpty())
        return;
    sendTeam(QFileInfo(file).absoluteFilePath());
}

// Starts an upload to the team share, one at a time per window. A missing path, a folder or an
// empty file is turned away with the same message as a file that is too large.
void TTalkingFormFiles::sendTeam(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() == 0 || info.size() > TeamUploadLimit) {
        m_host.Inform(&m_form, HintCaption, QStringLiteral("发送文件大小不允许超过 20M ！"));
        return;
    }
    ITalkingFormFiles *files = road();
    std::unique_ptr<disk::ITeamUploadTransport> transport = files ? files->TeamUpload() : nullptr;
    if (!transport) {
        m_host.Inform(&m_form, HintCaption, QStringLiteral("群共享在此版本中不可用"));
        return;
    }
    // After the delete the weak pointer is null, so the next test sees only an upload that is
    // still running.
    if (m_teamUpload && m_teamUpload->Stopped())
        delete m_teamUpload.data(); // a failed upload is over: the next one may start
    if (m_teamUpload) {
        m_host.Inform(&m_form, HintCaption, QStringLiteral("请等待正在上传的文件完成后再上传"));
        return;
    }
    auto *button = m_form.findChild<QToolButton *>(QStringLiteral("spbTeamNetWorkDisk"));
    // The host lives as long as the mission: it is the mission's child object's data.
    auto host = std::make_shared<TeamUploadHost>(m_form, m_host, m_view, button, info.fileName());
    auto *mission = new disk::TeamUploadMission(*host, std::move(transport), path, m_form.TeamID(), info.fileName());
    mission->setParent(this);
    // The connection's lambda holds the shared pointer, and "destroyed" is emitted after the
    // mission's own destructor has run, so the reference given to the mission stays valid until
    // then. This object is the receiver, so CloseAll must delete the mission before these
    // connections go.
    connect(mission, &QObject::destroyed, this, [host] {});
    const QString name = info.fileName();
    mission->OnFinished = [this, name](disk::TeamUploadMission *) {
        m_view.AppendHtml(QStringLiteral("<div style=\"color:#585858\">") +
                          html::Text(QStringLiteral("文件 %1 已上传到群共享").arg(name)) + QStringLiteral("</div>"));
        qCInfo(lcChat) << "team upload done:" << name;
    };
    if (!mission->Start()) {
        delete mission;
        return;
    }
    // Stored only after a successful start, so a mission that couldn't start doesn't block the
    // next upload.
    m_teamUpload = mission;
    m_view.AppendHtml(QStringLiteral("<div style=\"color:#585858\">") +
                      html::Text(QStringLiteral("正在上传文件到群共享：%1").arg(name)) + QStringLiteral("</div>"));
}

// --- the offline missions' host ---

void TTalkingFormFiles::AppendHtml(const QString &html)
{
    m_view.AppendHtml(OfflineHtmlForView(html));
}

void TTalkingFormFiles::SetInnerHtml(const QString &id, const QString &html)
{
    m_view.SetElementHtml(id, OfflineHtmlForView(html));
}

void TTalkingFormFiles::SetAttribute(const QString &id, const QString &name, const QString &value)
{
    if (name.compare(QLatin1String("src"), Qt::CaseInsensitive) == 0) {
        const QString src = OfflinePictureForView(value);
        m_view.SetElementAttribute(id, name, QDir::isAbsolutePath(src) ? QUrl::fromLocalFile(src).toString() : src);
        return;
    }
    m_view.SetElementAttribute(id, name, value);
}

// Only these two properties are carried over; any other style change from a mission is dropped.
void TTalkingFormFiles::SetStyle(const QString &id, const QString &property, const QString &value)
{
    // The bar's cells: their width and colour are attributes in our panels.
    if (property == QLatin1String("width"))
        m_view.SetElementAttribute(id, QStringLiteral("width"), value);
    else if (property == QLatin1String("backgroundColor"))
        m_view.SetElementAttribute(id, QStringLiteral("bgcolor"), value);
}

// Does nothing while the user has this window in front.
void TTalkingFormFiles::FlashAndSound()
{
    if (m_form.IsForeground())
        return;
    QApplication::alert(&m_form);
    m_host.PlayMessageSound();
}

// Falls back to the login name when the contact is unknown or has an empty caption, so messages
// always have something to show.
QString TTalkingFormFiles::PeerName() const
{
    const auto user = m_host.User(m_form.Client(), m_form.LoginName());
    return user && !user->Caption.isEmpty() ? user->Caption : m_form.LoginName();
}

QString TTalkingFormFiles::ContactLoginName() const
{
    return m_form.IsTeam() ? m_form.TeamID() : m_form.LoginName();
}

bool TTalkingFormFiles::IsTeamWindow() const
{
    return m_form.IsTeam();
}

bool TTalkingFormFiles::LoggedIn() const
{
    return m_host.OwnUser(m_form.Client()).has_value();
}

QString TTalkingFormFiles::MyLoginName() const
{
    return m_host.OwnLoginName(m_form.Client());
}

QString TTalkingFormFiles::MyCaption() const
{
    const auto me = m_host.OwnUser(m_form.Client());
    return me && !me->Caption.isEmpty() ? me->Caption : MyLoginName();
}

// Seven days is the fallback when there is no file road to ask.
int TTalkingFormFiles::OfflineKeepDays() const
{
    return road() ? road()->Options().OfflineKeepDays : 7;
}

// Turns a standard exception into a log line and false, so a failed procedure doesn't break off
// the mission or sender that asked for it.
bool TTalkingFormFiles::ExecuteDBProcedure(const QString &name, const QString &argument)
{
    try {
        m_host.ExecuteDBProcedure(m_form.Client(), name, argument);
        return true;
    } catch (const std::exception &e) {
        qCInfo(lcChat) << "procedure" << name << "not run:" << e.what();
        return false;
    }
}

// Without a file road the message is silently dropped.
void TTalkingFormFiles::SendCustomMessage(const QString &receiver, const QString &second, const QString &content)
{
    if (ITalkingFormFiles *files = road())
        files->SendCustomMessage(receiver, second, content);
}

void TTalkingFormFiles::SendNoticeMessage(const QString &receiver, const QString &text)
{
    m_host.SendNoticeMessage(m_form.Client(), receiver, text);
}

// Reports success whenever RecordTransfer returns; an exception from it would pass through to the
// mission.
bool TTalkingFormFiles::AddHistory(const QString &text)
{
    m_host.RecordTransfer(m_form.Client(), m_form.LoginName(), text);
    return true;
}

void TTalkingFormFiles::ScanReceivedFile(const QString &file)
{
    // The mission counted it on the server already: only the scanner of the options runs.
    const std::optional<TFileRoadOptions> options = road() ? std::optional(road()->Options()) : std::nullopt;
    if (options)
        files::StartVirusScan(options->ScanVirus, options->ScanVirusProgram, file);
}

QString TTalkingFormFiles::FileExtImagesPath() const
{
    return TZamtrelClientFolders::GetFileExtImagesPath();
}

// Empty when there is no file road or no configured node; OfflineOffered uses it for its log line.
QString TTalkingFormFiles::NodeHost() const
{
    const ITalkingFormFiles *files = road();
    const std::optional<TFileNodeConfig> node = files ? files->FileNode() : std::nullopt;
    return node ? node->Address : QString();
}

} // namespace zam::app
