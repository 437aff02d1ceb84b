#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "tolmar/AesCipher.h"
#include "tolmar/NetworkAdapters.h"
#include "tolmar/WizardNames.h"
#include "toolkit/ToolClock.h"

// The configuration wizard's one pass, without a window: the one-time migration of option defaults, with "/INIT"
// the choice of the messaging server from the local addresses, and the alignment of the installed server settings
// with the server-entries file followed by a report when anything changed.
namespace zam::tolmar {

inline constexpr char kMigrationMarker[] = "2014-09-11";

struct DnsEntry
{
    QString Pattern;
    QString Server;
};

struct AdapterAddress
{
    QString AdapterIndex;
    QString Address;
};

struct ServerEntry
{
    QString TT, LS, US, PT, UP, NS, NP;
};

struct ServerSettings
{
    QString Title, Server, Port, HomePath, LoginServerAddress, LoginServerPort;
};

struct WizardEnvironment
{
    QString programFolder;                          // ending in "/"
    QString programName = QStringLiteral("Tolmar"); // the executable's name without extension: the marker's key
    QString version = QStringLiteral("1.0.0.1008");
    tools::ToolClock *clock = nullptr;
    NetworkAdapters *adapters = nullptr;
};

class ConfigWizardForm
{
public:
    ConfigWizardForm(const WizardEnvironment &env, const AesCipher &cipher, const WizardFileNames &names);

    // The whole pass for the command line.
    void run(const QString &commandLine);

    void MigrateIfNeeded();
    void MigrateHintAndSoundConfig(const QString &path);
    void MigrateUserFolders(const QString &folder);
    // The "/INIT" step; true when a server was written.
    bool ChooseAndWriteServer();
    void ReadDnsList();
    bool QueryNetworkAdapters();
    static bool MatchAddressPattern(const QString &address, const QString &pattern);
    QString ChooseServer() const;
    void ReadServerEntries();
    std::optional<ServerEntry> FindCurrentServerEntry();
    // The entries pass; true when anything was changed (and the report sent).
    bool AlignServerSettings();
    QString ReportBody() const;
    void SendWizardReport();

    // The rule value's pattern and server.
    static DnsEntry ParseDnsValue(const QString &value);
    static bool IsInitCommand(const QString &commandLine);

    const QList<DnsEntry> &dnsList() const { return m_dns; }
    const QList<AdapterAddress> &addresses() const { return m_addresses; }
    const QList<ServerEntry> &entries() const { return m_entries; }
    const ServerSettings &settings() const { return m_settings; }
    bool changed() const { return m_changed; }

private:
    QString path(const QString &relative) const;
    void readSettings();

    WizardEnvironment m_env;
    const AesCipher &m_cipher;
    WizardFileNames m_names;
    QList<DnsEntry> m_dns;
    QList<AdapterAddress> m_addresses;
    QList<ServerEntry> m_entries;
    ServerSettings m_settings;
    bool m_changed = false;
};

} // namespace zam::tolmar
