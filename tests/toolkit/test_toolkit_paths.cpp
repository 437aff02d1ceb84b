// Paths from outside text, file placing, profile INI rules and cabinets.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "common/TestUtil.h"
#include "toolkit/CabinetExtractor.h"
#include "toolkit/ProfileIni.h"
#include "toolkit/ToolPaths.h"

using namespace zam::tools;
using namespace zamtest;

// Exercises the toolkit on real files: path texts, file copying, INI values, cabinets, XML nodes,
// process stopping and install layouts. Tests that touch the disk build their own temporary
// folder, so they share no files and can run in any order. Inside a test the steps do depend on
// each other, since a later refusal is often checked by finding the content that an earlier step
// wrote. The cabinet tests run the external gcab program to make their input, while the stop test
// replaces processes and services with in-memory lists.
TEST(ToolPaths, PathTexts)
{
    EXPECT_EQ(AddBackslash(QString()), "/");
    EXPECT_EQ(AddBackslash("a/"), "a/");
    // The query is cut off before the last slash is looked for; otherwise the slash in x=1/2 would
    // make the name "2".
    EXPECT_EQ(GetFileNamePart("http://h/a/f.cab?x=1/2"), "f.cab");
    EXPECT_EQ(GetFileNamePart("a\\b\\", u'\\'), "");
    EXPECT_EQ(GetFileNamePart("plain"), "plain");
    // The folder part keeps its closing separator, and a text without one gives an empty folder,
    // not the whole text.
    EXPECT_EQ(GetFolderPart("a.b.c", u'.'), "a.b.");
    EXPECT_EQ(GetFolderPart("nofolder"), "");
    EXPECT_EQ(FromWindowsPath("a\\\\b\\c"), "a/b/c");
}

TEST(ToolPaths, InstallPathsStayInside)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    QDir(root).mkpath("Bin/Sub");
    QTemporaryDir outside;
    // A link inside the root that leads outside it. Both "out" and "out\x" must be refused,
    // although neither text contains "..", so checking the text alone is not enough.
    QFile::link(outside.path(), root + "/out");
    struct Case
    {
        const char *text;
        const char *expected; // relative to root; nullptr when refused
    };
    // The dots are followed step by step: bin\..\..\x goes one down and two up, ending above the
    // root. ".\" comes down to the root itself and is refused just like an empty text.
    const Case cases[] = {
        {"bin\\tool", "/Bin/tool"},
        {"BIN\\SUB\\", "/Bin/Sub/"},
        {"new\\file.txt", "/new/file.txt"},
        {".\\bin\\x", "/Bin/x"},
        {"..\\x", nullptr},
        {"bin\\..\\..\\x", nullptr},
        {"/etc/passwd", nullptr},
        {"C:\\x", nullptr},
        {"out\\x", nullptr},
        {"out", nullptr},
        {"", nullptr},
        {".\\", nullptr},
        {"\\\\server\\share", nullptr},
    };
    for (const Case &c : cases) {
        QString why;
        const QString got = ResolveInstallPath(root, QString::fromUtf8(c.text), &why);
        // A refusal has two halves, an empty result and a filled reason, and both are checked.
        if (c.expected)
            EXPECT_EQ(got, root + QString::fromUtf8(c.expected)) << c.text;
        else
            EXPECT_TRUE(got.isEmpty() && !why.isEmpty()) << c.text << " gave " << got.toStdString();
    }
}

// A replaced file gets the new content but keeps its own mode, and a source that is empty or
// missing must leave the destination as it was.
TEST(ToolPaths, PlacingKeepsTheModeAndRefusesEmptySources)
{
    QTemporaryDir dir;
    const QString src = dir.path() + "/src", dst = dir.path() + "/deep/dst";
    writeFile(src, "new content");
    writeFile(dst, "old");
    ::chmod(QFile::encodeName(dst).constData(), 0751);
    EXPECT_TRUE(CopyFileCreatingFolder(src, dst));
    EXPECT_EQ(readFile(dst), QByteArray("new content"));
    struct stat st
    {
    };
    ::stat(QFile::encodeName(dst).constData(), &st);
    // The mask drops the file type bits from st_mode. 0751 is no usual mode for a new file, so
    // finding it shows that it was carried over from the old destination.
    EXPECT_EQ(st.st_mode & 07777, 0751u);
    // Hidden files are listed too, so a leftover temporary file with a dot name would also fail
    // this.
    EXPECT_EQ(QDir(dir.path() + "/deep").entryList(QDir::Files | QDir::Hidden), QStringList{"dst"});

    writeFile(src, "");
    EXPECT_FALSE(CopyFileByContent(src, dst));
    EXPECT_EQ(readFile(dst), QByteArray("new content"));
    EXPECT_FALSE(CopyFileCreatingFolder(dir.path() + "/missing", dst));
    // A folder has no file length; -1 cannot be mistaken for a real one.
    EXPECT_EQ(GetFileLength(dir.path()), -1);
    // "new content" is 11 bytes, so the refused copy from the missing source did not touch the
    // destination either.
    EXPECT_EQ(GetFileLength(dst), 11);
}

// The link below t leads to a folder holding keep.txt. If listing or deleting went through it,
// that outside file would be lost.
TEST(ToolPaths, ListingAndDeletingNeverFollowLinks)
{
    QTemporaryDir dir, outside;
    writeFile(outside.path() + "/keep.txt", "keep");
    writeFile(dir.path() + "/t/a.exe", "a");
    writeFile(dir.path() + "/t/s/b.EXE", "b");
    writeFile(dir.path() + "/t/c.txt", "c");
    QFile::link(outside.path(), dir.path() + "/t/link");
    // The suffix is given without a dot, matches in any case and is looked for in subfolders. With
    // the dot, as in the next check, nothing matches.
    EXPECT_EQ(ListFilesInFolder(dir.path() + "/t", "exe"),
              (QStringList{dir.path() + "/t/a.exe", dir.path() + "/t/s/b.EXE"}));
    EXPECT_TRUE(ListFilesInFolder(dir.path() + "/t", ".exe").isEmpty());
    DeleteFilesAndFolder(ListFilesInFolder(dir.path() + "/t"), dir.path() + "/t/", true);
    EXPECT_FALSE(QFile::exists(dir.path() + "/t"));
    EXPECT_EQ(readFile(outside.path() + "/keep.txt"), QByteArray("keep"));
}

// A missing file, an empty value and the stored word "Unknown" all read as the caller's default.
TEST(ProfileIniRules, MissingEmptyAndUnknownGiveTheDefault)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/sub/x.ini";
    // The folder sub does not exist yet, so the first read meets no file and the first write has
    // to create the folder as well.
    ProfileIni ini(path);
    EXPECT_EQ(ini.ReadValue("S", "K", "d"), "d");
    // Blanks around a value do not survive the round trip.
    EXPECT_TRUE(ini.WriteValue("S", "K", "  v  "));
    EXPECT_EQ(ini.ReadValue("S", "K", "d"), "v");
    ini.WriteValue("S", "U", "Unknown");
    EXPECT_EQ(ini.ReadValue("S", "U", "d"), "d");
    ini.WriteValue("S", "E", "");
    EXPECT_EQ(ini.ReadValue("S", "E", "d"), "d");
    // Each character takes two GBK bytes: 1023 of them fill 2046, and one more would need 2048.
    ini.WriteValue("S", "Long", QString(3000, u'中'));
    EXPECT_EQ(ini.ReadValue("S", "Long").size(), 1023); // 2047 GBK bytes, never half a character
    // Numbers other than zero count as true, negative ones included.
    for (const char *t : {"1", "2", "-1", "True", "true"}) {
        ini.WriteValue("B", "b", t);
        EXPECT_TRUE(ini.ReadBool("B", "b")) << t;
    }
    // The default is true here, so a false result can only come from the stored text.
    for (const char *f : {"0", "no", "False"}) {
        ini.WriteValue("B", "b", f);
        EXPECT_FALSE(ini.ReadBool("B", "b", true)) << f;
    }
}

// One extractor is used for several calls: all members, a single renamed member, a cabinet with an
// escaping member, and an empty file.
TEST(Cabinets, MembersAreExtractedInsideAndEscapesRefused)
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/in/a.txt", "alpha");
    writeFile(dir.path() + "/in/zz/b.txt", "beta");
    QProcess gcab;
    gcab.setWorkingDirectory(dir.path() + "/in");
    gcab.start("gcab", {"-c", dir.path() + "/p.cab", "a.txt", "zz/b.txt"});
    // This also fails when gcab cannot be started, which stops the test before it reads a cabinet
    // that was never made.
    ASSERT_TRUE(gcab.waitForFinished(10000));
    CabinetExtractor x;
    x.CabinetFile = dir.path() + "/p.cab";
    // An empty member name extracts everything, and an empty new name keeps the members' own
    // names.
    EXPECT_TRUE(x.Extract({}, dir.path() + "/out", {}));
    EXPECT_EQ(readFile(dir.path() + "/out/a.txt"), QByteArray("alpha"));
    EXPECT_EQ(readFile(dir.path() + "/out/zz/b.txt"), QByteArray("beta"));
    // The member is found whatever its case, and the last argument becomes its file name.
    EXPECT_TRUE(x.Extract("A.TXT", dir.path() + "/one", "renamed"));
    EXPECT_EQ(readFile(dir.path() + "/one/renamed"), QByteArray("alpha"));
    // The list covers the latest call only; the two members of the call before are no longer in
    // it.
    EXPECT_EQ(x.extracted().size(), 1);

    QByteArray bytes = readFile(dir.path() + "/p.cab");
    // Both names are eight bytes long, so the sizes and offsets stored in the cabinet still fit
    // after the swap.
    bytes.replace("zz\\b.txt", "..\\b.txt");
    writeFile(dir.path() + "/bad/p.cab", bytes);
    x.CabinetFile = dir.path() + "/bad/p.cab";
    // Without arguments the cabinet's own folder is the target. The result is false because one
    // member was refused, yet a.txt is still written, so false does not mean that nothing was
    // extracted.
    EXPECT_FALSE(x.Extract());
    EXPECT_EQ(readFile(dir.path() + "/bad/a.txt"), QByteArray("alpha"));
    EXPECT_FALSE(QFile::exists(dir.path() + "/b.txt"));
    // An ASSERT, because the next line indexes the list.
    ASSERT_EQ(x.refused().size(), 1);
    EXPECT_TRUE(x.refused()[0].startsWith("..\\b.txt"));

    writeFile(dir.path() + "/empty.cab", "");
    x.CabinetFile = dir.path() + "/empty.cab";
    EXPECT_FALSE(x.Extract());
}

TEST(Cabinets, ALinkPlantedAtTheTemporaryNameIsNeverWrittenThrough)
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/in/a.txt", "alpha");
    // Unlike a.txt, this member has no older file in the target, so it shows which mode a new file
    // gets.
    writeFile(dir.path() + "/in/run", "#!/bin/sh\nexit 0\n");
    QProcess gcab;
    gcab.setWorkingDirectory(dir.path() + "/in");
    gcab.start("gcab", {"-c", dir.path() + "/p.cab", "a.txt", "run"});
    ASSERT_TRUE(gcab.waitForFinished(10000));
    // Someone who can write in the installation links the temporary names to a file of the user's.
    const QString victim = dir.path() + "/victim.txt";
    writeFile(victim, "the user's own file");
    QDir().mkpath(dir.path() + "/out");
    // These names must match the temporary names the extractor uses, or the planted links are
    // never met.
    ASSERT_TRUE(QFile::link(victim, dir.path() + "/out/.~a.txt.cabpart"));
    ASSERT_TRUE(QFile::link(victim, dir.path() + "/out/.~run.cabpart"));
    writeFile(dir.path() + "/out/a.txt", "old alpha");
    // This is mode 0600, which the extracted a.txt must still have afterwards.
    QFile::setPermissions(dir.path() + "/out/a.txt", QFile::ReadOwner | QFile::WriteOwner);

    CabinetExtractor x;
    x.CabinetFile = dir.path() + "/p.cab";
    EXPECT_TRUE(x.Extract({}, dir.path() + "/out", {}));
    EXPECT_EQ(readFile(victim), QByteArray("the user's own file"));
    // Moving a planted link onto the final name would leave a link here, even if the content read
    // through it were right.
    for (const char *name : {"/out/a.txt", "/out/run"})
        EXPECT_FALSE(QFileInfo(dir.path() + name).isSymLink()) << name;
    EXPECT_EQ(readFile(dir.path() + "/out/a.txt"), QByteArray("alpha"));
    // The replaced file keeps its mode; the new program member is runnable.
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(dir.path() + "/out/a.txt").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(dir.path() + "/out/run").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    // Nothing of ours is left beside them: only the two planted links.
    const QStringList left =
        QDir(dir.path() + "/out").entryList(QStringList{".~*"}, QDir::AllEntries | QDir::Hidden | QDir::System);
    EXPECT_EQ(left, (QStringList{".~a.txt.cabpart", ".~run.cabpart"}));
}

#include "toolkit/ProgramStop.h"
#include "toolkit/ToolXml.h"

// The two A nodes lie at different depths and are counted from 0 in document order, so index 1 is
// the one inside B.
TEST(ToolFiles, WipeAndDeleteAndXmlValues)
{
    QTemporaryDir dir;
    const QString f = dir.path() + "/secret";
    writeFile(f, "secret text");
    WipeAndDeleteFile(f);
    EXPECT_FALSE(QFile::exists(f));

    const QString xml = dir.path() + "/x/s.xml";
    EXPECT_TRUE(CreateXmlFile(xml, "UTF-8", "<R><A Value=\"1\"/><B><A Value=\" 2 \">t</A></B></R>"));
    // The first flag chooses reading or writing, the second an attribute or the node's text. The
    // value " 2 " comes back trimmed.
    EXPECT_EQ(XmlNodeValue(xml, true, true, 1, "A", "Value"), "2");
    EXPECT_EQ(XmlNodeValue(xml, true, false, 1, "A", ""), "t");
    EXPECT_EQ(XmlNodeValue(xml, false, true, 0, "A", "Value", "9"), "9");
    EXPECT_EQ(XmlNodeValue(xml, true, true, 0, "A", "Value"), "9");
    // Writing an attribute that does not exist returns the given value but adds nothing to the
    // file, so the return value does not prove a write.
    EXPECT_EQ(XmlNodeValue(xml, false, true, 0, "A", "Missing", "x"), "x");
    EXPECT_FALSE(readFile(xml).contains("Missing"));
    EXPECT_TRUE(XmlNodeValue(dir.path() + "/none.xml", true, true, 0, "A", "Value").isEmpty());
}

namespace {
// Processes in memory: a program runs until it is stopped.
class MemoryProcesses : public ProcessControl
{
public:
    QStringList running;
    QStringList stops;
    // A running program has the single made-up process id 1.
    QList<qint64> processesOf(const QString &program) override
    {
        return running.contains(program) ? QList<qint64>{1} : QList<qint64>{};
    }
    // The request is recorded and succeeds even if the program was not running; the number passed
    // is ignored.
    bool stopProgram(const QString &program, int) override
    {
        stops.append(program);
        running.removeAll(program);
        return true;
    }
    // This compares plain text, so the folder needs its closing slash; without it "/t" would also
    // match "/tx/a".
    QStringList programsBelow(const QString &folder) override
    {
        QStringList out;
        for (const QString &p : running)
            if (p.startsWith(folder))
                out.append(p);
        return out;
    }
};
} // namespace

// Three programs run below the folder, and the one passed as self must be the only one left.
TEST(ProgramStops, ServiceFirstThenProcessesAndTheToolItselfSpared)
{
    QTemporaryDir dir;
    const QString a = dir.path() + "/t/a", b = dir.path() + "/t/s/b", self = dir.path() + "/t/Online";
    for (const QString &p : {a, b, self})
        writeFile(p, "x");
    MemoryProcesses processes;
    processes.running = {a, b, self};
    MemoryServiceControl services;
    services.services.append({"a.service", a, true});
    // This program path merely begins like the first (t/ax against t/a). The log shows that its
    // service is left alone, so whole paths are compared.
    services.services.append({"near.service", a + "x", true});
    StoppedServices stopped;
    KillProcessesInFolder(processes, services, dir.path() + "/t/", self, &stopped);
    EXPECT_EQ(processes.running, QStringList{self});
    EXPECT_EQ(services.log, QStringList{"stop a.service"});
    EXPECT_EQ(stopped, (StoppedServices{{"a.service", a}}));
    // A program that is not there has nothing to stop, which counts as success.
    EXPECT_TRUE(StopProgramAndServices(processes, services, dir.path() + "/not-installed"));
}

#include "toolkit/InstallLayout.h"

// In a split installation one product name may lead to bin, lib or share/zamtrel; in a flat one
// everything stays in the program folder.
TEST(InstallLayout, NamesOfTheInstallationMapOntoItsParts)
{
    QTemporaryDir dir;
    const QString prefix = dir.path() + "/opt/zamtrel/";
    QDir().mkpath(prefix + "bin");
    writeFile(prefix + "share/zamtrel/XML/ServerConfig.XML", "<Config/>");
    writeFile(prefix + "share/zamtrel/Seed.txt", "an asset at the top");
    writeFile(prefix + "bin/Online.ini", "[Main]\n");
    const InstallLayout split = InstallLayout::ofProgramFolder(prefix + "bin/");
    ASSERT_TRUE(split.split());
    EXPECT_EQ(split.prefix(), prefix);
    EXPECT_EQ(split.assetFolder(), prefix + "share/zamtrel/");
    EXPECT_EQ(split.busFile(), prefix + "share/dbus-1/services/org.zamtrel.Zamtrel.service");
    struct Case
    {
        const char *name, *path;
    };
    // A name with a folder goes to the assets even if it does not exist yet. Of the bare names,
    // Seed.txt is found among the assets, NewProgram exists nowhere and falls to bin, and
    // VekConfig.ini goes to the assets without existing. The library name gets its proper capital.
    const Case cases[] = {
        {"XML\\ServerConfig.XML", "share/zamtrel/XML/ServerConfig.XML"},
        {"Skins\\Vista\\New.bmp", "share/zamtrel/Skins/Vista/New.bmp"},
        {"Online.ini", "bin/Online.ini"},
        {"NewProgram", "bin/NewProgram"},
        {"Seed.txt", "share/zamtrel/Seed.txt"},
        {"VekConfig.ini", "share/zamtrel/VekConfig.ini"},
        {"libpellocart.so", "lib/libPellocart.so"},
        {"Users\\", "share/zamtrel/Users/"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(split.resolve(QString::fromUtf8(c.name)), prefix + QString::fromUtf8(c.path)) << c.name;
    // A name that would leave the installation resolves to an empty path.
    for (const char *escape : {"..\\etc\\passwd", "/etc/passwd", "XML\\..\\..\\x"})
        EXPECT_TRUE(split.resolve(QString::fromUtf8(escape)).isEmpty()) << escape;

    // A folder laid out flat keeps everything in it.
    const InstallLayout flat = InstallLayout::ofProgramFolder(dir.path() + "/Product/");
    EXPECT_FALSE(flat.split());
    EXPECT_EQ(flat.resolve("XML\\ServerConfig.XML"), dir.path() + "/Product/XML/ServerConfig.XML");
    EXPECT_EQ(flat.resolve("libPellocart.so"), dir.path() + "/Product/libPellocart.so");
    EXPECT_TRUE(flat.libraryFile().isEmpty());
}
