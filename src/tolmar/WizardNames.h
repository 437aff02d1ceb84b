#pragma once

#include <QString>

#include "tolmar/AesCipher.h"

// The wizard's file names and report host, held in the program as ciphertexts of the wizard's cipher, and the key
// text they are made with (held scrambled). Paths are relative to the installation, written the Windows way.
namespace zam::tolmar {

struct WizardFileNames
{
    QString EngineIniName;           // the update engine's INI: [Main] Title, Server, Port, HomePath
    QString TitleIniName;            // [Main] Title
    QString AppTitleIniName;         // [ApplicationInfo] Title (the main program's window title)
    QString ServerEntriesFileName;   // the server-entries XML
    QString LoginServerXmlName;      // the element LoginServer (Address, Port)
    QString DnsIniName;              // the address rules [Main] Dns1, Dns2, ...
    QString LoginServerTemplateName; // copied to LoginServerXmlName when that is missing
    QString ReportHost;              // host of the report server
    QString LoginNameXmlName;        // the element LoginName (Value)

    // Deciphers the nine names held in the program.
    static WizardFileNames decode(const AesCipher &cipher);
};

// The key text of the wizard's cipher (unscrambled from the program).
QString WizardKeyText();

// The home path of the customer edition whose automatic start the one-time migration switches off.
inline constexpr char kAutoStartOffHomePath[] = "Products.HalvernGov.Client";

} // namespace zam::tolmar
