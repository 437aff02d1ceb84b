// The event report (ACT=1) and the task report (ACT=0) to the update server.
#include <unistd.h>

#include "online/StringTable.h"
#include "online/UpdateEngine.h"
#include "toolkit/ToolRegistry.h"
#include "toolkit/ToolReport.h"
#include "toolkit/ToolSystem.h"

namespace zam::online {

using namespace zam::tools;

QString UpdateEngine::hostUrl(const QString &host)
{
    // A host may be given with its scheme ("https://host"); a bare host is reached over plain http.
    return host.contains(QLatin1String("://")) ? host : StringTable(kUrlScheme) + host;
}

void UpdateEngine::postReport(const QString &body)
{
    const QString path = QStringLiteral("/Products/Script/Engine.asp");
    QString answer = QStringLiteral("404");
    if (!m_fallbackServer.isEmpty()) {
        answer = m_env.post(hostUrl(m_fallbackServer) + path, body);
        pause(50);
    }
    if (answer.compare(QLatin1String("404"), Qt::CaseInsensitive) == 0 && !m_config.Server.isEmpty() &&
        m_config.Server.compare(m_fallbackServer, Qt::CaseInsensitive) != 0) {
        m_env.post(hostUrl(serverWithPort()) + path, body);
        pause(50);
    }
}

void UpdateEngine::sendReport(const QString &text)
{
    m_sentReports.append(text);
    if (!m_machineFactsGathered) {
        m_userIsAdmin = ::geteuid() == 0;
        m_wmiAvailable = m_env.services->available();
        m_osCode = GetOsCaptionCode(GetOsCaption());
        if (m_machineId.isEmpty())
            m_machineId = GetMachineId();
        m_machineFactsGathered = true;
    }
    auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    const QString body =
        QStringLiteral("From=") + StringTable(kEngineBaseName) + StringTable(kProgramExtension) +
        QStringLiteral("&Version=") + m_env.versionText + QStringLiteral("&TimeSnap=") +
        m_clock.now().toString(StampFormat()) + QStringLiteral("&ACT=1&AWP=") + m_env.programFolder +
        QStringLiteral("&CLN=") + m_cmd.cleaned + QStringLiteral("&MSG=") + ReportMessageText(text) +
        QStringLiteral("&CID=") + m_machineId + QStringLiteral("&OSV=") + QString::number(m_osCode) +
        QStringLiteral("&MD5=") + QString::number(m_md5Method) + QStringLiteral("&ADM=") + flag(m_userIsAdmin) +
        QStringLiteral("&PVG=1&WMI=") + flag(m_wmiAvailable) + QStringLiteral("&XML=1&FSO=1&CRA=") +
        flag(m_crashRescueDone) + QStringLiteral("&PID=") + m_config.ProductId + QStringLiteral("&ATT=") +
        m_config.programTitle() + QStringLiteral("&UDS=") + m_currentServer + QStringLiteral("&UDP=") +
        m_config.HomePathIni + QStringLiteral("&UDC=") + m_featureStamp;
    postReport(UrlEncodeReportText(MaskReportWords(body)));
}

void UpdateEngine::sendTaskReport()
{
    if (m_machineId.isEmpty())
        m_machineId = GetMachineId();
    QString vfl = m_versionFileList;
    QString ufl = m_updatedFileList;
    if (vfl.endsWith(u'|'))
        vfl.chop(1);
    if (ufl.endsWith(u'|'))
        ufl.chop(1);
    const QString body = QStringLiteral("From=") + StringTable(kEngineBaseName) + StringTable(kProgramExtension) +
                         QStringLiteral("&Version=") + m_env.versionText + QStringLiteral("&TimeSnap=") +
                         m_clock.now().toString(StampFormat()) + QStringLiteral("&ACT=0&CID=") + m_machineId +
                         QStringLiteral("&PID=") + m_config.ProductId + QStringLiteral("&UDS=") + m_config.Server +
                         QStringLiteral("&UDP=") + m_config.HomePathIni + QStringLiteral("&UDC=") + m_featureStamp +
                         QStringLiteral("&VFL=") + vfl + QStringLiteral("&UFL=") + ufl + QStringLiteral("&STT=") +
                         (m_allTasksOk ? QStringLiteral("1") : QStringLiteral("0"));
    postReport(UrlEncodeReportText(MaskReportWords(body)));
}

} // namespace zam::online
