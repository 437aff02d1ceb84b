/*
 * Keeps what is known about a user in two small XML files and one ini entry under a login's
 * folder, and reads it back into plain structs. A load deciphers element by element and leaves a
 * field alone where its text is missing or does not decipher. A save opens the existing file or a
 * template, replaces the element texts and writes the document once at the end. Which elements are
 * enciphered is stated separately in each load and save function, so both sides must change
 * together. The overloads without a context forward to those with one.
 */
#include "client/settings/UserInfoCache.h"

#include "client/settings/UserContext.h"

#include "base/Digests.h"
#include "base/Exception.h"
#include "base/IniFile.h"
#include "base/Logging.h"
#include "client/settings/ClientFolders.h"
#include "client/settings/SettingsXml.h"

#include <QFileInfo>

#include <limits>

namespace zam::settings {

namespace {

// Only the template is built from this list; the load and save functions below spell the same
// names out again, so a new element has to be added there too.
const char *const kInfoElements[] = {"LoginName", "DisplayName",        "Remark",           "RemarkTel", "RemarkMobile",
                                     "Watchword", "HeadImageHashValue", "HeadImageFileType"};
// Only the presence of this element counts: loading tests whether it is there and does not look at
// its content.
const char kMarker[] = "EncryStrHex";

// Wraps body in the declaration and the root element. The body must already be well-formed, with
// its own tabs and CRLF ends, because it is inserted as it stands.
QByteArray templateText(const char *root, const QByteArray &body)
{
    return QByteArray("<?xml version=\"1.0\"?>\r\n<") + root + ">\r\n" + body + "</" + root + ">\r\n";
}

// Gives a document with every basic element empty. The marker is not among them; SaveUserInfoCache
// adds it before it writes enciphered text.
QByteArray infoTemplate()
{
    QByteArray body;
    for (const char *name : kInfoElements)
        body += QByteArray("\t<") + name + "/>\r\n";
    return templateText("UserInformation", body);
}

// Builds the extended form in the same way. It has no Sex element, which SaveUserExInfoCache
// appends through writeText when it stores that value.
QByteArray exTemplate()
{
    QByteArray body;
    for (const char *name : {"TrueName", "Company", "Branch", "Duty", "Calling", "Country", "Province", "City", "Tel",
                             "Mobile", "Email", "Post", "Address", "URL", "Intro", "ShortMobile", "OfficeID"})
        body += QByteArray("\t<") + name + "/>\r\n";
    // These digits are only starting content: a save replaces both before the document reaches the
    // disk, Secret with enciphered text and Version with plain digits.
    body += "\t<Secret>0</Secret>\r\n\t<Version>0</Version>\r\n";
    return templateText("UserExInformation", body);
}

// The key is made from the login name each time and never stored.
QString cacheKey(const QString &loginName)
{
    return zam::StringToMD5Hex(loginName);
}

// Reads one element's text, deciphered when asked; false when it is missing or does not decipher.
bool readText(const SettingsXmlFile &f, const char *name, bool enciphered, const QString &key, QString &out)
{
    const QDomElement e = f.element(QString::fromLatin1(name));
    if (e.isNull())
        return false;
    if (!enciphered) {
        out = e.text();
        return true;
    }
    try {
        // A throw happens before the assignment, so out keeps its old value when the text does not
        // decipher. The callers rely on this to leave fields unchanged.
        out = zam::DecryptStrHex(e.text(), key);
        return true;
    } catch (const zam::Exception &) {
        return false;
    }
}

// Reads a non-negative number into an integer of any width up to 32 bits and leaves out untouched
// when the text is missing, is not a number or does not fit. For a uint8_t, "255" is taken, while
// "256" and "-1" keep the old value.
template <typename Int>
void readNumber(const SettingsXmlFile &f, const char *name, bool enciphered, const QString &key, Int &out)
{
    QString text;
    if (!readText(f, name, enciphered, key, text))
        return;
    bool ok = false;
    // Parsing in 64 bits lets the range be checked before the cast; a direct cast of 256 to
    // uint8_t would silently give 0.
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (ok && v >= 0 && v <= qlonglong(std::numeric_limits<Int>::max()))
        out = Int(v);
}

// Prepares f for a save. An existing file is loaded first so that elements which the save does not
// write survive; in both cases f then points at path.
bool openForWrite(const QString &path, const QByteArray &templ, SettingsXmlFile &f)
{
    if (QFileInfo::exists(path) && f.load(path))
        return true;
    // A missing or damaged cache starts again from the template; it holds nothing that the server cannot resend.
    return f.loadFromText(templ, path);
}

// The element returned is a handle to the node inside the document, so setting its text changes f
// itself. Nothing reaches the disk until save is called.
void writeText(SettingsXmlFile &f, const char *name, const QString &text)
{
    SettingsXmlFile::setText(f.ensureElement(QString::fromLatin1(name)), text);
}

bool save(SettingsXmlFile &f)
{
    if (f.save())
        return true;
    qCWarning(lcClient) << "cannot write" << f.path() << f.errorString();
    return false;
}

} // namespace

// The digest consists of hexadecimal digits only, so a login name with characters that file names
// do not allow still gives a usable name.
QString UserInfoCacheFileName(const QString &loginName)
{
    return zam::StringToMD5Hex(loginName) + QStringLiteral(".XML");
}

QString UserInfoCacheFile(const TUserContext &ctx, const QString &loginName)
{
    return ctx.UserInformationsPath() + UserInfoCacheFileName(loginName);
}

// The "Ex" suffix keeps this file apart from the basic one, which has the same digest in its name.
QString UserExInfoCacheFile(const TUserContext &ctx, const QString &loginName)
{
    return ctx.UserInformationsPath() + zam::StringToMD5Hex(loginName) + QStringLiteral("Ex.XML");
}

// Returns true once the file has been parsed, even if single fields could not be read; those keep
// what the caller put in them. Unlike the extended load, an empty text that is read successfully
// does overwrite the field.
bool LoadUserInfoCache(const TUserContext &ctx, const QString &loginName, TUserInfoCacheFields &fields)
{
    SettingsXmlFile f;
    const QString path = UserInfoCacheFile(ctx, loginName);
    if (!QFileInfo::exists(path) || !f.load(path))
        return false;
    // Files of the older form hold plain text and no marker.
    const bool enciphered = !f.element(QString::fromLatin1(kMarker)).isNull();
    const QString key = cacheKey(loginName);
    readText(f, "LoginName", enciphered, key, fields.LoginName);
    readText(f, "DisplayName", enciphered, key, fields.DisplayName);
    readText(f, "Remark", enciphered, key, fields.Remark);
    readText(f, "RemarkTel", enciphered, key, fields.RemarkTel);
    readText(f, "RemarkMobile", enciphered, key, fields.RemarkMobile);
    readText(f, "Watchword", enciphered, key, fields.Watchword);
    // The image hash and type are plain text in both forms of the file, so the marker does not
    // matter for them. SaveUserInfoCache writes them the same way.
    readText(f, "HeadImageHashValue", false, key, fields.HeadImageHashValue);
    readNumber(f, "HeadImageFileType", false, key, fields.HeadImageFileType);
    return true;
}

bool SaveUserInfoCache(const TUserContext &ctx, const QString &loginName, const TUserInfoCacheFields &fields)
{
    SettingsXmlFile f;
    if (!openForWrite(UserInfoCacheFile(ctx, loginName), infoTemplate(), f))
        return false;
    const QString key = cacheKey(loginName);
    // The marker is set in the same save that rewrites all six enciphered texts. An older plain
    // file is thereby converted as a whole, and a later load does not meet a mixture.
    f.ensureElement(QString::fromLatin1(kMarker));
    try {
        writeText(f, "LoginName", zam::EncryptStrHex(fields.LoginName, key));
        writeText(f, "DisplayName", zam::EncryptStrHex(fields.DisplayName, key));
        writeText(f, "Remark", zam::EncryptStrHex(fields.Remark, key));
        writeText(f, "RemarkTel", zam::EncryptStrHex(fields.RemarkTel, key));
        writeText(f, "RemarkMobile", zam::EncryptStrHex(fields.RemarkMobile, key));
        writeText(f, "Watchword", zam::EncryptStrHex(fields.Watchword, key));
    } catch (const zam::Exception &e) {
        qCWarning(lcClient) << "cannot encipher the cached information of" << loginName << e.message();
        return false;
    }
    writeText(f, "HeadImageHashValue", fields.HeadImageHashValue);
    writeText(f, "HeadImageFileType", QString::number(fields.HeadImageFileType));
    return save(f);
}

// There is no marker test here: the texts and Secret are always deciphered, and one that fails
// leaves its field as it was.
bool LoadUserExInfoCache(const TUserContext &ctx, const QString &loginName, TUserExInfoCacheFields &fields)
{
    SettingsXmlFile f;
    const QString path = UserExInfoCacheFile(ctx, loginName);
    if (!QFileInfo::exists(path) || !f.load(path))
        return false;
    // Files of older versions lack these four: they get their empty elements, so the file has every field again.
    bool added = false;
    for (const char *name : {"Sex", "Province", "ShortMobile", "OfficeID"}) {
        if (f.element(QString::fromLatin1(name)).isNull()) {
            f.ensureElement(QString::fromLatin1(name));
            added = true;
        }
    }
    // Written only when something was added, so an ordinary load does not touch the file. The
    // result is ignored because a failed write does not hinder reading.
    if (added)
        save(f);
    const QString key = cacheKey(loginName);
    // Pairs each element name with the field it fills, so that one loop can treat them all alike.
    const std::pair<const char *, QString *> texts[] = {
        {"TrueName", &fields.TrueName},
        {"Company", &fields.Company},
        {"Branch", &fields.Branch},
        {"Duty", &fields.Duty},
        {"Calling", &fields.Calling},
        {"Country", &fields.Country},
        {"City", &fields.City},
        {"Post", &fields.Post},
        {"Address", &fields.Address},
        {"URL", &fields.URL},
        {"Intro", &fields.Intro},
        {"Province", &fields.Province},
        {"ShortMobile", &fields.ShortMobile},
        {"OfficeID", &fields.OfficeID},
    };
    // An empty cached value says nothing: the field keeps what it holds.
    for (const auto &[name, field] : texts) {
        // Read into a local first, since readText would otherwise replace the field with an empty
        // text before it could be tested.
        QString value;
        if (readText(f, name, true, key, value) && !value.isEmpty())
            *field = value;
    }
    // Secret is enciphered but Version and Sex are plain, matching SaveUserExInfoCache. A newly
    // added empty Sex element is not a number, so the field keeps its value, 2 in a fresh struct.
    readNumber(f, "Secret", true, key, fields.Secret);
    readNumber(f, "Version", false, key, fields.Version);
    readNumber(f, "Sex", false, key, fields.Sex);
    return true;
}

bool SaveUserExInfoCache(const TUserContext &ctx, const QString &loginName, const TUserExInfoCacheFields &fields)
{
    SettingsXmlFile f;
    if (!openForWrite(UserExInfoCacheFile(ctx, loginName), exTemplate(), f))
        return false;
    const QString key = cacheKey(loginName);
    // Unlike the table used for loading, this one includes Tel, Mobile and Email.
    const std::pair<const char *, const QString *> texts[] = {
        {"TrueName", &fields.TrueName}, {"Company", &fields.Company},
        {"Branch", &fields.Branch},     {"Duty", &fields.Duty},
        {"Calling", &fields.Calling},   {"Country", &fields.Country},
        {"Province", &fields.Province}, {"City", &fields.City},
        {"Tel", &fields.Tel},           {"Mobile", &fields.Mobile},
        {"Email", &fields.Email},       {"Post", &fields.Post},
        {"Address", &fields.Address},   {"URL", &fields.URL},
        {"Intro", &fields.Intro},       {"ShortMobile", &fields.ShortMobile},
        {"OfficeID", &fields.OfficeID},
    };
    // Everything that can fail to encipher is done before the save, so an exception leaves the
    // file on disk unchanged.
    try {
        for (const auto &[name, field] : texts)
            writeText(f, name, zam::EncryptStrHex(*field, key));
        writeText(f, "Secret", zam::EncryptStrHex(QString::number(fields.Secret), key));
    } catch (const zam::Exception &e) {
        qCWarning(lcClient) << "cannot encipher the cached information of" << loginName << e.message();
        return false;
    }
    writeText(f, "Version", QString::number(fields.Version));
    writeText(f, "Sex", QString::number(fields.Sex));
    return save(f);
}

// All users share one section of the ini file, with the login name as the key. A missing or
// non-numeric entry gives 2.0, which as a day count is 1900-01-01 and so lies before any real
// update.
double LoadSNSSeenTime(const TUserContext &ctx, const QString &loginName)
{
    const zam::IniFile ini(ctx.UserInformationsPath() + QStringLiteral("SNSUpdateTime.ini"));
    bool ok = false;
    const double v = ini.readString(QStringLiteral("SNSUpdateTime"), loginName).toDouble(&ok);
    return ok ? v : 2.0;
}

bool SaveSNSSeenTime(const TUserContext &ctx, const QString &loginName, double seenTime)
{
    zam::IniFile ini(ctx.UserInformationsPath() + QStringLiteral("SNSUpdateTime.ini"));
    // Fifteen digits keep the time of day. With the default six, 45000.75 (18:00) would be stored
    // as 45000.8 (19:12).
    ini.writeString(QStringLiteral("SNSUpdateTime"), loginName, QString::number(seenTime, 'g', 15));
    return ini.save();
}

// The same for the process-wide last login.
QString UserInfoCacheFile(const QString &loginName)
{
    // The temporary shared pointer lives until the end of the full expression, so the context
    // stays valid throughout the forwarded call. The same holds for the overloads below.
    return UserInfoCacheFile(*TUserContext::Current(), loginName);
}

QString UserExInfoCacheFile(const QString &loginName)
{
    return UserExInfoCacheFile(*TUserContext::Current(), loginName);
}

// The type of the first argument selects the overload, so this call goes to the version with a
// context and does not recurse.
bool LoadUserInfoCache(const QString &loginName, TUserInfoCacheFields &fields)
{
    return LoadUserInfoCache(*TUserContext::Current(), loginName, fields);
}

bool SaveUserInfoCache(const QString &loginName, const TUserInfoCacheFields &fields)
{
    return SaveUserInfoCache(*TUserContext::Current(), loginName, fields);
}

bool LoadUserExInfoCache(const QString &loginName, TUserExInfoCacheFields &fields)
{
    return LoadUserExInfoCache(*TUserContext::Current(), loginName, fields);
}

bool SaveUserExInfoCache(const QString &loginName, const TUserExInfoCacheFields &fields)
{
    return SaveUserExInfoCache(*TUserContext::Current(), loginName, fields);
}

double LoadSNSSeenTime(const QString &loginName)
{
    return LoadSNSSeenTime(*TUserContext::Current(), loginName);
}

bool SaveSNSSeenTime(const QString &loginName, double seenTime)
{
    return SaveSNSSeenTime(*TUserContext::Current(), loginName, seenTime);
}

} // namespace zam::settings
