// The whole life of an installation, with the real programs: `cmake --install` into a throw-away prefix, the
// configuration wizard's first run choosing the server, the update engine adding a file, a skin and a program from the
// update fake, and the uninstaller removing everything the installation holds and nothing else.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "OnlineHarness.h"
#include "base/Paths.h"
#include "client/settings/ClientSettings.h"
#include "common/TestUtil.h"
#include "toolkit/ProfileIni.h"
#include "toolkit/ToolXml.h"

using namespace zamtest;
using zam::tools::ProfileIni;

namespace {
bool pathExists(const QString &path)
{
    // The second test keeps a link with a missing target from counting as removed.
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

// The machine has an IPv4 address other than loopback for the wizard's rules to match.
bool hasNetworkAddress()
{
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces())
        if (!(i.flags() & QNetworkInterface::IsLoopBack))
            for (const QNetworkAddressEntry &e : i.addressEntries())
                if (e.ip().protocol() == QAbstractSocket::IPv4Protocol)
                    return true;
    return false;
}

// Returns the exit code, or -1 when the program did not start, crashed or ran longer than two
// minutes, so -1 cannot be mistaken for success. Both output streams go into one text for the
// failure message. On a timeout output keeps what it held before the call.
int runProgram(const QString &program, const QStringList &args, const QProcessEnvironment &env, QString *output)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(120000)) {
        p.kill();
        // Waits for the killed process to end, so that p is not destroyed while it still runs.
        p.waitForFinished();
        return -1;
    }
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

int modeOf(const QString &path)
{
    struct stat st
    {
    };
    // The mask strips the file type and keeps the permission bits: 0100755 for a regular file
    // becomes 0755. stat() follows links, and a path that cannot be read gives -1.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}
} // namespace

TEST(Installation, InstallConfigureUpdateAndRemoveEverythingItHolds)
{
    if (!hasNetworkAddress())
        GTEST_SKIP() << "no IPv4 address besides loopback for the wizard to choose by";
    QTemporaryDir dir;
    const QString root = dir.path();
    const QString prefix = root + QStringLiteral("/opt/zamtrel");
    QString output;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // These variables send the programs' windows to no display and their home, configuration and
    // data into the scratch folder, so the desktop and autostart entries of whoever runs the test
    // stay out of reach.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/home/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/home/.local/share"));
    env.insert(QStringLiteral("ZAM_CONFIG_DIR"), root + QStringLiteral("/home/.config/Zamtrel"));
    const QString mark = root + QStringLiteral("/new-program-ran");
    env.insert(QStringLiteral("ZAM_TEST_MARK"), mark);
    QDir().mkpath(root + QStringLiteral("/home/Desktop"));

    // Installed as the README says.
    ASSERT_EQ(
        runProgram(QStringLiteral("cmake"),
                   {QStringLiteral("--install"), QStringLiteral(ZAM_BUILD_DIR), QStringLiteral("--prefix"), prefix},
                   env, &output),
        0)
        << output.toStdString();
    const QString bin = prefix + QStringLiteral("/bin/");
    const QString share = prefix + QStringLiteral("/share/zamtrel/");
    const QString library = prefix + QStringLiteral("/lib/libPellocart.so");
    const QString bus = prefix + QStringLiteral("/share/dbus-1/services/org.zamtrel.Zamtrel.service");
    for (const char *program : {"Zamtrel", "Online", "Drevik", "Tolmar", "Sovik"})
        ASSERT_TRUE(QFileInfo(bin + QLatin1String(program)).isExecutable()) << program;
    ASSERT_TRUE(pathExists(bin + QStringLiteral("Drevik.ini")));
    ASSERT_TRUE(pathExists(bin + QStringLiteral("Online.ini")));
    ASSERT_TRUE(pathExists(library));
    // The bus starts the program by this full path, so the installed file must name the prefix
    // chosen at install time.
    ASSERT_TRUE(readFile(bus).contains("Exec=" + (bin + QStringLiteral("Zamtrel")).toUtf8()));

    // What lies around the installation and must survive it: a file beside it, another program's entries, and a
    // link in the program folder to an outside program.
    const QString outsideFile = root + QStringLiteral("/opt/outside.txt");
    writeFile(outsideFile, "not the installation's");
    const QString outsideProgram = root + QStringLiteral("/outside-program");
    writeFile(outsideProgram, "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(outsideProgram, QFile::permissions(outsideProgram) | QFile::ExeOwner);
    // This link survives, unlike the links in the tests that give the uninstaller a folder of its
    // own: here bin is shared with other programs, so only what belongs to the installation may
    // go.
    ASSERT_TRUE(QFile::link(outsideProgram, bin + QStringLiteral("helper.exe")));
    // Another program installed into the same bin folder.
    const QString otherTool = bin + QStringLiteral("other-tool");
    writeFile(otherTool, "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(otherTool, QFile::permissions(otherTool) | QFile::ExeOwner);
    const QString autostart = root + QStringLiteral("/home/.config/autostart/");
    // Both autostart entries lie in the same folder and differ in the program that Exec starts.
    // The path is quoted and followed by an argument, so it has to be taken out of the command
    // line before it can be compared.
    writeFile(autostart + QStringLiteral("Zamtrel.desktop"),
              "[Desktop Entry]\nType=Application\nName=Zamtrel\nExec=\"" + (bin + QStringLiteral("Zamtrel")).toUtf8() +
                  "\" -OSBOOT\n");
    writeFile(autostart + QStringLiteral("Other.desktop"),
              "[Desktop Entry]\nType=Application\nName=Other\nExec=/usr/bin/other\n");
    writeFile(root + QStringLiteral("/home/Desktop/Zamtrel.desktop"),
              "[Desktop Entry]\nType=Application\nName=Zamtrel\nExec=\"" + (bin + QStringLiteral("Zamtrel")).toUtf8() +
                  "\" %U\n");
    ProfileIni(bin + QStringLiteral("Drevik.ini"))
        .WriteValue(QStringLiteral("Main"), QStringLiteral("DLink"), QStringLiteral("Zamtrel"));

    // First run of the wizard: every address of this machine chooses the update fake's address as the server.
    UpdateServer server;
    ASSERT_TRUE(
        server.start(QStringLiteral("127.0.0.3"), root + QStringLiteral("/www"), root + QStringLiteral("/log")));
    writeFile(share + QStringLiteral("XML/TolmarDns.ini"), "[Main]\r\nDns1=*.*.*.*,127.0.0.3\r\n");
    ASSERT_EQ(runProgram(bin + QStringLiteral("Tolmar"), {QStringLiteral("/INIT")}, env, &output), 0)
        << output.toStdString();
    // The wizard writes its choice to two places, Online.ini for the update engine and
    // ServerConfig.XML for the main program, and both have to agree.
    EXPECT_EQ(ProfileIni(bin + QStringLiteral("Online.ini")).ReadValue("Main", "Server"), QStringLiteral("127.0.0.3"));
    EXPECT_EQ(zam::tools::XmlNodeValue(share + QStringLiteral("XML/ServerConfig.XML"), true, true, 0,
                                       QStringLiteral("LoginServer"), QStringLiteral("Address")),
              QStringLiteral("127.0.0.3"));
    // The main program's settings reader, on this installation for a new user, takes that server.
    {
        // The roots are settings of the whole test process, not of this object. They must be set
        // before LoadServerConfig() looks for its files, and the asset root is put back at the end
        // for the tests that follow.
        zam::paths::setAssetRoot(share);
        zam::paths::setDataRoot(root + QStringLiteral("/home/.local/share/Zamtrel"));
        zam::settings::TZamtrelClientSettings settings;
        settings.LoadServerConfig();
        EXPECT_EQ(settings.LoginServerAddress(), QStringLiteral("127.0.0.3"));
        zam::paths::setAssetRoot(sourceDir() + QStringLiteral("/assets"));
    }

    // The update: a language file, a skin picture and a new program that a program entry starts.
    ProfileIni(bin + QStringLiteral("Online.ini"))
        .WriteValue(QStringLiteral("Main"), QStringLiteral("Port"), QString::number(server.port()));
    const QByteArray text = "[Text]\nHello=你好\n" + QByteArray(40, '#');
    const QByteArray skin = "a new skin picture " + QByteArray(200, 's');
    // The script finds the mark's path in its environment, so the variable has to pass from this
    // test through Online to the program it starts.
    const QByteArray program = "#!/bin/sh\necho ran > \"$ZAM_TEST_MARK\"\n";
    // The tasks' Url is built from {#Server} and {#HomePath}, so {#HomePath} must come out as
    // Products/Pub/ for the archives to be found here.
    const QString files = server.root() + QStringLiteral("/Products/Pub/files/");
    ASSERT_TRUE(OnlineHarness::makeCab(files + QStringLiteral("text.cab"), {{QStringLiteral("Extra.ini"), text}}));
    ASSERT_TRUE(OnlineHarness::makeCab(files + QStringLiteral("skin.cab"), {{QStringLiteral("Test.bmp"), skin}}));
    ASSERT_TRUE(OnlineHarness::makeCab(files + QStringLiteral("tool.cab"), {{QStringLiteral("NewTool"), program}}));
    // Builds one section of the feature file. Md5 is taken from the unpacked contents, not from
    // the cab. Path uses backslashes and is sorted by the engine: Languages\Extra.ini ends up
    // below share, while the bare name NewTool ends up in bin.
    auto task = [](const char *section, const char *path, const QByteArray &data, const char *cab) {
        return QStringLiteral("[%1]\nPath=%2\nMd5=%3\nUrl=http://{#Server}/{#HomePath}files/%4.cab\n")
            .arg(QLatin1String(section), QLatin1String(path), OnlineHarness::md5(data), QLatin1String(cab));
    };
    // C1 to C3 name the sections with files to fetch and A1 names the one with a program to start.
    // The Md5 under Online comes from the installed copy, because cmake --install can rewrite the
    // run path and so change the bytes of the built one.
    const QString feature =
        QStringLiteral("[Main]\nV=20260301000001\nC1=Text\nC2=Skin\nC3=Tool\nA1=Start\n[Online]\nMd5=%1\n")
            .arg(OnlineHarness::md5(readFile(bin + QStringLiteral("Online")))) +
        task("Text", "Languages\\Extra.ini", text, "text") + task("Skin", "Skins\\Vista\\Test.bmp", skin, "skin") +
        task("Tool", "NewTool", program, "tool") + QStringLiteral("[Start]\nPath=NewTool\n");
    QTemporaryDir work;
    ASSERT_TRUE(OnlineHarness::makeCab(work.path() + QStringLiteral("/Common.cab"),
                                       {{QStringLiteral("Common.ini"), feature.toUtf8()}}));
    ASSERT_TRUE(OnlineHarness::publish(server.root(), QStringLiteral("Products/Pub/Common.cab"),
                                       readFile(work.path() + QStringLiteral("/Common.cab"))));
    // Comes after the port is written and the feature file is published, since the engine needs
    // both to reach the update.
    ASSERT_EQ(runProgram(bin + QStringLiteral("Online"), {"/S0", "/C", "/Q", "/F"}, env, &output), 0)
        << output.toStdString();
    EXPECT_EQ(readFile(share + QStringLiteral("Languages/Extra.ini")), text);
    EXPECT_EQ(readFile(share + QStringLiteral("Skins/Vista/Test.bmp")), skin);
    EXPECT_EQ(readFile(bin + QStringLiteral("NewTool")), program);
    // The file must be executable for the Start entry to work.
    EXPECT_EQ(modeOf(bin + QStringLiteral("NewTool")), 0755);
    // Online may exit before the program it started has written the mark, so the test waits for
    // it. The uninstaller runs after that, when the script has done its work.
    EXPECT_TRUE(waitFor([&] { return QFileInfo::exists(mark); })) << "the new program did not start";

    // The uninstaller, quiet and hidden.
    ASSERT_EQ(runProgram(bin + QStringLiteral("Drevik"), {QStringLiteral("/Q"), QStringLiteral("/H")}, env, &output), 0)
        << output.toStdString();
    // NewTool was never part of the cmake installation, so its removal shows that files added by
    // an update count as the installation's own. The lib folder goes too once it is empty, while
    // bin stays for the files of others.
    for (const QString &gone :
         {bin + QStringLiteral("Zamtrel"), bin + QStringLiteral("Online"), bin + QStringLiteral("Tolmar"),
          bin + QStringLiteral("Sovik"), bin + QStringLiteral("Drevik"), bin + QStringLiteral("NewTool"),
          bin + QStringLiteral("Online.ini"), bin + QStringLiteral("Drevik.ini"), bin + QStringLiteral("Update"), share,
          library, bus, autostart + QStringLiteral("Zamtrel.desktop"),
          root + QStringLiteral("/home/Desktop/Zamtrel.desktop"), prefix + QStringLiteral("/lib")})
        EXPECT_FALSE(pathExists(gone)) << gone.toStdString();
    // Nothing else: the link that was not the installation's and what it points to, the file beside it, the other
    // program's autostart entry.
    EXPECT_TRUE(QFileInfo(bin + QStringLiteral("helper.exe")).isSymLink());
    EXPECT_EQ(readFile(outsideProgram), "#!/bin/sh\nexit 0\n");
    EXPECT_EQ(readFile(outsideFile), "not the installation's");
    EXPECT_TRUE(pathExists(autostart + QStringLiteral("Other.desktop")));
    // Hidden and system entries are listed as well, the latter because QDir counts broken links
    // among them. Comparing the full list makes any leftover fail, even one not named above.
    EXPECT_EQ(QDir(bin).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("helper.exe"), QStringLiteral("other-tool")}));
    EXPECT_EQ(readFile(otherTool), "#!/bin/sh\nexit 0\n");
}
