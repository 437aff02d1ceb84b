// Start-up: the command line, the engine INI's values and the delayed start.
#include <gtest/gtest.h>

#include "OnlineHarness.h"
#include "common/TestUtil.h"
#include "online/EngineConfig.h"
#include "online/StringTable.h"
#include "toolkit/ProfileIni.h"

using namespace zamtest;
using zam::online::CommandLine;
using zam::online::EngineConfig;
using zam::online::UpdateEngine;

// Switches are matched without regard to case, and the quotes around a program path are dropped
// from the cleaned text.
TEST(OnlineConfig, CommandLineSwitchesCountWhereverTheyOccur)
{
    const CommandLine a = CommandLine::parse(QStringLiteral("/s1 /c"));
    EXPECT_EQ(a.skinNumber, 1);
    EXPECT_TRUE(a.startHidden);
    EXPECT_FALSE(a.quietMode);
    const CommandLine b = CommandLine::parse(QStringLiteral("\"/opt/x/Fq\" /S2"));
    EXPECT_EQ(b.cleaned, QStringLiteral("/OPT/X/FQ /S2"));
    EXPECT_TRUE(b.forceUpdate); // "/F" inside the quoted path counts as well
    EXPECT_EQ(b.skinNumber, 2);
    // A skin number outside the known ones gives 0, the same as an empty command line.
    EXPECT_EQ(CommandLine::parse(QStringLiteral("/S7")).skinNumber, 0);
    EXPECT_EQ(CommandLine::parse(QString()).skinNumber, 0);
}

TEST(OnlineConfig, DefaultsAndDerivedValues)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/Online.ini");
    // Each entry exercises one conversion: a dotted path, a count that is no number, two flag
    // spellings and a title of blanks only.
    writeFile(path, "[Main]\nHomePath=Products.Abc.\nUpCount=x\nCrash=True\nDelay=Unknown\nTitle=  \n");
    zam::tools::ProfileIni ini(path);
    // A fixed start time lets the Snapshot written below be compared exactly.
    const QDateTime now(QDate(2026, 3, 1), QTime(8, 0, 0));
    const EngineConfig c = EngineConfig::load(ini, now);
    // The product id is the last named part of "Products.Abc."; the path itself gets slashes for
    // its dots.
    EXPECT_EQ(c.ProductId, QStringLiteral("Abc"));
    EXPECT_EQ(c.HomePath, QStringLiteral("Products/Abc/"));
    // The INI sets none of the next four values, so they show what load fills in by itself.
    EXPECT_EQ(c.PubPath, QStringLiteral("Products/Pub/"));
    EXPECT_EQ(c.SavePath, QStringLiteral("Update/"));
    EXPECT_EQ(c.IniFile, QStringLiteral("Common"));
    EXPECT_EQ(c.SupFile, QStringLiteral("UpOnline"));
    EXPECT_EQ(c.UpCount, 0);
    EXPECT_TRUE(c.Crash);
    // "Unknown" does not count as true, so the start is not delayed.
    EXPECT_FALSE(c.Delay);
    EXPECT_TRUE(c.FBack.isEmpty());
    // A title of two spaces counts as empty and gives way to the default caption.
    EXPECT_EQ(c.programTitle(), QStringLiteral("在线更新"));
    // An empty Snapshot is written with the time of the start.
    EXPECT_EQ(ini.ReadValue("Main", "Snapshot"), QStringLiteral("2026-03-01 08:00:00"));
    // The loaded value is the same time that was just written to the INI, not an empty one.
    EXPECT_EQ(c.Snapshot, now);
}

TEST(OnlineConfig, PhaseTextsCarryTheSuffixExceptTheTwoEnds)
{
    EXPECT_EQ(UpdateEngine::phaseText(0), QStringLiteral("正在载入更新配置文件,请稍等......"));
    // Phases 5 and 11 each close a stage, so their texts lack the "please wait" ending that phase
    // 0 has.
    EXPECT_EQ(UpdateEngine::phaseText(5), QStringLiteral("自更新任务执行完毕!"));
    EXPECT_EQ(UpdateEngine::phaseText(11), QStringLiteral("清理临时文件完成,所有任务执行完毕!"));
    // A number past the last phase gives an empty text.
    EXPECT_TRUE(UpdateEngine::phaseText(12).isEmpty());
}

TEST(OnlineConfig, MissingIniEndsSilently)
{
    // No writeIni here: the run must stop before it can report anything.
    OnlineHarness h;
    EXPECT_EQ(h.run(), UpdateEngine::End::NoIni);
    EXPECT_TRUE(h.reports().isEmpty());
}

TEST(OnlineConfig, DelayedStartWithin300SecondsReportsAndEnds)
{
    OnlineHarness h;
    // The run's clock reads 10:00:00, as the report's ending shows, so 09:55:00 is exactly 300 s
    // ago and still counts as too soon.
    h.writeIni({{QStringLiteral("Delay"), QStringLiteral("1")},
                {QStringLiteral("Snapshot"), QStringLiteral("2026-03-01 09:55:00")}});
    EXPECT_EQ(h.run(), UpdateEngine::End::Delayed);
    // An assertion, because the next lines index the first message.
    ASSERT_EQ(h.reportMessages().size(), 1);
    EXPECT_TRUE(h.reportMessages()[0].startsWith(QStringLiteral("延迟更新("))) << h.reportMessages()[0].toStdString();
    EXPECT_TRUE(h.reportMessages()[0].endsWith(QStringLiteral(",2026-03-01 10:00:00)")));
    // The delay is decided before anything is fetched.
    EXPECT_TRUE(h.primary.entries("get").isEmpty());

    // 301 s after the last run the start goes on to fetch the feature file.
    OnlineHarness later;
    later.writeIni({{QStringLiteral("Delay"), QStringLiteral("1")},
                    {QStringLiteral("Snapshot"), QStringLiteral("2026-03-01 09:54:59")}});
    EXPECT_EQ(later.run(), UpdateEngine::End::RunEnded);
    EXPECT_FALSE(later.primary.entries("get").isEmpty());
}
