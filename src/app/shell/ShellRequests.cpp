/*
 * Carries out what other processes ask for by checking each request and then driving the client,
 * the chat windows, the face list or the caption cache. The team-page requests share one
 * comma-separated text, which is split in one place, and they go on only when its login name is
 * the own one. Requests for chats and faces need a client that is ready and a main window that is
 * not locked. The ordinary requests report to the user in message boxes or end silently, while the
 * automation operations return the text of a refusal to their caller.
 */
#include "app/shell/ShellRequests.h"

#include "app/services/ChatServices.h"
#include "app/services/ShellServices.h"
#include "app/settings/FaceSettings.h"
#include "app/shell/ShellLogging.h"
#include "base/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>

namespace zam::app {

namespace {

const QString kInfo = QStringLiteral("提示");
const QString kError = QStringLiteral("错误");
const QString kUploadError = QStringLiteral("上传文件时出错");

// Strips every character up to code 32 from both ends, so blanks, tabs and line ends go: "
// bob\r\n" becomes "bob". Characters inside the text stay, and a text of nothing else becomes
// empty.
QString trimControls(const QString &s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s.at(b).unicode() <= 32)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 32)
        --e;
    return s.mid(b, e - b);
}

} // namespace

// The cheap file checks come first, so a reader is made only for a non-empty regular file within
// the bound; exactly 8388608 bytes still passes.
bool IsAcceptablePictureFile(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || !info.isReadable() || info.size() <= 0 ||
        info.size() > kMaxRequestPictureBytes)
        return false;
    QImageReader reader(path);
    // The content decides and not the suffix, so JPEG data named "a.png" is accepted and a text
    // file of that name is not.
    reader.setDecideFormatFromContent(true);
    return reader.canRead();
}

// The removed characters have a meaning in an ini file, where they could end the key or start a
// section. "a=b[1]" becomes "ab1"; a payload of such characters alone gives an empty key, which
// the caller must handle.
QString SanitizeCacheKey(const QString &payload)
{
    QString key;
    for (const QChar c : payload) {
        if (c.unicode() < 32 || c == QLatin1Char('=') || c == QLatin1Char('[') || c == QLatin1Char(']') ||
            c.category() == QChar::Other_Control)
            continue;
        key += c;
    }
    return key.trimmed().left(256);
}

ShellRequests::ShellRequests(IShellClient &client, IShellServices &shell, IChatWindows &chats,
                             IMainWindowOps &mainWindow, IRequestUi &ui, QString userCachePath)
    : m_client(client)
    , m_shell(shell)
    , m_chats(chats)
    , m_main(mainWindow)
    , m_ui(ui)
    , m_userCachePath(std::move(userCachePath))
{
}

// An empty name is never the own one, even while the client has no login name to give. Letter case
// is ignored.
bool ShellRequests::isOwnName(const QString &name) const
{
    return !name.isEmpty() && name.compare(m_client.OwnLoginName(), Qt::CaseInsensitive) == 0;
}

// The first field is skipped: "x, 12 ,bob" gives team "12" and login name "bob". Missing fields
// stay empty, and the team requests stop at an empty login name, so a malformed line does nothing.
ShellRequests::TeamRequest ShellRequests::parseTeamRequest(const QString &line)
{
    const QStringList fields = line.split(QLatin1Char(','));
    TeamRequest r;
    if (fields.size() > 1)
        r.teamId = trimControls(fields.at(1));
    if (fields.size() > 2)
        r.loginName = trimControls(fields.at(2));
    return r;
}

// Refusals are tested from the file to the lock to the login, and only the last can show a
// message, when the caller wants it. The main window comes forward after all three have passed.
bool ShellRequests::AddFaceFromFile(const QString &fileName, bool reportNotLoggedIn)
{
    if (!IsAcceptablePictureFile(fileName)) {
        qCInfo(lcShell) << "add-face request refused: not a picture file we take" << fileName;
        return false;
    }
    if (m_main.Locked()) {
        qCInfo(lcShell) << "add-face request while locked";
        return false;
    }
    if (!m_client.ReadyForChats()) {
        if (reportNotLoggedIn)
            m_ui.Message(nullptr, kInfo, QStringLiteral("您还未登录，请先登录至服务器!"));
        return false;
    }
    m_main.ActivateMainForm();
    const QFileInfo info(fileName);
    QString name = info.fileName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    if (!suffix.isEmpty())
        name.remove(suffix, Qt::CaseSensitive);
    // A null face means that the dialog gave nothing to add. The result is still true, because
    // false is kept for the refusals above.
    std::unique_ptr<TFace> face = m_chats.ExecuteAddFaceDialog(m_main.Window(), fileName, name, name.left(8));
    if (!face)
        return true;
    InputConfigFile &faces = m_shell.Faces();
    faces.AddCustomFace(std::move(face));
    m_shell.SaveCustomFaces();
    m_ui.Message(m_main.Window(), kInfo, QStringLiteral("表情添加成功"));
    return true;
}

void ShellRequests::CacheUserCaption(const QString &payload)
{
    const QString key = SanitizeCacheKey(payload);
    if (key.isEmpty())
        return;
    // The caption is looked up by the cleaned key, so the entry's name and its value belong to the
    // same text. An unknown user gets an empty value, which still writes the entry.
    const std::optional<QString> caption = m_client.UserCaption(key);
    QDir().mkpath(QFileInfo(m_userCachePath).absolutePath());
    zam::IniFile ini;
    ini.load(m_userCachePath);
    ini.setFileName(m_userCachePath);
    ini.writeString(QStringLiteral("Cache"), key, caption.value_or(QString()));
    if (!ini.save())
        qCWarning(lcShell) << "cannot write" << m_userCachePath;
}

void ShellRequests::OfferFileToTeam(const QString &payload)
{
    const TeamRequest r = parseTeamRequest(payload);
    if (r.loginName.isEmpty() || !isOwnName(r.loginName))
        return;
    ITeamChatWindow *window = m_chats.FindTeamTalkingForm(r.teamId);
    if (!window) {
        m_ui.Message(nullptr, kError, QStringLiteral("无法上传文件，您已不是此群的成员！"));
        return;
    }
    try {
        // The chooser and the page call share one try block, so an exception from either ends in a
        // message box and does not leave the request handler.
        const QString file = m_ui.ChooseFile(window->Widget());
        if (file.isEmpty())
            return;
        // The size travels as a JSON number, exact up to 2^53 bytes; a choice that is not a
        // regular file is reported with size 0.
        const QFileInfo info(file);
        // The page gets the values as JSON, never as script text built from them.
        const QJsonArray args{payload, file, double(info.isFile() ? info.size() : 0)};
        window->CallTeamPageFunction(QStringLiteral("ReadyToUpload"),
                                     QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact)));
    } catch (const std::exception &e) {
        m_ui.Message(nullptr, kUploadError, QString::fromUtf8(e.what()));
    }
}

void ShellRequests::StopTeamUpload(const QString &payload)
{
    const TeamRequest r = parseTeamRequest(payload);
    if (r.loginName.isEmpty() || !isOwnName(r.loginName))
        return;
    // The window gets the whole request text, not the parsed fields, because that text identifies
    // the mission; StartTeamUpload hands over its first line for the same purpose.
    if (ITeamChatWindow *window = m_chats.FindTeamTalkingForm(r.teamId))
        window->StopWebFileMission(payload);
}

void ShellRequests::OpenChat(const QString &payload)
{
    // The lock is tested before anything that speaks to the user, so a locked program shows no
    // message box for this request.
    if (m_main.Locked()) {
        qCInfo(lcShell) << "open-chat request while locked";
        return;
    }
    if (!m_client.ReadyForChats()) {
        m_ui.Message(nullptr, kError, NotLoggedInText());
        return;
    }
    const QString name = trimControls(payload);
    if (name.isEmpty())
        return;
    if (isOwnName(name)) {
        m_ui.Message(nullptr, kError, SelfChatText());
        return;
    }
    m_chats.ShowTalkingForm(name, true);
    m_client.RequestStrangerInfo(payload);
}

void ShellRequests::StartTeamUpload(const QString &payload)
{
    const QStringList lines = payload.split(QLatin1Char('\n'));
    const TeamRequest r = parseTeamRequest(lines.value(0));
    if (r.loginName.isEmpty() || !isOwnName(r.loginName))
        return;
    ITeamChatWindow *window = m_chats.FindTeamTalkingForm(r.teamId);
    if (!window)
        return;
    // A missing second line gives an empty path, which fails the file test and is reported like a
    // file that does not exist. Trimming removes a carriage return left over from a "\r\n" line
    // end.
    const QString file = trimControls(lines.value(1));
    if (!QFileInfo(file).isFile()) {
        m_ui.Message(nullptr, kUploadError, QStringLiteral("文件不存在：") + file);
        return;
    }
    try {
        window->StartWebUpload(lines.value(0), r.teamId, file);
    } catch (const std::exception &e) {
        m_ui.Message(nullptr, kUploadError, QString::fromUtf8(e.what()));
    }
}

// Same conditions as OpenChat, but each refusal comes back as text and the login is tested before
// the lock. An empty name passes the own-name test and is caught by the one after it.
std::optional<QString> ShellRequests::AutomationOpenTalkingForm(const QString &loginName)
{
    if (!m_client.ReadyForChats())
        return NotLoggedInText();
    if (m_main.Locked())
        return LockedText();
    const QString name = loginName.trimmed();
    if (isOwnName(name))
        return SelfChatText();
    if (name.isEmpty())
        return QStringLiteral("用户名不能为空");
    m_chats.ShowTalkingForm(name, true);
    m_client.RequestStrangerInfo(loginName);
    return std::nullopt;
}

std::optional<QString> ShellRequests::AutomationAddFace(const QString &fileName)
{
    // These tests repeat those of AddFaceFromFile, whose plain false could not tell the caller
    // which one failed.
    if (!m_client.ReadyForChats())
        return NotLoggedInText();
    if (m_main.Locked())
        return LockedText();
    if (!IsAcceptablePictureFile(fileName))
        return QStringLiteral("不是可用的图片文件：") + fileName;
    AddFaceFromFile(fileName, false);
    return std::nullopt;
}

void ShellRequests::AutomationActiveMainForm()
{
    m_main.ActivateMainForm();
}

} // namespace zam::app
