#pragma once

// The report of the update engine's result: the engine leaves "Online.xml" with its product status set while the
// result is not reported; once logged in, the program posts the document to the report address of "Online.ini"
// with the user's login name, display name and server, and marks it reported. While the engine may still run (a
// process whose program is the installed engine), the report waits, looking once a second.

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QNetworkAccessManager;

namespace zam::app {

// Form and query encoding of report texts: UTF-8 bytes; letters, digits and ! $ ' ( ) * - . @ _ stay, a blank
// becomes "+", every other byte "%" and two upper-case hexadecimal digits.
QByteArray ReportEncode(const QString &text);

// The report address with its query. The login name is encoded like the other texts, so a name cannot add fields.
QString OnlineReportUrl(const QString &logUrl, const QString &loginName, const QString &displayName,
                        const QString &serverName);

// The whole text of the result file when its product status reads as true; empty otherwise (missing, unreadable,
// reported already).
QString ReadOnlineXml(const QString &fileName);
// Sets the product status and saves the file in place; false when the file is missing or cannot be parsed.
bool SetOnlineStatus(const QString &fileName, int status);

// True when a running process's program (its /proc entry's "exe") is the given file.
bool IsProgramRunning(const QString &programPath, const QString &procRoot = QStringLiteral("/proc"));

class OnlineReport : public QObject
{
    Q_OBJECT
public:
    // resultFile: "Online.xml"; iniFile: "Online.ini" (its [Main] LogUrl is the report address).
    OnlineReport(QString resultFile, QString iniFile, QObject *parent = nullptr);

    // Posts the result when there is one to report and an address to report it to. Nothing is shown to the user;
    // a failed post leaves the result unreported, so the next report sends it again.
    void Send(const QString &loginName, const QString &displayName, const QString &serverName);
    // Waits while the engine at enginePath runs (one look a second), then calls report on this thread.
    void WaitForEngine(const QString &enginePath, std::function<void()> report);

    void SetProcRoot(const QString &root) { m_procRoot = root; }

signals:
    // After each post: whether the server took it (the result is then marked reported).
    void posted(bool ok);

private:
    QString m_resultFile;
    QString m_iniFile;
    QString m_procRoot = QStringLiteral("/proc");
    QNetworkAccessManager *m_network = nullptr;
};

} // namespace zam::app
