#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "online/EngineConfig.h"
#include "online/UpdateUi.h"
#include "toolkit/CabinetExtractor.h"
#include "toolkit/FileDownloader.h"
#include "toolkit/Processes.h"
#include "toolkit/ProfileIni.h"
#include "toolkit/ProgramStop.h"
#include "toolkit/Services.h"
#include "toolkit/ToolClock.h"

// The update engine `Online`: one run that fetches the product feature file of the installation from the update
// server, updates the engine itself when it is out of date, or plans and carries out the file and folder tasks of the
// feature file (stopping the programs and services that use the files, downloading, checking, placing, restarting),
// applies its INI, program and deletion entries, reports to the server and ends.
//
// The run is plain code on one thread that pauses through the injected clock; everything it touches outside the
// installation folder comes through the environment (clock, processes, services, the window, the report poster), so a
// whole run is tested headless against loopback servers with a driven clock. Files are real, below programFolder.
//
// Safety: nothing downloaded is placed or run unless its digest comes from the feature file and matches (a task
// without one is skipped and reported); every path from the feature file or a cabinet stays inside the installation;
// only processes whose executable is the target file, and services whose program it is, are stopped.
namespace zam::online {

struct UpdateTask
{
    QString Target; // real path; a folder ends in "/"
    QString Path;   // as written in the feature file
    QString Url;
    QString Md5;
    QString Ubf;
    QString Uaf;
    bool Reg = false;
    bool Roc = false;
    bool Ret = false;
    bool isFolder() const { return Target.endsWith(u'/'); }
};

struct EngineEnvironment
{
    QString programFolder; // the installation, ending in "/"
    QString programFile;   // the engine's own program file (programFolder + "Online" unless a test says otherwise)
    QString arguments;     // the command line after the program's path
    QString versionText = QStringLiteral("1.0.0.1052");
    tools::ToolClock *clock = nullptr;
    tools::ProcessControl *processes = nullptr;
    tools::ServiceControl *services = nullptr;
    UpdateUi *ui = nullptr;
    // Posts a report body; answers the server's text or "404". Defaults to tools::HttpRequest.
    std::function<QString(const QString &url, const QString &body)> post;
};

class UpdateEngine
{
public:
    enum class End { SecondInstance, NoIni, Delayed, RunEnded };

    explicit UpdateEngine(EngineEnvironment env);
    ~UpdateEngine();

    // Start-up, then the run; returns how the program ends.
    End exec();

    // Exposed for the tests of single steps.
    bool load(); // false when the program ends during start-up
    void runUpdate();
    const EngineConfig &config() const { return m_config; }
    const CommandLine &commandLine() const { return m_cmd; }
    const QList<UpdateTask> &tasks() const { return m_tasks; }
    QStringList sentReports() const { return m_sentReports; }
    int overallMaximum() const { return m_overallMax; }
    static QString phaseText(int phase);

private:
    // start-up and the run (UpdateEngine.cpp)
    void showPhase(int phase);
    void advance();
    void pause(int ms);
    bool waitForFile(const QString &path);
    bool fetchFeatureFile();
    // Sets the download fields for a file (or a one-file package) that lands in the download folder.
    void prepareFileDownload(const QString &url, const QString &packageName, const QString &outputFile);
    void prepareFeatureDownload(const QString &serverPath);
    // Fetches a file that will be run and checks it against its digest; a mismatch deletes it and is reported.
    bool fetchCheckedFile(const QString &url, const QString &packageName, const QString &fileName, const QString &md5);
    bool selfUpdate(const QString &expectedEngineMd5);
    void planTasks();
    void runTask(int k);
    // True when the file is in place (or, 30 bytes or less, deliberately left out).
    bool placeReceivedFile(const UpdateTask &task, const QString &received, bool stoppedProgram);
    // The I, A and D entries (EngineEntries.cpp).
    void runEntries(int phase, QChar letter, const std::function<void(const QString &)> &step);
    void runIniEntries();
    void runProgramEntries();
    void runDeletionEntries();
    void cleanUpAndRestart(bool tasksFound);
    void endStep();
    std::optional<bool> evaluateCondition(const QString &entry);
    QString insidePath(const QString &relative, const QString &what);

    // downloads, checks and the crash rescue (EngineDownloads.cpp)
    bool startDownload();
    void onSizeKnown(qint64 maxBytes);
    void onProgress(qint64 maxBytes, qint64 curBytes, qint64 curSpeed);
    void onCompleted(qint64 maxBytes, const QString &remote, const QString &saveFile, int timePast);
    void onFailed(const QString &from, int number, const QString &text, const QString &url);
    bool hasSecondServer() const;
    QString serverWithPort() const;
    void selectMd5Method();
    QString fileMd5(const QString &path) const;
    QString recordedMd5(const QString &fullPath, const QString &key, bool force);
    std::optional<bool> versionInRange(const QString &path, const QString &low, const QString &high);
    void runCrashRescue(const QString &reason);

    // programs and services (EngineProcesses.cpp)
    bool stopProgramAndServices(const QString &program);
    void killProcessesInFolder(const QString &folder);
    void addWatchedProgram(const QString &program);
    void watchTick();
    void runProcessTask(int taskIndex, const QString &entry);
    void deleteFolderTree(const QString &folder);

    // reports (EngineReports.cpp)
    void sendReport(const QString &text);
    void sendTaskReport();
    void postReport(const QString &body);
    static QString hostUrl(const QString &host);

    EngineEnvironment m_env;
    tools::ToolClock &m_clock;
    UpdateUi &m_ui;
    CommandLine m_cmd;
    EngineConfig m_config;
    tools::ProfileIni m_configIni;
    tools::ProfileIni m_featureIni;
    std::unique_ptr<tools::FileDownloader> m_downloader;
    tools::CabinetExtractor m_extractor;
    QString m_iniPath;
    QString m_downloadFolder;

    // start-up values
    int m_md5Method = 0;
    QString m_ownMd5;
    QString m_currentServer;
    QString m_fallbackServer;

    // run state
    QList<UpdateTask> m_tasks;
    QStringList m_watchList;
    tools::StoppedServices m_stoppedServices;
    QString m_featureStamp = QStringLiteral("00000000000000");
    bool m_downloadsOk = true;
    bool m_allTasksOk = true;
    QString m_versionFileList;
    QString m_updatedFileList;
    int m_overallValue = 0;
    int m_overallMax = 0;
    bool m_watchEnabled = false;
    bool m_inWatchTick = false;
    qint64 m_lastWatchMs = 0;
    QString m_runError;

    // download fields
    QString m_taskUrl;
    QString m_localDownloadPath;
    bool m_folderEntry = false;
    QString m_targetFolder;
    QString m_outputFileName;
    QString m_packageMd5; // digest a folder package must have before it is unpacked
    bool m_downloadDone = false;
    bool m_downloadFailed = false;
    bool m_retried = false;
    QString m_taskStatus;
    qint64 m_totalBytes = 0;
    bool m_crashRescueDone = false;

    // reports
    bool m_machineFactsGathered = false;
    QString m_machineId;
    bool m_userIsAdmin = false;
    bool m_wmiAvailable = false;
    int m_osCode = 0;
    QStringList m_sentReports;
};

} // namespace zam::online
