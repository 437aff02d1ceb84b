/*
 * Runs the wizard on a temporary installation and checks its exit code, the ini and XML files it
 * leaves and the reports that reach a loopback server. The fixture lays down the files, deciphers
 * the names and turns the report host to the local server; a test then changes files, names or
 * adapters and calls runTolmar. The folder stays between the runs of one test, so a later run sees
 * what an earlier one wrote. Further cases check the address rules, the adapter list read from a
 * /sys tree and the real program as a process of its own.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include "OnlineHarness.h"
#include "common/TestUtil.h"
#include "tolmar/Tolmar.h"
#include "toolkit/ProfileIni.h"
#include "toolkit/ToolXml.h"

using namespace zam::tolmar;
using zam::tools::ProfileIni;
using zam::tools::XmlNodeValue;

namespace {
// Names of the option elements that the migration tests start from. optionsXml gives them the
// value "X", which is neither True nor False, so an option the wizard has rewritten can be told
// from one it left alone.
const char *const kOptions[] = {
    "ShowHintOnOnline",       "ShowHintOnOffline",     "DontShowHintOnBusy",          "PlaySoundOnOnline",
    "PlaySoundOnOffline",     "PlaySoundOnGetMessage", "PlaySoundOnGetSystemMessage", "FlashCaptionOnOnline",
    "FlashImageOnGetMessage", "ShowShakeWindow",       "ShowCustomMessage",           "ShowFileTransCompleted"};

QByteArray optionsXml()
{
    QByteArray x = "<Config>";
    for (const char *o : kOptions)
        x += QByteArray("<") + o + " Value=\"X\"/>";
    return x + "</Config>";
}

// An installation with the wizard's files, the names deciphered from the program and the report sent to a loopback
// update server.
class WizardFixture : public ::testing::Test
{
protected:
    // The order matters: the cipher needs its key before the names can be deciphered, and the
    // server must run before its host can replace the stored report host. Without that replacement
    // a test's report would go to the host named in the program.
    void SetUp() override
    {
        // An unset variable comes back as a null array, not just an empty one. TearDown relies on
        // this to choose between unsetting the variable and putting the old value back.
        m_oldConfig = qgetenv("ZAM_CONFIG_DIR");
        qputenv("ZAM_CONFIG_DIR", (m_dir.path() + QStringLiteral("/config")).toUtf8());
        // The trailing slash is needed, since file names are appended to folder directly.
        folder = m_dir.path() + QStringLiteral("/install/");
        cipher.setKey(WizardKeyText());
        names = WizardFileNames::decode(cipher);
        ASSERT_TRUE(server.start(QStringLiteral("127.0.0.1"), m_dir.path() + QStringLiteral("/www"),
                                 m_dir.path() + QStringLiteral("/server.log")));
        names.ReportHost = server.host();
        using zamtest::writeFile;
        writeFile(folder + QStringLiteral("XML/HintAndSoundConfig.XML"), optionsXml());
        writeFile(folder + QStringLiteral("Users/alice/HintAndSoundConfig.XML"), optionsXml());
        // bob gets a folder but no options file, so the first-run test can show that the migration
        // does not create one.
        QDir().mkpath(folder + QStringLiteral("Users/bob"));
        writeFile(folder + QStringLiteral("Online.ini"),
                  "[Main]\r\nTitle=Old\r\nServer=old.example\r\nPort=80\r\nHomePath=Products.Halvern.Client\r\n");
        writeFile(folder + QStringLiteral("XML/ServerConfig.XML"),
                  "<Config><LoginServer Address=\"10.0.0.1\" Port=\"8000\"/></Config>");
        writeFile(folder + QStringLiteral("XML/ClientConfig.XML"),
                  "<Config><AutoStart Value=\"True\"/><LoginName Value=\"alice\"/></Config>");
        env.programFolder = folder;
        // env keeps pointers to the fixture's clock and adapters, so a test can change
        // adapters.list between two runs without setting env up again.
        env.clock = &clock;
        env.adapters = &adapters;
    }
    void TearDown() override
    {
        if (m_oldConfig.isNull())
            qunsetenv("ZAM_CONFIG_DIR");
        else
            qputenv("ZAM_CONFIG_DIR", m_oldConfig);
    }

    // Writes the server list as the wizard expects it: plain element names around enciphered hex
    // text. TT, LS, US and UP are written even when empty; since an empty text enciphers to an
    // empty one, they become elements without text. PT, NS and NP are left out when empty, which
    // is how a test says that an entry does not give them.
    void writeEntries(const QList<ServerEntry> &entries)
    {
        QByteArray x = "<Servers>";
        for (const ServerEntry &e : entries) {
            x += "<Server>";
            auto field = [&](const char *name, const QString &v, bool optional) {
                if (optional && v.isEmpty())
                    return;
                x += QByteArray("<") + name + ">" + cipher.EncryptText(v).toLatin1() + "</" + name + ">";
            };
            field("TT", e.TT, false);
            field("LS", e.LS, false);
            field("US", e.US, false);
            field("UP", e.UP, false);
            field("PT", e.PT, true);
            field("NS", e.NS, true);
            field("NP", e.NP, true);
            x += "</Server>";
        }
        zamtest::writeFile(folder + QStringLiteral("XML/ServerEntries.xml"), x + "</Servers>");
    }

    // Builds a new Tolmar for each call, so nothing but the files, env and names carries over from
    // one run to the next. The names must be replaced before exec, which uses the report host. The
    // result is the exit code: 0 for a normal run, 2 when another instance holds the lock.
    int runTolmar(const QString &commandLine)
    {
        Tolmar t(env, commandLine);
        t.overrideNames(names);
        return t.exec();
    }

    QString option(const QString &file, const char *name)
    {
        return XmlNodeValue(file, true, true, 0, QString::fromLatin1(name), QStringLiteral("Value"));
    }

    // Members are destroyed in reverse order, so the server, whose root and log lie in this
    // folder, goes before the folder is removed.
    QTemporaryDir m_dir;
    QByteArray m_oldConfig;
    QString folder;
    AesCipher cipher;
    WizardFileNames names;
    zamtest::UpdateServer server;
    // The entries test expects exactly this time in the report's TimeSnap field, so the two must
    // be changed together.
    zam::tools::DrivenToolClock clock{QDateTime(QDate(2026, 3, 1), QTime(10, 5, 7)), 20};
    FixedNetworkAdapters adapters;
    WizardEnvironment env;
};
} // namespace

// The first run rewrites the options in the common file and in alice's, then leaves a date as its
// mark in Drevik.ini. A later run finds the mark and skips the migration.
TEST_F(WizardFixture, FirstRunMigratesOnceAndARerunSkipsIt)
{
    EXPECT_EQ(runTolmar(QString()), 0);
    for (const QString &file : {folder + QStringLiteral("XML/HintAndSoundConfig.XML"),
                                folder + QStringLiteral("Users/alice/HintAndSoundConfig.XML")}) {
        EXPECT_EQ(option(file, "ShowHintOnOnline"), QStringLiteral("False"));
        EXPECT_EQ(option(file, "DontShowHintOnBusy"), QStringLiteral("True"));
        EXPECT_EQ(option(file, "ShowFileTransCompleted"), QStringLiteral("True"));
    }
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("Users/bob/HintAndSoundConfig.XML")));
    EXPECT_EQ(ProfileIni(folder + QStringLiteral("Drevik.ini")).ReadValue("Main", "Tolmar"),
              QStringLiteral("2014-09-11"));
    // Not the edition that switches the automatic start off.
    EXPECT_EQ(option(folder + QStringLiteral("XML/ClientConfig.XML"), "AutoStart"), QStringLiteral("True"));

    // Putting "X" back makes a second migration visible: it would turn ShowHintOnOnline to False
    // again, while a skipped one leaves "X".
    zamtest::writeFile(folder + QStringLiteral("XML/HintAndSoundConfig.XML"), optionsXml());
    EXPECT_EQ(runTolmar(QString()), 0);
    EXPECT_EQ(option(folder + QStringLiteral("XML/HintAndSoundConfig.XML"), "ShowHintOnOnline"), QStringLiteral("X"));
}

TEST_F(WizardFixture, MigrationOfTheEditionSwitchesAutomaticStartOff)
{
    ProfileIni(folder + QStringLiteral("Online.ini"))
        .WriteValue("Main", "HomePath", QString::fromLatin1(kAutoStartOffHomePath));
    // A mark one day older than the one the wizard writes must not count as done. With 2014-09-11
    // here the migration would be skipped and AutoStart would stay True.
    ProfileIni(folder + QStringLiteral("Drevik.ini")).WriteValue("Main", "Tolmar", QStringLiteral("2014-09-10"));
    // With no Users folder at all, the migration must still get as far as ClientConfig.XML.
    QDir(folder + QStringLiteral("Users")).removeRecursively();
    runTolmar(QString());
    EXPECT_EQ(option(folder + QStringLiteral("XML/ClientConfig.XML"), "AutoStart"), QStringLiteral("False"));
}

TEST_F(WizardFixture, InitChoosesTheServerByTheFirstMatchingAddress)
{
    zamtest::writeFile(folder + QStringLiteral("XML/TolmarDns.ini"),
                       "[Main]\r\nDns1=192.168.*.*,A.example\r\nDns2=10.*.*.*,B.example?x=1\r\nDns4=*.*.*.*,D\r\n");
    // With ServerConfig.XML gone and just the template in place, the address read from it after
    // the run shows that the run made the file again.
    QFile::remove(folder + QStringLiteral("XML/ServerConfig.XML"));
    zamtest::writeFile(folder + QStringLiteral("XML/Template/ServerConfig.XML"),
                       "<Config><LoginServer Address=\"\" Port=\"8000\"/></Config>");
    // The card's addresses come first; the virtual adapter is left out while a card exists.
    adapters.list = {{3, QStringLiteral("VIRTUAL\\VETH0"), {QStringLiteral("192.168.1.5")}, false, true},
                     {2,
                      QStringLiteral("pci\\0000:00:03.0"),
                      {QStringLiteral("fe80::1"), QStringLiteral("10.1.2.3"), QStringLiteral("192.168.1.5")}}};
    // Blanks around the switch and lower case are accepted.
    EXPECT_EQ(runTolmar(QStringLiteral("  /init ")), 0);
    EXPECT_EQ(ProfileIni(folder + QStringLiteral("Online.ini")).ReadValue("Main", "Server"),
              QStringLiteral("B.example"));
    EXPECT_EQ(XmlNodeValue(folder + QStringLiteral("XML/ServerConfig.XML"), true, true, 0, "LoginServer", "Address"),
              QStringLiteral("B.example"));

    // No PCI adapter: every adapter counts; no matching rule: nothing is written.
    adapters.list = {{3, QString(), {QStringLiteral("172.16.0.9")}}};
    zamtest::writeFile(folder + QStringLiteral("XML/TolmarDns.ini"), "[Main]\r\nDns1=172.16.0.*,C\r\n");
    runTolmar(QStringLiteral("/INIT"));
    EXPECT_EQ(ProfileIni(folder + QStringLiteral("Online.ini")).ReadValue("Main", "Server"), QStringLiteral("C"));
    adapters.list = {{3, QString(), {QStringLiteral("8.8.8.8")}}};
    runTolmar(QStringLiteral("/INIT"));
    EXPECT_EQ(ProfileIni(folder + QStringLiteral("Online.ini")).ReadValue("Main", "Server"), QStringLiteral("C"));
    // Without "/INIT" exactly, no choice is made.
    adapters.list = {{3, QString(), {QStringLiteral("172.16.0.1")}}};
    // This rule fits the adapter's address, so a run that did choose would write E. Server staying
    // C shows that "/INIT2" was not taken for the switch.
    zamtest::writeFile(folder + QStringLiteral("XML/TolmarDns.ini"), "[Main]\r\nDns1=172.16.0.*,E\r\n");
    runTolmar(QStringLiteral("/INIT2"));
    EXPECT_EQ(ProfileIni(folder + QStringLiteral("Online.ini")).ReadValue("Main", "Server"), QStringLiteral("C"));
}

TEST_F(WizardFixture, EntriesPassAlignsTheSettingsAndReportsOnce)
{
    // The values stand in the order of ServerEntry's fields, not in the order writeEntries writes
    // them: the fourth ends up as Port and the fifth as HomePath.
    writeEntries(
        {{QStringLiteral("Other"), QStringLiteral("10.9.9.9"), QStringLiteral("x"), {}, QStringLiteral("y"), {}, {}},
         {QStringLiteral("企业版"),
          QStringLiteral("10.0.0.1"),
          QStringLiteral("upd.example"),
          QStringLiteral("8080"),
          QStringLiteral("Products.Gov.Client"),
          QStringLiteral("im.example"),
          {}}});
    EXPECT_EQ(runTolmar(QString()), 0);
    const ProfileIni engine(folder + QStringLiteral("Online.ini"));
    EXPECT_EQ(engine.ReadValue("Main", "Server"), QStringLiteral("upd.example"));
    EXPECT_EQ(engine.ReadValue("Main", "Port"), QStringLiteral("8080"));
    EXPECT_EQ(engine.ReadValue("Main", "HomePath"), QStringLiteral("Products.Gov.Client"));
    EXPECT_EQ(engine.ReadValue("Main", "Title"), QStringLiteral("企业版"));
    EXPECT_EQ(ProfileIni(folder + QStringLiteral("Config.ini")).ReadValue("Main", "Title"), QStringLiteral("企业版"));
    EXPECT_EQ(ProfileIni(folder + QStringLiteral("VekConfig.ini")).ReadValue("ApplicationInfo", "Title"),
              QStringLiteral("企业版"));
    const QString xml = folder + QStringLiteral("XML/ServerConfig.XML");
    EXPECT_EQ(XmlNodeValue(xml, true, true, 0, "LoginServer", "Address"), QStringLiteral("im.example"));
    // The entry gives no NP, so the login port keeps its old value.
    EXPECT_EQ(XmlNodeValue(xml, true, true, 0, "LoginServer", "Port"), QStringLiteral("8000"));

    const QList<QJsonObject> reports = server.entries(QStringLiteral("report"));
    // This has to stop the test when it fails, since the next line reads reports[0].
    ASSERT_EQ(reports.size(), 1);
    const QJsonObject f = reports[0].value("fields").toObject();
    EXPECT_EQ(f.value("From").toString(), QStringLiteral("Tolmar.exe"));
    EXPECT_EQ(f.value("ACT").toString(), QStringLiteral("9"));
    EXPECT_EQ(f.value("TimeSnap").toString(), QStringLiteral("2026-03-01 10:05:07"));
    // PID is the middle part of HomePath: "Products.Gov.Client" gives "Gov", and "a.b.c" in the
    // next test gives "b".
    EXPECT_EQ(f.value("PID").toString(), QStringLiteral("Gov"));
    EXPECT_EQ(f.value("LGS").toString(), QStringLiteral("im.example"));
    EXPECT_EQ(f.value("LGP").toString(), QStringLiteral("8000"));
    EXPECT_EQ(f.value("LGU").toString(), QStringLiteral("alice"));
    EXPECT_EQ(f.value("ATT").toString(), QStringLiteral("企业版"));
    EXPECT_EQ(f.value("UDS").toString(), QStringLiteral("upd.example"));
    EXPECT_EQ(f.value("CID").toString().size(), 36);

    // The login server changed, so the entry no longer matches; with it matching again nothing differs: no report.
    writeEntries({{QStringLiteral("企业版"),
                   QStringLiteral("im.example"),
                   QStringLiteral("upd.example"),
                   {},
                   QStringLiteral("Products.Gov.Client"),
                   {},
                   {}}});
    runTolmar(QString());
    // The server's log grows over both runs, so a count still at 1 means the second run sent
    // nothing.
    EXPECT_EQ(server.entries(QStringLiteral("report")).size(), 1);
}

// The report first goes to the report host, where it fails, and then once to the update server
// named by the matching entry. The two servers have separate logs, so each attempt can be counted
// on its own.
TEST_F(WizardFixture, AFailedReportIsSentOnceMoreToTheUpdateServer)
{
    zamtest::UpdateServer down;
    ASSERT_TRUE(down.start(QStringLiteral("127.0.0.2"), m_dir.path() + QStringLiteral("/down"),
                           m_dir.path() + QStringLiteral("/down.log"), true));
    names.ReportHost = down.host();
    // The third and fourth values point the entry's update server at the fixture's working server,
    // which is where the second attempt must arrive.
    writeEntries({{QStringLiteral("T"),
                   QStringLiteral("10.0.0.1"),
                   QStringLiteral("127.0.0.1"),
                   QString::number(server.port()),
                   QStringLiteral("a.b.c"),
                   {},
                   {}}});
    runTolmar(QString());
    // One post here shows that the first host was tried and not tried again.
    EXPECT_EQ(down.entries(QStringLiteral("post")).size(), 1);
    ASSERT_EQ(server.entries(QStringLiteral("report")).size(), 1);
    EXPECT_EQ(server.entries(QStringLiteral("report"))[0].value("fields").toObject().value("PID").toString(),
              QStringLiteral("b"));
}

TEST_F(WizardFixture, UnreadableEntriesOrUnknownLoginServerChangeNothing)
{
    zamtest::writeFile(folder + QStringLiteral("XML/ServerEntries.xml"), "<Servers><Server><TT>");
    EXPECT_EQ(runTolmar(QString()), 0);
    writeEntries(
        {{QStringLiteral("T"), QStringLiteral("10.9.9.9"), QStringLiteral("u"), {}, QStringLiteral("p"), {}, {}}});
    EXPECT_EQ(runTolmar(QString()), 0);
    EXPECT_EQ(ProfileIni(folder + QStringLiteral("Online.ini")).ReadValue("Main", "Server"),
              QStringLiteral("old.example"));
    EXPECT_TRUE(server.entries(QStringLiteral("report")).isEmpty());
}

TEST_F(WizardFixture, ASecondInstanceEndsAtOnce)
{
    QLockFile held(TolmarLockFile(folder));
    // The test holds the lock the wizard will ask for, and tryLock(0) does not wait. The lock
    // lasts until held goes out of scope, so it covers the run below.
    ASSERT_TRUE(held.tryLock(0));
    EXPECT_EQ(runTolmar(QString()), 2);
    // A missing Drevik.ini shows that the lock is checked before the migration writes its mark.
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("Drevik.ini")));
}

TEST(TolmarRules, CommandLineRuleValuesAndPatterns)
{
    EXPECT_TRUE(ConfigWizardForm::IsInitCommand(QStringLiteral(" /Init ")));
    EXPECT_FALSE(ConfigWizardForm::IsInitCommand(QStringLiteral("/INIT x")));
    EXPECT_FALSE(ConfigWizardForm::IsInitCommand(QString()));

    // The last comma parts the pattern from the server, and earlier commas drop out of the
    // pattern: "10" and "1.*.*" join to "101.*.*".
    const DnsEntry two = ConfigWizardForm::ParseDnsValue(QStringLiteral("10,1.*.*,srv"));
    EXPECT_EQ(two.Pattern, QStringLiteral("101.*.*"));
    EXPECT_EQ(two.Server, QStringLiteral("srv"));
    // A value without a comma gives an empty pattern, which by the cases below matches no address,
    // so such a rule has no effect.
    EXPECT_TRUE(ConfigWizardForm::ParseDnsValue(QStringLiteral("no comma")).Pattern.isEmpty());

    // A star stands for one part between dots, and the number of parts must agree, so "10.1.*"
    // fails against four parts. Parts are compared as text, not as numbers: "010" is not "10". An
    // IPv6 address such as fe80::1 has no four dotted parts, so even "*.*.*.*" does not take it
    // in.
    struct Case
    {
        const char *address, *pattern;
        bool match;
    } cases[] = {{"10.1.2.3", "*.*.*.*", true}, {"10.1.2.3", "10.1.2.3", true}, {"10.1.2.3", "010.1.2.3", false},
                 {"10.1.2.3", "10.1.*", false}, {"fe80::1", "*.*.*.*", false},  {"", "*.*.*.*", false},
                 {"10.1.2.3", "", false},       {"10.1.2.3", "11.*.*.*", false}};
    for (const Case &c : cases)
        EXPECT_EQ(ConfigWizardForm::MatchAddressPattern(QString::fromLatin1(c.address), QString::fromLatin1(c.pattern)),
                  c.match)
            << c.address << " " << c.pattern;
}

// Each adapter has a rule of its own, so the server written tells which one was used. Loopback
// comes first both in the adapter list and in the rules, so any run that counted it would write
// "Loopback".
TEST_F(WizardFixture, InitOnAVirtualMachineTakesTheVirtioCardNotLoopbackOrVirtualInterfaces)
{
    zamtest::writeFile(folder + QStringLiteral("XML/TolmarDns.ini"),
                       "[Main]\r\nDns1=127.*.*.*,Loopback\r\nDns2=172.17.*.*,Bridge\r\nDns3=10.*.*.*,Card\r\n");
    // As /sys shows a virtual machine: loopback first, the card on the virtio bus, a container bridge.
    NetworkAdapter lo{1, QString(), {QStringLiteral("127.0.0.1"), QStringLiteral("::1")}, true, true};
    // The last two values are loopback and virtualDevice. Both are false here, and that makes this
    // the card although its place names the virtio bus and not PCI.
    NetworkAdapter eth0{2, QStringLiteral("VIRTIO\\VIRTIO2"), {QStringLiteral("10.0.2.15")}, false, false};
    NetworkAdapter bridge{3, QString(), {QStringLiteral("172.17.0.1")}, false, true};
    adapters.list = {lo, eth0, bridge};
    EXPECT_EQ(runTolmar(QStringLiteral("/INIT")), 0);
    EXPECT_EQ(ProfileIni(folder + QStringLiteral("Online.ini")).ReadValue("Main", "Server"), QStringLiteral("Card"));

    // Without a card, the virtual interfaces count, loopback still not.
    adapters.list = {lo, bridge};
    EXPECT_EQ(runTolmar(QStringLiteral("/INIT")), 0);
    EXPECT_EQ(ProfileIni(folder + QStringLiteral("Online.ini")).ReadValue("Main", "Server"), QStringLiteral("Bridge"));
}

TEST(TolmarRules, SysAdaptersTellLoopbackAndVirtualInterfacesByFlagsAndPlace)
{
    // A /sys tree as a virtual machine has it.
    QTemporaryDir sys;
    const QString devices = sys.path() + QStringLiteral("/devices");
    // Lays out one interface as the kernel does: the real folder lies below devices, and class/net
    // holds just a link to it. The place in the link's target is what tells a card from a virtual
    // interface, so plain folders in class/net would not do.
    auto net = [&](const QString &name, const QString &place, const char *flags, bool withDevice, int index) {
        const QString dir = devices + place + QStringLiteral("/net/") + name;
        zamtest::writeFile(dir + QStringLiteral("/ifindex"), QByteArray::number(index) + "\n");
        zamtest::writeFile(dir + QStringLiteral("/flags"), flags);
        if (withDevice)
            QFile::link(devices + place, dir + QStringLiteral("/device"));
        // QFile::link does not create folders, so class/net must exist first; mkpath does no harm
        // when it is already there.
        QDir().mkpath(sys.path() + QStringLiteral("/class/net"));
        QFile::link(dir, sys.path() + QStringLiteral("/class/net/") + name);
    };
    // Of the three flag words just 0x9 has the bit 0x8, which Linux uses for loopback; 0x1003 and
    // 0x82 lack it. ifb0 lies below /virtual like lo, so the flags have to keep the two apart.
    net(QStringLiteral("lo"), QStringLiteral("/virtual"), "0x9\n", false, 1);
    net(QStringLiteral("eth0"), QStringLiteral("/pci0000:00/0000:00:03.0/virtio2"), "0x1003\n", true, 2);
    net(QStringLiteral("ifb0"), QStringLiteral("/virtual"), "0x82\n", false, 3);
    QMap<QString, NetworkAdapter> byName;
    const char *const names[] = {"lo", "eth0", "ifb0"};
    for (const NetworkAdapter &a : SysNetworkAdapters(sys.path() + QStringLiteral("/class/net")).adapters())
        if (a.index >= 1 && a.index <= 3)
            byName.insert(QString::fromLatin1(names[a.index - 1]), a);
    // This must stop the test: QMap's operator[] adds a default entry for a missing name, and the
    // checks for false could then pass without an adapter.
    ASSERT_EQ(byName.size(), 3);
    EXPECT_TRUE(byName[QStringLiteral("lo")].loopback);
    EXPECT_FALSE(byName[QStringLiteral("eth0")].loopback);
    EXPECT_FALSE(byName[QStringLiteral("eth0")].virtualDevice);
    EXPECT_TRUE(byName[QStringLiteral("ifb0")].virtualDevice);
    EXPECT_FALSE(byName[QStringLiteral("ifb0")].loopback);
}

// What the host has is unknown, so this asks just for positive indexes and also passes on an empty
// list.
TEST(TolmarRules, RealAdaptersCanBeListed)
{
    SysNetworkAdapters sys;
    for (const NetworkAdapter &a : sys.adapters())
        EXPECT_GT(a.index, 0);
}

// Runs the built program as a child process, with the display settings removed, to show that it
// needs no window system. The options turning from "X" to True and the mark in Drevik.ini show
// that a run with "/INIT" migrates too.
TEST(TolmarProgram, TheRealProgramMigratesOnceWithoutAWindow)
{
    QTemporaryDir dir;
    const QString install = dir.path() + QStringLiteral("/Product/");
    QDir().mkpath(install);
    // The program is not told its installation folder, so it is copied into one and has to work
    // from where it lies.
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZAM_TOLMAR_PROGRAM), install + QStringLiteral("Tolmar")));
    zamtest::writeFile(install + QStringLiteral("XML/HintAndSoundConfig.XML"), optionsXml());
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.remove(QStringLiteral("QT_QPA_PLATFORM"));
    e.remove(QStringLiteral("DISPLAY"));
    // This goes into the child's environment alone, so unlike in the fixture nothing has to be put
    // back afterwards.
    e.insert(QStringLiteral("ZAM_CONFIG_DIR"), dir.path() + QStringLiteral("/config"));
    p.setProcessEnvironment(e);
    p.start(install + QStringLiteral("Tolmar"), {QStringLiteral("/INIT")});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(ProfileIni(install + QStringLiteral("Drevik.ini")).ReadValue("Main", "Tolmar"),
              QStringLiteral("2014-09-11"));
    EXPECT_EQ(XmlNodeValue(install + QStringLiteral("XML/HintAndSoundConfig.XML"), true, true, 0,
                           QStringLiteral("ShowShakeWindow"), QStringLiteral("Value")),
              QStringLiteral("True"));
}
