/*
 * Checks how Windows-style relative paths are mapped onto a root folder on a case-sensitive disk,
 * how the data root takes precedence over the asset root, and how login names become folder names.
 * Paths that would leave the root give an empty result.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "base/Paths.h"
#include "common/TestUtil.h"

using namespace zam;

TEST(Paths, WindowsStylePathsResolveWithoutRegardToCase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(zamtest::writeFile(dir.path() + "/XML/ClientConfig.XML", "<x/>"));
    EXPECT_EQ(paths::resolveUnder(dir.path(), "xml\\clientconfig.xml"), dir.path() + "/XML/ClientConfig.XML");
    EXPECT_EQ(paths::resolveUnder(dir.path(), ".\\XML\\"), dir.path() + "/XML");
    // Levels that do not exist keep their spelling.
    EXPECT_EQ(paths::resolveUnder(dir.path(), "xml\\New\\a.txt"), dir.path() + "/XML/New/a.txt");
}

TEST(Paths, NeverLeavesTheRoot)
{
    EXPECT_TRUE(paths::resolveUnder("/tmp/r", "..\\etc\\passwd").isEmpty());
    // Climbing is counted level by level: the first ".." undoes "a", the second would step above
    // the root.
    EXPECT_TRUE(paths::resolveUnder("/tmp/r", "a/../../b").isEmpty());
    EXPECT_TRUE(paths::resolveUnder("/tmp/r", "/etc/passwd").isEmpty());
    EXPECT_TRUE(paths::resolveUnder("/tmp/r", "C:\\Windows").isEmpty());
}

TEST(Paths, ReadablePathPrefersTheWritableCopy)
{
    QTemporaryDir assets, data;
    // Both roots are shared settings, so they must be set before readablePath is asked.
    paths::setAssetRoot(assets.path());
    paths::setDataRoot(data.path());
    ASSERT_TRUE(zamtest::writeFile(assets.path() + "/XML/a.xml", "asset"));
    EXPECT_EQ(paths::readablePath("XML\\A.xml"), assets.path() + "/XML/a.xml");
    // The same request now finds the copy in the data folder first.
    ASSERT_TRUE(zamtest::writeFile(data.path() + "/XML/a.xml", "data"));
    EXPECT_EQ(paths::readablePath("XML\\A.xml"), data.path() + "/XML/a.xml");
}

TEST(Paths, FolderNamesFromLoginsAreSanitised)
{
    const struct
    {
        const char *in;
        const char *out;
    } cases[] = {
        {"zhangsan", "zhangsan"}, {"..", "_"},       {".", "_"},          {"", "_"},
        {"a/b", "a_b"},           {"a\\b", "a_b"},   {"../x", "_._x"},     {".hidden", "_hidden"},
        {"x:y*?", "x_y__"},       {"name. ", "name"}, {"a\tb", "a_b"},
    };
    // "../x" becomes "_._x": the leading dot and the slash are replaced and the inner dot stays.
    // Trailing dots and spaces are dropped, and an empty name becomes "_".
    for (const auto &c : cases)
        EXPECT_EQ(paths::sanitizeFolderName(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    EXPECT_EQ(paths::sanitizeFolderName(QStringLiteral("张三")), QStringLiteral("张三"));
}
