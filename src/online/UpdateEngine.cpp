/*
 * Carries out one update run, from reading the engine INI to storing the time of the run. exec
 * calls load for settings and folders, then runUpdate fetches the feature file and either hands
 * over to a helper that replaces the engine or plans tasks, runs them and the other entries, and
 * cleans up. The steps share m_featureIni, usable once fetchFeatureFile succeeds, and the download
 * fields, which must be set before startDownload. Waiting goes through pause, which also polls the
 * downloader and the watch list. Errors that end or interrupt the work are kept in m_runError
 * until endStep reports them.
 */
#include "online/UpdateEngine.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <exception>

#include "base/Logging.h"
#include "online/StringTable.h"
#include "toolkit/HttpRequest.h"
#include "toolkit/InstallLayout.h"
#include "toolkit/ToolPaths.h"
#include "toolkit/ToolSystem.h"

namespace zam::online {

using namespace zam::tools;

namespace {
const char *const kPhaseTexts[] = {
    "正在载入更新配置文件,请稍等",       "配置文件载入完成,正在获取特征文件", "获取特征文件成功,正在分析特征文件",
    "检测到自更新,正在获取自更新文件",   "获取自更新文件完成,正在执行自更新", "自更新任务执行完毕!",
    "特征文件分析完成,计划任务准备就绪", "更新任务添加完成,正在执行更新任务", "更新任务执行完成,正在执行校验任务",
    "校验任务执行完成,正在执行异步任务", "异步任务执行完成,正在清理临时文件", "清理临时文件完成,所有任务执行完毕!",
};

QString mainSection()
{
    return StringTable(kMainSection);
}
} // namespace

// The references are taken from m_env, as env has been moved from by then; m_env must therefore be
// initialised before them, and its clock and ui pointers must not be null.
UpdateEngine::UpdateEngine(EngineEnvironment env)
    : m_env(std::move(env))
    , m_clock(*m_env.clock)
    , m_ui(*m_env.ui)
{
    // Other paths are built by plain concatenation with programFolder, so it must end in a
    // separator.
    m_env.programFolder = AddBackslash(m_env.programFolder);
    if (m_env.programFile.isEmpty())
        m_env.programFile = m_env.programFolder + StringTable(kEngineBaseName) + StringTable(kProgramExtension);
    // A post function supplied by the caller is kept; the HTTP request is only the default.
    if (!m_env.post)
        m_env.post = [](const QString &url, const QString &body) {
            return HttpRequest(QStringLiteral("POST"), url, body);
        };
    m_downloader = std::make_unique<FileDownloader>(m_clock);
    // The callbacks capture this, which holds because the engine owns the downloader and outlives
    // it.
    m_downloader->SizeKnown = [this](qint64 max, const QString &, const QString &) { onSizeKnown(max); };
    m_downloader->Progress = [this](qint64 max, qint64 cur, qint64 speed) { onProgress(max, cur, speed); };
    m_downloader->Completed = [this](qint64 max, const QString &remote, const QString &save, int secs) {
        onCompleted(max, remote, save, secs);
    };
    m_downloader->Failed = [this](const QString &from, int num, const QString &desc, const QString &info) {
        onFailed(from, num, desc, info);
    };
}

UpdateEngine::~UpdateEngine() = default;

// Phases run from 0 to 11 and index kPhaseTexts; any other number gives an empty text. Phases 5
// and 11 announce something finished, so they go without the trailing dots.
QString UpdateEngine::phaseText(int phase)
{
    if (phase < 0 || phase > 11)
        return {};
    QString text = QString::fromUtf8(kPhaseTexts[phase]);
    if (phase != 5 && phase != 11)
        text += StringTable(kPhaseSuffix);
    return text;
}

// NoIni and Delayed end before any feature file is fetched. RunEnded says only that the run is
// over, since runUpdate also returns normally after a failed download or a caught error.
UpdateEngine::End UpdateEngine::exec()
{
    m_iniPath = m_env.programFolder + StringTable(kEngineBaseName) + StringTable(kIniExtension);
    if (!IsExistingFile(m_iniPath))
        return End::NoIni;
    if (!load())
        return End::Delayed;
    runUpdate();
    return End::RunEnded;
}

bool UpdateEngine::load()
{
    m_iniPath = m_env.programFolder + StringTable(kEngineBaseName) + StringTable(kIniExtension);
    m_configIni.setFilePath(m_iniPath);
    selectMd5Method();
    m_config = EngineConfig::load(m_configIni, m_clock.now());
    // Settings are copied into members of their own, so the run can work with the current server
    // and rescue state apart from the loaded configuration.
    m_crashRescueDone = m_config.Crash;
    m_fallbackServer = m_config.FBack;
    m_currentServer = m_config.Server;
    m_cmd = CommandLine::parse(m_env.arguments);

    const QDateTime now = m_clock.now();
    const qint64 sinceLastRun = m_config.Snapshot.secsTo(now);
    // Snapshot is the time endStep stored for the last run. With Delay set, a start 120 s after it
    // is refused and reported, while one 301 s after it goes on.
    if (m_config.Delay && sinceLastRun <= 300) {
        sendReport(QStringLiteral("延迟更新(") + QLocale::system().toString(m_config.Snapshot, QLocale::ShortFormat) +
                   u',' + now.toString(StampFormat()) + u')');
        return false;
    }
    QString why;
    m_downloadFolder = ResolveInstallPath(m_env.programFolder, m_config.SavePath, &why);
    // An unusable SavePath does not stop the run; downloads then go to Update/ below the program
    // folder.
    if (m_downloadFolder.isEmpty())
        m_downloadFolder = m_env.programFolder + QStringLiteral("Update/");
    CreateFolderTree(m_downloadFolder);
    m_downloader->setDownloadFolder(m_env.programFolder, m_config.SavePath);

    m_ui.applySkin(m_cmd.skinNumber);
    if (m_cmd.startHidden || m_cmd.stayHidden)
        m_ui.setWindowVisible(false);
    m_ui.setTitle(m_config.programTitle());
    showPhase(0);
    // A failure here starts the crash rescue, but load still returns true and the update goes on.
    if (!EnablePrivilege())
        runCrashRescue(QStringLiteral("提权失败"));
    return true;
}

void UpdateEngine::showPhase(int phase)
{
    if (phase >= 0 && phase <= 11)
        m_ui.showStatus(phaseText(phase));
    m_ui.showOverall(m_overallValue, m_overallMax);
    // The short wait gives a visible window time to show the text; a hidden one skips it.
    if (m_ui.windowVisible())
        pause(100);
}

void UpdateEngine::advance()
{
    ++m_overallValue;
    m_ui.showOverall(m_overallValue, m_overallMax);
}

void UpdateEngine::pause(int ms)
{
    // The pause is where the downloader's watchdog and the watch timer get their ticks.
    int left = ms;
    // The wait is cut into slices of at most 50 ms with a poll after each: pause(120) waits 50, 50
    // and 20 ms and polls three times. The body runs at least once, so even pause(0) polls.
    do {
        const int slice = qMin(left, 50);
        m_clock.pause(slice);
        left -= slice;
        m_downloader->poll();
        // The watch runs at most every 500 ms. The time is stored before the tick and
        // m_inWatchTick blocks nesting, because stopping programs may take a while.
        if (m_watchEnabled && !m_inWatchTick && m_clock.monotonicMs() - m_lastWatchMs >= 500) {
            m_lastWatchMs = m_clock.monotonicMs();
            watchTick();
        }
    } while (left > 0);
}

// Checks every 100 ms until the file is longer than 30 bytes and gives up after 31 waits, about
// 3.1 s. The failure is reported here, so callers just leave their step.
bool UpdateEngine::waitForFile(const QString &path)
{
    for (int counter = 0; GetFileLength(path) <= 30;) {
        pause(100);
        if (++counter >= 31) {
            sendReport(QStringLiteral("文件未就绪(") + GetFileNamePart(path) + u')');
            return false;
        }
    }
    return true;
}

// Gate for paths named by the feature file: tasks, conditions, process tasks and the INI, program
// and deletion entries pass through it. An empty result means the path was refused and already
// reported, so the caller must skip the entry.
QString UpdateEngine::insidePath(const QString &relative, const QString &what)
{
    QString why;
    // Programs, the library and the assets each in their part of the installation.
    const QString path = InstallLayout::ofProgramFolder(m_env.programFolder).resolve(relative, &why);
    if (path.isEmpty()) {
        qCWarning(lcTools) << "refused path" << relative << why;
        sendReport(QStringLiteral("路径越界(") + what + u',' + relative + u')');
    }
    return path;
}

void UpdateEngine::runUpdate()
{
    m_tasks.clear();
    m_watchList.clear();
    // Both flags start true and are only cleared by failures; cleanUpAndRestart and sendTaskReport
    // read them at the end.
    m_downloadsOk = true;
    m_allTasksOk = true;
    try {
        if (fetchFeatureFile()) {
            const QString engineName = StringTable(kEngineBaseName) + StringTable(kProgramExtension);
            m_featureStamp =
                m_featureIni.ReadValue(mainSection(), QStringLiteral("V"), QStringLiteral("00000000000000"));
            const QString expected = m_featureIni.ReadValue(engineName, QStringLiteral("Md5"));
            // An engine that differs from the feature file's digest is replaced first. No tasks
            // are planned in that run, so the remaining entries wait for an engine that matches.
            if (!SameMd5(expected, m_ownMd5)) {
                selfUpdate(expected);
            } else {
                planTasks();
                const bool tasksFound = !m_tasks.isEmpty();
                // runFileTasks decides on the task loop alone; the INI, program and deletion
                // entries further down run either way. In quiet mode with nothing found it stays
                // true and the loop simply has no tasks.
                bool runFileTasks = true;
                bool decided = true;
                if (!tasksFound) {
                    if (!m_cmd.quietMode) {
                        m_ui.ask(UpdateUi::Box::NothingFound, m_config.programTitle(),
                                 QStringLiteral("系统未检测到可用更新！   "));
                        runFileTasks = false;
                    }
                } else {
                    bool pathTasks = false;
                    for (const UpdateTask &t : m_tasks)
                        pathTasks = pathTasks || !t.Path.isEmpty();
                    if (pathTasks) {
                        // The F entry overrides the command line only if it gives an answer; an
                        // empty or unusable one leaves forceUpdate as it was. H does the same for
                        // stayHidden.
                        if (auto f = evaluateCondition(m_featureIni.ReadValue(mainSection(), QStringLiteral("F"))))
                            m_cmd.forceUpdate = *f;
                        if (!m_cmd.forceUpdate && !m_ui.ask(UpdateUi::Box::Question, m_config.programTitle(),
                                                            QStringLiteral("系统检测到可用更新，是否立即升级？   "))) {
                            QStringList paths;
                            for (const UpdateTask &t : m_tasks)
                                paths.append(t.Path);
                            sendReport(QStringLiteral("用户取消更新(") + paths.join(u',') + u')');
                            runFileTasks = false;
                            // After a refusal the window is not shown centred and the watch stays
                            // off.
                            decided = false;
                        }
                    }
                    if (decided) {
                        if (auto h = evaluateCondition(m_featureIni.ReadValue(mainSection(), QStringLiteral("H"))))
                            m_cmd.stayHidden = *h;
                        if (!m_cmd.stayHidden)
                            m_ui.showCentred();
                        // From here on each pause may stop watched programs again, so that one
                        // restarted by the user does not hold files that are still to be replaced.
                        m_watchEnabled = true;
                        m_lastWatchMs = m_clock.monotonicMs();
                    }
                }
                if (runFileTasks) {
                    showPhase(7);
                    for (int k = 0; k < m_tasks.size() && !m_ui.stopRequested(); ++k) {
                        // A task that fails with an error is abandoned (not recorded, so planned again); the error
                        // is reported at the end of the run and the others go on.
                        try {
                            runTask(k);
                        } catch (const std::exception &e) {
                            m_runError = QString::fromUtf8(e.what());
                            m_allTasksOk = false;
                            // The exception skipped the advance at the end of runTask, so the
                            // progress step is made up here.
                            advance();
                        }
                    }
                    // The watch must be off before runProgramEntries, or a tick could stop a
                    // program those entries have just started.
                    m_watchEnabled = false;
                    advance();
                }
                runIniEntries();
                runProgramEntries();
                runDeletionEntries();
                cleanUpAndRestart(tasksFound);
            }
        }
    } catch (const std::exception &e) {
        m_runError = QString::fromUtf8(e.what());
    }
    // An error outside the task loop also arrives here, so the watch is switched off again and
    // endStep still stores the time of the run.
    m_watchEnabled = false;
    endStep();
}

bool UpdateEngine::fetchFeatureFile()
{
    showPhase(1);
    prepareFeatureDownload(m_config.HomePath);
    // startDownload returns true on failure, here and in its other callers.
    if (startDownload()) {
        if (!m_cmd.quietMode && !m_ui.stopRequested()) {
            m_ui.ask(UpdateUi::Box::Failure, m_config.programTitle(), QStringLiteral("检测更新失败，请稍后再试！   "));
            m_ui.setWindowVisible(false);
        }
        return false;
    }
    showPhase(2);
    const QString featureFile = m_downloadFolder + m_config.IniFile + StringTable(kIniExtension);
    if (!waitForFile(featureFile))
        return false;
    // From here on the feature file can be read; the readers of m_featureIni in runUpdate depend
    // on this function having returned true.
    m_featureIni.setFilePath(featureFile);
    return true;
}

// Sets up the download of a single file packed in a cabinet. The folder fields are cleared, so
// nothing of a folder task carries over.
void UpdateEngine::prepareFileDownload(const QString &url, const QString &packageName, const QString &outputFile)
{
    m_taskUrl = url;
    m_localDownloadPath = m_downloadFolder + packageName + StringTable(kPackageExtension);
    m_folderEntry = false;
    m_targetFolder.clear();
    m_packageMd5.clear();
    m_outputFileName = outputFile;
}

void UpdateEngine::prepareFeatureDownload(const QString &serverPath)
{
    prepareFileDownload(hostUrl(m_currentServer) + u'/' + serverPath + m_config.IniFile +
                            StringTable(kPackageExtension),
                        m_config.IniFile, m_config.IniFile + StringTable(kIniExtension));
}

// True means the file was received, is longer than 30 bytes and has the given digest. One with a
// wrong digest is deleted, so no later step can pick it up.
bool UpdateEngine::fetchCheckedFile(const QString &url, const QString &packageName, const QString &fileName,
                                    const QString &md5)
{
    prepareFileDownload(url, packageName, fileName);
    if (startDownload())
        return false;
    const QString file = m_downloadFolder + fileName;
    if (!waitForFile(file))
        return false;
    if (!SameMd5(fileMd5(file), md5)) {
        sendReport(QStringLiteral("文件校验失败(") + fileName + u')');
        ForceDeleteFile(file);
        return false;
    }
    return true;
}

bool UpdateEngine::selfUpdate(const QString &expectedEngineMd5)
{
    const QString engineName = StringTable(kEngineBaseName) + StringTable(kProgramExtension);
    // Breaks a loop of self-updates that do not take effect. With UpCount at 3 and the last run 20
    // s ago, the crash rescue runs instead; after 60 s another attempt is allowed.
    if (m_config.UpCount >= 3 && m_config.Snapshot.secsTo(m_clock.now()) < 60) {
        sendReport(QStringLiteral("自更新超过3次(") + m_ownMd5 + u',' + expectedEngineMd5 + u')');
        runCrashRescue(QStringLiteral("自更新次数"));
        return false;
    }
    // One step each for the helper, the new engine and the INI changes.
    m_overallMax = 3;
    m_overallValue = 0;
    showPhase(3);
    pause(100);
    const QString helperName = m_config.SupFile + StringTable(kProgramExtension);
    const QString helperSection = helperName;
    // The helper is run, so it needs a digest of its own from the feature file.
    const QString helperMd5 = m_featureIni.ReadValue(helperSection, QStringLiteral("Md5"));
    if (helperMd5.isEmpty() || expectedEngineMd5.isEmpty()) {
        sendReport(QStringLiteral("自更新缺少校验值(") + helperName + u',' + engineName + u')');
        return false;
    }
    const QString helper = m_downloadFolder + helperName;
    // The helper is fetched and checked before the engine, and a failure of either leaves before
    // UpCount is raised or anything is started.
    if (!fetchCheckedFile(m_featureIni.ReadValue(helperSection, QStringLiteral("Url")), m_config.SupFile, helperName,
                          helperMd5))
        return false;
    advance();
    pause(50);
    const QString newEngine = m_downloadFolder + engineName;
    if (!fetchCheckedFile(m_featureIni.ReadValue(engineName, QStringLiteral("Url")), StringTable(kEngineBaseName),
                          engineName, expectedEngineMd5))
        return false;
    advance();
    showPhase(4);
    pause(100);
    m_configIni.setFilePath(m_iniPath);
    // Raised before the helper starts, so the next engine process already reads the new count.
    m_configIni.WriteValue(mainSection(), QStringLiteral("UpCount"), qint64(m_config.UpCount + 1));
    m_configIni.WriteValue(StringTable(kMd5Section), engineName, m_ownMd5);
    ForceDeleteFile(m_downloadFolder + m_config.IniFile + StringTable(kIniExtension));
    advance();
    showPhase(5);
    pause(100);
    // Adds the execute bits to those already set; the helper is started just below and the new
    // engine has to be runnable once it is in place.
    QFile::setPermissions(helper, QFile::permissions(helper) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    QFile::setPermissions(newEngine,
                          QFile::permissions(newEngine) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    // The helper gets a single argument with five fields joined by "|": program folder, new engine
    // below it, engine name, the engine's own arguments and the feature stamp. Their order is a
    // contract with the helper.
    const QString parameter = m_env.programFolder + u'|' + m_config.SavePath + engineName + u'|' + engineName + u'|' +
                              m_env.arguments + u'|' + m_featureStamp;
    ShellOpenFile(helper, QStringList{parameter});
    return true;
}

void UpdateEngine::planTasks()
{
    // Four fixed steps, one after the task loop and one after each of the three entry lists, plus
    // one for each task added below.
    m_overallMax = 4;
    m_overallValue = 0;
    showPhase(6);
    m_versionFileList.clear();
    m_updatedFileList.clear();
    m_configIni.setFilePath(m_iniPath);
    // Entries are numbered C1, C2 and so on, and the first empty one ends the list: with C1, C2
    // and C4 present, C4 is not read.
    for (int n = 1;; ++n) {
        const QString section = m_featureIni.ReadValue(mainSection(), QStringLiteral("C%1").arg(n));
        if (section.isEmpty())
            break;
        const QString path = m_featureIni.ReadValue(section, QStringLiteral("Path"));
        const QString target = insidePath(path, QStringLiteral("任务"));
        if (target.isEmpty())
            continue;
        // The engine is only ever replaced by a self-update.
        if (QFileInfo(target).absoluteFilePath() == QFileInfo(m_env.programFile).absoluteFilePath())
            continue;
        const QString md5 = m_featureIni.ReadValue(section, QStringLiteral("Md5"));
        const bool roc = m_featureIni.ReadBool(section, QStringLiteral("Roc"));
        if (md5.isEmpty()) {
            // Nothing is installed without a digest to check it against.
            sendReport(QStringLiteral("任务缺少校验值(") + path + u')');
            continue;
        }
        // Fmd asks for a digest of the file as it is on disk; otherwise recordedMd5 supplies it.
        // If it equals the wanted digest, the entry needs no task.
        const QString current =
            m_featureIni.ReadBool(section, QStringLiteral("Fmd")) ? fileMd5(target) : recordedMd5(target, path, roc);
        if (SameMd5(current, md5))
            continue;
        UpdateTask t;
        t.Target = target;
        t.Path = path;
        t.Url = m_featureIni.ReadValue(section, QStringLiteral("Url"));
        t.Md5 = md5;
        t.Ubf = m_featureIni.ReadValue(section, QStringLiteral("Ubf"));
        t.Uaf = m_featureIni.ReadValue(section, QStringLiteral("Uaf"));
        t.Reg = m_featureIni.ReadBool(section, QStringLiteral("Reg"));
        t.Roc = roc;
        t.Ret = m_featureIni.ReadBool(section, QStringLiteral("Ret"));
        m_tasks.append(t);
        ++m_overallMax;
    }
}

// Answers the F and H entries. "file,digest" is true if the file's digest differs, while
// "file,a,b" asks whether its version lies in that range. No value means the entry is empty, too
// short or names a refused path, which leaves the caller's setting alone.
std::optional<bool> UpdateEngine::evaluateCondition(const QString &entry)
{
    if (entry.isEmpty())
        return std::nullopt;
    const QStringList fields = entry.split(u',');
    if (fields.size() < 2)
        return std::nullopt;
    const QString file = insidePath(fields[0], QStringLiteral("条件"));
    if (file.isEmpty())
        return std::nullopt;
    if (fields.size() == 2)
        return !SameMd5(fileMd5(file), fields[1]);
    return versionInRange(file, fields[1], fields[2]);
}

// Takes one task through its steps: process task before, download, check, placing, process task
// after, and recording. Error codes are appended to m_taskStatus on the way, and recorded tells
// whether the result may be stored as installed.
void UpdateEngine::runTask(int k)
{
    const UpdateTask task = m_tasks[k];
    m_taskStatus = QStringLiteral("OK");
    m_folderEntry = task.isFolder();
    m_taskUrl = task.Url;
    const QString urlName = GetFileNamePart(task.Url);
    m_localDownloadPath = m_downloadFolder + urlName;
    if (!task.Ubf.isEmpty())
        runProcessTask(k, task.Ubf);
    bool stopped = false;
    bool recorded = true;
    if (m_folderEntry) {
        m_targetFolder = task.Target;
        const qsizetype dot = urlName.indexOf(u'.');
        // Cut at the first dot, so a package "Assets.v2.cab" gives the name "Assets".
        m_outputFileName = dot < 0 ? urlName : urlName.left(dot);
        // The digest of a folder task belongs to its package, so it goes along with the download.
        // It is cleared afterwards, so that the next task does not inherit it.
        m_packageMd5 = task.Md5;
        killProcessesInFolder(task.Target);
        if (startDownload()) {
            m_downloadsOk = false;
            recorded = false;
        }
        m_packageMd5.clear();
    } else {
        m_targetFolder.clear();
        m_packageMd5.clear();
        m_outputFileName = GetFileNamePart(task.Target);
        const QString received = m_downloadFolder + m_outputFileName;
        if (task.Target.endsWith(StringTable(kProgramExtension), Qt::CaseInsensitive) &&
            m_env.processes->isRunning(task.Target)) {
            stopProgramAndServices(task.Target);
            pause(500);
            // Once listed, the program is kept stopped by watchTick and started again by
            // cleanUpAndRestart if it is not running by then.
            addWatchedProgram(task.Target);
            stopped = true;
        }
        if (startDownload()) {
            m_downloadsOk = false;
            recorded = false;
        } else if (!SameMd5(fileMd5(received), task.Md5)) {
            // A file with the wrong digest never reaches the target; it is deleted and the old
            // file stays in place.
            m_taskStatus += QStringLiteral("E2");
            ForceDeleteFile(received);
            m_downloadsOk = false;
            recorded = false;
        } else {
            // The old component is unregistered while its file is still there; the new one is
            // registered below, after it has been placed.
            if (task.Reg)
                RegisterComponent(task.Target, QStringLiteral("/s /u"));
            // A file that could not be put in place is not recorded, so the next run tries it again.
            recorded = placeReceivedFile(task, received, stopped);
        }
    }
    if (recorded) {
        if (!m_folderEntry && task.Reg)
            RegisterComponent(task.Target, QStringLiteral("/s"));
        // The version must be read before the Uaf task and the Roc deletion, either of which may
        // remove the target.
        if (task.Ret)
            m_versionFileList += task.Path + u'=' + GetFileVersionText(task.Target) + u'|';
        if (!task.Uaf.isEmpty())
            runProcessTask(k, task.Uaf);
        // Roc removes the target after use, yet its digest is still recorded below.
        if (task.Roc) {
            if (m_folderEntry)
                deleteFolderTree(task.Target);
            else
                ForceDeleteFile(task.Target);
        }
        m_configIni.setFilePath(m_iniPath);
        // Written last, so an exception from the Uaf task leaves the digest unrecorded and the
        // task is not taken for done.
        m_configIni.WriteValue(StringTable(kMd5Section), task.Path, task.Md5);
    }
    if (m_taskStatus != QLatin1String("OK")) {
        // Codes were appended to the initial "OK", so "OKE4" becomes "E4" in the task report.
        m_taskStatus.remove(QStringLiteral("OK"));
        m_allTasksOk = false;
    }
    m_updatedFileList += task.Path + u'=' + m_taskStatus + u'|';
    advance();
    pause(50);
}

bool UpdateEngine::placeReceivedFile(const UpdateTask &task, const QString &received, bool stoppedProgram)
{
    // If the download folder is also the target's folder, the received file is already in place
    // and needs no move.
    if (QFileInfo(received).absoluteFilePath() == QFileInfo(task.Target).absoluteFilePath() ||
        GetFileLength(received) < 31)
        return true;
    if (stoppedProgram) {
        // Up to three more stops with waits of 1, 2 and 3 s, about 6 s at most; the loop ends
        // early once the program is gone.
        for (int round = 1; round <= 3 && m_env.processes->isRunning(task.Target); ++round) {
            stopProgramAndServices(task.Target);
            pause(round * 1000);
        }
    }
    // Placed by rename, so a full disk cannot leave half a file; a replaced file keeps its mode, a new program is made
    // runnable. Three tries, a moment apart.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        if (MoveFileIntoPlace(received, task.Target))
            return true;
        pause(100);
    }
    m_taskStatus += QStringLiteral("E4");
    sendReport(QStringLiteral("更新需要重启(") + m_outputFileName + u')');
    // The received copy would only fill the disk; the next run fetches it again.
    ForceDeleteFile(received);
    return false;
}

void UpdateEngine::cleanUpAndRestart(bool tasksFound)
{
    const QString engineName = StringTable(kEngineBaseName) + StringTable(kProgramExtension);
    ForceDeleteFile(m_downloadFolder + m_config.IniFile + StringTable(kIniExtension));
    ForceDeleteFile(m_downloadFolder + m_config.SupFile + StringTable(kProgramExtension));
    ForceDeleteFile(m_downloadFolder + engineName);
    showPhase(11);
    m_configIni.setFilePath(m_iniPath);
    // This point is reached only when the engine matched its digest, so the count of self-update
    // attempts starts afresh.
    m_configIni.WriteValue(mainSection(), QStringLiteral("UpCount"), qint64(0));
    // Delay stays set if a download, a digest check or the download of a folder failed in this
    // run.
    if (m_downloadsOk)
        m_configIni.WriteValue(mainSection(), QStringLiteral("Delay"), QStringLiteral("0"));
    // Services that ran a replaced program come back as services, not as stray processes.
    // A service whose program a deletion removed stays stopped.
    for (const auto &[service, program] : std::as_const(m_stoppedServices)) {
        if (!IsExistingFile(program))
            continue;
        m_env.services->startService(service);
        pause(500);
    }
    // Services come first: a watched program that its service has already brought up is found
    // running here and is not started twice.
    for (const QString &program : std::as_const(m_watchList)) {
        if (m_env.processes->isRunning(program))
            continue;
        ShellOpenFile(program, QStringList());
        pause(500);
    }
    // Depends on tasks having been planned, not on their having run, so the report also goes out
    // after the user declined.
    if (tasksFound) {
        m_ui.setWindowVisible(false);
        sendTaskReport();
    }
}

void UpdateEngine::endStep()
{
    m_configIni.setFilePath(m_iniPath);
    // Stored for the next start, where load uses it for the delay and selfUpdate for its 60 s
    // limit. It comes before the error report and the rescue, so it is on disk whatever they do.
    m_configIni.WriteValue(mainSection(), QStringLiteral("Snapshot"), m_clock.now().toString(StampFormat()));
    if (!m_runError.isEmpty()) {
        sendReport(QStringLiteral("系统错误(来源:Start,标识:0,描述:") + m_runError + u')');
        // Cleared once reported, so the same error is not reported again by a later call.
        m_runError.clear();
        runCrashRescue(QStringLiteral("系统错误"));
    }
}

} // namespace zam::online
