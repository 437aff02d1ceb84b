#include "client/core/ZamtrelUser.h"

#include "base/Digests.h"
#include "client/core/ChatHost.h"
#include "client/core/PtoPBox.h"
#include "client/settings/ClientFolders.h"
#include "client/settings/UserInfoCache.h"

#include <QFile>

QString LoginStateCaption(int state)
{
    static const char *const captions[] = {"离线", "在线", "离开", "忙碌", "勿扰", "隐身"};
    if (state < 0 || state > 5)
        return {};
    return QString::fromUtf8(captions[state]);
}

TZamtrelUser::TZamtrelUser(const QString &ALoginName, IZamtrelChatHost *AClient, bool readSeenTime)
    : LoginName(ALoginName)
    , Client(AClient)
{
    if (readSeenTime)
        SNSSeenTime = zam::settings::LoadSNSSeenTime(LoginName);
}

QString TZamtrelUser::GetCaption() const
{
    if (!Remark.isEmpty() && Client && Client->ShowRemark())
        return Remark;
    return DisplayName;
}

TZamtrelPtoPBox *TZamtrelUser::GetPtoPBox()
{
    if (!PtoPBox && Client)
        PtoPBox = TZamtrelPtoPBox::Create(LoginName, Client, true, true);
    return PtoPBox;
}

QString TZamtrelUser::GetHeadImageFileName() const
{
    static const char *const extensions[] = {".JPG", ".GIF", ".BMP"};
    if (HeadImageFileType > 2)
        return {};
    const QString name =
        TZamtrelClientFolders::GetHeadImagesPath() + HeadImageHashValue + QLatin1String(extensions[HeadImageFileType]);
    if (QFile::exists(name)) {
        const QString digest = zam::MD5DigestToHex(zam::MD5OfFile(name));
        if (digest.compare(HeadImageHashValue, Qt::CaseInsensitive) != 0)
            QFile::remove(name);
    }
    return name;
}

void TZamtrelUser::MarkSNSUpdateSeen()
{
    SNSUpdateSeen = true;
    SNSSeenTime = SNSUpdateTime;
    zam::settings::SaveSNSSeenTime(LoginName, SNSSeenTime);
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

void TZamtrelUser::LoadCachedInformation()
{
    zam::settings::TUserInfoCacheFields f;
    f.HeadImageFileType = HeadImageFileType;
    if (!zam::settings::LoadUserInfoCache(LoginName, f))
        return;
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
    if (!f.HeadImageHashValue.isEmpty()) {
        HeadImageHashValue = f.HeadImageHashValue;
        HeadImageFileType = f.HeadImageFileType;
    }
}
