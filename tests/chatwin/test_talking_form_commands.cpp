// The chat window's menus and buttons offscreen over fake hosts: the conversation saved as HTML and text, the print
// preview, the font, the send keys, the window colour and background kept per contact across windows, the shake
// with its refusals, notice and tremble, the background picker, the side boxes and the floating video window.
// Screens of the menus, the side boxes and each colour go to ${build}/artifacts/chatcmds.
#include "CommandsFixture.h"


// The menus are read as lists of texts, then actions are triggered by name and the fakes' records
// are compared. The steps share one window and one list of calls, so their order matters.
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
    // Separators are written as "-" so that the grouping is compared along with the texts and
    // their order.
    for (QAction *a : bar->actions().first()->menu()->actions())
        file << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(file, (QStringList{"打开消息历史记录(&H)...", "打开接收文件夹(&R)", "-", "另存为HTML文件(&T)...",
                                 "另存为文本文件(&S)...", "-", "页面设置(&U)...", "打印(&P)...", "打印预览(&V)...", "-",
                                 "关闭(&C)"}));
    EXPECT_EQ(ui().Action("actPrint")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));

    // The send keys: exactly one ticked, and the option follows the last choice.
    ui().Action("actCtrlEnter")->trigger();
    // Both actions are read after the first choice: ticking one has to untick the other, whichever
    // was ticked when the window opened.
    EXPECT_TRUE(ui().Action("actCtrlEnter")->isChecked());
    EXPECT_FALSE(ui().Action("actEnter")->isChecked());
    EXPECT_EQ(commands.ctrlEnter, true);
    ui().Action("actEnter")->trigger();
    EXPECT_FALSE(ui().Action("actCtrlEnter")->isChecked());
    EXPECT_EQ(commands.ctrlEnter, false);

    // The tools menu's options entry opens the options dialog; the history button the contact's history.
    ui().Action("actOptions")->trigger();
    form->findChild<QToolButton *>("spbHistroyMessage")->click();
    // The whole list is compared, so an earlier step that recorded a call of its own would fail
    // here; the later checks look at the last entry alone. The contact's history key is its id
    // with "U" in front.
    EXPECT_EQ(commands.calls,
              (QStringList{QStringLiteral("main:%1").arg(int(TMainCommand::Options)), "history:Ulisi"}));
    // The destination line opens the contact's information.
    QTest::mouseClick(&form->Destination(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(commands.calls.last(), "user:lisi");

    // The view's menu: the picture entries only over a received picture, copy only with a selection or a picture.
    ui().PrepareViewMenu({}, false);
    // With an empty path and the flag false, saving is hidden, while copying is merely disabled.
    EXPECT_FALSE(ui().Action("actSaveImgAs")->isVisible());
    EXPECT_FALSE(ui().Action("miCopyFromIE")->isEnabled());
    EXPECT_FALSE(ui().Action("miSaveToWeb")->isEnabled());
    // The flag stays false here, so it is the picture's path alone that enables copying.
    ui().PrepareViewMenu("/tmp/0123456789abcdef.jpg", false);
    EXPECT_TRUE(ui().Action("actSaveImgAs")->isVisible());
    EXPECT_TRUE(ui().Action("miCopyFromIE")->isEnabled());
    // A received picture goes to the add-face dialog named after its file, the shortcut cut to 8 characters.
    ui().Action("actAddImageToCustomFaces")->trigger();
    EXPECT_EQ(commands.calls.last(), "face:/tmp/0123456789abcdef.jpg|0123456789abcdef|01234567");
    // The path lies in the program's own assets, which sets it apart from a received picture:
    // saving is hidden again even though there is a path.
    ui().PrepareViewMenu(paths::assetPath("Faces/1.gif"), true);
    EXPECT_FALSE(ui().Action("actSaveImgAs")->isVisible()) << "a built-in face is not saved";
    EXPECT_TRUE(ui().Action("miSaveToWeb")->isEnabled());

    // popup() returns at once, unlike exec(), so the open menu can be photographed and hidden from
    // here. The index in the bar names the files, menu-0.png to menu-3.png.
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
    // The emitted signal stands for a right click. The text was set without selecting any of it,
    // so Cut is off while the menu is open.
    emit form->Input().customContextMenuRequested(QPoint(5, 5));
    ASSERT_TRUE(ui().InputMenu()->isVisible());
    EXPECT_FALSE(ui().Action("EditCut")->isEnabled());
    shot(*ui().InputMenu(), "menu-input.png");
    ui().InputMenu()->hide();
    // Closing the menu enables Cut again. A disabled QAction ignores its triggers, so one left off
    // would not work on a selection made later, until the menu was opened again.
    EXPECT_TRUE(ui().Action("EditCut")->isEnabled());
}

// Two windows share one fake host. The option is switched on in the first and off in the second,
// so the change has to travel both ways.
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
        // Qt hides a widget when its window flags change, so a window that is not shown again
        // after the switch would vanish from the screen.
        EXPECT_TRUE(f->isVisible());
    }
    other.CommandsUi().Action("actAlwayOnTop")->trigger();
    EXPECT_EQ(commands.alwaysOnTop, false);
    EXPECT_FALSE(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(ui().Action("actAlwayOnTop")->isChecked());
}

// Two hooks replace the user's part: ChooseSaveFile gives the path and Saved reports the outcome,
// with an error or without. The result is awaited through Saved, since SaveConversation may return
// before the file is written.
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
    // The second save starts without waiting for the first, so the two must not disturb each
    // other; the wait below ends when both have reported.
    ui().SaveConversation(false);
    ASSERT_TRUE(zamtest::waitFor([&] { return saved.size() == 2; }, 30000));
    const QString date = QDate::currentDate().toString("yyyy-MM-dd");
    EXPECT_EQ(suggested[true], form->windowTitle() + "_" + date + ".Html");
    EXPECT_EQ(suggested[false], form->windowTitle() + "_" + date + ".txt");

    // The file is decoded as GB18030, which can hold the emoji as well as the Chinese text.
    const QString page = readGb18030(out.filePath("chat.Html"));
    EXPECT_TRUE(page.contains("李四: &lt;b&gt;粗&lt;/b&gt; &amp; 😀")) << page.toStdString();
    // Escaping twice would turn "<" into "&lt;" and then into "&amp;lt;", so that sequence must be
    // absent.
    EXPECT_FALSE(page.contains("&amp;lt;")) << page.toStdString();
    // The closing tag at the very end shows that the page was not cut short.
    EXPECT_TRUE(page.trimmed().endsWith("</html>"));
    const QString text = readGb18030(out.filePath("chat.txt"));
    // In the text file the entities are characters again, and the "\n" of the block has become
    // "\r\n".
    EXPECT_TRUE(text.contains("李四: <b>粗</b> & 😀 第二行\r\n完")) << text.toStdString();
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), 2) << "no partial files stay";

    // An unwritable place is told, and nothing is reported as saved.
    ui().ChooseSaveFile = [&](const QString &, bool) { return out.filePath("missing/chat.txt"); };
    std::optional<QString> failure;
    bool reported = false;
    // The flag is kept apart from the error so that a save wrongly reported as successful ends the
    // wait and fails on the missing error, not on the timeout.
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
    // -1 means the preview has not run yet, which keeps it apart from a preview with 0 pages.
    int pages = -1;
    ui().RunPreview = [&](QWidget *dialog) {
        auto *preview = dialog->findChild<QPrintPreviewWidget *>();
        // An ASSERT inside a lambda leaves the lambda alone. The page count would then stay -1 and
        // the wait below would run out.
        ASSERT_TRUE(preview);
        dialog->show();
        // The pages are generated before they are counted, since pageCount() tells what the last
        // generation produced.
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
    // The stored string is parsed back and compared by family, size and weight, so the test does
    // not depend on how the string is written.
    StringToFont(commands.inputFont, back, colour, true);
    EXPECT_EQ(back.family(), "DejaVu Serif");
    EXPECT_EQ(back.pointSize(), 14);
    EXPECT_TRUE(back.bold());
    form->Input().setPlainText("字体");
    form->SendButton().click();
    ASSERT_FALSE(host.sent.isEmpty());
    // The message carries the very string that was stored, so the receiver gets the font the
    // option holds.
    EXPECT_EQ(host.sent.last().font, commands.inputFont);
    // Cancelled: nothing changes.
    ui().ChooseFont = [](const QFont &) { return std::optional<QFont>(); };
    const QString before = commands.inputFont;
    ui().ChangeFont();
    EXPECT_EQ(commands.inputFont, before);
}

// The window is destroyed and opened again while the fake host and commands live on, so what the
// second window shows has to come from what was stored for the contact.
TEST_F(CommandsFixture, ColourAndBackgroundStayWithTheContactInItsNextWindow)
{
    open();
    EXPECT_EQ(ui().UIColor(), commands.mainColor);
    EXPECT_FALSE(ui().HasOwnColor());
    shot(*form, "colour-main.png");
    const QList<TColor> colours = {TColor(0x0000C0), TColor(0x00A000), TColor(0xA00080)};
    for (TColor c : colours) {
        ui().ChooseColor(c);
        // The colour is written as six hexadecimal digits with leading zeros: 0x0000C0 gives
        // colour-0000c0.png.
        shot(*form, QStringLiteral("colour-%1.png").arg(qulonglong(c), 6, 16, QLatin1Char('0')));
    }
    EXPECT_TRUE(ui().HasOwnColor());
    // The main window's colour change passes this window by.
    ui().MainColorChanged(TColor(0x123456));
    EXPECT_EQ(ui().UIColor(), colours.last());
    const QString back = paths::assetPath("Back/2.jpg");
    // A missing picture is dropped when a window opens, so without this check an absent asset
    // would look like a background that was not stored.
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
    // A copy is used because the file is deleted below. It has to exist while it is set and go
    // before the window is reopened, so that the stored path is stale by then.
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
    // "*" marks a ticked entry and "!" a disabled one, so "颜色1*!" is the current colour, which
    // cannot be chosen again.
    for (QAction *a : ui().ColorMenu()->actions())
        items << (a->isSeparator() ? "-" : a->text() + (a->isChecked() ? "*" : "") + (a->isEnabled() ? "" : "!"));
    EXPECT_EQ(items, (QStringList{"颜色0", "颜色1*!", "-", "更多颜色(&O)..."}));
    shot(*ui().ColorMenu(), "menu-colours.png");
    ui().ColorMenu()->hide();
}

// The clock is the fake host's and is moved by hand, so the limit between two shakes is tested to
// its exact edge without waiting.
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
    // Both conditions are needed: the 26 recorded steps show that the tremble ran to its end, and
    // the position that the window is back where it started.
    ASSERT_TRUE(zamtest::waitFor([&] { return steps.size() == 26 && form->pos() == origin; }, 10000));
    EXPECT_EQ(steps.first(), origin + QPoint(12, 0));
    // The first shake went out at 5000. At 154999 the difference is 149999 and the shake is
    // refused; one more makes 150000, which is enough.
    host.now += 149999;
    ui().SendShake();
    EXPECT_EQ(commands.shakes.size(), 1);
    EXPECT_TRUE(host.informed.last().endsWith(ShakeTooOftenText));
    host.now += 1;
    host.users["lisi"].State = 5;
    ui().SendShake();
    // The refusal now names the offline state and not the frequency, which also shows that the
    // interval has passed.
    EXPECT_TRUE(host.informed.last().endsWith(ShakeOfflineText));
    // Not logged in: told, and the next try is not held back.
    host.users["lisi"].State = 1;
    commands.loggedIn = false;
    ui().SendShake();
    EXPECT_TRUE(host.informed.last().endsWith("必须先登录"));
    commands.loggedIn = true;
    ui().SendShake();
    // The clock has not moved since the offline refusal, so neither that nor the failed login
    // started a new interval.
    EXPECT_EQ(commands.shakes.size(), 2);
    // A received one: the notice names the contact.
    EXPECT_TRUE(form->ReceivedShake(host.now + 1));
    // The page is asked repeatedly until the notice is in it, as it may appear some time after the
    // call.
    ASSERT_TRUE(zamtest::waitFor(
        [&] { return eval("return document.body.innerText;").contains("李四 给您 发送了一个闪屏震动。"); }, 10000));
    EXPECT_TRUE(eval("return document.body.innerText;").contains("您给 李四 发送了一个闪屏震动。"));
}

TEST_F(CommandsFixture, TheBackgroundPickerSetsTheBackgroundAndClosesItself)
{
    open();
    ui().ShowBackgroundPicker();
    // The picker opens as a popup, so Qt's active popup is the way to get hold of it.
    auto *picker = qobject_cast<TSelBackForm *>(QApplication::activePopupWidget());
    ASSERT_TRUE(picker);
    shot(*picker, "background-picker.png");
    // The QPointer becomes null when the picker is deleted. The plain pointer must not be used
    // once the picker has closed itself.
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
    // Button 7 clears the background, where 3 chose Back/3.jpg and 8 asked for a picture of the
    // user's own.
    picker->Click(7);
    EXPECT_TRUE(ui().BackgroundImage().isEmpty());
}

// The panel is 200 wide while either box is on page 1 and 114 when both are on page 0, so the
// boxes are switched one at a time.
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
    // The menu is opened twice because the states are added on opening; without removing the
    // earlier ones, "在线" would be there twice the second time.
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
    // The menu is a local of this test, while the fake commands and the window outlive it, so the
    // pointer is cleared before it dangles.
    commands.stateMenu = nullptr;

    QImage frame(176, 144, QImage::Format_RGB32);
    frame.fill(Qt::red);
    ui().ShowReceivedVideoImage(frame);
    EXPECT_EQ(ui().YourPage(), 2);
    EXPECT_TRUE(ui().Action("miShowVideoForm")->isVisible());
    ui().Action("miShowVideoForm")->trigger();
    ASSERT_TRUE(ui().VideoForm());
    // With the video in its own window, the box goes back to page 0.
    EXPECT_EQ(ui().YourPage(), 0);
    frame.fill(Qt::blue);
    ui().ShowReceivedVideoImage(frame);
    // The first frame was red, so a blue pixel shows that the second one reached the floating
    // window.
    EXPECT_EQ(ui().VideoForm()->Picture().pixmap().toImage().pixel(5, 5), QColor(Qt::blue).rgb());
    ui().VideoForm()->close();
    // The window is asked for again after closing, since a pointer kept from before could be
    // dangling. The video returns to the box on page 2.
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
    // The colour is stored as a decimal number, 0x00A000 being 40960, under the team's id with "T"
    // in front.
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
    // The id is the same and just the team flag differs, so without the prefix in the key the
    // team's green would turn up here.
    open("1001", false);
    EXPECT_EQ(ui().UIColor(), commands.mainColor);
}
