/*
 * Reads and rewrites the installation's INI and XML settings in one pass. A start first applies
 * option defaults unless a marker shows it was done, then with "/INIT" picks a server by testing
 * local addresses against numbered rules, and last looks up the installed login address in the
 * enciphered entries and copies that entry's differing values into the settings. The steps hand
 * data on through members: the rule and address lists feed the choice, the entry list and
 * m_settings feed the alignment, and m_settings then fills the report.
 */
#include "tolmar/ConfigWizardForm.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>

#include "base/Logging.h"
#include "toolkit/HttpRequest.h"
#include "toolkit/InstallLayout.h"
#include "toolkit/ProfileIni.h"
#include "toolkit/ToolPaths.h"
#include "toolkit/ToolRegistry.h"
#include "toolkit/ToolReport.h"
#include "toolkit/ToolXml.h"

namespace zam::tolmar {

namespace {
const QString kMain = QStringLiteral("Main");

// Each pair is an element name and the text its Value attribute gets; the migration writes them
// over whatever the user had chosen.
const char *const kOptionDefaults[][2] = {
    {"ShowHintOnOnline", "False"},           {"ShowHintOnOffline", "False"},
    {"DontShowHintOnBusy", "True"},          {"PlaySoundOnOnline", "False"},
    {"PlaySoundOnOffline", "False"},         {"PlaySoundOnGetMessage", "True"},
    {"PlaySoundOnGetSystemMessage", "True"}, {"FlashCaptionOnOnline", "True"},
    {"FlashImageOnGetMessage", "True"},      {"ShowShakeWindow", "True"},
    {"ShowCustomMessage", "True"},           {"ShowFileTransCompleted", "True"},
};

QString attribute(const QString &file, const QString &element, const QString &name)
{
    return tools::XmlNodeValue(file, true, true, 0, element, name);
}

void setAttribute(const QString &file, const QString &element, const QString &name, const QString &value)
{
    tools::XmlNodeValue(file, false, true, 0, element, name, value);
}
} // namespace

// Keeps only a reference to the cipher, so that object must outlive the form. The environment and
// names are copied, but the clock and adapters behind the environment's pointers are not owned.
ConfigWizardForm::ConfigWizardForm(const WizardEnvironment &env, const AesCipher &cipher, const WizardFileNames &names)
    : m_env(env)
    , m_cipher(cipher)
    , m_names(names)
{
}

QString ConfigWizardForm::path(const QString &relative) const
{
    // Our own names, matched to the letter case of the installation's files; nothing outside it. The settings files
    // lie where the main program reads them: the assets of the installation (its seeds) beside the programs.
    return relative.isEmpty()
               ? QString()
               : tools::InstallLayout::ofProgramFolder(m_env.programFolder).resolve(tools::FromWindowsPath(relative));
}

bool ConfigWizardForm::IsInitCommand(const QString &commandLine)
{
    return commandLine.trimmed().toUpper() == QLatin1String("/INIT");
}

// The server choice comes before the alignment because it may rewrite the login address, which is
// the value the alignment looks its entry up by.
void ConfigWizardForm::run(const QString &commandLine)
{
    MigrateIfNeeded();
    if (IsInitCommand(commandLine))
        ChooseAndWriteServer();
    AlignServerSettings();
}

void ConfigWizardForm::MigrateIfNeeded()
{
    const tools::ProfileIni marker(m_env.programFolder + QStringLiteral("Drevik.ini"));
    if (marker.ReadValue(kMain, m_env.programName, QStringLiteral("0")) == QLatin1String(kMigrationMarker))
        return;
    MigrateHintAndSoundConfig(path(QStringLiteral("XML\\HintAndSoundConfig.XML")));
    MigrateUserFolders(path(QStringLiteral("Users\\")));
    const QString home =
        tools::ProfileIni(path(QStringLiteral("Online.ini"))).ReadValue(kMain, QStringLiteral("HomePath"));
    if (home == QLatin1String(kAutoStartOffHomePath))
        setAttribute(path(QStringLiteral("XML\\ClientConfig.xml")), QStringLiteral("AutoStart"),
                     QStringLiteral("Value"), QStringLiteral("False"));
    // Written last: a run that breaks off earlier leaves no marker, and the next start repeats the
    // steps, which only set the same fixed values.
    marker.WriteValue(kMain, m_env.programName, QLatin1String(kMigrationMarker));
}

void ConfigWizardForm::MigrateHintAndSoundConfig(const QString &file)
{
    if (!tools::IsExistingFile(file))
        return;
    for (const auto &option : kOptionDefaults)
        setAttribute(file, QLatin1String(option[0]), QStringLiteral("Value"), QLatin1String(option[1]));
}

void ConfigWizardForm::MigrateUserFolders(const QString &folder)
{
    if (folder.isEmpty() || !tools::IsExistingFolder(folder))
        return;
    const QDir dir(folder);
    for (const QFileInfo &user : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // A linked folder is passed over so that the defaults are not written through it to files
        // kept elsewhere.
        if (user.isSymLink())
            continue;
        MigrateHintAndSoundConfig(
            tools::ResolveInstallPath(folder, user.fileName() + QStringLiteral("/HintAndSoundConfig.XML")));
    }
}

DnsEntry ConfigWizardForm::ParseDnsValue(const QString &value)
{
    QString v = value;
    const qsizetype q = v.indexOf(u'?');
    if (q >= 0)
        v.truncate(q);
    const qsizetype comma = v.lastIndexOf(u',');
    if (comma < 0)
        return {};
    return {v.left(comma).remove(u','), v.mid(comma + 1)};
}

void ConfigWizardForm::ReadDnsList()
{
    m_dns.clear();
    const tools::ProfileIni ini(path(m_names.DnsIniName));
    for (int n = 1;; ++n) {
        const QString v = ini.ReadValue(kMain, QStringLiteral("Dns") + QString::number(n));
        // The numbering must have no gap: with Dns1, Dns2 and Dns4 set, the loop ends at Dns3 and
        // Dns4 is not read.
        if (v.isEmpty())
            break;
        m_dns.append(ParseDnsValue(v));
    }
}

// Fills m_addresses in adapter order, which sets the priority in ChooseServer. False means that no
// address was found or no adapter source is set; the old list is gone in either case.
bool ConfigWizardForm::QueryNetworkAdapters()
{
    m_addresses.clear();
    if (!m_env.adapters)
        return false;
    const QList<NetworkAdapter> all = m_env.adapters->adapters();
    // The machine's own cards, on whatever bus (PCI, virtio, USB); only without any are the virtual interfaces used.
    // Loopback never names the machine on the network.
    QList<NetworkAdapter> chosen, others;
    for (const NetworkAdapter &a : all) {
        if (a.loopback)
            continue;
        (a.virtualDevice || a.deviceId.trimmed().isEmpty() ? others : chosen).append(a);
    }
    if (chosen.isEmpty())
        chosen = others;
    for (const NetworkAdapter &a : chosen)
        for (const QString &address : a.addresses)
            if (!address.isEmpty())
                m_addresses.append({QString::number(a.index), address});
    return !m_addresses.isEmpty();
}

bool ConfigWizardForm::MatchAddressPattern(const QString &address, const QString &pattern)
{
    if (address.isEmpty() || pattern.isEmpty())
        return false;
    const QStringList a = address.split(u'.');
    const QStringList p = pattern.split(u'.');
    // Anything with fewer than four parts (an IPv6 address, a short pattern) is no match.
    if (a.size() < 4 || p.size() < 4)
        return false;
    for (int i = 0; i < 4; ++i)
        if (p[i] != QLatin1String("*") && p[i] != a[i])
            return false;
    return true;
}

// The address loop is the outer one, so the first address with a matching rule wins, even over an
// earlier rule that fits a later address. If Dns1 fits only the second address and Dns2 the first,
// Dns2's server is returned.
QString ConfigWizardForm::ChooseServer() const
{
    for (const AdapterAddress &a : m_addresses)
        for (const DnsEntry &rule : m_dns)
            if (MatchAddressPattern(a.Address, rule.Pattern))
                return rule.Server;
    return {};
}

bool ConfigWizardForm::ChooseAndWriteServer()
{
    const QString dnsIni = path(m_names.DnsIniName);
    if (!tools::IsExistingFile(dnsIni))
        return false;
    ReadDnsList();
    if (!QueryNetworkAdapters())
        return false;
    const QString server = ChooseServer();
    if (server.isEmpty())
        return false;
    tools::ProfileIni(path(m_names.EngineIniName)).WriteValue(kMain, QStringLiteral("Server"), server);
    const QString loginXml = path(m_names.LoginServerXmlName);
    const QString templ = path(m_names.LoginServerTemplateName);
    // An existing login XML keeps its other values; the template only fills in for a missing one,
    // and must be in place before the address is set in it.
    if (!tools::IsExistingFile(loginXml) && tools::IsExistingFile(templ) && !loginXml.isEmpty())
        tools::CopyFileCreatingFolder(templ, loginXml);
    tools::WaitUntil(500, *m_env.clock);
    setAttribute(loginXml, QStringLiteral("LoginServer"), QStringLiteral("Address"), server);
    qCInfo(lcTools) << "server chosen:" << server;
    return true;
}

// Leaves the list empty when the file cannot be opened or parsed. The first child's tag name
// decides what counts as an entry: siblings with another tag are skipped.
void ConfigWizardForm::ReadServerEntries()
{
    m_entries.clear();
    QFile f(path(m_names.ServerEntriesFileName));
    QDomDocument doc;
    if (!f.open(QIODevice::ReadOnly) || !doc.setContent(&f))
        return;
    const QDomElement root = doc.documentElement();
    const QDomElement first = root.firstChildElement();
    if (first.isNull())
        return;
    auto text = [this](const QDomElement &entry, const char *name) {
        const QDomElement e = entry.firstChildElement(QLatin1String(name));
        return e.isNull() ? QString() : m_cipher.DecryptText(e.text());
    };
    for (QDomElement e = first; !e.isNull(); e = e.nextSiblingElement(first.tagName())) {
        ServerEntry s;
        s.TT = text(e, "TT");
        s.LS = text(e, "LS");
        s.US = text(e, "US");
        s.UP = text(e, "UP");
        s.PT = text(e, "PT");
        s.NS = text(e, "NS");
        s.NP = text(e, "NP");
        m_entries.append(s);
    }
}

void ConfigWizardForm::readSettings()
{
    const tools::ProfileIni engine(path(m_names.EngineIniName));
    m_settings.Title = engine.ReadValue(kMain, QStringLiteral("Title"));
    m_settings.Server = engine.ReadValue(kMain, QStringLiteral("Server"));
    m_settings.Port = engine.ReadValue(kMain, QStringLiteral("Port"));
    m_settings.HomePath = engine.ReadValue(kMain, QStringLiteral("HomePath"));
    const QString xml = path(m_names.LoginServerXmlName);
    m_settings.LoginServerAddress = attribute(xml, QStringLiteral("LoginServer"), QStringLiteral("Address"));
    m_settings.LoginServerPort = attribute(xml, QStringLiteral("LoginServer"), QStringLiteral("Port"));
}

// Refreshes m_settings first, so that the caller compares the entry with what the files hold now,
// including an address just written by "/INIT". The first entry whose LS equals the login address
// exactly wins.
std::optional<ServerEntry> ConfigWizardForm::FindCurrentServerEntry()
{
    readSettings();
    for (const ServerEntry &e : m_entries)
        if (e.LS == m_settings.LoginServerAddress)
            return e;
    return std::nullopt;
}

bool ConfigWizardForm::AlignServerSettings()
{
    const QString loginXml = path(m_names.LoginServerXmlName);
    if (!tools::IsExistingFile(loginXml) || !tools::IsExistingFile(path(m_names.ServerEntriesFileName)))
        return false;
    ReadServerEntries();
    const std::optional<ServerEntry> entry = FindCurrentServerEntry();
    if (!entry)
        return false;
    const tools::ProfileIni engine(path(m_names.EngineIniName));
    // Returns true only after a write. The value is read back so that m_settings, and with it the
    // report, holds what the file now gives.
    auto alignIni = [&](const QString &wanted, QString &current, const char *key, bool keepWhenEmpty) {
        if ((keepWhenEmpty && wanted.isEmpty()) || wanted == current)
            return false;
        engine.WriteValue(kMain, QLatin1String(key), wanted);
        current = engine.ReadValue(kMain, QLatin1String(key));
        m_changed = true;
        return true;
    };
    // Only the port is kept when the entry has none; an empty US, UP or TT is written as an empty
    // setting.
    alignIni(entry->US, m_settings.Server, "Server", false);
    alignIni(entry->PT, m_settings.Port, "Port", true);
    alignIni(entry->UP, m_settings.HomePath, "HomePath", false);
    // The two other title files are written only when the engine's title differed; otherwise they
    // are not looked at.
    if (alignIni(entry->TT, m_settings.Title, "Title", false)) {
        tools::ProfileIni(path(m_names.TitleIniName)).WriteValue(kMain, QStringLiteral("Title"), entry->TT);
        tools::ProfileIni(path(m_names.AppTitleIniName))
            .WriteValue(QStringLiteral("ApplicationInfo"), QStringLiteral("Title"), entry->TT);
    }
    auto alignXml = [&](const QString &wanted, QString &current, const char *name) {
        if (wanted.isEmpty() || wanted == current)
            return;
        setAttribute(loginXml, QStringLiteral("LoginServer"), QLatin1String(name), wanted);
        current = attribute(loginXml, QStringLiteral("LoginServer"), QLatin1String(name));
        m_changed = true;
    };
    // LS is what was matched, NS what replaces it: for an entry with LS "a" and NS "b", the
    // address "a" becomes "b", and the next pass searches for an entry with LS "b".
    alignXml(entry->NS, m_settings.LoginServerAddress, "Address");
    alignXml(entry->NP, m_settings.LoginServerPort, "Port");
    if (m_changed)
        SendWizardReport();
    return m_changed;
}

// Needs m_settings filled by readSettings; only the login name is read from its file here. PID is
// the second dotted part of HomePath: "A.B.C" gives "B", and a path without a dot gives an empty
// PID.
QString ConfigWizardForm::ReportBody() const
{
    const QStringList home = m_settings.HomePath.split(u'.');
    const QString body =
        QStringLiteral("From=Tolmar.exe&Version=") + m_env.version + QStringLiteral("&TimeSnap=") +
        m_env.clock->now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral("&ACT=9&CID=") +
        tools::GetMachineId() + QStringLiteral("&PID=") + (home.size() > 1 ? home.at(1) : QString()) +
        QStringLiteral("&LGS=") + m_settings.LoginServerAddress + QStringLiteral("&LGP=") + m_settings.LoginServerPort +
        QStringLiteral("&LGU=") +
        attribute(path(m_names.LoginNameXmlName), QStringLiteral("LoginName"), QStringLiteral("Value")) +
        QStringLiteral("&ATT=") + m_settings.Title + QStringLiteral("&UDS=") + m_settings.Server +
        QStringLiteral("&UDP=") + m_settings.HomePath;
    return tools::UrlEncodeReportText(tools::MaskReportWords(body));
}

void ConfigWizardForm::SendWizardReport()
{
    const QString body = ReportBody();
    const QString script = QStringLiteral("/Products/Script/Engine.asp");
    const QString answer =
        tools::HttpRequest(QStringLiteral("POST"), QStringLiteral("http://") + m_names.ReportHost + script, body);
    tools::WaitUntil(50, *m_env.clock);
    // The second post is made only after the answer "404", and not when the server is unset or is
    // the host already tried.
    if (answer != QLatin1String("404") || m_settings.Server == m_names.ReportHost || m_settings.Server.isEmpty())
        return;
    const QString host = m_settings.Port.isEmpty() ? m_settings.Server : m_settings.Server + u':' + m_settings.Port;
    tools::HttpRequest(QStringLiteral("POST"), QStringLiteral("http://") + host + script, body);
    tools::WaitUntil(50, *m_env.clock);
}

} // namespace zam::tolmar
