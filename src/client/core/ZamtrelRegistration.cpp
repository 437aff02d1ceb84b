/*
 * Registers a new account over the client's link and takes in the server's answers on check codes,
 * server lists, permissions and web addresses. An attempt raises the Registering flag and asks for
 * a check code, on the open link or through a connect thread; the flag falls when the code or a
 * result arrives. The user's entries go out with that code in a second step. Handlers that keep
 * values store them before firing their event.
 */
#include "client/core/ZamtrelRegistration.h"

#include "base/Digests.h"
#include "base/Exception.h"
#include "base/Gbk.h"
#include "base/Logging.h"
#include "client/core/ZamtrelLogin.h"
#include "client/protocol/CommandCodes.h"
#include "client/protocol/MessageFrame.h"
#include "client/settings/ClientSettings.h"

#include <QAudioDevice>
#include <QCameraDevice>
#include <QMediaDevices>

using namespace zam;

namespace {
QString enterpriseText()
{
    return QStringLiteral("企业版工作模式的服务器不支持注册新用户!");
}
} // namespace

TZamtrelRegistration::TZamtrelRegistration(TZamtrelClient &owner)
    : TZamtrelClientPart(owner)
{
    // Opened once and left open: a closed QBuffer cannot seek, and both the image handler and
    // ClearRegistrationState rely on seek(0).
    RegisterCodeImage.open(QIODevice::ReadWrite);
    CommandIndex &index = client.Commands();
    m_frameHandlers += index.Register(cmd::RegisterCodeImage, [this](const QByteArray &p) { handleRegisterCodeImage(p); });
    m_frameHandlers += index.Register(cmd::RegisterResult, [this](const QByteArray &p) { handleRegisterResult(p); });
    m_frameHandlers += index.Register(cmd::GetServerList, [this](const QByteArray &p) { handleServerList(p); });
    m_frameHandlers += index.Register(cmd::GetServerList2, [this](const QByteArray &p) { handleServerList2(p); });
    m_frameHandlers += index.Register(cmd::Permissions, [this](const QByteArray &p) { handlePermissions(p); });
    m_frameHandlers += index.Register(cmd::GetWebUrl, [this](const QByteArray &p) { handleWebUrl(p); });
    SendMediaCapabilities = [this] { client.SendFrame(MediaCapabilitiesFrame()); };
    // A camera shared or withdrawn while logged in is told to the server at once.
    client.Settings().OnShareCameraChanged = [this] {
        if (client.LoggedIn && client.Connected() && SendMediaCapabilities)
            SendMediaCapabilities();
    };
}

QByteArray TZamtrelRegistration::MediaCapabilitiesFrame() const
{
    const bool video = HasCamera && client.Settings().ShareCamera();
    return MessageFrameWriter(cmd::MediaCapabilities).u8(video ? 1 : 0).u8(HasMicrophone ? 1 : 0).frame();
}

// The two refusals throw before anything has changed. A failure after the flag is raised goes to
// the failure event instead, so callers have to expect both.
void TZamtrelRegistration::StartRegistration()
{
    if (client.LoggingIn)
        throw Exception(QStringLiteral("正在登录过程中..."));
    if (client.Registering)
        throw Exception(QStringLiteral("正在注册过程中..."));
    // Raised before the request because SendGetRegisterCode may lower it at once; raised
    // afterwards, it would stay up with no attempt running.
    client.setLoginFlag(TZamtrelClient::LoginFlag::Registering, true);
    client.fire(client.OnLoginStateChanged);
    try {
        if (client.Connected())
            SendGetRegisterCode();
        else
            client.LoginPart().StartConnectThread(TZamtrelLogin::cpRegistration);
    } catch (const std::exception &e) {
        client.setLoginFlag(TZamtrelClient::LoginFlag::Registering, false);
        client.fireOnRegFailed(e);
    }
}

void TZamtrelRegistration::SendGetRegisterCode()
{
    // Work mode 1 is refused by event, not by exception, so the catch in StartRegistration does
    // not report the same failure twice.
    if (client.ServerWorkMode == 1) {
        client.setLoginFlag(TZamtrelClient::LoginFlag::Registering, false);
        client.fireOnRegFailed(Exception(enterpriseText()));
        return;
    }
    client.SendFrame(MessageFrameWriter(cmd::GetRegisterCode));
}

void TZamtrelRegistration::RegisterUser(const QString &ALoginName, const QString &APassword,
                                        const QString &ADisplayName, const QString &AWatchword,
                                        const QString &ARegisterCode, uint8_t ASex)
{
    if (client.ServerWorkMode == 1) {
        client.setLoginFlag(TZamtrelClient::LoginFlag::Registering, false);
        throw Exception(enterpriseText());
    }
    // Trimming serves the test alone: a name of three blanks is refused, while one with a blank at
    // its end is kept and sent as typed.
    if (ALoginName.trimmed().isEmpty())
        throw Exception(QStringLiteral("登录名不能为空"));
    if (APassword.trimmed().isEmpty())
        throw Exception(QStringLiteral("密码不能为空"));
    if (ADisplayName.trimmed().isEmpty())
        throw Exception(QStringLiteral("呢称不能为空"));
    RegLoginName = ALoginName;
    RegPassword = APassword;
    RegDisplayName = ADisplayName;
    RegWatchword = AWatchword;
    MessageFrameWriter w(cmd::RegisterUser);
    w.u32(client.InternalVersion);
    w.s8(ALoginName);
    w.s8(StringToMD5Hex(APassword));
    w.s8(ADisplayName);
    w.s8(AWatchword);
    w.s8(ARegisterCode);
    w.u8(ASex);
    client.SendFrame(w);
}

void TZamtrelRegistration::CancelRegistration()
{
    // AbortAttempt also serves the login, so without this test a cancel here could break off a
    // running login. Once the check code has arrived the flag is down and this does nothing.
    if (client.Registering)
        client.LoginPart().AbortAttempt();
}

void TZamtrelRegistration::SendGetServerList()
{
    client.SendFrame(MessageFrameWriter(cmd::GetServerList));
}

void TZamtrelRegistration::RequestServerList()
{
    client.CheckLogined();
    client.SendFrame(MessageFrameWriter(cmd::GetServerList2));
}

void TZamtrelRegistration::SendGetWebUrl()
{
    client.SendFrame(MessageFrameWriter(cmd::GetWebUrl));
}

void TZamtrelRegistration::SendAddTeamUsers(const QString &TeamCaption, const QString &TextA, const QString &TextB,
                                            const QStringList &LoginNames, bool FlagB, uint8_t FlagA)
{
    // The frame carries FlagA and FlagB ahead of the two texts, unlike the parameter list. The
    // names ann and bob become one text with a line feed between them, so a name must not contain
    // one.
    MessageFrameWriter w(cmd::AddTeamUsers);
    w.s8(TeamCaption);
    w.s8(client.OwnLoginName);
    w.u8(FlagA);
    w.boolean(FlagB);
    w.s8(TextA);
    w.s8(TextB);
    w.rest(LoginNames.join(QLatin1Char('\n')));
    client.SendFrame(w);
}

void TZamtrelRegistration::DetectMediaDevices()
{
    HasCamera = !QMediaDevices::videoInputs().isEmpty();
    HasMicrophone = !QMediaDevices::audioInputs().isEmpty();
    if (client.LoggedIn && client.Connected() && SendMediaCapabilities)
        SendMediaCapabilities();
}

void TZamtrelRegistration::ClearRegistrationState()
{
    RegisterCodeReady = false;
    RegisterCodeIsText = false;
    RegisterCodeText.clear();
    RegisterCodeImage.buffer().clear();
    // Emptying the bytes leaves the read position where it was, so it is set back as well.
    RegisterCodeImage.seek(0);
}

void TZamtrelRegistration::handleRegisterCodeImage(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    const uint8_t kind = r.u8();
    RegisterCodeReady = true;
    client.setLoginFlag(TZamtrelClient::LoginFlag::Registering, false);
    // Kind 1 is a text code, every other kind a picture. Only the member for the arriving kind is
    // replaced and the other may hold an earlier code, so readers must choose by
    // RegisterCodeIsText.
    RegisterCodeIsText = kind == 1;
    if (RegisterCodeIsText) {
        RegisterCodeText = r.rest();
    } else {
        RegisterCodeImage.buffer() = r.restBytes();
        RegisterCodeImage.seek(0);
    }
    client.fire(client.OnGettedRegisterCodeImage);
}

void TZamtrelRegistration::handleRegisterResult(const QByteArray &payload)
{
    // Lowered before the payload is read, so a frame that breaks off still ends the attempt.
    client.setLoginFlag(TZamtrelClient::LoginFlag::Registering, false);
    MessageFrameReader r(payload);
    const QString name = r.s8();
    const auto result = TZamtrelRegResultType(r.u8());
    const QString message = r.s8();
    client.fireOnRegResult(name, result, message);
}

void TZamtrelRegistration::handleServerList(const QByteArray &payload)
{
    client.fire(client.OnReceivedServerList, MessageFrameReader(payload).s8());
}

void TZamtrelRegistration::handleServerList2(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    // The lengths travel as signed numbers; a negative one is a broken frame.
    auto text = [&r] {
        const int16_t len = r.s16Int();
        if (len < 0)
            throw FrameTruncated();
        return gbkDecode(r.bytes(len));
    };
    // Both texts are read before anything is stored: when the second is broken, ServerListExtra
    // keeps its old value and no event fires.
    const QString extra = text();
    const QString list = text();
    ServerListExtra = extra;
    client.fire(client.OnReceivedServerList, list);
}

void TZamtrelRegistration::handlePermissions(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    // Working on a copy keeps the SMS quota fields, which this frame does not carry, and leaves
    // Permission untouched when reading fails halfway.
    TUserPermission p = Permission;
    p.CanSendMobileSMS = r.boolean();
    p.CanSendSMS = r.boolean();
    p.GroupUserLimit = r.s16Int();
    p.CanStartBackup = r.boolean();
    Permission = p;
    client.fire(client.OnGettedPermission);
}

void TZamtrelRegistration::handleWebUrl(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    r.skip(1);
    const QStringList lines = r.rest().split(QLatin1Char('\n'));
    // Blank lines count, so a blank second line empties WebUrl2; lines past the third are ignored.
    // With fewer than three the addresses stay as they were, yet the event still fires.
    if (lines.size() >= 3) {
        WebUrl = lines[0];
        WebUrl2 = lines[1];
        WeatherUrl = lines[2];
    }
    client.fire(client.OnGettedWebUrl);
}
