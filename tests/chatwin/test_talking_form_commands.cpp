// The chat window's menus and buttons offscreen over fake hosts: the conversation saved as HTML and text, the print
// preview, the font, the send keys, the window colour and background kept per contact across windows, the shake
// with its refusals, notice and tremble, the background picker, the side boxes and the floating video window.
// Screens of the menus, the side boxes and each colour go to ${build}/artifacts/chatcmds.
#include "../web/WebFake.h"
#include "FakeChatCommands.h"
#include "FakeChatHost.h"
#include "WebEngineSetup.h"
#include "app/chat/CameraSettingsDialog.h"
#include "app/chat/ChatCommands.h"
#include "app/chat/ChatHtml.h"
#include "app/chat/ChatPickers.h"
#include "app/chat/TalkingForm.h"
#include "app/chat/TalkingFormAdvertisement.h"
#include "app/chat/faces/CopyScreenForm.h"
#include "base/Paths.h"
#include "common/TestUtil.h"
#include "controls/richedit/ZamtrelRichEdit.h"
#include "controls/web/WebBrowserWithUI.h"
#include "gfx/FontText.h"
#include "gfx/VclColors.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QSlider>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace zam;
using namespace zam::app;

namespace {

QString shots()
{
    const QByteArray build = qgetenv("ZAM_BUILD_DIR");
    const QString dir = (build.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(build)) + "/artifacts/chatcmds";
    QDir().mkpath(dir);
    return dir;
}

QString readGb18030(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringDecoder d(ConversationEncoding);
    return d.decode(f.readAll());
}

struct CommandsFixture : ::testing::Test
{
    FakeChatHost host;
    FakeChatCommands commands;
    QTemporaryDir userFolder;
    std::unique_ptr<TTalkingForm> form;

    void SetUp() override
    {
        ASSERT_TRUE(chatwintest::kEngineReady);
        host.users.insert("lisi", TChatUserFacts{"lisi", "李四", 1, {}, {}, false, {}});
        host.commands = &commands;
        commands.userFolder = userFolder.path();
    }
    TTalkingForm &open(const QString &id = "lisi", bool team = false)
    {
        form = std::make_unique<TTalkingForm>(host, TOpenRequest{team, id, &host});
        form->resize(804, 585);
        form->show();
        QCoreApplication::processEvents();
        return *form;
    }
    TTalkingFormCommands &ui() { return form->CommandsUi(); }
    bool waitReady()
    {
        return zamtest::waitFor([&] { return form->IsWebBrowserReady(); }, 60000);
    }
    QString eval(const QString &js)
    {
        QVariant result;
        bool done = false;
        form->Browser().RunWithArguments(js, {}, [&](const QVariant &v) {
            result = v;
            done = true;
        });
        EXPECT_TRUE(zamtest::waitFor([&] { return done; }, 30000));
        return result.toString();
    }
    void shot(QWidget &w, const QString &name)
    {
        QCoreApplication::processEvents();
        EXPECT_TRUE(w.grab().save(shots() + "/" + name));
    }
};

} // namespace

TEST_F(CommandsFixture, MenusHoldThePartsCommandsInOrder)
{
    open();
    QMenuBar *bar = ui().MenuBar();
    ASSERT_TRUE(bar);
    QStringList titles;
    for (QAction *a : bar->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{"文件(&F)", "编辑(&E)", "工具(&T)", "帮助(&H)"}));
    QStringList file;
    for (QAction *a : bar->actions().first()->menu()->actions())
        file << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(file, (QStringList{"打开消息历史记录(&H)...", "打开接收文件夹(&R)", "-", "另存为HTML文件(&T)...",
                                 "另存为文本文件(&S)...", "-", "页面设置(&U)...", "打印(&P)...", "打印预览(&V)...", "-",
                                 "关闭(&C)"}));
    EXPECT_EQ(ui().Action("actPrint")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));

    // The send keys: exactly one ticked, and the option follows the last choice.
    ui().Action("actCtrlEnter")->trigger();
    EXPECT_TRUE(ui().Action("actCtrlEnter")->isChecked());
    EXPECT_FALSE(ui().Action("actEnter")->isChecked());
    EXPECT_EQ(commands.ctrlEnter, true);
    ui().Action("actEnter")->trigger();
    EXPECT_FALSE(ui().Action("actCtrlEnter")->isChecked());
    EXPECT_EQ(commands.ctrlEnter, false);

    // The tools menu's options entry opens the options dialog; the history button the contact's history.
    ui().Action("actOptions")->trigger();
    form->findChild<QToolButton *>("spbHistroyMessage")->click();
    EXPECT_EQ(commands.calls,
              (QStringList{QStringLiteral("main:%1").arg(int(TMainCommand::Options)), "history:Ulisi"}));
    // The destination line opens the contact's information.
    QTest::mouseClick(&form->Destination(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(commands.calls.last(), "user:lisi");

    // The view's menu: the picture entries only over a received picture, copy only with a selection or a picture.
    ui().PrepareViewMenu({}, false);
    EXPECT_FALSE(ui().Action("actSaveImgAs")->isVisible());
    EXPECT_FALSE(ui().Action("miCopyFromIE")->isEnabled());
    EXPECT_FALSE(ui().Action("miSaveToWeb")->isEnabled());
    ui().PrepareViewMenu("/tmp/0123456789abcdef.jpg", false);
    EXPECT_TRUE(ui().Action("actSaveImgAs")->isVisible());
    EXPECT_TRUE(ui().Action("miCopyFromIE")->isEnabled());
    // A received picture goes to the add-face dialog named after its file, the shortcut cut to 8 characters.
    ui().Action("actAddImageToCustomFaces")->trigger();
    EXPECT_EQ(commands.calls.last(), "face:/tmp/0123456789abcdef.jpg|0123456789abcdef|01234567");
    ui().PrepareViewMenu(paths::assetPath("Faces/1.gif"), true);
    EXPECT_FALSE(ui().Action("actSaveImgAs")->isVisible()) << "a built-in face is not saved";
    EXPECT_TRUE(ui().Action("miSaveToWeb")->isEnabled());

    for (QAction *menu : bar->actions()) {
        menu->menu()->popup(form->mapToGlobal(QPoint(10, 30)));
        shot(*menu->menu(), QStringLiteral("menu-%1.png").arg(bar->actions().indexOf(menu)));
        menu->menu()->hide();
    }
    ui().PrepareViewMenu("/tmp/received.jpg", true);
    ui().ViewMenu()->popup(form->mapToGlobal(QPoint(200, 200)));
    shot(*ui().ViewMenu(), "menu-view.png");
    ui().ViewMenu()->hide();

    // The input box's menu: cut and copy only over a selection.
    form->Input().setPlainText("abc");
    emit form->Input().customContextMenuRequested(QPoint(5, 5));
    ASSERT_TRUE(ui().InputMenu()->isVisible());
    EXPECT_FALSE(ui().Action("EditCut")->isEnabled());
    shot(*ui().InputMenu(), "menu-input.png");
    ui().InputMenu()->hide();
    EXPECT_TRUE(ui().Action("EditCut")->isEnabled());
}

TEST_F(CommandsFixture, AlwaysOnTopChangesEveryChatWindow)
{
    open();
    host.users.insert("wangwu", TChatUserFacts{"wangwu", "王五", 1, {}, {}, false, {}});
    TTalkingForm other(host, TOpenRequest{false, "wangwu", &host});
    other.show();
    ui().Action("actAlwayOnTop")->trigger();
    EXPECT_EQ(commands.alwaysOnTop, true);
    for (TTalkingForm *f : {form.get(), &other}) {
        EXPECT_TRUE(f->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_TRUE(f->CommandsUi().Action("actAlwayOnTop")->isChecked());
        EXPECT_TRUE(f->isVisible());
    }
    other.CommandsUi().Action("actAlwayOnTop")->trigger();
    EXPECT_EQ(commands.alwaysOnTop, false);
    EXPECT_FALSE(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(ui().Action("actAlwayOnTop")->isChecked());
}

TEST_F(CommandsFixture, TheConversationIsSavedAsHtmlAndTextEscapedOnceAndWhole)
{
    open();
    ASSERT_TRUE(waitReady());
    // A block as the view holds it: the user's "<b>" is text in it.
    form->View().AppendHtml("<div id=\"m1\">" + html::Text("李四: <b>粗</b> & 😀 第二行\n完") + "</div>");
    QTemporaryDir out;
    QMap<bool, QString> suggested;
    ui().ChooseSaveFile = [&](const QString &name, bool html) {
        suggested[html] = name;
        return out.filePath(html ? "chat.Html" : "chat.txt");
    };
    QStringList saved;
    ui().Saved = [&](const QString &file, const std::optional<QString> &error) {
        EXPECT_FALSE(error);
        saved << file;
    };
    ui().SaveConversation(true);
    ui().SaveConversation(false);
    ASSERT_TRUE(zamtest::waitFor([&] { return saved.size() == 2; }, 30000));
    const QString date = QDate::currentDate().toString("yyyy-MM-dd");
    EXPECT_EQ(suggested[true], form->windowTitle() + "_" + date + ".Html");
    EXPECT_EQ(suggested[false], form->windowTitle() + "_" + date + ".txt");

    const QString page = readGb18030(out.filePath("chat.Html"));
    EXPECT_TRUE(page.contains("李四: &lt;b&gt;粗&lt;/b&gt; &amp; 😀")) << page.toStdString();
    EXPECT_FALSE(page.contains("&amp;lt;")) << page.toStdString();
    EXPECT_TRUE(page.trimmed().endsWith("</html>"));
    const QString text = readGb18030(out.filePath("chat.txt"));
    EXPECT_TRUE(text.contains("李四: <b>粗</b> & 😀 第二行\r\n完")) << text.toStdString();
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), 2) << "no partial files stay";

    // An unwritable place is told, and nothing is reported as saved.
    ui().ChooseSaveFile = [&](const QString &, bool) { return out.filePath("missing/chat.txt"); };
    std::optional<QString> failure;
    bool reported = false;
    ui().Saved = [&](const QString &, const std::optional<QString> &error) {
        failure = error;
        reported = true;
    };
    ui().SaveConversation(false);
    ASSERT_TRUE(zamtest::waitFor([&] { return reported; }, 30000));
    EXPECT_TRUE(failure);
    EXPECT_TRUE(host.informed.last().contains("chat.txt"));
}

TEST_F(CommandsFixture, PrintPreviewShowsTheConversationsPages)
{
    open();
    ASSERT_TRUE(waitReady());
    form->View().AppendHtml("<div>" + html::Text("预览的内容") + "</div>");
    int pages = -1;
    ui().RunPreview = [&](QWidget *dialog) {
        auto *preview = dialog->findChild<QPrintPreviewWidget *>();
        ASSERT_TRUE(preview);
        dialog->show();
        preview->updatePreview();
        QCoreApplication::processEvents();
        pages = preview->pageCount();
        shot(*dialog, "print-preview.png");
        dialog->hide();
    };
    ui().PrintPreview();
    ASSERT_TRUE(zamtest::waitFor([&] { return pages >= 0; }, 30000));
    EXPECT_GE(pages, 1);
}

TEST_F(CommandsFixture, AChosenFontIsStoredAndGoesWithTheNextMessage)
{
    host.ownUser = TChatUserFacts{"zhangsan", "张三", 1, {}, {}, false, {}};
    open();
    QFont chosen(QStringLiteral("DejaVu Serif"));
    chosen.setPointSize(14);
    chosen.setBold(true);
    ui().ChooseFont = [&](const QFont &) { return std::optional(chosen); };
    form->findChild<QToolButton *>("spbFont")->click();
    ASSERT_FALSE(commands.inputFont.isEmpty());
    QFont back;
    QColor colour;
    StringToFont(commands.inputFont, back, colour, true);
    EXPECT_EQ(back.family(), "DejaVu Serif");
    EXPECT_EQ(back.pointSize(), 14);
    EXPECT_TRUE(back.bold());
    form->Input().setPlainText("字体");
    form->SendButton().click();
    ASSERT_FALSE(host.sent.isEmpty());
    EXPECT_EQ(host.sent.last().font, commands.inputFont);
    // Cancelled: nothing changes.
    ui().ChooseFont = [](const QFont &) { return std::optional<QFont>(); };
    const QString before = commands.inputFont;
    ui().ChangeFont();
    EXPECT_EQ(commands.inputFont, before);
}

TEST_F(CommandsFixture, ColourAndBackgroundStayWithTheContactInItsNextWindow)
{
    open();
    EXPECT_EQ(ui().UIColor(), commands.mainColor);
    EXPECT_FALSE(ui().HasOwnColor());
    shot(*form, "colour-main.png");
    const QList<TColor> colours = {TColor(0x0000C0), TColor(0x00A000), TColor(0xA00080)};
    for (TColor c : colours) {
        ui().ChooseColor(c);
        shot(*form, QStringLiteral("colour-%1.png").arg(qulonglong(c), 6, 16, QLatin1Char('0')));
    }
    EXPECT_TRUE(ui().HasOwnColor());
    // The main window's colour change passes this window by.
    ui().MainColorChanged(TColor(0x123456));
    EXPECT_EQ(ui().UIColor(), colours.last());
    const QString back = paths::assetPath("Back/2.jpg");
    ASSERT_TRUE(QFileInfo::exists(back));
    ui().SetBackgroundImage(back);
    form.reset();

    open();
    ASSERT_TRUE(waitReady());
    EXPECT_EQ(ui().UIColor(), colours.last());
    EXPECT_TRUE(ui().HasOwnColor());
    EXPECT_EQ(ui().BackgroundImage(), back);
    EXPECT_TRUE(eval("return document.body.style.backgroundImage;").contains("Back/2.jpg"));
    shot(*form, "background.png");
    // Another contact keeps the main colour.
    host.users.insert("wangwu", TChatUserFacts{"wangwu", "王五", 1, {}, {}, false, {}});
    TTalkingForm other(host, TOpenRequest{false, "wangwu", &host});
    EXPECT_EQ(other.CommandsUi().UIColor(), commands.mainColor);
    EXPECT_TRUE(other.CommandsUi().BackgroundImage().isEmpty());

    // A background deleted from disk is dropped at the next opening.
    QTemporaryDir pictures;
    const QString gone = pictures.filePath("gone.jpg");
    ASSERT_TRUE(QFile::copy(back, gone));
    ui().SetBackgroundImage(gone);
    QFile::remove(gone);
    form.reset();
    open();
    EXPECT_TRUE(ui().BackgroundImage().isEmpty());

    // The colour menu: the custom colours, the current one ticked and disabled, then "更多颜色".
    QColorDialog::setCustomColor(0, QColor(0x20, 0x60, 0x20));
    QColorDialog::setCustomColor(1, TColorToQColor(colours.last()));
    ui().ColorMenu()->popup(form->mapToGlobal(QPoint(100, 400)));
    QCoreApplication::processEvents();
    QStringList items;
    for (QAction *a : ui().ColorMenu()->actions())
        items << (a->isSeparator() ? "-" : a->text() + (a->isChecked() ? "*" : "") + (a->isEnabled() ? "" : "!"));
    EXPECT_EQ(items, (QStringList{"颜色0", "颜色1*!", "-", "更多颜色(&O)..."}));
    shot(*ui().ColorMenu(), "menu-colours.png");
    ui().ColorMenu()->hide();
}

TEST_F(CommandsFixture, ShakesAreRefusedTooOftenAndToOfflineContactsAndTremble)
{
    open();
    ASSERT_TRUE(waitReady());
    const QPoint origin = form->pos();
    QList<QPoint> steps;
    ui().OnShakeStep = [&](const QPoint &p) { steps << p; };
    host.now = 5000;
    ui().SendShake();
    EXPECT_EQ(commands.shakes, QStringList{"lisi"});
    ASSERT_TRUE(zamtest::waitFor([&] { return steps.size() == 26 && form->pos() == origin; }, 10000));
    EXPECT_EQ(steps.first(), origin + QPoint(12, 0));
    host.now += 149999;
    ui().SendShake();
    EXPECT_EQ(commands.shakes.size(), 1);
    EXPECT_TRUE(host.informed.last().endsWith(ShakeTooOftenText));
    host.now += 1;
    host.users["lisi"].State = 5;
    ui().SendShake();
    EXPECT_TRUE(host.informed.last().endsWith(ShakeOfflineText));
    // Not logged in: told, and the next try is not held back.
    host.users["lisi"].State = 1;
    commands.loggedIn = false;
    ui().SendShake();
    EXPECT_TRUE(host.informed.last().endsWith("必须先登录"));
    commands.loggedIn = true;
    ui().SendShake();
    EXPECT_EQ(commands.shakes.size(), 2);
    // A received one: the notice names the contact.
    EXPECT_TRUE(form->ReceivedShake(host.now + 1));
    ASSERT_TRUE(zamtest::waitFor(
        [&] { return eval("return document.body.innerText;").contains("李四 给您 发送了一个闪屏震动。"); }, 10000));
    EXPECT_TRUE(eval("return document.body.innerText;").contains("您给 李四 发送了一个闪屏震动。"));
}

TEST_F(CommandsFixture, TheBackgroundPickerSetsTheBackgroundAndClosesItself)
{
    open();
    ui().ShowBackgroundPicker();
    auto *picker = qobject_cast<TSelBackForm *>(QApplication::activePopupWidget());
    ASSERT_TRUE(picker);
    shot(*picker, "background-picker.png");
    const QPointer<TSelBackForm> alive(picker);
    picker->ChooseCustomPicture = [] { return QString(); };
    picker->Click(8);
    EXPECT_TRUE(alive) << "a cancelled custom choice leaves the picker open";
    picker->Click(3);
    EXPECT_EQ(ui().BackgroundImage(), paths::assetPath("Back/3.jpg"));
    EXPECT_TRUE(zamtest::waitFor([&] { return !alive; }, 5000));
    ui().ShowBackgroundPicker();
    picker = qobject_cast<TSelBackForm *>(QApplication::activePopupWidget());
    ASSERT_TRUE(picker);
    picker->Click(7);
    EXPECT_TRUE(ui().BackgroundImage().isEmpty());
}

TEST_F(CommandsFixture, SideBoxesWidenForTheCardAndTheVideoGoesToItsOwnWindow)
{
    commands.card = TUserCardInfo{"李四", "研发部", "工程师", "泽姆特尔", "010-1234", "13800000000", "lisi@z.cn", {}};
    open();
    EXPECT_EQ(ui().YourPage(), 1);
    EXPECT_EQ(ui().MyPage(), 0);
    EXPECT_EQ(ui().SidePanel()->width(), 200);
    ui().ShowYourPage(0);
    EXPECT_EQ(ui().SidePanel()->width(), 114);
    ui().ShowMyPage(1);
    EXPECT_EQ(ui().SidePanel()->width(), 200);
    shot(*form, "side-boxes.png");
    ui().ShowMyPage(0);
    EXPECT_EQ(ui().SidePanel()->width(), 114);
    ui().ShowYourPage(1);
    ui().YourOptionsMenu()->popup(form->mapToGlobal(QPoint(600, 200)));
    shot(*ui().YourOptionsMenu(), "menu-your-options.png");
    ui().YourOptionsMenu()->hide();
    // The main window's own states head the own menu, once however often it opens.
    QMenu states;
    states.addAction("在线");
    states.addAction("离开");
    commands.stateMenu = &states;
    for (int i = 0; i < 2; ++i) {
        ui().MyOptionsMenu()->popup(form->mapToGlobal(QPoint(600, 400)));
        QStringList items;
        for (QAction *a : ui().MyOptionsMenu()->actions())
            items << (a->isSeparator() ? "-" : a->text());
        EXPECT_EQ(items.mid(0, 4), (QStringList{"在线", "离开", "-", "个人设置(&P)..."}));
        EXPECT_EQ(items.count("在线"), 1);
        if (i == 1)
            shot(*ui().MyOptionsMenu(), "menu-my-options.png");
        ui().MyOptionsMenu()->hide();
    }
    commands.stateMenu = nullptr;

    QImage frame(176, 144, QImage::Format_RGB32);
    frame.fill(Qt::red);
    ui().ShowReceivedVideoImage(frame);
    EXPECT_EQ(ui().YourPage(), 2);
    EXPECT_TRUE(ui().Action("miShowVideoForm")->isVisible());
    ui().Action("miShowVideoForm")->trigger();
    ASSERT_TRUE(ui().VideoForm());
    EXPECT_EQ(ui().YourPage(), 0);
    frame.fill(Qt::blue);
    ui().ShowReceivedVideoImage(frame);
    EXPECT_EQ(ui().VideoForm()->Picture().pixmap().toImage().pixel(5, 5), QColor(Qt::blue).rgb());
    ui().VideoForm()->close();
    EXPECT_FALSE(ui().VideoForm());
    EXPECT_EQ(ui().YourPage(), 2);
    EXPECT_FALSE(ui().Action("miShowVideoForm")->isChecked());
}

TEST_F(CommandsFixture, ATeamWindowKeepsItsColourUnderTheTeamAndHasNoShakeOrContactBoxes)
{
    host.teams.insert("1001", TChatTeamFacts{"1001", "研发群", {}, "公告", false});
    open("1001", true);
    EXPECT_FALSE(form->findChild<QToolButton *>("spbShakeWindow")->isVisible());
    EXPECT_FALSE(ui().YourOptionsMenu());
    ui().ChooseColor(TColor(0x00A000));
    shot(*form, "team-colour.png");
    EXPECT_EQ(ReadChatSetting(userFolder.path(), WindowColorsFile, "T1001", WindowColorAttribute), "40960");
    // The destination line opens the team's details.
    QTest::mouseClick(&form->Destination(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(commands.calls.last(), "team:1001");
    form.reset();
    open("1001", true);
    EXPECT_EQ(ui().UIColor(), TColor(0x00A000));
    // The contact with the same id keeps its own.
    host.users.insert("1001", TChatUserFacts{"1001", "一零零一", 1, {}, {}, false, {}});
    form.reset();
    open("1001", false);
    EXPECT_EQ(ui().UIColor(), commands.mainColor);
}

namespace {

// The screen capture of the program: notes whether the chat window stood on the screen when the desktop was frozen,
// and opens a capture window as the program's does.
struct CaptureTools : zam::app::ITalkingFormFaces
{
    void ShowPicker(TTalkingForm &, const QPoint &) override {}
    bool InsertPicture(TTalkingForm &, const QString &) override { return true; }
    bool Paste(TTalkingForm &) override { return false; }
    void Capture(TTalkingForm &form) override
    {
        windowShownAtCapture = form.isVisible();
        ++captures;
        QImage desktop(64, 48, QImage::Format_RGB32);
        desktop.fill(Qt::gray);
        capture = new faces::TCopyScreenForm(desktop);
        capture->show();
    }
    std::optional<bool> windowShownAtCapture;
    int captures = 0;
    QPointer<faces::TCopyScreenForm> capture;
};

// A picture file of its own colour.
QString pictureFile(const QString &folder, const QString &name, QColor colour)
{
    QImage image(24, 24, QImage::Format_RGB32);
    image.fill(colour);
    const QString file = folder + "/" + name;
    EXPECT_TRUE(image.save(file, "PNG"));
    return file;
}

// The middle of the picture at position `at` of the input box, in the box's viewport.
QPoint facePoint(TZamtrelRichEdit &input, int at)
{
    QTextCursor c(input.document());
    c.setPosition(at);
    const QRect before = input.cursorRect(c);
    c.setPosition(at + 1);
    const QRect after = input.cursorRect(c);
    return QPoint((before.left() + after.left()) / 2, before.center().y());
}

QStringList visibleItems(QMenu *menu)
{
    QStringList items;
    for (QAction *a : menu->actions())
        if (a->isVisible())
            items << (a->isSeparator() ? "-" : a->text());
    return items;
}

} // namespace

// Right-clicked, a picture of the input box has the picture menu: its copy gives the picture's file as an img
// element, its save copies the file, and adding it to the faces is refused for a built-in face. Text has the plain
// menu.
TEST_F(CommandsFixture, APictureInTheInputBoxHasThePictureMenu)
{
    QTemporaryDir dir;
    const QString builtIn = pictureFile(dir.path(), "smile.png", Qt::yellow);
    const QString received = pictureFile(dir.path(), "0123456789abcdef0123456789abcdef.PNG", Qt::green);
    host.inputFaces.insert(3, TInputFace{"/微笑", builtIn});
    host.inputFaces.insert(10000, TInputFace{"[IMG:0123456789abcdef0123456789abcdef]", received});
    open();
    TZamtrelRichEdit &input = form->Input();
    input.insertPlainText("看图 ");
    input.InsertFace(builtIn, 3);
    input.insertPlainText(" 和 ");
    input.InsertFace(received, 10000);
    QCoreApplication::processEvents();

    struct Case
    {
        int position;
        int face;
    };
    for (const Case &c : {Case{3, 3}, Case{7, 10000}, Case{0, -1}, Case{5, -1}})
        EXPECT_EQ(ui().InputFaceAt(facePoint(input, c.position)), c.face) << "at " << c.position;

    // The picture's own menu, in the Part's order.
    emit input.customContextMenuRequested(facePoint(input, 7));
    ASSERT_TRUE(ui().InputPictureMenu()->isVisible());
    EXPECT_EQ(visibleItems(ui().InputPictureMenu()),
              (QStringList{"剪切(&T)\tCtrl+X", "复制图片(&C)\tCtrl+C", "图片另存为(&S)...", "添加为自定义表情(&F)...",
                           "-", "更改字体(&F)...", "-", "按 Enter 键发送消息(&E)", "按 Ctrl + Enter 键发送消息(&R)"}));
    EXPECT_FALSE(ui().InputMenu()->isVisible());
    shot(*ui().InputPictureMenu(), "menu-input-picture.png");
    ui().InputPictureMenu()->hide();

    ui().Action("miCopyImage")->trigger();
    const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->html(), "<img src=\"" + QUrl::fromLocalFile(received).toString() + "\">");
    EXPECT_FALSE(copied->hasText()) << "no plain text";

    QString proposed;
    const QString target = dir.path() + "/saved.png";
    ui().ChooseSaveFile = [&](const QString &suggested, bool) {
        proposed = suggested;
        return target;
    };
    ui().Action("actSaveImgAs")->trigger();
    EXPECT_EQ(proposed, "0123456789abcdef0123456789abcdef.PNG");
    QFile a(received), b(target);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());

    ui().Action("actAddImageToCustomFaces")->trigger();
    EXPECT_TRUE(commands.calls.contains("face:" + received + "|0123456789abcdef0123456789abcdef|01234567"))
        << commands.calls.join(", ").toStdString();

    // A built-in face is in the face list already.
    commands.calls.clear();
    ASSERT_TRUE(ui().PrepareInputPictureMenu(3));
    ui().Action("actAddImageToCustomFaces")->trigger();
    EXPECT_EQ(host.informed.value(0), "提示:些图片已经在表情列表中!");
    EXPECT_TRUE(commands.calls.isEmpty()) << "no face dialog";

    // Plain text: the input box's menu.
    emit input.customContextMenuRequested(facePoint(input, 0));
    EXPECT_TRUE(ui().InputMenu()->isVisible());
    EXPECT_FALSE(ui().InputPictureMenu()->isVisible());
    ui().InputMenu()->hide();
    // The view's menu takes its own picture again afterwards.
    ui().PrepareViewMenu(QString(), true);
    EXPECT_FALSE(ui().Action("actSaveImgAs")->isVisible());
}

// With "截屏时隐藏当前窗口" the window leaves the screen before the desktop is frozen, the main window goes to the
// tray, and the window comes back when the capture window goes; without it the window stays.
TEST_F(CommandsFixture, TheCaptureHidesTheWindowOnlyWhenTheUserWantsIt)
{
    CaptureTools tools;
    host.faceTools = &tools;
    open();
    ui().CaptureHideDelayMs = 10;
    for (const bool hide : {false, true}) {
        commands.copyScreenHide = hide;
        commands.calls.clear();
        const int before = tools.captures;
        form->findChild<QToolButton *>("spbCopyScreen")->click();
        ASSERT_TRUE(zamtest::waitFor([&] { return tools.captures == before + 1; }, 5000)) << hide;
        EXPECT_EQ(tools.windowShownAtCapture, !hide);
        EXPECT_EQ(commands.calls.contains("hide-main"), hide);
        ASSERT_TRUE(tools.capture);
        tools.capture->close();
        ASSERT_TRUE(zamtest::waitFor([&] { return !tools.capture && form->isVisible(); }, 5000)) << hide;
    }
}

// The video pages take the Part's sizes: the side panel's width and the own box's height follow the size chosen, a
// first picture narrower than 320 shows small and a wider one big, and the contact's card leaves a wider own video
// page as wide as it is.
TEST_F(CommandsFixture, VideoPagesTakeTheChosenSize)
{
    open();
    QImage wide(352, 288, QImage::Format_RGB32);
    wide.fill(Qt::darkCyan);
    ui().ShowCapturedVideoImage(wide);
    EXPECT_EQ(ui().MyPage(), 2);
    EXPECT_EQ(ui().MyVideoSize(), 2) << "a first picture 352 wide: big";
    EXPECT_EQ(ui().SidePanel()->width(), 340);
    ui().ShowYourPage(1);
    EXPECT_EQ(ui().SidePanel()->width(), 340) << "the card widens only a narrower panel";

    struct Size
    {
        const char *item;
        int size, width, boxHeight;
        QSize picture;
    };
    auto *myBox = form->findChild<QWidget *>("rndMyInfo");
    auto *myVideo = form->findChild<QLabel *>("ImgMyVideo");
    ASSERT_TRUE(myBox && myVideo);
    for (const Size &s :
         {Size{"miMyVideoMiddleSize", 1, 260, 216, {240, 180}}, Size{"miMyVideoSmallSize", 0, 200, 156, {160, 120}},
          Size{"miMyVideoBigSize", 2, 340, 276, {320, 240}}}) {
        ui().Action(s.item)->trigger();
        ASSERT_TRUE(zamtest::waitFor([&] { return ui().MyVideoSize() == s.size; }, 5000)) << s.item;
        EXPECT_EQ(ui().SidePanel()->width(), s.width) << s.item << ": with the card (200) beside it";
        EXPECT_EQ(myBox->height(), s.boxHeight) << s.item;
        EXPECT_EQ(myVideo->size(), s.picture) << s.item;
        EXPECT_TRUE(ui().Action(s.item)->isChecked());
    }
    ui().MyOptionsMenu()->popup(form->mapToGlobal(QPoint(600, 300)));
    const QStringList items = visibleItems(ui().MyOptionsMenu());
    for (const char *item : {"我的视频(&V)", "拍照(&S)...", "我的视频图像大小", "画质调节(&T)..."})
        EXPECT_TRUE(items.contains(QString::fromUtf8(item))) << item << " in " << items.join("|").toStdString();
    shot(*ui().MyOptionsMenu(), "menu-my-video.png");
    ui().MyOptionsMenu()->hide();

    QImage narrow(176, 144, QImage::Format_RGB32);
    narrow.fill(Qt::red);
    ui().ShowReceivedVideoImage(narrow);
    EXPECT_EQ(ui().YourVideoSize(), 0) << "a first picture 176 wide: small";
    EXPECT_EQ(form->findChild<QLabel *>("ImgYourVideo")->size(), QSize(160, 120));
    ui().Action("miYourVideoMiddleSize")->trigger();
    ASSERT_TRUE(zamtest::waitFor([&] { return ui().YourVideoSize() == 1; }, 5000));
    EXPECT_EQ(form->findChild<QLabel *>("ImgYourVideo")->size(), QSize(240, 180));
    ui().YourOptionsMenu()->popup(form->mapToGlobal(QPoint(600, 100)));
    EXPECT_TRUE(visibleItems(ui().YourOptionsMenu()).contains("查看视频图像大小"));
    shot(*ui().YourOptionsMenu(), "menu-your-video.png");
    ui().YourOptionsMenu()->hide();

    // "拍照": the own picture as a BMP file, named after the day.
    QTemporaryDir dir;
    QString proposed;
    ui().ChooseSaveFile = [&](const QString &suggested, bool) {
        proposed = suggested;
        return dir.path() + "/photo.bmp";
    };
    ui().Action("miSaveMyVideoImageAs")->trigger();
    EXPECT_EQ(proposed, "照片_" + QDate::currentDate().toString("yyyy-MM-dd") + ".BMP");
    const QImage photo(dir.path() + "/photo.bmp", "BMP");
    ASSERT_FALSE(photo.isNull());
    EXPECT_EQ(photo.pixel(photo.width() / 2, photo.height() / 2), QColor(Qt::darkCyan).rgb());

    // "画质调节" opens the camera's settings; without a camera it says so.
    QString said;
    ui().RunCameraSettings = [&](QWidget *dialog) {
        said = dialog->findChild<QLabel *>("lblCamera")->text();
        shot(*dialog, "camera-settings-none.png");
    };
    ui().Action("miVideoSet")->trigger();
    EXPECT_FALSE(said.isEmpty());
}

namespace {

struct FakeCameraControls : media::ICameraControls
{
    QString DeviceName() const override { return "测试摄像头"; }
    std::vector<media::TCameraControl> Controls() override
    {
        using K = media::TCameraControl::Kind;
        return {{1, "Brightness", K::Integer, 0, 255, 1, 128, 90, {}},
                {2, "White Balance Automatic", K::Boolean, 0, 1, 1, 1, 0, {}},
                {3, "Power Line Frequency", K::Menu, 0, 2, 1, 1, 2, {"Disabled", "", "60 Hz"}}};
    }
    bool Set(uint32_t id, int value) override
    {
        set.push_back({id, value});
        return true;
    }
    std::vector<std::pair<uint32_t, int>> &set;
    explicit FakeCameraControls(std::vector<std::pair<uint32_t, int>> &s)
        : set(s)
    {
    }
};

} // namespace

// The camera's settings: one row for each of the driver's settings, set on the device as it moves; "默认值" puts
// each back to the driver's default.
TEST(CameraSettings, EachSettingGoesToTheDeviceAndTheDefaultsComeBack)
{
    std::vector<std::pair<uint32_t, int>> set;
    TCameraSettingsDialog dialog(std::make_unique<FakeCameraControls>(set), {});
    auto *brightness = dialog.findChild<QSlider *>("camera-control-1");
    auto *balance = dialog.findChild<QCheckBox *>("camera-control-2");
    auto *frequency = dialog.findChild<QComboBox *>("camera-control-3");
    ASSERT_TRUE(brightness && balance && frequency);
    EXPECT_EQ(brightness->value(), 90);
    EXPECT_FALSE(balance->isChecked());
    EXPECT_EQ(frequency->count(), 2) << "a value the driver skips is not offered";
    EXPECT_EQ(frequency->currentText(), "60 Hz");
    brightness->setValue(200);
    balance->setChecked(true);
    EXPECT_EQ(set, (std::vector<std::pair<uint32_t, int>>{{1, 200}, {2, 1}}));
    set.clear();
    dialog.findChild<QPushButton *>("btDefaults")->click();
    EXPECT_EQ(brightness->value(), 128);
    EXPECT_EQ(set, (std::vector<std::pair<uint32_t, int>>{{1, 128}, {3, 1}}))
        << "the switch was on its default already; the list's default is sent even where it is not offered";
    dialog.show();
    QCoreApplication::processEvents();
    dialog.grab().save(shots() + "/camera-settings.png");
}

namespace {

struct FakeAdvertisements : ITalkingFormAdvertisements
{
    std::optional<TChatAdvertisement> Advertisement(const void *) const override { return ad; }
    void OpenInDesktopBrowser(const QUrl &url) override { opened << url; }
    std::optional<TChatAdvertisement> ad;
    QList<QUrl> opened;
};

} // namespace

// Configured, the advertisement strip stands at the right of the tool bar at its width and takes no focus; a link
// in it opens on the desktop and the strip keeps its page; unconfigured, every window's strip collapses.
TEST_F(CommandsFixture, TheAdvertisementStripShowsWhenConfigured)
{
    zam::test::WebFake web;
    ASSERT_TRUE(web.ok());
    FakeAdvertisements ads;
    ads.ad = TChatAdvertisement{QUrl(web.base() + "/ad?u=lisi"), 160, QColor(0xC0, 0xD8, 0xF0)};
    host.advertisements = &ads;
    open();
    TTalkingFormAdvertisement *strip = nullptr;
    ASSERT_TRUE(zamtest::waitFor([&] { return (strip = form->findChild<TTalkingFormAdvertisement *>()); }, 5000));
    ASSERT_TRUE(zamtest::waitFor([&] { return strip->Loaded(); }, 60000));
    EXPECT_EQ(strip->width(), 160);
    EXPECT_EQ(form->minimumWidth(), 160 + 288);
    EXPECT_EQ(strip->focusPolicy(), Qt::NoFocus);
    auto *toolBar = form->findChild<QWidget *>("pnlToolBar");
    for (QToolButton *b : toolBar->findChildren<QToolButton *>())
        if (b->isVisible())
            EXPECT_LT(b->geometry().right(), strip->geometry().left()) << b->objectName().toStdString();
    EXPECT_LE(strip->geometry().right(), toolBar->width()) << "the whole strip in the window";
    // The page in the window's colour, its text the server's.
    QString look;
    strip->Browser()->RunWithArguments(
        "return getComputedStyle(document.body).backgroundColor + '|' + document.body.innerText;", {},
        [&](const QVariant &v) { look = v.toString(); });
    ASSERT_TRUE(zamtest::waitFor([&] { return !look.isEmpty(); }, 30000));
    EXPECT_TRUE(look.startsWith("rgb(192, 216, 240)|")) << look.toStdString();
    EXPECT_TRUE(look.contains("lisi")) << look.toStdString();
    form->Input().setFocus();
    QCoreApplication::processEvents();
    shot(*form, "advertisement.png");

    const QUrl page = strip->Browser()->url();
    strip->Browser()->RunWithArguments("location.href = args[0];", QJsonArray{web.base() + "/target"});
    ASSERT_TRUE(zamtest::waitFor([&] { return ads.opened.size() == 1; }, 30000));
    EXPECT_EQ(ads.opened[0].path(), "/target");
    EXPECT_EQ(strip->Browser()->url(), page);

    ads.ad.reset();
    TTalkingFormAdvertisement::RefreshAll();
    EXPECT_EQ(strip->width(), 0);
    EXPECT_FALSE(strip->isVisible());
}
