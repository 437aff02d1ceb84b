/*
 * Turns server frames about users into changes of the directory's TZamtrelUser objects, and sends
 * the requests that bring such frames. A handler reads the payload's fields in wire order, looks
 * the user up, stores the values and tells the views by an event; some also write a cache. Head
 * images hang on the hash and type kept in the user: when the file these lead to is absent it is
 * downloaded, and the completion callback finds the users again by file name. Extended information
 * carries a version that decides whether a reply holds anything new, while ExInfoLoaded keeps it
 * from being asked for twice.
 */
#include "client/info/InfoPart.h"

#include "base/Digests.h"
#include "base/Gbk.h"
#include "base/Logging.h"
#include "base/TickClock.h"
#include "client/core/ChatHost.h"
#include "client/core/UserDirectory.h"
#include "client/core/ZamtrelClientEvents.h"
#include "client/core/ZamtrelLogin.h"
#include "client/protocol/CommandCodes.h"
#include "client/protocol/MessageFrame.h"
#include "client/settings/ClientFolders.h"
#include "client/settings/UserInfoCache.h"

#include <QFile>
#include <QFileInfo>

using namespace zam;

namespace {
constexpr uint32_t ForcedVersion = 0xFFFFFFFFu;
}

TZamtrelInfoPart::TZamtrelInfoPart(TZamtrelClient &owner, TUserDirectory &users, IZamtrelChatHost &userHost)
    : TZamtrelClientPart(owner)
    , m_users(users)
    , m_userHost(userHost)
{
    // Each lambda here captures this, so none of them may run once the part is destroyed; the
    // registrations are collected in a member and so share its lifetime.
    CommandIndex &index = client.Commands();
    m_frameHandlers += index.Register(cmd::UserInformation, [this](const QByteArray &p) { HandleUserInformation(p); });
    m_frameHandlers += index.Register(cmd::HeadImageReady, [this](const QByteArray &p) { HandleHeadImageChanged(p); });
    m_frameHandlers += index.Register(cmd::UserInfoChanged, [this](const QByteArray &p) { HandleUserInfoChanged(p); });
    m_frameHandlers +=
        index.Register(cmd::MediaCapabilitiesChanged, [this](const QByteArray &p) { HandleMediaCapabilities(p); });
    // The answer comes under the same code as the request that RequestUserInformations sends; only
    // the direction tells the two apart.
    m_frameHandlers +=
        index.Register(cmd::GetUserInformations, [this](const QByteArray &p) { HandleOfflineAutoResponse(p); });
    m_frameHandlers += index.Register(cmd::UserExInformation, [this](const QByteArray &p) { HandleExInformation(p); });
    m_frameHandlers +=
        index.Register(cmd::UserExInfoChanged, [this](const QByteArray &p) { HandleExInformationChanged(p); });
    // A failed download is passed on too, because headImageDownloaded must take the file out of
    // the pending set before another attempt can start.
    m_headImages.SetOnComplete([this](const QString &, const QString &file, const QString &error, bool success) {
        if (!success)
            qCInfo(lcClient) << "head image not downloaded:" << error;
        headImageDownloaded(file, success);
    });
    m_files.SetOnComplete([this](const QString &, const QString &file, const QString &error, bool success) {
        if (!success)
            qCInfo(lcClient) << "icon not downloaded:" << error;
        iconDownloaded(file, success);
    });
}

TZamtrelInfoPart::~TZamtrelInfoPart() = default;

// Before the own user is known only the event is dropped: the callers have already stored the new
// values in the user object, so a later look at it finds them.
void TZamtrelInfoPart::fireInformationReady(TZamtrelUser *user)
{
    // The views know nothing to show a user in before the own user is known.
    if (m_users.GetCurrentUser())
        fireEvent(client.EventSender(), client.Events().OnUserInformationReady, user);
}

void TZamtrelInfoPart::fireHeadImageReady(TZamtrelUser *user)
{
    fireEvent(client.EventSender(), client.Events().OnHeadImageReady, user);
}

// A failed save costs no more than a warning, since the user object in memory already holds the
// new values.
void TZamtrelInfoPart::saveBasicCache(const TZamtrelUser &user)
{
    if (!user.SaveCachedInformation())
        qCWarning(lcClient) << "user information of" << user.LoginName << "not cached";
}

void TZamtrelInfoPart::RequestUserInformation(const QString &LoginName, bool Explicit)
{
    // Being offline is a quiet return here, while the requests below go through checkLogined
    // first.
    if (!client.Online())
        return;
    client.SendServerFrame(
        MessageFrameWriter(cmd::GetUserInformation).u8(Explicit ? 1 : 0).bytes(gbkEncode(LoginName)).frame());
}

void TZamtrelInfoPart::RequestUserInformations(const QString &LoginName)
{
    checkLogined();
    client.SendServerFrame(MessageFrameWriter(cmd::GetUserInformations).bytes(gbkEncode(LoginName)).frame());
}

void TZamtrelInfoPart::RequestUserExInformation(const QString &LoginName, bool Force)
{
    checkLogined();
    const QString name = LoginName.trimmed();
    TZamtrelUser *user = m_users.FindUser(name, false);
    // Force does not get past ExInfoLoaded: it changes the version that is sent, not whether a
    // request is sent.
    if (!user || user->ExInfoLoaded)
        return;
    // The version is overwritten in the user and not just in the frame, because
    // HandleExInformation compares the reply with this field. With 7 stored here and 7 in the
    // reply the texts would be left alone; after the overwrite 7 differs from 0xFFFFFFFF and they
    // are applied.
    if (Force)
        user->Version = ForcedVersion;
    client.SendServerFrame(MessageFrameWriter(cmd::GetUserExInformation).s8(name).u32(user->Version).frame());
}

void TZamtrelInfoPart::ModifyUserExInformation(const TZamtrelUserExInformation &info)
{
    checkLogined();
    // The comparison covers Sex and Secret as well as the texts, so a change of either one alone
    // is sent. While there is no own user to compare with, the frame goes out in any case.
    if (const TZamtrelUser *me = m_users.GetMyUser(); me && TZamtrelUserExInformation::Of(*me) == info)
        return;
    // The text comes last because its number of lines varies. HandleExInformation reads its frame
    // in a like order, with the secret byte just before the text.
    client.SendServerFrame(MessageFrameWriter(cmd::ModifyUserExInformation)
                               .u32(GetTickCount())
                               .u8(info.Secret)
                               .rest(info.ToText())
                               .frame());
}

void TZamtrelInfoPart::ResetHeadImage()
{
    checkLogined();
    client.SendServerFrame(MessageFrameWriter(cmd::ResetHeadImage).frame());
}

void TZamtrelInfoPart::UploadHeadImage(const QString &FileName)
{
    checkLogined();
    if (!HeadImageUploader) {
        qCWarning(lcClient) << "no head-image transfer available";
        return;
    }
    HeadImageUploader(FileName, client.OwnLogin());
}

void TZamtrelInfoPart::HeadImageUploaded(const QString &FileName)
{
    // An uploaded image takes the path of a downloaded one. The event reaches just those listed
    // users whose head-image file name equals FileName, so the user's hash and type must already
    // lead to this file.
    headImageDownloaded(FileName, true);
}

void TZamtrelInfoPart::RequestHeadImage(const QString &LoginName)
{
    TZamtrelUser *user = m_users.GetUser(LoginName);
    if (!user)
        return;
    // The file name comes only from a digest, so the download lands in the user's head-image folder.
    const QString file = user->GetHeadImageFileName();
    // No download is needed when the user has no head image, when the file is on disk, or when it
    // is already on its way. Without the last test, several frames about one user would start the
    // same download again and again.
    if (file.isEmpty() || QFile::exists(file) || m_pendingHeadImages.contains(file))
        return;
    const QString base = client.LoginPart().HeadImageUrl;
    if (base.isEmpty()) {
        qCInfo(lcClient) << "no head-image address from the server";
        return;
    }
    const QString name = user->LoginName;
    const int plus = name.indexOf(QLatin1Char('+'));
    // The folder is the digest of what follows the first plus sign: "a12+b34" gives that of "b34",
    // and "a+b+c" that of "b+c". A name without a plus sign is digested whole.
    const QString folder = StringToMD5Hex(plus >= 0 ? name.mid(plus + 1) : name);
    // Entered before the download starts, so that even a completion that came at once would find
    // the entry to remove.
    m_pendingHeadImages.insert(file);
    m_headImages.Download(base + QLatin1Char('/') + folder + QLatin1Char('/') + QFileInfo(file).fileName(), file);
}

void TZamtrelInfoPart::headImageDownloaded(const QString &fileName, bool success)
{
    // The entry goes after a failure as well; left in the set, it would block each later
    // RequestHeadImage for this file.
    m_pendingHeadImages.remove(fileName);
    if (!success)
        return;
    // The callback knows only the file, so the users are searched by it, and the search goes on
    // after a match. A user whose hash changed while the download ran no longer matches and gets
    // no event for the old picture.
    for (TZamtrelUserList *list :
         {&m_users.FriendList, &m_users.StrangerList, &m_users.Blacklist, &m_users.TempUserList}) {
        for (int i = 0; i < list->Count(); ++i) {
            TZamtrelUser *user = list->At(i);
            if (user->GetHeadImageFileName().compare(fileName, Qt::CaseInsensitive) == 0)
                fireHeadImageReady(user);
        }
    }
}

void TZamtrelInfoPart::DownloadIcon(const QString &FileName)
{
    // A server names only a file of its icon folder; nothing else of the path is taken.
    const QString base = TZamtrelClientFolders::SafeBaseName(FileName);
    if (base.isEmpty())
        return;
    const QString target = client.UserContext().DownloadFilesPath() + base;
    // An icon is fetched by name once: while a file of that name lies in the folder it is kept,
    // and no event is fired.
    if (QFile::exists(target))
        return;
    m_files.Download(client.LoginPart().WebServerUrl + QLatin1String("/Icons/") + base, target);
}

void TZamtrelInfoPart::iconDownloaded(const QString &fileName, bool success)
{
    if (success)
        fireEvent(client.EventSender(), client.Events().OnDownloadFile, fileName);
}

// Fires nothing when the image is already there. HandleHeadImageChanged has to tell the views in
// that case, so it makes the test itself.
void TZamtrelInfoPart::requestHeadImageWhenMissing(TZamtrelUser *user)
{
    const QString file = user->GetHeadImageFileName();
    if (!file.isEmpty() && !QFile::exists(file))
        RequestHeadImage(user->LoginName);
}

void TZamtrelInfoPart::HandleUserInformation(const QByteArray &payload)
{
    // The order of these reads is the layout of the frame, so a field can be added or moved only
    // together with the sender. The device flags count when the byte is exactly 1; a 2 reads as
    // false.
    MessageFrameReader r(payload);
    const QString name = r.s8();
    const QString display = r.s8();
    const QString watchword = r.s8();
    const QString remarks = r.s8();
    const QString hash = r.s8();
    const uint8_t type = r.u8();
    const bool camera = r.u8() == 1;
    const bool microphone = r.u8() == 1;
    const QString ip = r.ipv4();
    const uint16_t port = r.u16();
    const QString mobile = r.s8();
    const QString tel = r.s8();
    const QString email = r.s8();
    TZamtrelUser *user = m_users.FindUser(name, false);
    if (!user)
        return;
    user->DisplayName = display;
    user->Watchword = watchword;
    user->HeadImageFileType = type;
    // The hash goes into the making of a local file name, so it passes through SafeHashName before
    // it is stored.
    user->HeadImageHashValue = TZamtrelClientFolders::SafeHashName(hash.trimmed());
    user->HasCamera = camera;
    user->HasMicrophone = microphone;
    user->IPAddress = ip;
    user->ListenPort = port;
    user->Mobile = mobile;
    user->Tel = tel;
    user->Email = email;
    // The remarks hold up to three lines: remark, telephone, mobile. "x\n5" sets the first two and
    // leaves RemarkMobile as it was, and a fourth line is ignored. An empty field still splits
    // into one empty line, so Remark is overwritten even then.
    const QStringList lines = remarks.split(QLatin1Char('\n'));
    TCardText *fields[] = {&user->Remark, &user->RemarkTel, &user->RemarkMobile};
    for (int i = 0; i < 3 && i < lines.size(); ++i)
        *fields[i] = TUserDirectory::StripRemarkMarker(lines[i]);
    // Must follow the storing of hash and type, from which the file name is made.
    requestHeadImageWhenMissing(user);
    fireInformationReady(user);
    saveBasicCache(*user);
}

void TZamtrelInfoPart::HandleHeadImageChanged(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    const QString name = r.s8();
    const QString hash = r.s8();
    const uint8_t type = r.u8();
    TZamtrelUser *user = m_users.FindUser(name, false);
    if (!user)
        return;
    user->HeadImageHashValue = TZamtrelClientFolders::SafeHashName(hash.trimmed());
    user->HeadImageFileType = type;
    // The name now follows from the new hash and type. If that file is missing, the event waits
    // for the download; if it is there, or the user has no head image any more, the views are told
    // at once.
    const QString file = user->GetHeadImageFileName();
    if (!file.isEmpty() && !QFile::exists(file))
        RequestHeadImage(user->LoginName);
    else
        fireHeadImageReady(user);
    saveBasicCache(*user);
}

void TZamtrelInfoPart::HandleUserInfoChanged(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    const QString name = r.s8();
    const QString display = r.s8();
    const QString watchword = r.s8();
    TZamtrelUser *user = m_users.FindUser(name, false);
    if (!user)
        return;
    user->DisplayName = display;
    user->Watchword = watchword;
    fireInformationReady(user);
    saveBasicCache(*user);
}

void TZamtrelInfoPart::HandleMediaCapabilities(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    const QString name = r.s8();
    const bool camera = r.u8() == 1;
    const bool microphone = r.u8() == 1;
    TZamtrelUser *user = m_users.FindUser(name, false);
    if (!user)
        return;
    // These flags stay in memory: this handler ends without saving the basic cache.
    user->HasCamera = camera;
    user->HasMicrophone = microphone;
    requestHeadImageWhenMissing(user);
    fireInformationReady(user);
}

void TZamtrelInfoPart::HandleOfflineAutoResponse(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    const QString name = r.s8();
    const bool enabled = r.u8() == 1;
    // A text is read only behind a flag of 1, so switching the answer off also clears the old
    // text.
    const QString text = enabled ? r.rest() : QString();
    TZamtrelUser *user = m_users.FindUser(name, false);
    if (!user)
        return;
    user->OfflineAutoResponseEnabled = enabled;
    user->OfflineAutoResponse = text;
    // Set for a disabled answer too, which tells a user without an automatic answer from one whose
    // setting has not arrived yet.
    user->OfflineAutoResponseKnown = true;
    fireInformationReady(user);
}

void TZamtrelInfoPart::HandleExInformation(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    const QString name = r.s8();
    const uint32_t version = r.u32();
    const uint8_t secret = r.u8();
    const QString text = r.rest();
    TZamtrelUser *user = m_users.FindUser(name, false);
    if (!user)
        return;
    // Set before the versions are compared: a reply that brings nothing new still counts as having
    // come and stops further requests.
    user->ExInfoLoaded = true;
    if (version == user->Version)
        return;
    user->Version = version;
    user->Secret = secret;
    TZamtrelUserExInformation::ApplyText(text, *user);
    fireEvent(client.EventSender(), client.Events().OnUserExInformationReady, user);
    settings::TUserExInfoCacheFields f;
    // Taken from the user after ApplyText and not from the frame, because lines absent from the
    // text keep their earlier values and these belong in the cache too.
    const TZamtrelUserExInformation ex = TZamtrelUserExInformation::Of(*user);
    f.TrueName = ex.TrueName;
    f.Company = ex.Company;
    f.Branch = ex.Branch;
    f.Duty = ex.Duty;
    f.Calling = ex.Calling;
    f.Country = ex.Country;
    f.Province = ex.Province;
    f.City = ex.City;
    f.Tel = ex.Tel;
    f.Mobile = ex.Mobile;
    f.Email = ex.Email;
    f.Post = ex.Post;
    f.Address = ex.Address;
    f.URL = ex.URL;
    f.Intro = ex.Intro;
    f.ShortMobile = ex.ShortMobile;
    f.OfficeID = ex.OfficeID;
    f.Secret = ex.Secret;
    f.Sex = ex.Sex;
    f.Version = version;
    if (!settings::SaveUserExInfoCache(*client.UserContextPtr(), user->LoginName, f))
        qCWarning(lcClient) << "extended information of" << user->LoginName << "not cached";
}

void TZamtrelInfoPart::HandleExInformationChanged(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    const QString name = r.s8();
    const uint32_t version = r.u32();
    TZamtrelUser *user = m_users.FindExisting(name);
    if (!user || version == user->Version)
        return;
    // With the flag still set, the request below would return without sending. Version keeps its
    // old value, so that the reply's newer one differs from it and the texts are applied.
    user->ExInfoLoaded = false;
    // The request can throw, for instance from its login check. Caught here, that does not leave
    // the frame handler, and the cleared flag lets a later request try again.
    try {
        RequestUserExInformation(name, false);
    } catch (const std::exception &e) {
        qCWarning(lcClient) << "extended information not asked for:" << e.what();
    }
}
