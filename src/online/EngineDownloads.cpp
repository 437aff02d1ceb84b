// Downloads of the update run, the checks that decide whether a file needs work, and the crash rescue.
#include <QFile>
#include <QVersionNumber>

#include "base/Logging.h"
#include "online/StringTable.h"
#include "online/UpdateEngine.h"
#include "toolkit/ToolPaths.h"
#include "toolkit/ToolSystem.h"

namespace zam::online {

using namespace zam::tools;

namespace {
// Kilobytes of 1024 bytes with two decimals: 1536 gives "1.50".
QString kb(qint64 bytes)
{
    return QString::number(bytes / 1024.0, 'f', 2);
}

// Adds the execute bits to the permissions already there; a missing file is left alone.
void makeRunnable(const QString &path)
{
    if (IsExistingFile(path))
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
}
} // namespace

QString UpdateEngine::serverWithPort() const
{
    return m_config.Port.isEmpty() ? m_config.Server : m_config.Server + u':' + m_config.Port;
}

bool UpdateEngine::hasSecondServer() const
{
    // Without a fallback host there is only the configured server to go back to.
    return !m_fallbackServer.isEmpty() || m_currentServer.compare(m_config.Server, Qt::CaseInsensitive) != 0;
}

// Fetches m_taskUrl into m_localDownloadPath and returns true when that failed or the user
// stopped, false on success. The caller sets the URL, the local path, m_outputFileName and
// m_folderEntry beforehand. The outcome comes from onCompleted or onFailed, which set the two
// flags this method waits on. At most two attempts are made, the second on the other server.
bool UpdateEngine::startDownload()
{
    m_retried = false;
    m_taskUrl.replace(StringTable(kServerPlaceholder), m_currentServer, Qt::CaseInsensitive);
    m_taskUrl.replace(StringTable(kPubPathPlaceholder), m_config.PubPath, Qt::CaseInsensitive);
    m_taskUrl.replace(StringTable(kHomePathPlaceholder), m_config.HomePath, Qt::CaseInsensitive);
    // Adds the port where the URL names the bare server. The last test keeps an address that
    // already has it from getting the port twice.
    if (!m_config.Server.isEmpty() && !m_config.Port.isEmpty() &&
        m_taskUrl.contains(m_config.Server, Qt::CaseInsensitive) &&
        !m_taskUrl.contains(serverWithPort(), Qt::CaseInsensitive))
        m_taskUrl.replace(m_config.Server, serverWithPort(), Qt::CaseInsensitive);
    for (;;) {
        // Both flags are cleared before StartDownload, since a result left from the previous
        // attempt would end the wait at once.
        m_downloadDone = false;
        m_downloadFailed = false;
        const QString request = m_taskUrl + QStringLiteral("?F=") + StringTable(kEngineBaseName) +
                                StringTable(kProgramExtension) + QStringLiteral("&V=") + m_env.versionText +
                                QStringLiteral("&T=") + m_clock.now().toString(StringTable(kQueryStampFormat));
        if (m_ui.stopRequested()) {
            // The user stopped the update: nothing more is fetched.
            m_taskStatus += QStringLiteral("E1");
            return true;
        }
        m_downloader->StartDownload(request, m_localDownloadPath);
        while (!m_downloadDone) {
            if (m_ui.stopRequested()) {
                m_downloader->Cancel();
                // A folder package has no single output file to remove; its target is the
                // installation itself.
                if (!m_folderEntry)
                    ForceDeleteFile(m_downloadFolder + m_outputFileName);
                ForceDeleteFile(m_localDownloadPath);
                m_taskStatus += QStringLiteral("E1");
                return true;
            }
            pause(50);
        }
        if (m_ui.stopRequested()) {
            // Stopped while the last piece arrived: what came is not used.
            if (!m_folderEntry)
                ForceDeleteFile(m_downloadFolder + m_outputFileName);
            ForceDeleteFile(m_localDownloadPath);
            m_taskStatus += QStringLiteral("E1");
            return true;
        }
        // Three ways out: success, a second attempt already spent, or no other server to try.
        if (!m_downloadFailed || m_retried || !hasSecondServer())
            return m_downloadFailed;
        // Goes to whichever server was not just used. m_currentServer keeps the new value after
        // the return, so the next download fills its server placeholder with the one that was
        // tried last.
        if (m_currentServer.compare(m_config.Server, Qt::CaseInsensitive) != 0) {
            m_taskUrl.replace(m_currentServer, serverWithPort(), Qt::CaseInsensitive);
            m_currentServer = m_config.Server;
        } else {
            m_taskUrl.replace(serverWithPort(), m_fallbackServer, Qt::CaseInsensitive);
            m_currentServer = m_fallbackServer;
        }
        // Besides ending the loop after the next attempt, this tells onFailed that a further
        // failure is final and must be reported.
        m_retried = true;
    }
}

void UpdateEngine::onSizeKnown(qint64 maxBytes)
{
    m_ui.showFileProgress(0, maxBytes);
    // The download of the settings INI moves the progress bar but leaves the status text alone.
    if (m_outputFileName.compare(m_config.IniFile + StringTable(kIniExtension), Qt::CaseInsensitive) != 0)
        m_ui.showStatus(QStringLiteral("正在执行更新任务:") + m_outputFileName + u',' + kb(maxBytes) +
                        QStringLiteral(" KB"));
}

void UpdateEngine::onProgress(qint64 maxBytes, qint64 curBytes, qint64 curSpeed)
{
    m_ui.showFileProgress(curBytes, maxBytes);
    m_ui.showSpeed(kb(curSpeed) + QStringLiteral(" KB/S"));
    // The last step is left to onCompleted, which shows the total once the file's length has been
    // checked.
    if (curBytes != maxBytes)
        m_ui.showReceived(kb(m_totalBytes + curBytes) + QStringLiteral(" KB"));
}

// Checks the length, then unpacks a package, and sets m_downloadDone at the end of each path,
// because startDownload goes on as soon as it sees that flag. A failure found here sets
// m_downloadFailed as well, so startDownload can still turn to the second server.
void UpdateEngine::onCompleted(qint64 maxBytes, const QString &remote, const QString &saveFile, int timePast)
{
    m_downloadFailed = false;
    pause(100);
    const qint64 length = GetFileLength(saveFile);
    if (length != maxBytes) {
        m_taskStatus += QStringLiteral("E2");
        sendReport(QStringLiteral("文件校验失败(预期:%1,实际:%2,本地:%3,远程:%4)")
                       .arg(maxBytes)
                       .arg(length)
                       .arg(saveFile, remote));
        ForceDeleteFile(saveFile);
        m_downloadFailed = true;
        m_downloadDone = true;
        return;
    }
    // Counted once the length matches, so a package that later fails its digest or unpacking is
    // still part of the received total.
    m_totalBytes += maxBytes;
    m_ui.showReceived(kb(m_totalBytes) + QStringLiteral(" KB"));
    pause(100);
    // Files with another ending stay as they arrived at saveFile.
    if (saveFile.right(4).compare(StringTable(kPackageExtension), Qt::CaseInsensitive) == 0) {
        if (m_folderEntry) {
            // A folder package is unpacked straight into the installation: its digest is checked first.
            const QString actual = fileMd5(saveFile);
            if (!SameMd5(actual, m_packageMd5)) {
                m_taskStatus += QStringLiteral("E2");
                sendReport(QStringLiteral("资源校验失败(预期:%1,实际:%2,远程:%3)").arg(m_packageMd5, actual, remote));
                m_downloadFailed = true;
            } else {
                m_extractor.CabinetFile = saveFile;
                const bool ok = m_extractor.Extract(QString(), m_targetFolder, QString());
                for (const QString &refused : m_extractor.refused())
                    sendReport(QStringLiteral("路径越界(资源,") + refused + u')');
                if (!ok) {
                    m_taskStatus += QStringLiteral("E3");
                    m_downloadFailed = true;
                }
            }
        } else {
            m_extractor.CabinetFile = saveFile;
            if (!m_extractor.Extract())
                m_taskStatus += QStringLiteral("E3");
            for (const QString &refused : m_extractor.refused())
                sendReport(QStringLiteral("路径越界(资源,") + refused + u')');
            // The size of the unpacked file decides: 30 bytes or fewer counts as a failed unpack.
            // "Delay" is then set in the INI, the key that EngineConfig::load reads back.
            const qint64 unpacked = GetFileLength(m_downloadFolder + m_outputFileName);
            if (unpacked <= 30) {
                m_configIni.setFilePath(m_iniPath);
                m_configIni.WriteValue(StringTable(kMainSection), QStringLiteral("Delay"), QStringLiteral("1"));
                sendReport(QStringLiteral("资源解包失败(解压:%1,压缩:%2,远程:%3,耗时:%4)")
                               .arg(unpacked)
                               .arg(GetFileLength(saveFile))
                               .arg(remote)
                               .arg(timePast));
                // What the unpacker left is no update: it goes with the package.
                ForceDeleteFile(m_downloadFolder + m_outputFileName);
                m_downloadFailed = true;
            }
        }
        // The package goes whether or not unpacking worked; a retry downloads it again.
        ForceDeleteFile(saveFile);
    }
    m_downloadDone = true;
}

void UpdateEngine::onFailed(const QString &from, int number, const QString &text, const QString &url)
{
    // Status, "Delay" and report are held back while another server remains. With a fallback set,
    // the first failure passes silently and the second one is recorded.
    if (m_retried || !hasSecondServer()) {
        m_taskStatus += QStringLiteral("E1");
        m_configIni.setFilePath(m_iniPath);
        m_configIni.WriteValue(StringTable(kMainSection), QStringLiteral("Delay"), QStringLiteral("1"));
        sendReport(
            QStringLiteral("下载过程异常(来源:%1,编码:%2,描述:%3,资源:%4)").arg(from).arg(number).arg(text, url));
    }
    // Clears partial files, so the next attempt does not start beside leftovers of this one.
    if (!m_folderEntry)
        ForceDeleteFile(m_downloadFolder + m_outputFileName);
    ForceDeleteFile(m_localDownloadPath);
    m_downloadFailed = true;
    m_downloadDone = true;
}

void UpdateEngine::selectMd5Method()
{
    // An MD5 digest in hexadecimal has 32 characters, so any other length means none was made.
    m_ownMd5 = FileMd5Text(m_env.programFile);
    // Digests are always made by our own code; method 2 stands for "our own file could not be read".
    m_md5Method = m_ownMd5.size() == 32 ? 1 : 2;
}

QString UpdateEngine::fileMd5(const QString &path) const
{
    return FileMd5Text(path);
}

// Gives the digest stored for key, or an empty text when the file or folder is missing and force
// is off. A key ending in a slash stands for a folder, whose digest is read but not computed. The
// path of m_configIni is not set here, so the last setFilePath decides which INI is used.
QString UpdateEngine::recordedMd5(const QString &fullPath, const QString &key, bool force)
{
    const QString section = StringTable(kMd5Section);
    if (key.endsWith(u'\\') || key.endsWith(u'/')) {
        if (IsExistingFolder(fullPath) || force)
            return m_configIni.ReadValue(section, key);
        return {};
    }
    if (!IsExistingFile(fullPath) && !force)
        return {};
    QString recorded = m_configIni.ReadValue(section, key);
    // A file without a record is hashed once and the result stored; later calls return the stored
    // text without reading the file again.
    if (recorded.isEmpty() && IsExistingFile(fullPath)) {
        recorded = fileMd5(fullPath);
        m_configIni.WriteValue(section, key, recorded);
    }
    return recorded;
}

// True inside low <= version < high, no value when a bound cannot be read. With bounds 1.2 and
// 1.3, version 1.2.10 is inside and 1.3 is outside. A missing file gives true before the bounds
// are even looked at.
std::optional<bool> UpdateEngine::versionInRange(const QString &path, const QString &low, const QString &high)
{
    if (!IsExistingFile(path))
        return true;
    // Versions compare part by part (1.2.10 is above 1.3 only in its parts, never as a run-together number).
    const QVersionNumber lo = QVersionNumber::fromString(low.trimmed());
    const QVersionNumber hi = QVersionNumber::fromString(high.trimmed());
    const QVersionNumber v = QVersionNumber::fromString(GetFileVersionText(path));
    if (lo.isNull() || hi.isNull())
        return std::nullopt;
    // A file without a usable version number also counts as in range.
    if (v.isNull() || v == QVersionNumber(0, 0, 0))
        return true;
    return lo <= v && v < hi;
}

// Runs two downloads in turn: first the feature INI, then the package whose address and digest
// that INI names. After that it starts the rescue program, waits for it and reports. A failed or
// stopped download ends it early.
void UpdateEngine::runCrashRescue(const QString &reason)
{
    if (m_crashRescueDone)
        return;
    // Set before any work, so a failed rescue is not tried again by this object.
    m_crashRescueDone = true;
    const QString rescue = StringTable(kRescueName);
    prepareFeatureDownload(m_config.PubPath);
    if (startDownload())
        return;
    m_featureIni.setFilePath(m_downloadFolder + m_config.IniFile + StringTable(kIniExtension));
    const QString section = rescue + u'\\';
    m_taskUrl = m_featureIni.ReadValue(section, QStringLiteral("Url"));
    // The rescue package is run: without a digest of its own it is not fetched at all.
    m_packageMd5 = m_featureIni.ReadValue(section, QStringLiteral("Md5"));
    if (m_packageMd5.isEmpty()) {
        sendReport(QStringLiteral("崩溃自救缺少校验值(") + reason + u')');
        return;
    }
    m_localDownloadPath = m_downloadFolder + rescue + StringTable(kPackageExtension);
    m_targetFolder = m_env.programFolder + rescue + u'/';
    // Makes onCompleted check m_packageMd5 and unpack into m_targetFolder, so the fields above
    // must be filled before startDownload.
    m_folderEntry = true;
    const QString urlName = GetFileNamePart(m_taskUrl);
    const qsizetype dot = urlName.indexOf(u'.');
    // Cut at the first dot, so "a.b.cab" would give "a".
    m_outputFileName = dot < 0 ? urlName : urlName.left(dot);
    // Done before the download, because startDownload also unpacks, and programs still running
    // from that folder could hold the files to be replaced.
    killProcessesInFolder(m_targetFolder);
    CreateFolderTree(m_targetFolder);
    const bool failed = startDownload();
    // Reset before the result is looked at; otherwise a failure would leave later single-file
    // downloads treated as folder packages.
    m_packageMd5.clear();
    m_folderEntry = false;
    if (failed)
        return;
    pause(1000);
    CreateFolderTree(m_env.programFolder + QStringLiteral("Crash"));
    // Written before the rescue program starts, so the reason is already on disk while it runs.
    ProfileIni(m_env.programFolder + QStringLiteral("Crash/Cause.ini"))
        .WriteValue(QStringLiteral("Main"), QStringLiteral("Reason"), QStringLiteral("崩溃自救") + reason);
    const QString first = m_targetFolder + rescue + StringTable(kProgramExtension);
    const QString second = m_targetFolder + StringTable(kRescueSecondProgram) + StringTable(kProgramExtension);
    makeRunnable(first);
    makeRunnable(second);
    // Only the first program is started here, yet both are waited for below, one after the other,
    // with up to 300 pauses each.
    ShellOpenFile(first, QStringList{QStringLiteral("{#PRoot}") + rescue + QStringLiteral(".log")});
    // Each wait is bounded: a rescue program that never ends does not keep the engine forever.
    for (const QString &program : {first, second})
        for (int s = 0; s < 300 && m_env.processes->isRunning(program); ++s)
            pause(1000);
    // Points the INI object back at the engine's own settings before the write, as the other
    // writers of this section do.
    m_configIni.setFilePath(m_iniPath);
    m_configIni.WriteValue(StringTable(kMainSection), QStringLiteral("Crash"), QStringLiteral("1"));
    sendReport(QStringLiteral("崩溃自救") + reason);
}

} // namespace zam::online
