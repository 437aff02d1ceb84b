// The built-in update check: which versions start the updater, the weather text that shares the download, a check
// against the loopback update server; and the installer download dialog's progress, failure and cancel question.
#include "UpdateTestUtil.h"

#include "app/update/AutoUpdateForm.h"
#include "app/update/UpdateCheck.h"
#include "common/FakeUserNotices.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace zam::app;
using updatetest::writeFile;

namespace {

// Stands in for the program around the update check: it hands out the test's folders and records
// programs and weather texts instead of starting or showing them.
struct Host : IUpdateHost
{
    QString ProgramFolder() const override { return programs; }
    QString DocumentsFolder() const override { return documents; }
    bool StartProgram(const QString &program) override
    {
        started << program;
        // Reports success although nothing runs, so the tests see the decision to start and not
        // its effects.
        return true;
    }
    // Joined with bars, so that an empty field still shows: a city alone becomes "city||".
    void ShowWeather(const WeatherText &w) override { weather << w.city + "|" + w.text2 + "|" + w.weather; }
    QString programs, documents;
    QStringList started, weather;
};

class UpdateCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The program folder ends in a slash because file names are appended to it directly; the
        // documents folder has none.
        host.programs = dir.path() + "/bin/";
        host.documents = dir.path() + "/docs";
        QDir().mkpath(host.programs);
        QDir().mkpath(host.documents);
    }
    void installUpdater()
    {
        writeFile(host.programs + "Update", "#!/bin/sh\n");
        // The file needs no working contents, since Host never runs it.
        QFile::setPermissions(host.programs + "Update", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QTemporaryDir dir;
    Host host;
};

TEST_F(UpdateCheckTest, StartsTheUpdaterOnlyWhenTheVersionsDifferAfterTrimming)
{
    installUpdater();
    struct Case
    {
        const char *installed; // nullptr: no installed copy
        const char *downloaded;
        bool starts;
    } cases[] = {
        {nullptr, "[Version]\nVersion=1.0.0.0\n", false},
        {nullptr, "[Version]\nVersion=1.0.0.1\n", true},
        {nullptr, "[Other]\nX=1\n", false},
        {"[Version]\nVersion=2.0\n", "[Version]\nVersion= 2.0 \n", false},
        {"[Version]\nVersion=2.0\n", "[Version]\nVersion=2.1\n", true},
        {"[Version]\nVersion=2.1\n", "[Version]\nVersion=2.0\n", true},
    };
    for (const Case &c : cases) {
        host.started.clear();
        QFile::remove(host.programs + "Update.dat");
        if (c.installed)
            writeFile(host.programs + "Update.dat", c.installed);
        const QString downloaded = host.documents + "/Update.dat";
        writeFile(downloaded, c.downloaded);
        UpdateCheck check(host);
        // Called directly, without a download. The file name decides the path taken: Update.dat is
        // compared as a version, other names are read as weather.
        check.DownFileCompleted(downloaded);
        EXPECT_EQ(host.started, c.starts ? QStringList{host.programs + "Update"} : QStringList())
            << (c.installed ? c.installed : "(none)") << " / " << c.downloaded;
    }
}

TEST_F(UpdateCheckTest, ANewerVersionWithoutAnUpdaterBesideTheProgramStartsNothing)
{
    writeFile(host.documents + "/Update.dat", "[Version]\nVersion=9.9\n");
    UpdateCheck check(host);
    check.DownFileCompleted(host.documents + "/Update.dat");
    EXPECT_TRUE(host.started.isEmpty());
}

TEST_F(UpdateCheckTest, AnyOtherFileIsTheWeatherTextWithMissingLinesEmpty)
{
    UpdateCheck check(host);
    writeFile(host.documents + "/Weather.txt", "北京\n");
    check.DownFileCompleted(host.documents + "/Weather.txt");
    // The fourth line is extra and must not appear in any field.
    writeFile(host.documents + "/Weather.txt", "上海\nShanghai\n多云转晴\nextra\n");
    check.DownFileCompleted(host.documents + "/Weather.txt");
    check.DownFileCompleted(host.documents + "/missing.txt");
    // Two entries for three calls: the missing file shows no weather at all, not an empty one.
    EXPECT_EQ(host.weather, (QStringList{"北京||", "上海|Shanghai|多云转晴"}));
}

TEST_F(UpdateCheckTest, ChecksAgainstTheLoginServerReplacingTheEarlierDownload)
{
    installUpdater();
    QTemporaryDir root;
    QDir().mkpath(root.path() + "/Update");
    writeFile(root.path() + "/Update/Update.dat", "[Version]\nVersion=3.0.0.0\n");
    updatetest::HttpFake server("update_server.py", {"--root", root.path()});
    ASSERT_GT(server.port, 0);
    // An earlier, read-only copy is removed before the new download.
    QDir().mkpath(host.documents + "/Update");
    writeFile(host.documents + "/Update/Update.dat", "[Version]\nVersion=0.1\n");
    // Read-only, so the old copy can't simply be opened and overwritten by an ordinary user.
    QFile::setPermissions(host.documents + "/Update/Update.dat", QFile::ReadOwner);

    UpdateCheck check(host);
    // The caller gives just host and port; the check itself adds the path to Update/Update.dat.
    check.CheckForUpdate(QStringLiteral("127.0.0.1:%1").arg(server.port));
    ASSERT_TRUE(zamtest::waitFor([&] { return !host.started.isEmpty(); }, 15000));
    EXPECT_EQ(host.started, QStringList{host.programs + "Update"});
    EXPECT_EQ(ReadUpdateVersion(check.DownloadedFile()), "3.0.0.0");
}

TEST(AutoUpdateFormTest, DownloadsWithProgressAndShowsTheFileWithoutRunningIt)
{
    updatetest::HttpFake server("http_server.py");
    ASSERT_GT(server.port, 0);
    QTemporaryDir downloads;
    zam::test::FakeUserNotices notices;
    QStringList revealed;
    // The dialog deletes itself when it is done, and the QPointer then turns null. That is how
    // these tests notice the end without touching a dead object.
    QPointer<TAutoUpdateForm> form = TAutoUpdateForm::ShowAutoUpdateForm(
        server.url("/file/300000"), downloads.path(), notices, [&](const QString &file) { revealed << file; });
    ASSERT_TRUE(form);
    // One dialog at a time.
    EXPECT_EQ(TAutoUpdateForm::ShowAutoUpdateForm("http://elsewhere/x", downloads.path(), notices, {}), form.data());
    ASSERT_TRUE(zamtest::waitFor([&] { return form.isNull(); }, 15000));
    ASSERT_EQ(revealed.size(), 1);
    EXPECT_EQ(QFileInfo(revealed[0]).path(), downloads.path());
    EXPECT_EQ(QFileInfo(revealed[0]).size(), 300000);
    // Downloaded, never made runnable or run.
    EXPECT_FALSE(QFileInfo(revealed[0]).isExecutable());
    EXPECT_TRUE(notices.shown.isEmpty());
}

TEST(AutoUpdateFormTest, ProgressTextsInKilobytes)
{
    zam::test::FakeUserNotices notices;
    TAutoUpdateForm form("http://127.0.0.1:9/x.exe", QDir::tempPath(), notices, {});
    // Fed by hand to get exact numbers: 1536 / 1024 is 1.5 and 10240 / 1024 is 10.0. The bar
    // counts whole kilobytes, so 1.5 becomes 1 out of 10.
    form.DownloadProgress(1536, 10240);
    EXPECT_EQ(form.lblRecved->text(), "已传输:  1.5 KB");
    EXPECT_EQ(form.lblFileSize->text(), "总大小:  10.0 KB");
    EXPECT_EQ(form.ProgressBar->maximum(), 10);
    EXPECT_EQ(form.ProgressBar->value(), 1);
}

TEST(AutoUpdateFormTest, AFailedDownloadSaysSoAndCloses)
{
    updatetest::HttpFake server("http_server.py");
    ASSERT_GT(server.port, 0);
    QTemporaryDir downloads;
    zam::test::FakeUserNotices notices;
    QPointer<TAutoUpdateForm> form =
        TAutoUpdateForm::ShowAutoUpdateForm(server.url("/missing"), downloads.path(), notices, {});
    ASSERT_TRUE(zamtest::waitFor([&] { return form.isNull(); }, 15000));
    // Comparing the whole list also shows that the failure is told once and not repeated while
    // closing.
    EXPECT_EQ(notices.shown, QStringList{"错误: 下载更新失败！"});
}

TEST(AutoUpdateFormTest, ClosingDuringTheDownloadAsksAndCancelKeepsItOpen)
{
    updatetest::HttpFake server("http_server.py");
    ASSERT_GT(server.port, 0);
    QTemporaryDir downloads;
    zam::test::FakeUserNotices notices;
    // The test needs a download that is still unfinished when the dialog is closed, hence the
    // stalling address.
    QPointer<TAutoUpdateForm> form =
        TAutoUpdateForm::ShowAutoUpdateForm(server.url("/stall"), downloads.path(), notices, {});
    ASSERT_TRUE(form);
    QTest::qWait(200);
    notices.answer = false;
    form->close();
    // Checked right after close(), so the question is asked and answered within that call.
    EXPECT_EQ(notices.asked, QStringList{"确认: 取消下载更新吗？"});
    // A declined question must leave the dialog both alive and visible, since the second close()
    // goes through the same pointer.
    ASSERT_TRUE(form && form->isVisible());
    notices.answer = true;
    form->close();
    ASSERT_TRUE(zamtest::waitFor([&] { return form.isNull(); }, 5000));
    // A download given up is not reported as failed.
    QTest::qWait(100);
    EXPECT_TRUE(notices.shown.isEmpty());
    // Giving up also leaves no partly downloaded file behind in the folder.
    EXPECT_TRUE(QDir(downloads.path()).entryList(QDir::Files).isEmpty());
}

} // namespace
