/*
 * Carries out an uninstall from start to finish, driven by a copied environment that supplies the
 * folders, the removal script, the switches and the helpers for clock, processes, services and
 * window. Constructing the object settles what belongs to the installation while its settings file
 * still exists; the run then works through fixed stages, from saving data to deleting the folder
 * itself. Each stage reports through the window and shares one progress counter. Between stages,
 * and between items in the longer loops, the window's cancel flag is polled, so a cancel leaves
 * the remaining stages undone but restores nothing. In the split layout the deleting stages are
 * narrowed to entries known to be installed, because other programs may share the folder.
 */
#include "drevik/UninstallRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include "base/IniFile.h"
#include "base/Logging.h"
#include "drevik/InstallGuard.h"
#include "toolkit/DesktopEntries.h"
#include "toolkit/HttpRequest.h"
#include "toolkit/ProgramStop.h"
#include "toolkit/ToolPaths.h"
#include "toolkit/ToolRegistry.h"
#include "toolkit/ToolSystem.h"
#include "toolkit/ToolXml.h"

namespace zam::drevik {

namespace {
// Starts with a blank because it is appended to the program's title, both in the phase line and in
// the closing message.
const QString kRemoved = QStringLiteral(" 已从您的电脑中完全删除。");

// The part of Title that can be a folder name below documents: separators and "." / ".." do not name a folder.
QString titleFolder(const QString &title)
{
    QString t = title;
    t.replace(u'/', u'_').replace(u'\\', u'_');
    // Separators are already replaced, so "A/B" gives "A_B". A title of ".." gives an empty name,
    // and saveData() then copies straight into the documents folder instead of climbing out of it.
    if (t == QLatin1String(".") || t == QLatin1String(".."))
        return {};
    return t;
}

// A program file of the installation itself: a link (whatever its name) stands for another file, possibly an outside
// program, and is only ever deleted as a link.
bool isProgramFile(const QString &path, const QString &name)
{
    const QFileInfo info(path);
    // isFile() follows links and would accept a link to a program, so the link test has to be made
    // as well.
    if (info.isSymLink() || !info.isFile())
        return false;
    // The ".exe" ending counts even without execute permission; a file with another name needs
    // that permission.
    return name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) || info.isExecutable();
}

// Goes by the ending alone, in any case: "A.DLL" matches, "liba.so.1" does not.
bool isComponentFile(const QString &name)
{
    for (const char *ext : {".dll", ".ocx", ".so"})
        if (name.endsWith(QLatin1String(ext), Qt::CaseInsensitive))
            return true;
    return false;
}
} // namespace

// Call this before constructing an UninstallRun: the run keeps its own copy of the environment and
// does not see later changes.
void UninstallEnvironment::useSystemFolders()
{
    commonPrograms = tools::GetSpecialFolder(23);
    userPrograms = tools::GetSpecialFolder(2);
    desktop = tools::GetSpecialFolder(0);
    documents = tools::GetSpecialFolder(5);
    appData = tools::GetSpecialFolder(26);
    // QStandardPaths returns folders without a closing slash, while the fields of this structure
    // are expected to end in one.
    autostart = tools::AddBackslash(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                                    QStringLiteral("/autostart"));
}

UninstallRun::UninstallRun(const UninstallEnvironment &env)
    : m_env(env)
    , m_layout(tools::InstallLayout::ofProgramFolder(env.programFolder))
{
    // Outside the split layout isInstalledEntry() accepts every path, so neither the recorded
    // names nor the bus file are needed.
    if (!m_layout.split())
        return;
    // Every file the update engine put in place is recorded under its name in the engine's settings.
    const IniFile engine(m_env.programFolder + QStringLiteral("Online.ini"));
    // Read now and kept, because Online.ini is itself one of the files the run deletes.
    for (const QString &name : engine.keys(QStringLiteral("Files"))) {
        const QString path = m_layout.resolve(name);
        if (!path.isEmpty())
            m_recorded.append(QDir::cleanPath(path));
    }
    const QString bus = m_layout.busFile();
    const QString busProgram = tools::DesktopEntryProgram(bus, QStringLiteral("D-BUS Service"));
    // Decided before anything is deleted and remembered for removeSharedParts(). A link, or a file
    // that starts a program elsewhere, leaves the flag false and the bus file in place.
    m_ownBusFile = tools::IsExistingFile(bus) && !QFileInfo(bus).isSymLink() && !busProgram.isEmpty() &&
                   tools::IsPathInside(m_env.programFolder, busProgram);
}

bool UninstallRun::isInstalledEntry(const QString &path) const
{
    if (!m_layout.split())
        return true;
    static const char *const own[] = {"Zamtrel",    "Online",     "Drevik",     "Tolmar",  "Sovik",
                                      "Online.ini", "Drevik.ini", "Config.ini", "UpOnline"};
    // Cuts off the folder and its slash: with "/opt/z/bin/" the cleaned folder has 10 characters,
    // so "/opt/z/bin/Update/a" is cut at 11 and gives "Update/a", whose first part is "Update".
    const QString relative = QDir::cleanPath(path).mid(QDir::cleanPath(m_env.programFolder).size() + 1);
    const QString first = relative.section(u'/', 0, 0);
    if (relative.contains(u'/')) {
        // The update engine's download and rescue folders.
        return first.compare(QLatin1String("Update"), Qt::CaseInsensitive) == 0 ||
               first.startsWith(QLatin1String("Update."), Qt::CaseInsensitive) ||
               first.compare(QLatin1String("Fixer"), Qt::CaseInsensitive) == 0 ||
               m_recorded.contains(QDir::cleanPath(path));
    }
    // These names are matched with exact case, unlike the Update and Fixer folders above. A name
    // in a different case passes only if the update engine recorded it.
    for (const char *name : own)
        if (first == QLatin1String(name))
            return true;
    return m_recorded.contains(QDir::cleanPath(path));
}

QStringList UninstallRun::installedFiles() const
{
    QStringList out;
    for (const QString &f : tools::ListFilesInFolder(m_env.programFolder))
        if (isInstalledEntry(f))
            out.append(f);
    return out;
}

// The entries are compared as they stand, and only path is cleaned here, so an entry has to be a
// clean absolute path to match. removeFiles() asks this before unregistering a component.
bool UninstallRun::IsKeptPath(const QString &path) const
{
    const QString p = QDir::cleanPath(path);
    for (const QString &e : m_env.script.ExpList)
        if (e.compare(p, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Returns false once the user has cancelled; callers must then stop. With 0 it handles the waiting
// window events without a pause, so a click on cancel is noticed between two items.
bool UninstallRun::step(int ms)
{
    if (ms > 0)
        tools::WaitUntil(ms, *m_env.clock);
    else
        QCoreApplication::processEvents();
    return !m_env.ui->cancelled();
}

void UninstallRun::status(const QString &text)
{
    m_env.ui->setStatus(ShortenForDisplay(text));
}

void UninstallRun::advance()
{
    // The counter may pass the maximum, but the bar does not: with a maximum of 12 the thirteenth
    // call still shows 12 of 12.
    m_env.ui->setProgress(qMin(++m_value, m_max), m_max);
}

UninstallRun::Result UninstallRun::run()
{
    const RemovalScript &s = m_env.script;
    // Must come before every other stage, since all of them trust the folder from here on. The
    // reason for a refusal is stored for refusal().
    if (!IsRemovableInstallFolder(m_env.programFolder, &m_refusal)) {
        qCWarning(lcTools) << "uninstall refused:" << m_env.programFolder << m_refusal;
        return Result::Refused;
    }
    m_env.ui->setHeader(QStringLiteral("正在卸载"));

    // A list whose first entry is empty counts as having nothing to save.
    if (!s.SaveList.isEmpty() && !s.SaveList.first().isEmpty()) {
        const bool ask = !m_env.switches.hidden && !m_env.switches.quiet;
        // A hidden or quiet run cannot ask, so it saves the data as if the answer were yes.
        if (!ask || m_env.ui->askYesNo(QStringLiteral("是否保留本地历史数据到我的文档？    "),
                                       s.Title + QStringLiteral(" 卸载"))) {
            m_env.ui->setPhase(QStringLiteral("“") + s.Title + QStringLiteral("”正在迁移保留数据，请稍候......"));
            if (!step(500))
                return Result::Cancelled;
            saveData();
            // saveData() has no cancel check of its own, so a cancel made during the copying is
            // picked up here, before anything is deleted.
            if (m_env.ui->cancelled())
                return Result::Cancelled;
        }
    }

    m_env.ui->setPhase(QStringLiteral("“") + s.Title + QStringLiteral("”正在获取软件卸载信息，请稍候......"));
    if (!step(500))
        return Result::Cancelled;
    // The list is taken once, before any deletion, so that the progress maximum and the files
    // handed to removeFiles() agree. A script base of 5 and 40 files give a maximum of 45.
    const QStringList files = installedFiles();
    m_max = s.progressBase() + int(files.size());
    m_value = 0;
    m_env.ui->setProgress(0, m_max);

    if (!s.DLink.isEmpty()) {
        m_env.ui->setPhase(QStringLiteral("正在删除桌面快捷方式，请稍候......"));
        if (!step(500))
            return Result::Cancelled;
        // On a cancel this just returns early, as removeGroups() does; a later step() in this
        // method then turns the cancel into the result.
        removeShortcuts();
    }
    if (!s.GLink.isEmpty()) {
        m_env.ui->setPhase(QStringLiteral("正在删除开始菜单快捷方式，请稍候......"));
        if (!step(500))
            return Result::Cancelled;
        removeGroups();
    }
    // The desktop would start the removed program at every log-in.
    removeAutostartEntries();
    m_env.ui->setPhase(QStringLiteral("正在删除文件，请稍候......"));
    if (!step(500))
        return Result::Cancelled;
    removeFiles(files);
    // removeFiles() may have ended early on a cancel, and the subfolders must not be emptied after
    // that.
    if (m_env.ui->cancelled())
        return Result::Cancelled;

    m_env.ui->setPhase(QStringLiteral("正在删除目录，请稍候......"));
    if (!step(500))
        return Result::Cancelled;
    removeSubfolders();

    if (!s.RegList.isEmpty()) {
        m_env.ui->setPhase(QStringLiteral("正在删除注册表键值，请稍候......"));
        if (!step(500))
            return Result::Cancelled;
        removeRegistryEntries();
    }
    m_env.ui->setPhase(QStringLiteral("正在清理临时文件，请稍候......"));
    if (!step(500))
        return Result::Cancelled;

    m_env.ui->setPhase(s.Title + kRemoved);
    status(QStringLiteral("卸载完成"));
    if (s.FBack)
        sendReport();
    // Fills the bar whatever the counter reached, since skipped files do not advance it.
    m_env.ui->setProgress(100, 100);
    if (!m_env.switches.quiet)
        m_env.ui->inform(s.Title + kRemoved + QStringLiteral("   "), s.Title + QStringLiteral(" 卸载"));
    // The last chance to cancel: after this the installation folder and the uninstaller's own file
    // go without further checks.
    if (m_env.ui->cancelled())
        return Result::Cancelled;
    removeInstallation();
    return Result::Done;
}

void UninstallRun::saveData()
{
    const QString title = titleFolder(m_env.script.Title);
    // Without a documents folder the target stays empty and nothing is copied. Otherwise
    // "/home/u/docs/" and the title "Zam" give "/home/u/docs/Zam/".
    const QString target =
        m_env.documents.isEmpty() ? QString() : (title.isEmpty() ? m_env.documents : m_env.documents + title + u'/');
    if (target.isEmpty())
        return;
    for (const QString &entry : m_env.script.SaveList) {
        // The entry comes from the configuration: it must name something inside the installation.
        const QString source = tools::ResolveInstallPath(m_env.programFolder, tools::FromWindowsPath(entry));
        if (source.isEmpty())
            continue;
        // Keeps the layout below the target. For "/opt/z/" and "/opt/z/Data/" this is "Data/", so
        // "/opt/z/Data/a/b.txt" is copied to the target's "Data/a/b.txt".
        const QString relative = source.mid(m_env.programFolder.size());
        // A closing slash marks an entry as a folder to copy with its contents; without it the
        // entry is a single file.
        if (source.endsWith(u'/')) {
            if (!tools::IsExistingFolder(source))
                continue;
            const QStringList list = tools::ListFilesInFolder(source);
            tools::WaitUntil(100, *m_env.clock);
            for (const QString &f : list)
                if (!QFileInfo(f).isSymLink())
                    tools::CopyFileCreatingFolder(f, target + relative + f.mid(source.size()));
            tools::WaitUntil(100, *m_env.clock);
        } else if (tools::IsExistingFile(source) && !QFileInfo(source).isSymLink()) {
            tools::CopyFileCreatingFolder(source, target + relative);
        }
    }
}

bool UninstallRun::isOwnProgram(const QString &desktopFile) const
{
    const QString program = tools::DesktopEntryProgram(desktopFile);
    // An entry from which no program can be read counts as foreign and is left alone.
    return !program.isEmpty() && tools::IsPathInside(m_env.programFolder, program);
}

void UninstallRun::deleteFile(const QString &path)
{
    if (m_env.switches.wipe)
        tools::WipeAndDeleteFile(path);
    else
        tools::ForceDeleteFile(path);
    // exists() follows links and is false for a link whose target is gone, so the link itself is
    // asked for too. Whatever is still there is handed on for deletion at the next start.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        tools::DeleteAtReboot(path);
}

void UninstallRun::removeShortcuts()
{
    for (const QString &item : m_env.script.DLink.split(u',')) {
        if (item.isEmpty())
            continue;
        const QString path = m_env.desktop + item + QStringLiteral(".desktop");
        // Only shortcuts that start a program of this installation are ours to delete.
        if (!m_env.desktop.isEmpty() && IsSafeLinkItem(item) && !item.contains(u'/') && !item.contains(u'\\') &&
            tools::IsExistingFile(path) && isOwnProgram(path)) {
            status(QStringLiteral("删除文件: ") + path);
            deleteFile(path);
        }
        // Counts the item even when its shortcut was missing or foreign, so the bar keeps pace
        // with the list; empty parts, as in "A,,B", are not counted.
        advance();
        if (!step(0))
            return;
    }
}

void UninstallRun::removeAutostartEntries()
{
    // cleanPath() drops the closing slash; with it the link test would look at the folder behind
    // the link. A linked autostart folder is not entered.
    if (m_env.autostart.isEmpty() || QFileInfo(QDir::cleanPath(m_env.autostart)).isSymLink())
        return;
    const QDir dir(m_env.autostart);
    for (const QFileInfo &entry : dir.entryInfoList({QStringLiteral("*.desktop")}, QDir::Files | QDir::Hidden)) {
        if (entry.isSymLink() || !isOwnProgram(entry.filePath()))
            continue;
        status(QStringLiteral("删除文件: ") + entry.filePath());
        deleteFile(entry.filePath());
    }
}

void UninstallRun::removeGroupIn(const QString &base, const QString &item)
{
    // With an empty base the item would become a path relative to the current folder.
    if (base.isEmpty())
        return;
    const QString folder = tools::AddBackslash(base + tools::FromWindowsPath(item));
    if (tools::IsExistingFolder(folder) && !QFileInfo(folder.chopped(1)).isSymLink()) {
        status(QStringLiteral("删除目录: ") + folder);
        for (const QString &f : tools::ListFilesInFolder(folder))
            if (f.endsWith(QLatin1String(".desktop")) && isOwnProgram(f))
                deleteFile(f);
        // Entries of other programs keep the group.
        QDir().rmdir(folder);
    }
    // An item may be nested: for "Zam/Tools" below "/menu/" the parent is "/menu/Zam/", removed if
    // now empty. For plain "Zam" the parent is the base itself, which stays.
    const QString parent = tools::AddBackslash(QFileInfo(folder.chopped(1)).path());
    if (parent != tools::AddBackslash(base) && tools::IsExistingFolder(parent) &&
        QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty())
        QDir().rmdir(parent);
}

void UninstallRun::removeGroups()
{
    for (const QString &item : m_env.script.GLink.split(u',')) {
        if (item.isEmpty())
            continue;
        // An item that fails the check touches no folder but still advances the bar.
        if (IsSafeLinkItem(item)) {
            removeGroupIn(m_env.commonPrograms, item);
            removeGroupIn(m_env.userPrograms, item);
        }
        advance();
        if (!step(0))
            return;
    }
}

void UninstallRun::removeFiles(const QStringList &files)
{
    const QString self = QDir::cleanPath(m_env.selfFile);
    for (const QString &path : files) {
        // The running uninstaller is neither stopped nor deleted here; removeInstallation() deals
        // with its file at the end.
        if (!self.isEmpty() && QDir::cleanPath(path).compare(self, Qt::CaseInsensitive) == 0)
            continue;
        const QString name = tools::GetFileNamePart(path);
        // Only a program that really lies in the installation is stopped, with the services that run it.
        if (isProgramFile(path, name) && tools::IsPathInside(m_env.programFolder, path)) {
            status(QStringLiteral("终止进程: ") + path);
            tools::StoppedServices stopped;
            tools::StopProgramAndServices(*m_env.processes, *m_env.services, path, &stopped);
            // The service ran a program of this installation: its unit goes with it.
            for (const auto &service : stopped)
                m_env.services->removeService(service.first);
        }
        // Has to happen before the deletion below, because the component file is what gets
        // unregistered.
        if (isComponentFile(name) && !IsKeptPath(path)) {
            status(QStringLiteral("解除组件: ") + path);
            tools::RegisterComponent(path, QStringLiteral("/s /u"));
        }
        status(QStringLiteral("删除文件: ") + path);
        deleteFile(path);
        advance();
        if (!step(0))
            return;
    }
}

void UninstallRun::removeSubfolders()
{
    const QDir dir(m_env.programFolder);
    for (const QFileInfo &sub : dir.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        // The made-up child "/x" makes isInstalledEntry() judge the name as a folder: "Update/x"
        // takes its branch for nested paths, where plain "Update" would be compared with the
        // top-level names.
        if (!isInstalledEntry(sub.filePath() + QStringLiteral("/x")))
            continue;
        // Only the link is deleted; emptying it as a folder would reach files outside the
        // installation.
        if (sub.isSymLink()) {
            QFile::remove(sub.filePath());
            continue;
        }
        tools::RemoveFolderContents(sub.filePath());
        QDir().rmdir(sub.filePath());
    }
    status(QStringLiteral("删除目录: ") + m_env.programFolder);
    advance();
}

void UninstallRun::removeRegistryEntries()
{
    for (const QString &entry : m_env.script.RegList) {
        status(QStringLiteral("删除键值: ") + entry);
        // Empty parts are kept, so "HKCU,Software\Zam," has three parts with an empty last one and
        // deletes the key, while "HKCU,Software\Zam,Path" deletes just the value Path. Entries
        // with another number of parts only advance the bar.
        const QStringList f = entry.split(u',');
        if (f.size() == 3) {
            // The store holds the user's and the machine's keys; the other roots have nothing to delete here.
            std::optional<registry::Root> root;
            if (f[0] == QLatin1String("HKCU"))
                root = registry::Root::CurrentUser;
            else if (f[0] == QLatin1String("HKLM"))
                root = registry::Root::LocalMachine;
            if (root) {
                // An empty key would name the whole root: refused by the delete routines.
                if (f[2].isEmpty())
                    tools::DeleteRegistryKey(*root, f[1]);
                else
                    tools::DeleteRegistryValue(*root, f[1], f[2]);
            }
        }
        advance();
    }
}

QString UninstallRun::productIdFile() const
{
    return m_env.appData.isEmpty() ? QString() : m_env.appData + QStringLiteral("Halvern/Products.xml");
}

QString UninstallRun::productId() const
{
    const QString file = productIdFile();
    if (file.isEmpty())
        return {};
    QString id = tools::XmlNodeValue(file, true, false, 0, QStringLiteral("GUID"), {});
    if (!id.isEmpty())
        return id;
    // No stored id was found, so a new one is made and written, for later calls to read back.
    id = tools::NewGuidText();
    tools::CreateXmlFile(file, QStringLiteral("gb2312"),
                         QStringLiteral("<Products>\r\n<GUID>") + id + QStringLiteral("</GUID>\r\n</Products>"));
    return id;
}

QString UninstallRun::reportUrl(const QString &uid) const
{
    // Encoding keeps a value from breaking the query: a title "A&B" is sent as "A%26B" and does
    // not start a new parameter.
    auto enc = [](const QString &v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); };
    const QString self = m_env.programFolder + QStringLiteral("Drevik");
    return QStringLiteral("http://") + m_env.reportHost + QStringLiteral("/Products/Report.gif?From=") + enc(self) +
           QStringLiteral("&Version=") + enc(m_env.version) + QStringLiteral("&UID=") + enc(uid) +
           QStringLiteral("&TT=") + enc(m_env.script.Title);
}

void UninstallRun::sendReport()
{
    // Leaving before productId() is called also means that no id file is created when there is no
    // host to report to.
    if (m_env.reportHost.isEmpty())
        return;
    tools::HttpRequest(QStringLiteral("GET"), reportUrl(productId()), {}, 10000);
    tools::WaitUntil(50, *m_env.clock);
}

void UninstallRun::removeInstallation()
{
    // On this system a running program's file can be deleted, so the folder goes now, with the uninstaller's own
    // file, instead of by a shell that waits for the program to end. Its parent stays whatever it holds.
    QString folder = m_env.programFolder;
    // Turns "/opt/z/" into "/opt/z", so that the link test below sees the folder's own name; a
    // lone "/" is left as it is.
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    // The folder was checked at the start of the run (its configuration file is gone by now).
    if (QFileInfo(folder).isSymLink())
        return;
    if (m_layout.split()) {
        // The program folder may hold other programs: it goes only when nothing else is left in it.
        if (tools::IsPathInside(m_env.programFolder, m_env.selfFile) && !QFileInfo(m_env.selfFile).isSymLink())
            QFile::remove(m_env.selfFile);
        // rmdir() removes a folder only when it is empty, so files of other programs keep it in
        // place.
        QDir().rmdir(folder);
        removeSharedParts();
        // Must return here: the code below empties the folder completely, which is right only for
        // a folder of the installation's own.
        return;
    }
    tools::RemoveFolderContents(folder);
    if (!QDir().rmdir(folder))
        tools::DeleteAtReboot(m_env.programFolder);
}

void UninstallRun::removeSharedParts()
{
    // cleanPath() drops a closing slash, so a link in place of the asset folder is recognised and
    // left alone.
    const QString assets = QDir::cleanPath(m_layout.assetFolder());
    if (!QFileInfo(assets).isSymLink() && QFileInfo(assets).isDir()) {
        tools::RemoveFolderContents(assets);
        QDir().rmdir(assets);
    }
    // The library and the bus file are ours by name; a link in their place is removed, never followed.
    const QString library = m_layout.libraryFile();
    if (QFileInfo(library).isSymLink() || tools::IsExistingFile(library))
        QFile::remove(library);
    // Uses the answer from the constructor, because the program that the bus file names has been
    // deleted by now.
    if (m_ownBusFile)
        QFile::remove(m_layout.busFile());
    // Folders of the prefix that held only our parts.
    const QString prefix = m_layout.prefix();
    // Inner folders come before outer ones, since "share" can only go once "share/dbus-1" is gone.
    // A folder that still holds something makes rmdir() fail, and the loop simply goes on.
    for (const char *folder : {"lib", "share/dbus-1/services", "share/dbus-1", "share", "bin"})
        QDir().rmdir(prefix + QLatin1String(folder));
    QDir().rmdir(prefix);
}

} // namespace zam::drevik
