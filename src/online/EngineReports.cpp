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

// Tries the fallback server first. The answer starts as "404", so without a fallback the
// configured server is asked at once; the answer of that second request is not looked at.
void UpdateEngine::postReport(const QString &body)
{
    const QString path = QStringLiteral("/Products/Script/Engine.asp");
    QString answer = QStringLiteral("404");
    if (!m_fallbackServer.isEmpty()) {
        answer = m_env.post(hostUrl(m_fallbackServer) + path, body);
        pause(50);
    }
    // A configured server that equals the fallback, apart from case, is not asked a second time.
    if (answer.compare(QLatin1String("404"), Qt::CaseInsensitive) == 0 && !m_config.Server.isEmpty() &&
        m_config.Server.compare(m_fallbackServer, Qt::CaseInsensitive) != 0) {
        m_env.post(hostUrl(serverWithPort()) + path, body);
        pause(50);
    }
}

namespace {
// One pair of a report body. A value can never split the form: "?" and "&" in it become their full-width forms (the
// event text always; titles, folders and paths need it as much).
QString pair(const char *key, const QString &value, bool first = false)
{
    // pair("ACT", "0") gives "&ACT=0"; with first set it gives "ACT=0", so the body does not begin
    // with a separator.
    return (first ? QString() : QStringLiteral("&")) + QLatin1String(key) + u'=' + ReportMessageText(value);
}

QString flag(bool b)
{
    return b ? QStringLiteral("1") : QStringLiteral("0");
}
} // namespace

void UpdateEngine::sendReport(const QString &text)
{
    m_sentReports.append(text);
    // The machine facts are looked up at the first report and reused by later ones in the same
    // engine object.
    if (!m_machineFactsGathered) {
        m_userIsAdmin = ::geteuid() == 0;
        m_wmiAvailable = m_env.services->available();
        m_osCode = GetOsCaptionCode(GetOsCaption());
        if (m_machineId.isEmpty())
            m_machineId = GetMachineId();
        m_machineFactsGathered = true;
    }
    // PVG, XML and FSO are sent as a constant 1; the other flags come from the facts above or from
    // the state of the run. UDS is the server in use here, while sendTaskReport sends the
    // configured one.
    const QString body =
        pair("From", StringTable(kEngineBaseName) + StringTable(kProgramExtension), true) +
        pair("Version", m_env.versionText) + pair("TimeSnap", m_clock.now().toString(StampFormat())) +
        pair("ACT", QStringLiteral("1")) + pair("AWP", m_env.programFolder) + pair("CLN", m_cmd.cleaned) +
        pair("MSG", text) + pair("CID", m_machineId) + pair("OSV", QString::number(m_osCode)) +
        pair("MD5", QString::number(m_md5Method)) + pair("ADM", flag(m_userIsAdmin)) + pair("PVG", flag(true)) +
        pair("WMI", flag(m_wmiAvailable)) + pair("XML", flag(true)) + pair("FSO", flag(true)) +
        pair("CRA", flag(m_crashRescueDone)) + pair("PID", m_config.ProductId) + pair("ATT", m_config.programTitle()) +
        pair("UDS", m_currentServer) + pair("UDP", m_config.HomePathIni) + pair("UDC", m_featureStamp);
    // Masking works on the plain body, before URL encoding changes its characters.
    postReport(UrlEncodeReportText(MaskReportWords(body)));
}

// May run without any earlier event report, so it fetches the machine id itself if that is still
// empty.
void UpdateEngine::sendTaskReport()
{
    if (m_machineId.isEmpty())
        m_machineId = GetMachineId();
    // Both lists end each item with "|". The copies lose the last one, so "a=OK|b=E2|" is sent as
    // "a=OK|b=E2" and the members stay as they are.
    QString vfl = m_versionFileList;
    QString ufl = m_updatedFileList;
    if (vfl.endsWith(u'|'))
        vfl.chop(1);
    if (ufl.endsWith(u'|'))
        ufl.chop(1);
    // STT is 0 as soon as one task threw or ended with a status other than OK.
    const QString body = pair("From", StringTable(kEngineBaseName) + StringTable(kProgramExtension), true) +
                         pair("Version", m_env.versionText) + pair("TimeSnap", m_clock.now().toString(StampFormat())) +
                         pair("ACT", QStringLiteral("0")) + pair("CID", m_machineId) + pair("PID", m_config.ProductId) +
                         pair("UDS", m_config.Server) + pair("UDP", m_config.HomePathIni) +
                         pair("UDC", m_featureStamp) + pair("VFL", vfl) + pair("UFL", ufl) +
                         pair("STT", flag(m_allTasksOk));
    postReport(UrlEncodeReportText(MaskReportWords(body)));
}

} // namespace zam::online
