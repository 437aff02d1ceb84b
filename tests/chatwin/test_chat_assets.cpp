// The pictures of the chat windows in assets are what tools/chatart draws: the tool runs into a temporary folder and
// every frame of every picture must match the committed one pixel for pixel, as Qt reads them.
#include "app/chat/FileMissionHtml.h"
#include "app/chat/MessageBlocks.h"
#include "common/TestUtil.h"

#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QList<QImage> frames(const QString &path)
{
    QImageReader reader(path);
    QList<QImage> out;
    for (;;) {
        QImage img = reader.read();
        if (img.isNull())
            break;
        out << img.convertToFormat(QImage::Format_ARGB32);
        if (!reader.jumpToNextImage() && reader.imageCount() <= out.size())
            break;
    }
    return out;
}

} // namespace

TEST(ChatAssets, CommittedPicturesMatchTheDrawingTool)
{
    if (!QFile::exists(QStringLiteral(ZAM_PYTHON)))
        GTEST_SKIP() << "no python3";
    QTemporaryDir dir;
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedChannels);
    tool.start(QStringLiteral(ZAM_PYTHON), {zamtest::sourceDir() + "/tools/chatart/draw_chat_pictures.py", dir.path()});
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitCode(), 0) << "python3-pil is listed in scripts/packages/assets.txt";

    const struct
    {
        const char *file;
        int frames;
        int side = 16;
    } pictures[] = {
        {"Images/action_paste.gif", 1},
        {"Images/File.gif", 1},
        {"Images/FileClose.gif", 1},
        {"Images/progress.gif", 8},
        {"Images/Share.bmp", 1},
        {"Images/Small/DefaultIcon.ico", 1},
        {"Images/Small/Team.ico", 1},
        {"Images/Small/SMS.ico", 1},
        {"Images/Small/SystemMessage.ico", 1},
        {"Images/Small/SNS.ico", 1},
        {"Images/Small/Camera.ico", 1},
        {"Images/Small/AddFriend.ico", 1},
        {"Images/Small/DefaultHeadImage_16.bmp", 1},
        {"Images/Small/Team.bmp", 1},
        {"Images/Small/SMS.bmp", 1},
        {"Images/Small/Leave.bmp", 1, 8},
        {"Images/SysMsg/SystemMessage.bmp", 1},
        {"Images/Search.bmp", 1},
        {"Images/OpenFolder.ico", 1},
        {"Images/CloseFolder.ico", 1},
    };
    for (const auto &p : pictures) {
        SCOPED_TRACE(p.file);
        const QList<QImage> fresh = frames(dir.filePath(p.file));
        const QList<QImage> committed = frames(zamtest::sourceDir() + "/assets/" + p.file);
        ASSERT_EQ(committed.size(), p.frames) << "run tools/chatart/draw_chat_pictures.py assets";
        ASSERT_EQ(fresh.size(), committed.size());
        for (int i = 0; i < fresh.size(); ++i) {
            EXPECT_EQ(committed[i].size(), QSize(p.side, p.side));
            EXPECT_TRUE(fresh[i] == committed[i]) << "frame " << i << " differs: run the tool again";
        }
        // Not a blank square: the drawing is there.
        const QImage &first = committed.first();
        QSet<QRgb> colours;
        for (int y = 0; y < first.height(); ++y)
            for (int x = 0; x < first.width(); ++x)
                colours.insert(first.pixel(x, y));
        EXPECT_GT(colours.size(), 4);
    }
}

// Every picture the chat view's HTML and its later updates point at is in the assets the program ships, so no block,
// panel or notice shows a broken picture.
TEST(ChatAssets, PicturesTheChatViewRefersToAreShipped)
{
    namespace fh = zam::app::filehtml;
    zam::app::TMessageBlockInput in;
    in.SenderLogin = "lisi";
    in.SenderName = "李四";
    in.Body = "你好";
    in.Time = QDateTime::currentDateTime();
    zam::app::TMessageBlockContext ctx;
    ctx.BlockId = "1";
    ctx.OwnLogin = "me";
    ctx.ContactLogin = "lisi";
    ctx.Now = in.Time;
    const QString html = zam::app::MessageBlockHtml(in, ctx) +
                         zam::app::TeamShareHtml("李四", "<TeamShare>a.txt</TeamShare>", false) +
                         fh::PanelHtml("1", true, "李四", "a.txt", 10, {}) + fh::ReceivedNotice("李四", "/tmp/a.txt") +
                         fh::SentNotice("/tmp/a.txt") + fh::FailedNotice("a.txt") + fh::FolderNotice("x", false) +
                         fh::FolderNotice("x", true);
    QSet<QString> pictures;
    const QRegularExpression src(QStringLiteral("src=\"(Images/[^\"]+)\""));
    for (auto it = src.globalMatch(html); it.hasNext();)
        pictures.insert(QUrl::fromPercentEncoding(it.next().captured(1).toUtf8()));
    // Set later on a panel's picture by the file missions.
    pictures.insert("Images/FileClose.gif");
    EXPECT_TRUE(pictures.contains("Images/File.gif"));
    for (const QString &p : pictures) {
        SCOPED_TRACE(p.toStdString());
        EXPECT_FALSE(QImage(zamtest::sourceDir() + "/assets/" + p).isNull());
    }
}
