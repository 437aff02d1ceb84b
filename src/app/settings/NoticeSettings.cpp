/*
 * Loads and saves option records, the daily message counter and the offline replies as XML
 * settings files. A load opens the user's file through UserSettingsFile, which copies the seed
 * when the file is missing, and fills a record. A save opens the file again, changes values in it
 * and writes it back. A missing element or malformed value throws SettingsFileError to the caller,
 * except where the update, counter and group-server readers catch it and fall back. The update
 * setting lies in the machine folder, and the group-server addresses are only read.
 */
#include "app/settings/NoticeSettings.h"

#include "app/settings/UserSettingsFile.h"
#include "app/settings/WindowSettings.h"
#include "base/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace zam::app {

namespace {

UserSettingsFile openUser(const SettingsFolders &folders, const QString &name)
{
    return UserSettingsFile(folders.User(name), folders.Seed(name));
}

// One switch: its element name, the record member it fills and whether a file lacking the element
// gets it with the value true. The same table drives both load and save, so a new switch needs a
// row here besides its field in the record.
struct BoolKey
{
    const char *key;
    bool HintAndSoundOptions::*field;
    bool hasDefault;
};

// The last three rows are added to a user's file that lacks them; for the other rows a missing
// element makes the load throw.
const BoolKey kHintKeys[] = {
    {"FlashCaptionOnOnline", &HintAndSoundOptions::FlashCaptionOnOnline, false},
    {"ShowHintOnOnline", &HintAndSoundOptions::ShowHintOnOnline, false},
    {"ShowHintOnOffline", &HintAndSoundOptions::ShowHintOnOffline, false},
    {"DontShowHintOnBusy", &HintAndSoundOptions::DontShowHintOnBusy, false},
    {"PlaySoundOnOnline", &HintAndSoundOptions::PlaySoundOnOnline, false},
    {"PlaySoundOnOffline", &HintAndSoundOptions::PlaySoundOnOffline, false},
    {"PlaySoundOnGetMessage", &HintAndSoundOptions::PlaySoundOnGetMessage, false},
    {"PlaySoundOnGetSystemMessage", &HintAndSoundOptions::PlaySoundOnGetSystemMessage, false},
    {"FlashImageOnGetMessage", &HintAndSoundOptions::FlashImageOnGetMessage, false},
    {"ShowShakeWindow", &HintAndSoundOptions::ShowShakeWindow, true},
    {"ShowCustomMessage", &HintAndSoundOptions::ShowCustomMessage, true},
    {"ShowFileTransCompleted", &HintAndSoundOptions::ShowFileTransCompleted, true},
};

struct SoundKey
{
    const char *key;
    QString HintAndSoundOptions::*field;
};

// These are the element names of four switches above: one element holds both the switch and, in
// its File attribute, the path of the sound.
const SoundKey kSoundKeys[] = {
    {"PlaySoundOnOnline", &HintAndSoundOptions::OnlineSoundFile},
    {"PlaySoundOnOffline", &HintAndSoundOptions::OfflineSoundFile},
    {"PlaySoundOnGetMessage", &HintAndSoundOptions::MessageSoundFile},
    {"PlaySoundOnGetSystemMessage", &HintAndSoundOptions::SystemMessageSoundFile},
};

// Makes the folder with its missing parents and returns the path ending in a slash, so
// "/u/CacheFiles" gives "/u/CacheFiles/".
QString ensureFolder(const QString &path)
{
    QDir().mkpath(path);
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

const QString kDateFormat = QStringLiteral("yyyy/M/d");

// Reads a date in the default locale's short format first, then as year/month/day with dashes
// turned into slashes: "2024-3-5" is tried as "2024/3/5". The last try gives the locale's format
// the slashed text. An unreadable or empty text comes back as an invalid date, which the callers
// treat as another day.
QDate parseCounterDate(const QString &text)
{
    QString t = text.trimmed();
    QDate d = QLocale().toDate(t, QLocale::ShortFormat);
    if (d.isValid())
        return d;
    t.replace(QLatin1Char('-'), QLatin1Char('/'));
    d = QDate::fromString(t, kDateFormat);
    if (!d.isValid())
        d = QLocale().toDate(t, QLocale::ShortFormat);
    return d;
}

// QDomElement is a handle to a shared node, so the copy passed in still empties the caller's
// element. Taking the first child until none is left also removes text and comments, not just
// elements.
void clearChildren(QDomElement e)
{
    while (!e.firstChild().isNull())
        e.removeChild(e.firstChild());
}

} // namespace

QString AbsoluteSoundFile(const QString &stored, const QString &programFolder)
{
    // compare gives 0 on a match, hence the "!". With the program folder "/opt/app",
    // "sound\in.wav" becomes "/opt/app/sound/in.wav"; a text with another beginning, or an empty
    // one, is returned as stored.
    if (!stored.left(5).compare(QLatin1String("Sound"), Qt::CaseInsensitive))
        return QDir(programFolder).filePath(QString(stored).replace(QLatin1Char('\\'), QLatin1Char('/')));
    return stored;
}

HintAndSoundOptions LoadHintAndSoundConfig(const SettingsFolders &folders, const QString &programFolder)
{
    UserSettingsFile file = openUser(folders, files::HintAndSoundConfig);
    HintAndSoundOptions o;
    for (const BoolKey &k : kHintKeys) {
        const QString key = QLatin1String(k.key);
        o.*k.field = k.hasDefault ? file.ReadBoolOrAdd(key, true) : file.ReadBool(key);
    }
    // The record gets absolute paths and the save writes them as they stand, so a relative entry
    // turns absolute in the user's file once a loaded record is saved.
    for (const SoundKey &k : kSoundKeys)
        o.*k.field = AbsoluteSoundFile(file.ReadText(QLatin1String(k.key), QStringLiteral("File")), programFolder);
    return o;
}

void SaveHintAndSoundConfig(const SettingsFolders &folders, const HintAndSoundOptions &o)
{
    UserSettingsFile file = openUser(folders, files::HintAndSoundConfig);
    // WriteBool throws when the element is not in the file; loading first has put in the three
    // that may be missing.
    for (const BoolKey &k : kHintKeys)
        file.WriteBool(QLatin1String(k.key), o.*k.field);
    for (const SoundKey &k : kSoundKeys)
        file.WriteText(QLatin1String(k.key), o.*k.field, QStringLiteral("File"));
    file.Save();
}

ReceiveFileOptions LoadReceiveFileConfig(const SettingsFolders &folders)
{
    UserSettingsFile file = openUser(folders, files::ReceiveFileConfig);
    ReceiveFileOptions o;
    o.RecvFileDir = file.ReadText(QStringLiteral("RecvFileDir"));
    o.UseCacheDir = file.ReadBool(QStringLiteral("UseCacheDir"));
    o.CacheDir = file.ReadText(QStringLiteral("CacheDir"));
    o.LimitCacheDirSize = file.ReadBool(QStringLiteral("LimitCacheDirSize"));
    // The number sits on the same element as its switch, in an attribute of its own. It must be
    // present and numeric even when the switch is off, or the whole load throws.
    o.CacheDirMaxSize = file.ReadInt(QStringLiteral("LimitCacheDirSize"), QStringLiteral("MaxSize"));
    o.AudoDeleteCacheFile = file.ReadBool(QStringLiteral("AudoDeleteCacheFile"));
    o.CacheFileDays = file.ReadInt(QStringLiteral("AudoDeleteCacheFile"), QStringLiteral("Date"));
    o.ScanVirus = file.ReadBool(QStringLiteral("ScanVirus"));
    o.ScanVirusProgram = file.ReadText(QStringLiteral("ScanVirus"), QStringLiteral("Program"));
    o.DontUseCacheFileOnBigFile = file.ReadBool(QStringLiteral("DontUseCacheFileOnBigFile"));
    o.BigFileSize = file.ReadInt(QStringLiteral("DontUseCacheFileOnBigFile"), QStringLiteral("Size"));
    // The replacement goes into the record only; the file keeps the old path until the options are
    // saved.
    if (o.RecvFileDir.isEmpty() || !QFileInfo(o.RecvFileDir).isDir())
        o.RecvFileDir = ensureFolder(folders.User(QStringLiteral("我接收到的文件")));
    // With the cache off, the folder is left as read and nothing is created.
    if (o.UseCacheDir && (o.CacheDir.isEmpty() || !QFileInfo(o.CacheDir).isDir()))
        o.CacheDir = ensureFolder(folders.User(QStringLiteral("CacheFiles")));
    return o;
}

void SaveReceiveFileConfig(const SettingsFolders &folders, const ReceiveFileOptions &o)
{
    UserSettingsFile file = openUser(folders, files::ReceiveFileConfig);
    file.WriteText(QStringLiteral("RecvFileDir"), o.RecvFileDir);
    file.WriteBool(QStringLiteral("UseCacheDir"), o.UseCacheDir);
    file.WriteText(QStringLiteral("CacheDir"), o.CacheDir);
    file.WriteBool(QStringLiteral("LimitCacheDirSize"), o.LimitCacheDirSize);
    file.WriteInt(QStringLiteral("LimitCacheDirSize"), o.CacheDirMaxSize, QStringLiteral("MaxSize"));
    file.WriteBool(QStringLiteral("AudoDeleteCacheFile"), o.AudoDeleteCacheFile);
    file.WriteInt(QStringLiteral("AudoDeleteCacheFile"), o.CacheFileDays, QStringLiteral("Date"));
    file.WriteBool(QStringLiteral("ScanVirus"), o.ScanVirus);
    file.WriteText(QStringLiteral("ScanVirus"), o.ScanVirusProgram, QStringLiteral("Program"));
    file.WriteBool(QStringLiteral("DontUseCacheFileOnBigFile"), o.DontUseCacheFileOnBigFile);
    file.WriteInt(QStringLiteral("DontUseCacheFileOnBigFile"), o.BigFileSize, QStringLiteral("Size"));
    file.Save();
}

SafeOptions LoadSafeConfig(const SettingsFolders &folders)
{
    UserSettingsFile file = openUser(folders, files::SafeConfig);
    SafeOptions o;
    const int level = file.ReadInt(QStringLiteral("RecvFileSafeLevel"));
    // Only the three levels exist; anything else is a broken file rather than a silent "accept all".
    if (level < 0 || level > 2)
        throw SettingsFileError(QStringLiteral("%1: safety level %2 out of range").arg(file.Path()).arg(level));
    // The range check has to come before this cast: 258 would wrap to 2 and pass as a valid level.
    o.RecvFileSafeLevel = uint8_t(level);
    o.AllowURL = file.ReadBool(QStringLiteral("AllowURL"));
    o.ShowHistoryInNewWindow = file.ReadBool(QStringLiteral("ShowHistoryInNewWindow"));
    o.AutoSaveMessage = file.ReadBool(QStringLiteral("AutoSaveMessage"));
    return o;
}

void SaveSafeConfig(const SettingsFolders &folders, const SafeOptions &o)
{
    UserSettingsFile file = openUser(folders, files::SafeConfig);
    file.WriteInt(QStringLiteral("RecvFileSafeLevel"), o.RecvFileSafeLevel);
    file.WriteBool(QStringLiteral("AllowURL"), o.AllowURL);
    file.WriteBool(QStringLiteral("ShowHistoryInNewWindow"), o.ShowHistoryInNewWindow);
    file.WriteBool(QStringLiteral("AutoSaveMessage"), o.AutoSaveMessage);
    file.Save();
}

// Level 1 looks only at the end of the name, in any letter case: "Setup.exe" is refused and
// "notes.txt" accepted. Level 0 refuses before the name is looked at, and levels from 2 up accept.
bool AcceptsOfferedFile(uint8_t safeLevel, const QString &fileName)
{
    if (safeLevel == 0)
        return false;
    if (safeLevel == 1)
        return !fileName.endsWith(QLatin1String(".EXE"), Qt::CaseInsensitive) &&
               !fileName.endsWith(QLatin1String(".COM"), Qt::CaseInsensitive);
    return true;
}

bool LoadAutoUpdateConfig(const SettingsFolders &folders)
{
    try {
        const UserSettingsFile file(folders.Machine(files::AutoUpdateConfig), folders.Seed(files::AutoUpdateConfig));
        // Has is asked first because ReadBool throws on a missing element; so a file without the
        // element gives a quiet false, while a broken file is logged below.
        return file.Has(QStringLiteral("AutoUpdate")) && file.ReadBool(QStringLiteral("AutoUpdate"));
    } catch (const std::exception &e) {
        qCWarning(lcApp) << "automatic update setting not read:" << e.what();
        return false;
    }
}

void SaveAutoUpdateConfig(const SettingsFolders &folders, bool autoUpdate)
{
    // Errors are not caught here as they are in the load, so the caller learns that the choice was
    // not stored.
    UserSettingsFile file(folders.Machine(files::AutoUpdateConfig), folders.Seed(files::AutoUpdateConfig));
    file.WriteBool(QStringLiteral("AutoUpdate"), autoUpdate);
    file.Save();
}

QStringList LoadOfflineAutoResponseConfig(const SettingsFolders &folders)
{
    UserSettingsFile file = openUser(folders, files::OfflineAutoResponseConfig);
    QStringList texts;
    // The child elements of the root are taken in file order whatever their tag name, and an empty
    // element gives an empty text.
    for (QDomElement e = file.Root().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        texts << e.text();
    return texts;
}

void SaveOfflineAutoResponseConfig(const SettingsFolders &folders, const QStringList &texts)
{
    UserSettingsFile file = openUser(folders, files::OfflineAutoResponseConfig);
    QDomElement root = file.Root();
    // The list replaces the old texts as a whole, so these go first; without this each save would
    // append the texts again. An empty list leaves the root without children.
    clearChildren(root);
    for (const QString &t : texts) {
        QDomElement e = file.Xml().document().createElement(QStringLiteral("Text"));
        settings::SettingsXmlFile::setText(e, t);
        root.appendChild(e);
    }
    file.Save();
}

int GetSystemMessageCounter(const SettingsFolders &folders, int id, const QDate &today)
{
    const QString path = folders.User(files::SystemMessagesCounter);
    try {
        UserSettingsFile file = openUser(folders, files::SystemMessagesCounter);
        QDomElement root = file.Root();
        // A missing or unreadable date is invalid and so differs from a valid today: it resets the
        // counts just as an older date does. The new date is saved at once, and later calls on the
        // same day find it.
        if (parseCounterDate(root.attribute(QStringLiteral("Date"))) != today) {
            file.Xml().setAttribute(root, QStringLiteral("Date"), today.toString(kDateFormat));
            clearChildren(root);
            file.Save();
            return 0;
        }
        // The first element with the id decides; an id with no element has not been counted today
        // and gives 0.
        for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            if (e.attribute(QStringLiteral("ID")).toInt() == id)
                return e.attribute(QStringLiteral("Counter")).toInt();
        }
        return 0;
    } catch (const std::exception &) {
        // A broken counter only loses today's counts; kept aside like every other broken settings file.
        QFile::remove(path + QStringLiteral(".broken"));
        // QFile::rename does not overwrite, so the copy kept earlier had to be removed first. Once
        // the path is free, the next open starts again from the seed.
        QFile::rename(path, path + QStringLiteral(".broken"));
        return 0;
    }
}

// Adds one to today's count of the id, creating its element on the first message of the day.
// Errors are not caught here, so a broken file throws to the caller, while GetSystemMessageCounter
// moves it aside.
void IncSystemMessageCounter(const SettingsFolders &folders, int id, const QDate &today)
{
    UserSettingsFile file = openUser(folders, files::SystemMessagesCounter);
    QDomElement root = file.Root();
    // This branch needs no save of its own, since both ways out below write the file with the new
    // date.
    if (parseCounterDate(root.attribute(QStringLiteral("Date"))) != today) {
        file.Xml().setAttribute(root, QStringLiteral("Date"), today.toString(kDateFormat));
        clearChildren(root);
    }
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.attribute(QStringLiteral("ID")).toInt() == id) {
            // A Counter of "4" becomes "5"; one that is missing or not a number reads as 0 and
            // becomes "1".
            file.Xml().setAttribute(e, QStringLiteral("Counter"),
                                    QString::number(e.attribute(QStringLiteral("Counter")).toInt() + 1));
            file.Save();
            return;
        }
    }
    QDomElement e = file.Xml().document().createElement(QStringLiteral("SystemMessage"));
    root.appendChild(e);
    file.Xml().setAttribute(e, QStringLiteral("ID"), QString::number(id));
    file.Xml().setAttribute(e, QStringLiteral("Counter"), QStringLiteral("1"));
    file.Save();
}

namespace {
// Opens the path with no seed, so a missing file throws instead of being created. All five values
// have to be there: a copy lacking one port is rejected whole, and addresses of two files are
// never mixed.
GroupServerOptions readGroupServerConfig(const QString &path)
{
    UserSettingsFile file(path);
    GroupServerOptions o;
    o.GroupServerAddress = file.ReadText(QStringLiteral("GroupServer"), QStringLiteral("Address"));
    o.GroupServerPort = file.ReadInt(QStringLiteral("GroupServer"), QStringLiteral("Port"));
    o.GroupServerImagePort = file.ReadInt(QStringLiteral("GroupServer"), QStringLiteral("ImagePort"));
    o.GroupShareServerAddress = file.ReadText(QStringLiteral("GroupShareServer"), QStringLiteral("Address"));
    o.GroupShareServerPort = file.ReadInt(QStringLiteral("GroupShareServer"), QStringLiteral("Port"));
    return o;
}
} // namespace

GroupServerOptions LoadGroupServerConfig(const SettingsFolders &folders)
{
    // The writable copy (this machine's configuration, or a demo run's own services) comes first; the installed
    // file holds the addresses the package shipped with. A broken copy must not cut the user off the group service.
    const QString own = folders.Machine(files::GroupServerConfig);
    // With an empty MachineFolder, Machine() would give a path at the root of the file system, so
    // the folder is checked before the file.
    if (!folders.MachineFolder.isEmpty() && QFileInfo::exists(own)) {
        try {
            return readGroupServerConfig(own);
        } catch (const std::exception &e) {
            qCWarning(lcApp) << "group service addresses:" << own << "unreadable, using the installed ones:"
                             << e.what();
        }
    }
    // No fallback is left at this point, so an error in the installed file reaches the caller.
    return readGroupServerConfig(folders.Seed(files::GroupServerConfig));
}

} // namespace zam::app
