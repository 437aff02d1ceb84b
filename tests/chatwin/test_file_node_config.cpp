/*
 * Runs LoadFileNodeConfig over a table holding one well-formed file and eight broken variants.
 * Each row is written to a temporary directory, loaded, and compared with the expected outcome.
 * The values themselves are compared for the good row alone.
 */
#include "app/chat/FileNodeConfig.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zam::app;

TEST(FileNodeConfig, GoodFileAndEveryBrokenOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case
    {
        const char *what;
        QByteArray content; // empty: no file
        bool ok;
    } cases[] = {
        {"good", R"(<Config><OfflinefilesServer Address="files.example" Port="9100" PackageSize="8192"/></Config>)",
         true},
        {"missing", "", false},
        {"not xml", "<Config><Offline", false},
        {"no element", "<Config/>", false},
        {"no address", R"(<Config><OfflinefilesServer Port="9100" PackageSize="8192"/></Config>)", false},
        {"port text", R"(<Config><OfflinefilesServer Address="a" Port="x" PackageSize="8192"/></Config>)", false},
        {"port too big", R"(<Config><OfflinefilesServer Address="a" Port="70000" PackageSize="8192"/></Config>)",
         false},
        {"size zero", R"(<Config><OfflinefilesServer Address="a" Port="1" PackageSize="0"/></Config>)", false},
        {"size huge", R"(<Config><OfflinefilesServer Address="a" Port="1" PackageSize="999999999"/></Config>)", false},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each row has its own name (c1.xml, c2.xml and so on), so the "missing" row, c2.xml,
        // cannot pick up the file the row before it wrote.
        const QString path = dir.filePath(QStringLiteral("c%1.xml").arg(++n));
        if (!c.content.isEmpty()) {
            // f lives in this block only: its destructor flushes and closes the file before the
            // loader opens the same path.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        const auto r = LoadFileNodeConfig(path);
        // Config and Error are checked against the same flag, so a load gives either a config with
        // no error text, or an error text with no config.
        EXPECT_EQ(r.Config.has_value(), c.ok);
        EXPECT_EQ(r.Error.isEmpty(), c.ok);
        if (c.ok) {
            EXPECT_EQ(r.Config->Address, QStringLiteral("files.example"));
            EXPECT_EQ(r.Config->Port, 9100);
            EXPECT_EQ(r.Config->PackageSize, 8192);
        }
    }
}
