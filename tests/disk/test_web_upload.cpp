/*
 * Checks how TUpLoadFile judges a server's reply and how an upload reports its end. ParseVerdict
 * is tested on bare bodies; the other tests post a 3 MiB file to a scripted web server whose paths
 * answer in different ways. The fixture's post() gathers the completion callback into a Result,
 * and last() asks the server what the latest upload looked like. Both depend on the main thread's
 * event loop, which has to run during the waits.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "PyFake.h"
#include "client/upload/UpLoadFile.h"
#include "common/TestUtil.h"

using zam::upload::TUpLoadFile;
using zamtest::waitFor;

TEST(WebUploadVerdict, SuccessOnlyForTrueAsBooleanOrLowercaseText)
{
    const struct
    {
        QByteArray body;
        bool parsed;
        bool success;
    } cases[] = {
        {R"({"success":true})", true, true},
        {R"({"success":"true","reason":"r"})", true, true},
        {R"({"success":"TRUE"})", true, false},
        {R"({"success":false})", true, false},
        {R"({"reason":"x"})", true, false},
        {"not json", false, false},
        {"[1,2]", false, false},
        {"", false, false},
    };
    for (const auto &c : cases) {
        // Starting from the opposite value shows up a parse that returns true without setting
        // success.
        bool success = !c.success;
        QString reason;
        EXPECT_EQ(TUpLoadFile::ParseVerdict(c.body, success, reason), c.parsed) << c.body.constData();
        if (c.parsed)
            EXPECT_EQ(success, c.success) << c.body.constData();
    }
}

class WebUploadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        web = std::make_unique<zamtest::PyFake>("web_upload.py");
        ASSERT_TRUE(web->ok());
        data = QByteArray(3 * 1024 * 1024, 'z');
        // Overwrites each seventh byte with the low byte of its index, so the data is not one
        // repeated character.
        for (int i = 0; i < data.size(); i += 7)
            data[i] = char(i);
        file = dir.filePath("共享 doc.bin");
        ASSERT_TRUE(zamtest::writeFile(file, data));
    }

    struct Result
    {
        int calls = 0;
        bool success = false;
        QString reason, url, fileName;
        bool onMain = false;
    };

    Result post(const QString &path, const QString &fileName)
    {
        Result r;
        TUpLoadFile up;
        up.SetOnCompleted([&](const QString &u, const QString &f, bool ok, const QString &reason) {
            // The count is raised first and then carried into the new Result, so a second callback
            // is still counted though the other fields are replaced.
            ++r.calls;
            r = {r.calls, ok, reason, u, f, QThread::currentThread() == qApp->thread()};
        });
        up.Upload(QStringLiteral("http://127.0.0.1:%1%2").arg(web->port()).arg(path), fileName);
        // A timeout is not reported here; calls then stays 0 and the caller's check for one call
        // fails.
        waitFor([&] { return r.calls > 0; }, 20000);
        // Leaves time for a second completion to arrive, since the callers expect exactly one.
        QTest::qWait(50);
        return r;
    }

    QJsonObject last()
    {
        QNetworkAccessManager http;
        QNetworkReply *reply =
            http.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/last").arg(web->port()))));
        waitFor([&] { return reply->isFinished(); }, 10000);
        // A reply that is not a JSON object gives an empty object, so the caller's comparisons
        // fail.
        const QJsonObject o = QJsonDocument::fromJson(reply->readAll()).object();
        delete reply;
        return o;
    }

    std::unique_ptr<zamtest::PyFake> web;
    QTemporaryDir dir;
    QByteArray data;
    QString file;
};

TEST_F(WebUploadTest, SuccessInBothFormsPostsTheFileAsFieldFile)
{
    for (const char *path : {"/bool", "/text"}) {
        const Result r = post(path, file);
        EXPECT_EQ(r.calls, 1) << path;
        EXPECT_TRUE(r.success) << path;
        EXPECT_TRUE(r.onMain);
        EXPECT_EQ(r.fileName, file);
    }
    // The latest upload is the one to /text. The server sees the bare file name, while the
    // callback hands back the full path.
    const QJsonObject l = last();
    EXPECT_EQ(l.value("field").toString(), "file");
    EXPECT_EQ(l.value("filename").toString(), "共享 doc.bin");
    EXPECT_EQ(l.value("size").toInt(), data.size());
    EXPECT_EQ(l.value("md5").toString(),
              QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex()));
}

TEST_F(WebUploadTest, EveryFailureFormCompletesOnceWithFailure)
{
    const struct
    {
        const char *path;
        QString reason;
    } cases[] = {
        {"/upper", "no"}, {"/false", "磁盘已满"}, {"/nonjson", TUpLoadFile::invalidReplyText()}, {"/error", {}}};
    for (const auto &c : cases) {
        const Result r = post(c.path, file);
        EXPECT_EQ(r.calls, 1) << c.path;
        EXPECT_FALSE(r.success) << c.path;
        EXPECT_TRUE(r.onMain) << c.path;
        // An empty reason in the table means the wording is not fixed, but some text must still be
        // there.
        if (!c.reason.isEmpty())
            EXPECT_EQ(r.reason, c.reason) << c.path;
        else
            EXPECT_FALSE(r.reason.isEmpty()) << c.path;
    }
}

TEST_F(WebUploadTest, UnreachableServerAndMissingFileFail)
{
    Result r = post("/bool", dir.filePath("missing"));
    EXPECT_EQ(r.calls, 1);
    EXPECT_FALSE(r.success);
    TUpLoadFile up;
    int calls = 0;
    // Starts as true, so the final check needs the callback to have set it to false.
    bool ok = true;
    up.SetOnCompleted([&](const QString &, const QString &, bool s, const QString &) {
        ++calls;
        ok = s;
    });
    up.Upload("http://127.0.0.1:1/x", file);
    ASSERT_TRUE(waitFor([&] { return calls > 0; }, 20000));
    EXPECT_FALSE(ok);
}

TEST_F(WebUploadTest, ProgressReachesTheMainThread)
{
    TUpLoadFile up;
    bool done = false, offMain = false;
    qint64 lastPos = 0;
    up.SetOnProgress([&](qint64 pos, qint64, int, int) {
        lastPos = pos;
        // Or-ing keeps a single call from another thread visible even if later ones arrive on the
        // main thread.
        offMain |= QThread::currentThread() != qApp->thread();
    });
    up.SetOnCompleted([&](const QString &, const QString &, bool, const QString &) { done = true; });
    up.Upload(QStringLiteral("http://127.0.0.1:%1/bool").arg(web->port()), file);
    ASSERT_TRUE(waitFor([&] { return done; }, 20000));
    EXPECT_FALSE(offMain);
    EXPECT_GE(lastPos, 0);
}
