/*
 * Gives a user record its captions, its head-image file name, its chat box and its cached values,
 * and implements the text type that allocates only when first set. Reads and writes on disk go
 * through userContext(), which takes the folders of the user's client or, without one, the current
 * context. LoginName is the key for the cache, the seen time and the chat box.
 */
#include "client/core/ZamtrelUser.h"

#include "base/Digests.h"
#include "client/core/ChatHost.h"
#include "client/core/PtoPBox.h"
#include "client/core/UserBlocks.h"
#include "client/settings/ClientFolders.h"
#include "client/settings/UserInfoCache.h"

#include <QFile>

TCardText &TCardText::operator=(const QString &text)
{
    // A text once set keeps its QString, emptied or not: a reference to it taken before stays valid.
    if (m_text)
        *m_text = text;
    else if (!text.isEmpty())
        m_text = std::make_unique<QString>(text);
    return *this;
}

const QString &TCardText::text() const
{
    // A reference taken while the text is unset points at this shared empty string and does not
    // follow a later first assignment.
    static const QString empty;
    return m_text ? *m_text : empty;
}

QString LoginStateCaption(int state)
{
    static const char *const captions[] = {"离线", "在线", "离开", "忙碌", "勿扰", "隐身"};
    // The bound must grow with the array and with TZamtrelLoginState: 5 is the last index, and 6
    // gives an empty text.
    if (state < 0 || state > 5)
        return {};
    return QString::fromUtf8(captions[state]);
}

QString SexCaption(int sex)
{
    static const char *const captions[] = {"男", "女", "未设置"};
    if (sex < 0 || sex > 2)
        return {};
    return QString::fromUtf8(captions[sex]);
}

void LoadStateCaptions(const QString &LanguageFile)
{
    Q_UNUSED(LanguageFile);
}

void *TZamtrelUser::operator new(std::size_t size)
{
    return zam::userblocks::take(size);
}

void TZamtrelUser::operator delete(void *user, std::size_t size)
{
    zam::userblocks::give(user, size);
}

TZamtrelUser::TZamtrelUser(const QString &ALoginName, IZamtrelChatHost *AClient, bool readSeenTime)
{
    LoginName = ALoginName;
    // Set before the seen time is loaded, because userContext() reads Client.
    Client = AClient;
    if (readSeenTime)
        SNSSeenTime = zam::settings::LoadSNSSeenTime(*userContext(), LoginName);
}

std::shared_ptr<const TUserContext> TZamtrelUser::userContext() const
{
    return Client ? Client->UserContext() : TUserContext::Current();
}

void TZamtrelUser::UpdateFrom(const TZamtrelUser &fresh)
{
    IZamtrelChatHost *client = Client;
    TZamtrelPtoPBox *box = PtoPBox;
    // This overwrites every field, empty values included, so the client and the box are put back
    // afterwards; otherwise the open chat box would be lost to the user.
    static_cast<TZamtrelUserFields &>(*this) = fresh;
    Client = client;
    PtoPBox = box;
}

QString TZamtrelUser::GetCaption() const
{
    if (!Remark.isEmpty() && Client && Client->ShowRemark())
        return Remark;
    return DisplayName;
}

TZamtrelPtoPBox *TZamtrelUser::GetPtoPBox()
{
    // Without a client no box is made and the result can be null.
    if (!PtoPBox && Client)
        PtoPBox = TZamtrelPtoPBox::Create(LoginName, Client, true, true);
    return PtoPBox;
}

QString TZamtrelUser::GetHeadImageFileName() const
{
    static const char *const extensions[] = {".JPG", ".GIF", ".BMP"};
    // The hash becomes a file name that may be deleted below: only a digest is taken.
    const QString hash = TZamtrelClientFolders::SafeHashName(HeadImageHashValue);
    // Also guards the index below: type 1 picks .GIF, while the default 255 ends here.
    if (HeadImageFileType > 2 || hash.isEmpty())
        return {};
    const QString name = userContext()->HeadImagesPath() + hash + QLatin1String(extensions[HeadImageFileType]);
    if (QFile::exists(name)) {
        const QString digest = zam::MD5DigestToHex(zam::MD5OfFile(name));
        if (digest.compare(hash, Qt::CaseInsensitive) != 0)
            QFile::remove(name);
    }
    // The name is returned even when the file is absent or was just deleted, so callers must check
    // that it exists.
    return name;
}

void TZamtrelUser::MarkSNSUpdateSeen()
{
    SNSUpdateSeen = true;
    SNSSeenTime = SNSUpdateTime;
    zam::settings::SaveSNSSeenTime(*userContext(), LoginName, SNSSeenTime);
}

void TZamtrelUser::SetCardFields(const QString &ADisplayName, const QString &ACompany, const QString &ABranch,
                                 const QString &ADuty, const QString &ATel, const QString &AMobile,
                                 const QString &AEmail)
{
    DisplayName = ADisplayName;
    Company = ACompany;
    Branch = ABranch;
    Duty = ADuty;
    Tel = ATel;
    Mobile = AMobile;
    Email = AEmail;
}

bool TZamtrelUser::SaveCachedInformation() const
{
    zam::settings::TUserInfoCacheFields f;
    f.LoginName = LoginName;
    f.DisplayName = DisplayName;
    f.Remark = Remark;
    f.RemarkTel = RemarkTel;
    f.RemarkMobile = RemarkMobile;
    f.Watchword = Watchword;
    f.HeadImageHashValue = HeadImageHashValue;
    f.HeadImageFileType = HeadImageFileType;
    return zam::settings::SaveUserInfoCache(*userContext(), LoginName, f);
}

void TZamtrelUser::LoadCachedInformation()
{
    zam::settings::TUserInfoCacheFields f;
    // Preset so that the current type survives if the loader leaves this field alone.
    f.HeadImageFileType = HeadImageFileType;
    if (!zam::settings::LoadUserInfoCache(*userContext(), LoginName, f))
        return;
    // A cached text replaces the current one even when that is already set; an empty cached text
    // changes nothing.
    if (!f.DisplayName.isEmpty())
        DisplayName = f.DisplayName;
    if (!f.Remark.isEmpty())
        Remark = f.Remark;
    if (!f.RemarkTel.isEmpty())
        RemarkTel = f.RemarkTel;
    if (!f.RemarkMobile.isEmpty())
        RemarkMobile = f.RemarkMobile;
    if (!f.Watchword.isEmpty())
        Watchword = f.Watchword;
    // Hash and type name one file together, so they change together or not at all.
    if (const QString hash = TZamtrelClientFolders::SafeHashName(f.HeadImageHashValue); !hash.isEmpty()) {
        HeadImageHashValue = hash;
        HeadImageFileType = f.HeadImageFileType;
    }
}
