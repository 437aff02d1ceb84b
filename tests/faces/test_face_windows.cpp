// The face windows and the capture window, offscreen, each saved as a screenshot for a look.

#include "FaceTestKit.h"
#include "common/FakeUserNotices.h"
#include "common/XServer.h"

#include "app/chat/faces/CopyScreenForm.h"
#include "app/chat/faces/CustomFacesManagerForm.h"
#include "app/chat/faces/FaceArea.h"
#include "app/chat/faces/FaceDialogs.h"
#include "app/chat/faces/FacePictures.h"
#include "app/chat/faces/SelFaceForm.h"

#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace zam::app::faces;
using zam::test::FacesArtifacts;
using zam::test::WritePicture;

namespace {

QPoint cellCentre(int cell)
{
    return PickerCellSquare(cell).center();
}

class FaceWindowsTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    zam::test::FakeFaceStore store;
    zam::test::FakeUserNotices notices;

    QString myFaces() const { return dir.filePath("MyFaces/"); }

    // `defaults` default faces, then `custom` own faces spread over the categories given.
    void fill(int defaults, int custom, const QStringList &categories)
    {
        QDir().mkpath(myFaces());
        store.book = {};
        for (int i = 0; i < defaults; ++i) {
            const QColor c = QColor::fromHsv((i * 37) % 360, 200, 230);
            store.book.Faces << TFaceEntry{
                QStringLiteral("默认%1").arg(i),
                QStringLiteral("/:%1").arg(i),
                WritePicture(dir.filePath(QStringLiteral("d%1.png").arg(i)), 24, 24, c, "png"),
                {},
                {}};
        }
        store.book.DefaultFaceCount = defaults;
        for (int i = 0; i < custom; ++i) {
            const QColor c = QColor::fromHsv((i * 53) % 360, 160, 200);
            const QString file =
                WritePicture(dir.filePath(QStringLiteral("MyFaces/c%1.JPG").arg(i)), 60, 40, c, "jpeg");
            store.book.Faces << TFaceEntry{
                QStringLiteral("我的%1").arg(i), i % 3 ? QString() : QStringLiteral("m%1").arg(i), file,
                FileMD5Hex(file), categories.isEmpty() ? UngroupedCategoryName : categories[i % categories.size()]};
        }
        store.book.FaceCategories = categories;
    }
};

} // namespace

TEST_F(FaceWindowsTest, PickerPagesCategoriesPreviewAndHint)
{
    fill(73, 5, {"未分组表情", "工作"});
    TSelFaceForm picker(store, {});
    EXPECT_EQ(picker.size(), QSize(388, 241));
    EXPECT_EQ(picker.Tabs(), (QStringList{"默认表情", "未分组表情", "工作"}));
    // 73 faces make two pages, the second with one face.
    EXPECT_EQ(picker.PageText(), QStringLiteral("1/2"));
    EXPECT_FALSE(picker.CanGoPrev());
    picker.GoLast();
    EXPECT_EQ(picker.PageText(), QStringLiteral("2/2"));
    EXPECT_EQ(picker.FaceAtCell(0), 72);
    EXPECT_EQ(picker.FaceAtCell(1), -1);
    picker.GoFirst();

    picker.show();
    // Left third: the preview goes right; right third: left; the middle keeps it where it is.
    picker.PointAt(cellCentre(1));
    EXPECT_TRUE(picker.PreviewShown());
    EXPECT_EQ(picker.PreviewPos().x(), picker.width() - 96);
    picker.PointAt(cellCentre(5));
    EXPECT_EQ(picker.PreviewPos().x(), picker.width() - 96);
    picker.PointAt(cellCentre(12 + 9));
    EXPECT_EQ(picker.PreviewPos().x(), 0);
    EXPECT_EQ(picker.PendingHint(), QStringLiteral("默认21 /:21"));
    picker.ShowHintNow();
    picker.grab().save(FacesArtifacts() + "/picker.png");

    // A face with neither name nor shortcut shows a preview and no hint; other tabs hint their own faces.
    picker.SelectTab(2);
    EXPECT_EQ(picker.PageText(), QStringLiteral("1/1"));
    picker.PointAt(cellCentre(0));
    EXPECT_EQ(picker.PendingHint(), QStringLiteral("我的1 "));
    picker.PointAt(cellCentre(1));
    EXPECT_TRUE(picker.PreviewShown());
    EXPECT_EQ(picker.PendingHint(), QStringLiteral("我的3 m3"));
    picker.LeaveGrid();
    EXPECT_FALSE(picker.PreviewShown());

    // A click hands the face on and hides the picker.
    QString pickedFile;
    int pickedIndex = -1;
    picker.SetTarget([&](const QString &f, int i) {
        pickedFile = f;
        pickedIndex = i;
    });
    picker.ClickAt(cellCentre(1));
    EXPECT_EQ(pickedIndex, 73 + 3);
    EXPECT_EQ(pickedFile, store.book.Faces[76].FileName);
    EXPECT_FALSE(picker.isVisible());
}

TEST_F(FaceWindowsTest, PickerWithAnEmptyCategory)
{
    fill(3, 0, {"空组"});
    TSelFaceForm picker(store, {});
    picker.SelectTab(1);
    EXPECT_EQ(picker.PageText(), QStringLiteral("0/0"));
    EXPECT_FALSE(picker.CanGoPrev());
    EXPECT_FALSE(picker.CanGoNext());
    picker.PointAt(cellCentre(0));
    EXPECT_FALSE(picker.PreviewShown());
    picker.SelectTab(0);
    EXPECT_EQ(picker.PageText(), QStringLiteral("1/1"));
}

TEST_F(FaceWindowsTest, ManagerListsDeletesAndKeepsUngroupedTidy)
{
    fill(12, 4, {"未分组表情"});
    QPointer<TCustomFacesManagerForm> manager =
        new TCustomFacesManagerForm(store, notices, {myFaces(), dir.filePath("ReceivedFaces/")}, {});
    // One category: all custom faces, no category selected.
    EXPECT_TRUE(manager->OnCustomPage());
    EXPECT_EQ(manager->SelectedCategory(), -1);
    EXPECT_EQ(manager->ShownFaces(), (QList<int>{12, 13, 14, 15}));
    EXPECT_FALSE(manager->ButtonEnabled("btDel"));
    manager->SelectRows({0});
    EXPECT_TRUE(manager->ButtonEnabled("btDel"));
    EXPECT_FALSE(manager->ButtonEnabled("btUp"));
    EXPECT_TRUE(manager->ButtonEnabled("btDown"));
    EXPECT_EQ(manager->PreviewFile(),
              PreviewCompanionName(store.book.Faces[12].FileName) == ShownPreviewPicture(store.book.Faces[12].FileName)
                  ? PreviewCompanionName(store.book.Faces[12].FileName)
                  : store.book.Faces[12].FileName);
    // Listing made the small companions that were missing.
    EXPECT_TRUE(QFileInfo::exists(SmallCompanionName(store.book.Faces[12].FileName)));
    manager->show();
    manager->grab().save(FacesArtifacts() + "/manager.png");

    // Down then delete all: the pictures go with the faces, and "未分组表情" with its last face.
    const QString first = store.book.Faces[12].FileName;
    manager->MoveDown();
    EXPECT_EQ(store.book.Faces[13].FileName, first);
    manager->SelectRows({0, 1, 2, 3});
    manager->DeleteFaces();
    EXPECT_EQ(store.book.Faces.size(), 12);
    EXPECT_TRUE(store.book.FaceCategories.isEmpty());
    EXPECT_TRUE(manager->CategoryNames().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_FALSE(QFileInfo::exists(SmallCompanionName(first)));

    // A face whose picture lies outside the faces folder leaves the list; its file is not ours to delete.
    const QString outside = WritePicture(dir.filePath("elsewhere.png"), 20, 20, Qt::red, "png");
    store.book.Faces << TFaceEntry{"x", {}, outside, FileMD5Hex(outside), UngroupedCategoryName};
    store.book.FaceCategories = {UngroupedCategoryName};
    manager->ShowCustomFaces();
    manager->SelectRows({0});
    manager->DeleteFaces();
    EXPECT_EQ(store.book.Faces.size(), 12);
    EXPECT_TRUE(QFileInfo::exists(outside));

    // The default faces page disables the face buttons.
    manager->ShowDefaultFaces();
    EXPECT_EQ(manager->ShownFaces().size(), 12);
    EXPECT_FALSE(manager->ButtonEnabled("btAdd"));
    delete manager;
}

TEST_F(FaceWindowsTest, ManagerCategoryCommandsAskAndRefuse)
{
    fill(2, 4, {"未分组表情", "ABC", "旅行"});
    QStringList answers;
    AskText ask = [&](const QString &caption, const QString &, const QString &preset, int maxLength) {
        EXPECT_EQ(maxLength, 20);
        Q_UNUSED(caption);
        Q_UNUSED(preset);
        return answers.isEmpty() ? std::optional<QString>() : std::optional<QString>(answers.takeFirst());
    };
    auto *manager = new TCustomFacesManagerForm(store, notices, {myFaces(), {}}, ask);
    // Several categories: the first is selected and its faces listed.
    EXPECT_EQ(manager->SelectedCategory(), 0);
    EXPECT_EQ(manager->ShownFaces(), (QList<int>{2, 5}));

    answers = {QStringLiteral("abc")};
    manager->AddCategoryAsked();
    EXPECT_EQ(notices.shown, QStringList{"提示: 指定的组已存在"});
    answers = {QStringLiteral("  新组  ")};
    manager->AddCategoryAsked();
    EXPECT_EQ(store.book.FaceCategories, (QStringList{"未分组表情", "ABC", "旅行", "新组"}));

    // "未分组表情" cannot be deleted.
    manager->SelectCategory(0);
    manager->DeleteCategoryAsked();
    EXPECT_EQ(notices.shown.last(), QStringLiteral("提示: 不能删除组 未分组表情，请删除或移动此组下的表情。"));
    // Another one is, after the question, with its faces filed as ungrouped.
    manager->SelectCategory(1);
    notices.answer = true;
    manager->DeleteCategoryAsked();
    EXPECT_EQ(notices.asked.last(), QStringLiteral("确认删除: 确定要删除组 ABC 吗？"));
    EXPECT_EQ(store.book.FaceCategories, (QStringList{"未分组表情", "旅行", "新组"}));
    EXPECT_EQ(store.book.Faces[3].Category, UngroupedCategoryName);
    // Categories never pass "未分组表情".
    manager->SelectCategory(1);
    manager->MoveCategoryUp();
    EXPECT_EQ(store.book.FaceCategories, (QStringList{"未分组表情", "旅行", "新组"}));
    manager->MoveCategoryDown();
    EXPECT_EQ(store.book.FaceCategories, (QStringList{"未分组表情", "新组", "旅行"}));
    delete manager;
}

TEST_F(FaceWindowsTest, AddDialogImportsAndRefusesWithTheRightTexts)
{
    fill(2, 0, {});
    const QString pic = WritePicture(dir.filePath("holiday_sunshine_beach.png"), 80, 60, Qt::darkCyan, "png");
    auto *add = new TAddFaceForm(store, notices, myFaces());
    EXPECT_FALSE(add->OkEnabled());
    add->SetFiles({pic});
    EXPECT_TRUE(add->OkEnabled());
    EXPECT_FALSE(add->MultiOptionsShown());
    // The name is cut to 20 characters, the shortcut taken from its first 8.
    EXPECT_EQ(add->FaceNameText(), QStringLiteral("holiday_sunshine_bea"));
    EXPECT_EQ(add->ShortCutText(), QStringLiteral("holiday_"));
    add->show();
    add->grab().save(FacesArtifacts() + "/add_face.png");
    add->SetShortCut(QStringLiteral("/:1"));
    EXPECT_FALSE(add->Ok());
    EXPECT_EQ(notices.shown, QStringList{"提示: 指定的表情快捷方式已存在"});
    add->SetShortCut(QStringLiteral("sun"));
    QPointer<TAddFaceForm> guard(add);
    EXPECT_TRUE(add->Ok());
    ASSERT_EQ(store.book.Faces.size(), 3);
    EXPECT_EQ(store.book.Faces[2].ShortCut, QStringLiteral("sun"));
    EXPECT_EQ(store.book.FaceCategories, QStringList{UngroupedCategoryName});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());

    // The same picture again is refused at once.
    auto *again = new TAddFaceForm(store, notices, myFaces());
    again->SetFiles({pic});
    again->SetShortCut(QString());
    EXPECT_FALSE(again->Ok());
    EXPECT_EQ(notices.shown.last(), QStringLiteral("提示: 此表情已存在"));

    // Several files: one message sums up what was left out.
    const QString other = WritePicture(dir.filePath("other.png"), 30, 30, Qt::red, "png");
    again->SetFiles({pic, other, dir.filePath("missing.png")});
    EXPECT_TRUE(again->MultiOptionsShown());
    EXPECT_TRUE(again->Ok());
    EXPECT_EQ(notices.shown.last(), QStringLiteral("忽略表情提示: 1 个表情已存在\r1 个图片文件无法识别\r"));
    EXPECT_EQ(store.book.Faces.size(), 4);
    EXPECT_EQ(store.book.Faces[3].Name, QStringLiteral("other"));
}

TEST_F(FaceWindowsTest, ModifyAndMoveDialogs)
{
    fill(2, 2, {"未分组表情"});
    auto *modify = new TModifyFaceForm(store, notices, 2);
    modify->SetShortCut(QStringLiteral(" /:0 "));
    EXPECT_FALSE(modify->Ok());
    EXPECT_EQ(notices.shown.last(), QStringLiteral("提示: 指定的表情快捷方式已存在"));
    // Its own shortcut is no conflict.
    modify->SetShortCut(QStringLiteral("m0"));
    modify->SetFaceName(QStringLiteral(" 新名字 "));
    EXPECT_TRUE(modify->Ok());
    EXPECT_EQ(store.book.Faces[2].Name, QStringLiteral("新名字"));

    auto *move = new TMoveFaceForm(store, QString());
    QString target;
    QObject::connect(move, &TMoveFaceForm::finished, [&](bool ok, const QString &t) {
        if (ok)
            target = t;
    });
    EXPECT_EQ(move->Target(), UngroupedCategoryName);
    move->SetTarget(QStringLiteral("旅行"));
    move->Ok();
    EXPECT_EQ(target, QStringLiteral("旅行"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(FaceWindowsTest, FaceAreaDropsThePickerWhenTheManagerOpens)
{
    fill(3, 1, {"未分组表情"});
    TFaceArea area(store, notices, {myFaces(), {}}, {}, {});
    QPointer<TSelFaceForm> picker = area.ShowPicker(QPoint(10, 10), {});
    ASSERT_TRUE(picker);
    // The picker's own manager button opens the manager and drops the picker.
    auto *button = picker->findChild<QToolButton *>(QStringLiteral("spbFaceManager"));
    ASSERT_TRUE(button);
    button->click();
    ASSERT_TRUE(area.Manager());
    EXPECT_TRUE(area.Manager()->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(picker.isNull());
    // The next use builds it again, with the faces as they are now.
    store.book.FaceCategories << QStringLiteral("新组");
    picker = area.ShowPicker(QPoint(10, 10), {});
    EXPECT_EQ(picker->Tabs(), (QStringList{"默认表情", "未分组表情", "新组"}));
}

TEST_F(FaceWindowsTest, CaptureTakesTheFrozenPictureToTheClipboardAndTheCaller)
{
    // A made-up desktop: a gradient with a window-like box, so the screenshot shows what is selected.
    QImage desktop(800, 600, QImage::Format_RGB32);
    {
        QPainter p(&desktop);
        QLinearGradient g(0, 0, 800, 600);
        g.setColorAt(0, QColor(40, 90, 160));
        g.setColorAt(1, QColor(200, 220, 240));
        p.fillRect(desktop.rect(), g);
        p.fillRect(QRect(150, 150, 300, 200), QColor(250, 250, 250));
        p.fillRect(QRect(150, 150, 300, 24), QColor(60, 120, 200));
        p.setPen(Qt::black);
        p.drawText(QRect(160, 190, 280, 40), Qt::AlignLeft, QStringLiteral("截图测试窗口"));
    }
    QImage captured;
    auto *form = new TCopyScreenForm(desktop, [&](const QImage &picture) { captured = picture; });
    QPointer<TCopyScreenForm> guard(form);
    form->show();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("截图助手"));
    form->Feed(SnapEvent::LeftDown, {140, 140});
    form->Feed(SnapEvent::Move, {460, 360});
    form->Feed(SnapEvent::LeftUp, {460, 360});
    form->Feed(SnapEvent::Move, {300, 250});
    form->grab().save(FacesArtifacts() + "/capture.png");
    // The desktop changing behind the window changes nothing: the picture was frozen.
    desktop.fill(Qt::black);
    form->Feed(SnapEvent::DoubleClick, {300, 250});
    ASSERT_FALSE(captured.isNull());
    EXPECT_EQ(captured.size(), QSize(320, 220));
    EXPECT_EQ(captured.pixelColor(20, 20), QColor(60, 120, 200));
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(320, 220));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());

    // Saved for the chat input: a JPEG named by 32 hexadecimal digits.
    const QString saved = SaveCapturedPicture(captured, dir.filePath("ReceivedFaces/"));
    EXPECT_TRUE(QFileInfo(saved).fileName().contains(QRegularExpression("^[0-9a-f]{32}\\.JPG$")));
    EXPECT_EQ(ReadPicture(saved).size(), QSize(320, 220));
}

TEST_F(FaceWindowsTest, CaptureKeepsOpenOnAnEmptySelectionAndClosesOnEsc)
{
    QImage desktop(200, 100, QImage::Format_RGB32);
    desktop.fill(Qt::gray);
    int calls = 0;
    bool cancelled = false;
    auto *form = new TCopyScreenForm(desktop, [&](const QImage &) { ++calls; });
    QObject::connect(form, &TCopyScreenForm::cancelled, [&] { cancelled = true; });
    QPointer<TCopyScreenForm> guard(form);
    form->show();
    form->Feed(SnapEvent::LeftDown, {50, 50});
    form->Feed(SnapEvent::LeftUp, {50, 50});
    form->Feed(SnapEvent::DoubleClick, {50, 50});
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(form->isVisible());
    // A right click drops the selection, a second one closes.
    form->Feed(SnapEvent::RightDown, {50, 50});
    EXPECT_FALSE(cancelled);
    form->Feed(SnapEvent::RightDown, {50, 50});
    EXPECT_TRUE(cancelled);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

// ---- the capture on a real X display --------------------------------------------------------------------------------

namespace {

bool onPrivateX()
{
    return qEnvironmentVariableIsSet("ZAM_FACES_ON_X");
}

// Runs until pred holds or about 10 s pass, serving events meanwhile.
bool waitFor(const std::function<bool()> &pred)
{
    QElapsedTimer clock;
    clock.start();
    while (!pred()) {
        if (clock.elapsed() > 10000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    return true;
}

} // namespace

// The part that needs a real screen: run by the test below in a second process of this program, on a private Xvfb.
TEST(FaceCaptureOnX, Child)
{
    if (!onPrivateX())
        GTEST_SKIP() << "runs only inside FaceCaptureOnX.FreezesTheRealScreen";
    const QColor mark(200, 40, 40);
    QWidget desk;
    desk.setWindowFlags(Qt::FramelessWindowHint);
    desk.setAutoFillBackground(true);
    QPalette pal = desk.palette();
    pal.setColor(QPalette::Window, mark);
    desk.setPalette(pal);
    desk.setGeometry(100, 80, 240, 160);
    desk.show();
    ASSERT_TRUE(waitFor([&] {
        const QImage screen = GrabDesktop();
        return !screen.isNull() && screen.pixelColor(200, 150) == mark;
    })) << "the window never reached the screen";

    QImage captured;
    QPointer<TCopyScreenForm> form = ShowCopyScreenForm([&](const QImage &p) { captured = p; });
    ASSERT_TRUE(form);
    // Frozen before the capture window showed: the marked window is in it, at its place.
    EXPECT_EQ(form->Frozen().pixelColor(200, 150), mark);
    // The window covers the screen; what the screen shows now is its darkened copy.
    ASSERT_TRUE(waitFor([&] {
        const QImage screen = GrabDesktop();
        return !screen.isNull() && screen.pixelColor(200, 150) != mark && screen.pixelColor(200, 150).red() > 0;
    })) << "the capture window never covered the screen";
    // Once the capture window is up the desktop changes behind it; the picture it takes does not.
    desk.hide();
    QTest::mousePress(form, Qt::LeftButton, {}, QPoint(90, 70));
    QTest::mouseMove(form, QPoint(250, 180));
    QTest::mouseRelease(form, Qt::LeftButton, {}, QPoint(250, 180));
    QTest::mouseMove(form, QPoint(200, 150));
    form->repaint();
    // Below the information box, which sits inside the selection when there is no room above it.
    const bool bright = waitFor([&] { return GrabDesktop().pixelColor(200, 172) == mark; });
    if (!bright)
        GrabDesktop().save(FacesArtifacts() + "/capture_xvfb_failed.png");
    ASSERT_TRUE(bright) << "the selection is not shown at full brightness: " << form->Snap().Bounds().x() << ","
                        << form->Snap().Bounds().width() << " " << form->geometry().x() << ","
                        << form->geometry().width() << " " << GrabDesktop().pixelColor(200, 172).name().toStdString();
    GrabDesktop().save(FacesArtifacts() + "/capture_xvfb.png");
    QTest::mouseDClick(form, Qt::LeftButton, {}, QPoint(200, 150));
    ASSERT_EQ(captured.size(), QSize(160, 110));
    EXPECT_EQ(captured.pixelColor(110, 80), mark);
    EXPECT_EQ(captured.pixelColor(2, 2), GrabDesktop().pixelColor(92, 72));
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(160, 110));
}

TEST(FaceCaptureOnX, FreezesTheRealScreen)
{
    if (onPrivateX())
        GTEST_SKIP();
    zamtest::XServer x(QStringLiteral("640x480x24"));
    if (x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", x.display);
    env.insert("ZAM_FACES_ON_X", "1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=FaceCaptureOnX.Child"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}
