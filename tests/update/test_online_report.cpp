// The report of the update engine's result: the encoding of its texts, which result files are reported, the post
// to the loopback update server and the mark it leaves, no report without an address, and the wait for the engine.
#include "UpdateTestUtil.h"

#include "app/update/OnlineReport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace zam::app;
using updatetest::readFile;
using updatetest::writeFile;

namespace {

// Status 1 marks a result still to be reported. The post test compares these bytes exactly, final
// newline included.
const QByteArray kUnreported = "<?xml version=\"1.0\"?>\n<online><product name=\"Zamtrel\" status=\"1\"/></online>\n";

TEST(OnlineReportTest, EncodesTextsAsUtf8WithUpperCaseDigits)
{
    // A space becomes a plus, so a literal plus must become %2B to stay distinct. The tilde is
    // escaped as well, unlike in Qt's own percent encoding.
    const struct
    {
        QString in;
        QByteArray out;
    } cases[] = {
        {"abcXYZ019", "abcXYZ019"},
        {"!$'()*-.@_", "!$'()*-.@_"},
        {"a b", "a+b"},
        {"a&LoginName=x", "a%26LoginName%3Dx"},
        {"/?#%+~", "%2F%3F%23%25%2B%7E"},
        {"张", "%E5%BC%A0"},
        {QString(QChar(0xe4)), "%C3%A4"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReportEncode(c.in), c.out) << c.in.toStdString();
    // Each value is encoded before it is joined, so the "&x=1" inside the login name stays part of
    // that name and adds no parameter.
    EXPECT_EQ(OnlineReportUrl("http://h/Insert.aspx", "li&x=1", "李 明", "主服务器"),
              "http://h/Insert.aspx?LoginName=li%26x%3D1&DisplayName=%E6%9D%8E+%E6%98%8E&ServerName=%E4%B8%BB%E6%9C%"
              "8D%E5%8A%A1%E5%99%A8");
}

TEST(OnlineReportTest, OnlyAResultMarkedUnreportedIsRead)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/Online.xml";
    // Unread are a status of 0 or false, an unknown status, a document without a product, one cut
    // off before its end, and a missing file. All of them give the same empty result.
    const struct
    {
        QByteArray content; // empty: no file
        bool read;
    } cases[] = {
        {kUnreported, true},
        {"<online><product status=\"true\"/></online>", true},
        {"<online><product status=\"0\"/></online>", false},
        {"<online><product status=\"false\"/></online>", false},
        {"<online><product status=\"maybe\"/></online>", false},
        {"<online><other status=\"1\"/></online>", false},
        {"<online><product status=\"1\">", false},
        {"", false},
    };
    for (const auto &c : cases) {
        QFile::remove(file);
        if (!c.content.isEmpty())
            writeFile(file, c.content);
        EXPECT_EQ(!ReadOnlineXml(file).isEmpty(), c.read) << c.content.toStdString();
    }
    writeFile(file, kUnreported);
    // Setting status 0 turns the very file that was readable into one that is skipped, which is
    // how a result is kept from being reported twice.
    ASSERT_TRUE(SetOnlineStatus(file, 0));
    EXPECT_TRUE(ReadOnlineXml(file).isEmpty());
    EXPECT_FALSE(SetOnlineStatus(dir.path() + "/none.xml", 0));
}

// Runs a fresh update server for each test and reads back what it received from the log it writes,
// one JSON object per line.
class ReportServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir().mkpath(dir.path() + "/root");
        server = std::make_unique<updatetest::HttpFake>(
            "update_server.py", QStringList{"--root", dir.path() + "/root", "--log", dir.path() + "/log"});
        // The server gets its root and log paths on the command line, and a fatal failure here
        // keeps the test body from running without it.
        ASSERT_GT(server->port, 0);
        resultFile = dir.path() + "/Online.xml";
        iniFile = dir.path() + "/Online.ini";
    }
    QList<QJsonObject> results() const
    {
        QList<QJsonObject> out;
        for (const QByteArray &line : readFile(dir.path() + "/log").split('\n')) {
            // A line that is no JSON object, such as the empty piece after the last newline,
            // parses to an empty object and is dropped by the kind check.
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (o.value("kind").toString() == "result")
                out << o;
        }
        return out;
    }
    QTemporaryDir dir;
    // Declared after dir and so destroyed before it: the server stops before its folder is
    // removed.
    std::unique_ptr<updatetest::HttpFake> server;
    QString resultFile, iniFile;
};

TEST_F(ReportServer, PostsTheDocumentAsSentAndMarksItReported)
{
    writeFile(resultFile, kUnreported);
    writeFile(iniFile, ("[Main]\nLogUrl=" + server->url("/Insert.aspx") + "\n").toUtf8());
    OnlineReport report(resultFile, iniFile);
    QSignalSpy posted(&report, &OnlineReport::posted);
    report.Send("zhang", "张三", "总部 1");
    // The spy waits for a signal that comes after this call, so the result has to arrive through
    // the event loop and not from within Send.
    ASSERT_TRUE(posted.wait(15000));
    EXPECT_TRUE(posted.at(0).at(0).toBool());
    const QList<QJsonObject> got = results();
    ASSERT_EQ(got.size(), 1);
    const QUrlQuery query(got[0].value("query").toString());
    EXPECT_EQ(query.queryItemValue("LoginName"), "zhang");
    // The raw query is compared as well, because the parsed value above would not show which
    // encoding was sent.
    EXPECT_EQ(got[0].value("query").toString(), "LoginName=zhang&DisplayName=%E5%BC%A0%E4%B8%89&ServerName=%E6%80%BB%E9%83%A8+1");
    EXPECT_EQ(got[0].value("type").toString(), "application/x-www-form-urlencoded");
    // The document travels base64 encoded in the form field XmlStr, and decoding it must give the
    // file's bytes back unchanged.
    EXPECT_EQ(QByteArray::fromBase64(got[0].value("form").toObject().value("XmlStr").toString().toLatin1()),
              kUnreported);
    EXPECT_TRUE(ReadOnlineXml(resultFile).isEmpty());

    // Reported once: a second report sends nothing.
    report.Send("zhang", "张三", "总部 1");
    // That nothing is sent can only be seen by giving a wrong post time to reach the log.
    QTest::qWait(300);
    EXPECT_EQ(results().size(), 1);
}

TEST_F(ReportServer, NothingLeavesWithoutAConfiguredAddressAndAFailedPostKeepsTheResult)
{
    writeFile(resultFile, kUnreported);
    writeFile(iniFile, "[Main]\n");
    OnlineReport report(resultFile, iniFile);
    QSignalSpy posted(&report, &OnlineReport::posted);
    report.Send("zhang", "", "");
    QTest::qWait(300);
    // Without an address there is no signal at all, not even one that says the post failed.
    EXPECT_EQ(posted.count(), 0);

    // The same report object picks up the rewritten file, so the address is not fixed when the
    // object is constructed.
    writeFile(iniFile, ("[Main]\nLogUrl=" + server->url("/nowhere") + "\n").toUtf8());
    report.Send("zhang", "", "");
    ASSERT_TRUE(posted.wait(15000));
    EXPECT_FALSE(posted.at(0).at(0).toBool());
    // The mark is untouched after a failed post, so a later Send can try again.
    EXPECT_FALSE(ReadOnlineXml(resultFile).isEmpty());
}

TEST(OnlineReportTest, WaitsWhileTheEngineRunsThenReports)
{
    QTemporaryDir dir;
    const QString engine = dir.path() + "/bin/Online";
    QDir().mkpath(dir.path() + "/bin");
    writeFile(engine, "engine");
    writeFile(dir.path() + "/other", "other");
    // A process table of our own: 12 runs another program, 34 runs the engine, "self" is no process number.
    const QString proc = dir.path() + "/proc";
    for (const char *pid : {"12", "34", "self"})
        QDir().mkpath(proc + "/" + pid);
    QFile::link(dir.path() + "/other", proc + "/12/exe");
    QFile::link(engine, proc + "/34/exe");
    // This link also points to the engine. Once the link of 34 is removed, it alone remains, and
    // the wait below ends only if names that are no numbers are ignored.
    QFile::link(engine, proc + "/self/exe");
    EXPECT_TRUE(IsProgramRunning(engine, proc));
    EXPECT_FALSE(IsProgramRunning(dir.path() + "/other2", proc));

    OnlineReport report(dir.path() + "/Online.xml", dir.path() + "/Online.ini");
    // Must come before WaitForEngine, so that the wait looks at this table and not at the system's
    // processes.
    report.SetProcRoot(proc);
    int reported = 0;
    report.WaitForEngine(engine, [&] { ++reported; });
    QTest::qWait(200);
    EXPECT_EQ(reported, 0);
    QFile::remove(proc + "/34/exe");
    ASSERT_TRUE(zamtest::waitFor([&] { return reported == 1; }, 5000));
    // Not running at all: at once.
    report.WaitForEngine(engine, [&] { ++reported; });
    // No event loop runs between the call and this check, so the callback was called from within
    // WaitForEngine.
    EXPECT_EQ(reported, 2);
}

} // namespace
