#pragma once

#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include "toolkit/ToolClock.h"

class QNetworkAccessManager;
class QNetworkReply;

// Fetches one URL into one file and tells what happens through four events, on the calling thread:
// at most one SizeKnown, then Progress any number of times, then exactly one of Completed and Failed (none after
// Cancel). A download starts with a probe that asks for the last byte only ("Range: bytes=-1") to learn whether the
// file is there and how large it is; the transfer then writes to "<save path>.part" and renames it when every byte
// arrived. A watchdog ends a transfer during which no byte arrived for ten seconds of the clock; its owner calls poll()
// at least once a second of clock time while a download runs (the update engine does it in its wait).
//
// Failures (ErrFrom, ErrNum, ErrDesc; ErrInfo is always the URL):
//   "UrlCheck" 1100 the URL is empty              "XMLSend" 1102 the probe got status 400 or more, or no body
//   "XMLSend" 1103 a 806-byte text/html answer      "XMLSend" 1108 the probe gave size 0
//   "TimeOver:" 1107 no byte in ten seconds         "ErrorResume" <network error> the probe could not be made
//   "OpenUrl" 1105 the transfer could not be made   "ReadFile" 1110 the transfer ended before the announced size
//   "WriteFile" 1111 the file cannot be written
namespace zam::tools {

class FileDownloader : public QObject
{
    Q_OBJECT

public:
    explicit FileDownloader(ToolClock &clock, QObject *parent = nullptr);
    ~FileDownloader() override;

    // The folder that downloads without a save path go to: programFolder + relative, ending in "/".
    void setDownloadFolder(const QString &programFolder, const QString &relative);
    QString DownloadFolder() const { return m_absoluteFolder; }

    // SavePath is the full path of the file to write; empty takes the URL's path below the download folder.
    void StartDownload(const QString &RmtUrl, const QString &SavePath);
    // Ends the download without an event.
    void Cancel();
    // Runs the watchdog's ticks that are due by the clock.
    void poll();
    bool busy() const { return m_busy; }
    // 0 idle, 1 probe, 2 transfer.
    int transferMethod() const { return m_method; }

    std::function<void(qint64 MaxBytes, const QString &RemoteFile, const QString &SaveFile)> SizeKnown;
    std::function<void(qint64 MaxBytes, qint64 CurBytes, qint64 CurSpeed)> Progress;
    std::function<void(qint64 MaxBytes, const QString &RemoteFile, const QString &SaveFile, int TimePast)> Completed;
    std::function<void(const QString &ErrFrom, int ErrNum, const QString &ErrDesc, const QString &ErrInfo)> Failed;

private:
    void probeFinished();
    void startTransfer();
    void transferData();
    void transferFinished();
    void fail(const QString &from, int number, const QString &text);
    void finish();
    void watchdogTick();

    ToolClock &m_clock;
    QNetworkAccessManager *m_nam;
    QPointer<QNetworkReply> m_reply;
    QFile m_part;
    QString m_absoluteFolder;
    QString m_url;
    QString m_savePath;
    qint64 m_size = 0;
    qint64 m_received = 0;
    qint64 m_lastChecked = 0;
    qint64 m_startMs = 0;
    qint64 m_lastTickMs = 0;
    int m_ticks = 0;
    int m_method = 0;
    bool m_busy = false;
    bool m_watchdog = false;
    quint64 m_generation = 0;
};

} // namespace zam::tools
