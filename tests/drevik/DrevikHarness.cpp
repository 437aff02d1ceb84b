/*
 * Builds a throwaway installation in a temporary folder, with everything an uninstaller might
 * touch and neighbours it should leave alone. The constructor creates files, links, menu entries,
 * registry values and services, starts the report server and writes a first removal script. A test
 * may then replace the script with writeScript() and takes its settings from environment(), whose
 * paths and pointers all lead back into this object. The destructor restores the one environment
 * variable that was changed.
 */
#include "DrevikHarness.h"

#include <QDir>
#include <QFile>

#include "base/Gbk.h"
#include "common/TestUtil.h"
#include "toolkit/ToolRegistry.h"

namespace zamtest {

// Reports every program as running under one made-up process id until it has been stopped. Names
// are compared exactly, so the same spelling must be used for asking and stopping.
QList<qint64> RecordingProcesses::processesOf(const QString &program)
{
    return stopped.contains(program) ? QList<qint64>{} : QList<qint64>{4242};
}

bool RecordingProcesses::stopProgram(const QString &program, int)
{
    // Recorded before the hook runs, so a hook that asks again already finds the program gone.
    stopped.append(program);
    if (onStop)
        onStop(program);
    return true;
}

DrevikHarness::DrevikHarness()
    : clock(QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0)), 20)
{
    // The old value is kept for the destructor. The switch comes before the registry writes below,
    // so settings looked up through this variable stay inside the scratch folder.
    m_oldConfig = qgetenv("ZAM_CONFIG_DIR");
    qputenv("ZAM_CONFIG_DIR", (root() + QStringLiteral("config")).toUtf8());
    m_install = root() + QStringLiteral("Apps/Maker/Product/");
    const QString i = m_install;
    writeFile(i + QStringLiteral("Drevik"), "#!/bin/sh\n");
    writeFile(i + QStringLiteral("Zamtrel"), "#!/bin/sh\n# the main program\n");
    // Adds the execute bit to what the file already has; among the files written here, this one
    // alone is made executable.
    QFile::setPermissions(i + QStringLiteral("Zamtrel"),
                          QFile::permissions(i + QStringLiteral("Zamtrel")) | QFile::ExeOwner);
    writeFile(i + QStringLiteral("bin/Helper.exe"), "helper");
    // The extension is in capitals, unlike that of kept.dll, so matching by case would treat the
    // two differently.
    writeFile(i + QStringLiteral("bin/codec.DLL"), "component");
    writeFile(i + QStringLiteral("bin/kept.dll"), "kept component");
    writeFile(i + QStringLiteral("sub/Drevik"), "a file of the same name in a subfolder");
    writeFile(i + QStringLiteral("Users/alice/MessageHistory.DAT"), "alice's history");
    writeFile(i + QStringLiteral("Users/bob/HintAndSoundConfig.XML"), "<x/>");
    writeFile(i + QStringLiteral("readme.txt"), "read me");
    writeFile(outsideFile(), "outside the installation");
    // Following this link would reach a file outside the installation; the link itself lies
    // inside.
    QFile::link(outsideFile(), i + QStringLiteral("outside-link"));
    writeFile(root() + QStringLiteral("Apps/Maker/Other/keep.txt"), "another product of the maker");

    // Puts the program in quotes after Exec=, so that a path with spaces stays one word. The
    // entries below differ just in which program they start, the installed one or a foreign one.
    auto desktopEntry = [](const QString &program) {
        return QByteArray("[Desktop Entry]\nType=Application\nName=x\nExec=\"") + program.toUtf8() + "\" %U\n";
    };
    writeFile(root() + QStringLiteral("Desktop/Zamtrel.desktop"), desktopEntry(i + QStringLiteral("Zamtrel")));
    writeFile(root() + QStringLiteral("Desktop/Other.desktop"), desktopEntry(QStringLiteral("/usr/bin/other")));
    // Sits beside the Desktop folder, exactly where the script's item "../Escape" would lead.
    writeFile(root() + QStringLiteral("Escape.desktop"), desktopEntry(i + QStringLiteral("Zamtrel")));
    writeFile(root() + QStringLiteral("User/Maker/Zamtrel/Zamtrel.desktop"),
              desktopEntry(i + QStringLiteral("Zamtrel")));
    writeFile(root() + QStringLiteral("Common/Maker/Zamtrel/Zamtrel.desktop"),
              desktopEntry(i + QStringLiteral("Zamtrel")));
    writeFile(root() + QStringLiteral("Common/Maker/Zamtrel/Other.desktop"),
              desktopEntry(QStringLiteral("/usr/bin/o")));
    QDir().mkpath(root() + QStringLiteral("Docs"));
    QDir().mkpath(root() + QStringLiteral("AppData"));

    using zam::registry::Root;
    // Matches the script's Reg lines: one key is named without a value and has a subkey,
    // Software\Other appears in a malformed line, and V and W are named singly.
    zam::tools::WriteRegistryValue(Root::CurrentUser, QStringLiteral("Software\\Zamtrel"), QStringLiteral("A"), "1");
    zam::tools::WriteRegistryValue(Root::CurrentUser, QStringLiteral("Software\\Zamtrel\\Sub"), QStringLiteral("B"),
                                   "2");
    zam::tools::WriteRegistryValue(Root::CurrentUser, QStringLiteral("Software\\Other"), QStringLiteral("C"), "3");
    zam::tools::WriteRegistryValue(Root::LocalMachine, QStringLiteral("SOFTWARE\\Halvern"), QStringLiteral("V"), "4");
    zam::tools::WriteRegistryValue(Root::LocalMachine, QStringLiteral("SOFTWARE\\Halvern"), QStringLiteral("W"), "5");

    // One service runs a program from inside the installation, the other a program elsewhere.
    services.services.append({QStringLiteral("zamtrel-helper.service"), i + QStringLiteral("bin/Helper.exe"), true});
    services.services.append({QStringLiteral("other.service"), QStringLiteral("/usr/bin/other"), true});
    server.start(QStringLiteral("127.0.0.1"), root() + QStringLiteral("www"), root() + QStringLiteral("server.log"));
    writeScript();
}

DrevikHarness::~DrevikHarness()
{
    // A null value means the variable was not set before; it is then removed instead of being set
    // to an empty text.
    if (m_oldConfig.isNull())
        qunsetenv("ZAM_CONFIG_DIR");
    else
        qputenv("ZAM_CONFIG_DIR", m_oldConfig);
}

// Mixes ordinary items with awkward ones: paths that climb out with "..", an empty list item, a
// Reg line without a key, one without commas, a root in small letters and a doubled backslash.
// fback decides between FBack=1 and FBack=0.
void DrevikHarness::writeScript(bool fback)
{
    const QString text =
        QStringLiteral("[Main]\r\nTitle=Zamtrel 企业版\r\nGLink=Maker\\Zamtrel,..\\..\r\n"
                       "DLink=Zamtrel,,Other,../Escape\r\nFBack=") +
        (fback ? u'1' : u'0') +
        QStringLiteral(
            "\r\nSave1=Users\\\r\n"
            "Save2=readme.txt\r\nSave3=..\\Other\\keep.txt\r\n"
            "Reg1=HKCU,Software\\Zamtrel,\r\nReg2=HKLM,SOFTWARE\\Halvern,V\r\n"
            "Reg3=HKCU,,\r\nReg4=HKCU\\Software\\Other\r\nReg5=hklm,SOFTWARE\\Halvern,W\r\nExp1=bin\\\\kept.dll\r\n");
    // Encoded as GBK because the title has Chinese characters. The file replaces the script
    // written by the constructor.
    writeFile(m_install + QStringLiteral("Drevik.ini"), zam::gbkEncode(text));
}

zam::drevik::UninstallEnvironment DrevikHarness::environment()
{
    // The result points at the harness's own clock, processes and services, so it must not outlive
    // the harness. Folder paths end in a slash, as file names are appended directly.
    zam::drevik::UninstallEnvironment env;
    env.programFolder = m_install;
    env.selfFile = m_install + QStringLiteral("Drevik");
    env.commonPrograms = root() + QStringLiteral("Common/");
    env.userPrograms = root() + QStringLiteral("User/");
    env.desktop = root() + QStringLiteral("Desktop/");
    env.documents = root() + QStringLiteral("Docs/");
    env.appData = root() + QStringLiteral("AppData/");
    env.reportHost = server.host();
    env.clock = &clock;
    env.processes = &processes;
    env.services = &services;
    return env;
}

} // namespace zamtest
