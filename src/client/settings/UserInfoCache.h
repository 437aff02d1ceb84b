#pragma once

#include <QString>

#include <cstdint>

// What the client caches about each user between runs, in the user-information folder of the current login: the basic
// information (MD5 text of the login name + ".XML") and the extended information (+ "Ex.XML"), enciphered with a key
// derived from the user's login name, and the time each user's personal-space update was last looked at
// ("SNSUpdateTime.ini").
class TUserContext;

namespace zam::settings {

// The cached fields of the basic information, named as the file's elements.
struct TUserInfoCacheFields
{
    QString LoginName;
    QString DisplayName;
    QString Remark;
    QString RemarkTel;
    QString RemarkMobile;
    QString Watchword;
    QString HeadImageHashValue;
    uint8_t HeadImageFileType = 255;
};

// The cached fields of the extended information.
struct TUserExInfoCacheFields
{
    QString TrueName, Company, Branch, Duty, Calling, Country, Province, City, Tel, Mobile, Email, Post, Address, URL,
        Intro, ShortMobile, OfficeID;
    uint8_t Secret = 0;
    uint32_t Version = 0;
    uint8_t Sex = 2;
};

QString UserInfoCacheFile(const QString &loginName);
// The basic-information file's name within the user-information folder.
QString UserInfoCacheFileName(const QString &loginName);
QString UserExInfoCacheFile(const QString &loginName);

// Loading fills only the fields the file holds readably; a missing file is no error (false, fields unchanged).
bool LoadUserInfoCache(const QString &loginName, TUserInfoCacheFields &fields);
bool SaveUserInfoCache(const QString &loginName, const TUserInfoCacheFields &fields);
// Tel, Mobile and Email are written but not read back: they come with the friend list.
bool LoadUserExInfoCache(const QString &loginName, TUserExInfoCacheFields &fields);
bool SaveUserExInfoCache(const QString &loginName, const TUserExInfoCacheFields &fields);

// Day count (days since 1899-12-30); 2.0 when the user has none.
double LoadSNSSeenTime(const QString &loginName);
bool SaveSNSSeenTime(const QString &loginName, double seenTime);

// The same in the folders of a given login (what the client and its parts use).
QString UserInfoCacheFile(const TUserContext &ctx, const QString &loginName);
QString UserExInfoCacheFile(const TUserContext &ctx, const QString &loginName);
bool LoadUserInfoCache(const TUserContext &ctx, const QString &loginName, TUserInfoCacheFields &fields);
bool SaveUserInfoCache(const TUserContext &ctx, const QString &loginName, const TUserInfoCacheFields &fields);
bool LoadUserExInfoCache(const TUserContext &ctx, const QString &loginName, TUserExInfoCacheFields &fields);
bool SaveUserExInfoCache(const TUserContext &ctx, const QString &loginName, const TUserExInfoCacheFields &fields);
double LoadSNSSeenTime(const TUserContext &ctx, const QString &loginName);
bool SaveSNSSeenTime(const TUserContext &ctx, const QString &loginName, double seenTime);

} // namespace zam::settings
