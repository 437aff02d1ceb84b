#include "app/shell/UpdateAssembly.h"

#include "app/services/ClientEvents.h"
#include "app/shell/ShellLogging.h"
#include "base/Paths.h"
#include "base/SystemInfo.h"
#include "client/core/ZamtrelClient.h"
#include "client/settings/ClientSettings.h"

#include <QDir>
#include <QProcess>

namespace zam::app {

namespace {

QString withSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace

UpdateAssembly::UpdateAssembly(TZamtrelClient &client, TClientEvents &events, QString programFolder,
                               std::function<ReportTexts()> reportTexts)
    : m_client(client)
    , m_programFolder(withSlash(std::move(programFolder)))
    , m_reportTexts(std::move(reportTexts))
    , m_check(*this)
    // The engine's result lies in the installation's XML folder; its report address in Online.ini beside it.
    , m_report(paths::readablePath(QStringLiteral("XML/Online.xml")), m_programFolder + QStringLiteral("Online.ini"))
{
    // Each login asks for the server list once its friend list is there; the report follows the answer.
    m_events += events.Listen(&TZamtrelClientEvents::OnGettedFriendList, [this](QObject *) {
        try {
            if (m_client.Logined() && m_client.Connected())
                m_client.SendGetServerList();
        } catch (const std::exception &e) {
            qCWarning(lcShell) << "server list not asked for:" << e.what();
        }
    });
    m_events += events.Listen(&TZamtrelClientEvents::OnReceivedServerList, [this](QObject *, const QString &) {
        m_report.WaitForEngine(m_programFolder + QStringLiteral("Online"), [this] {
            const ReportTexts t = m_reportTexts ? m_reportTexts() : ReportTexts{};
            m_report.Send(t.loginName, t.displayName, t.serverName);
        });
    });
}

UpdateAssembly::~UpdateAssembly()
{
    m_events.clear();
}

void UpdateAssembly::CheckForUpdate()
{
    const QString server = m_client.Settings().LoginServerAddress();
    if (server.isEmpty())
        return;
    qCInfo(lcShell) << "built-in update check at" << server;
    m_check.CheckForUpdate(server);
}

QString UpdateAssembly::ProgramFolder() const
{
    return m_programFolder;
}

QString UpdateAssembly::DocumentsFolder() const
{
    const QString documents = GetMyDocumentsDir();
    return documents.isEmpty() ? QDir::homePath() : documents;
}

bool UpdateAssembly::StartProgram(const QString &program)
{
    // By absolute path, without a shell.
    return QProcess::startDetached(program, {});
}

void UpdateAssembly::ShowWeather(const WeatherText &weather)
{
    // The main window has no weather labels yet.
    qCInfo(lcShell) << "weather for" << weather.city << "not shown: the main window has no weather labels";
}

} // namespace zam::app
