// The chat window's tools offscreen over fake hosts: the input box's picture menu, the capture that hides the
// window when asked, the video pages' sizes, the camera settings and the advertisement strip.
#include "CommandsFixture.h"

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
