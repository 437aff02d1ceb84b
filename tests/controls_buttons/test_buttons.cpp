// The picture buttons, the flat speed button, the bitmap button, the hover image, the round panel and the hint
// window: which look each shows in which state, and which events they fire.
#include "controls/buttons/BitmapButton.h"
#include "controls/buttons/SingleBorderHintWindow.h"
#include "controls/buttons/ZamtrelButton.h"
#include "controls/buttons/ZamtrelHoverImage.h"
#include "controls/buttons/ZamtrelRoundBorderPanel.h"
#include "controls/buttons/ZamtrelSingleImageButton.h"
#include "controls/buttons/ZamtrelSpeedButton.h"
#include "controls_common/ControlsTestUtil.h"

#include "common/TestUtil.h"
#include "gfx/SkinColor.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace zam;
using controlstest::asset;

namespace {

// Sends the event straight to the widget, so the look has already changed when the call returns
// and the real pointer plays no part. The old position (-1, -1) lies outside the widget.
void hover(QWidget &w, bool enter)
{
    QHoverEvent e(enter ? QEvent::HoverEnter : QEvent::HoverLeave, QPointF(2, 2), QPointF(2, 2), QPointF(-1, -1));
    QApplication::sendEvent(&w, &e);
}

// Sends a move with no button held, so the widget sees plain pointing and not a drag. The position
// counts from the widget's own corner.
void moveMouse(QWidget &w, QPoint pos)
{
    QMouseEvent e(QEvent::MouseMove, pos, w.mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

// A window with a picture button and an editor, shown and active, so focus and accelerators work as for a user.
struct ButtonWindow
{
    // The window comes first because the two children take its address as their parent. It also
    // deletes them, so a test must not keep the pointers after this struct is gone.
    QWidget window;
    TZamtrelButton *button = new TZamtrelButton(QString::fromUtf8("发送(&S)"), &window);
    QLineEdit *editor = new QLineEdit(&window);
    ButtonWindow()
    {
        auto *layout = new QHBoxLayout(&window);
        layout->addWidget(editor);
        layout->addWidget(button);
        button->LoadPictures(controlstest::assetsDir() + "/Controls/Button");
        window.show();
        window.activateWindow();
        // Key focus needs an active window, so the wait comes before any test step. A constructor
        // cannot use ASSERT here, because that returns from the function, so a failure is only
        // recorded and the test runs on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

} // namespace

// Each step changes one condition and reads the look at once: hover replaces the normal look, a
// held button replaces hover, and disabling replaces the focused look.
TEST(ZamtrelButton, LooksFollowStateAndDefaultKeepsTheFocusedLook)
{
    ButtonWindow w;
    TZamtrelButton &b = *w.button;
    w.editor->setFocus();
    EXPECT_EQ(b.CurrentLook(), ButtonLook::Normal);
    hover(b, true);
    EXPECT_EQ(b.CurrentLook(), ButtonLook::Hover);
    QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(b.CurrentLook(), ButtonLook::Down);
    QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(5, 5));
    // The hover ends before the focus is set, so the look read next comes from the focus alone.
    hover(b, false);
    b.setFocus();
    EXPECT_EQ(b.CurrentLook(), ButtonLook::Focused);
    b.setEnabled(false);
    EXPECT_EQ(b.CurrentLook(), ButtonLook::Disabled);
    b.setEnabled(true);

    // The editor takes the focus away again, so only the default flag can account for the focused
    // look here. It also outranks hover, unlike the plain button at the start of the test.
    b.setDefault(true);
    w.editor->setFocus();
    EXPECT_EQ(b.CurrentLook(), ButtonLook::Focused);
    hover(b, true);
    EXPECT_EQ(b.CurrentLook(), ButtonLook::Focused);
}

// The spy is not cleared between the steps: the count reaches 1 with the first click and has to
// stay there for the release outside and for the disabled button.
TEST(ZamtrelButton, ClickFiresOnReleaseInside)
{
    ButtonWindow w;
    QSignalSpy clicks(w.button, &QAbstractButton::clicked);
    QTest::mouseClick(w.button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks.count(), 1);
    // Released outside: no click.
    QTest::mousePress(w.button, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(w.button, Qt::LeftButton, {}, QPoint(-20, -20));
    EXPECT_EQ(clicks.count(), 1);
    w.button->setEnabled(false);
    QTest::mouseClick(w.button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks.count(), 1);
}

// The caption marks S as the accelerator. The editor holds the focus, so a bare S must end up as
// text, and only Alt+S may reach the button.
TEST(ZamtrelButton, AcceleratorNeedsAlt)
{
    ButtonWindow w;
    QSignalSpy clicks(w.button, &QAbstractButton::clicked);
    w.editor->setFocus();
    // Through the window system, as a user's keys come, so that accelerators are looked up.
    QTest::keyClick(w.window.windowHandle(), Qt::Key_S);
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(w.editor->text(), "s"); // the letter went to the editor
    QTest::keyClick(w.window.windowHandle(), Qt::Key_S, Qt::AltModifier);
    // An accelerator shows the button pressed for a moment, then clicks.
    EXPECT_TRUE(zamtest::waitFor([&] { return clicks.count() == 1; }));
}

TEST(ZamtrelButton, SkinColourRecoloursAllFifteenPictures)
{
    TZamtrelButton b;
    b.LoadPictures(controlstest::assetsDir() + "/Controls/Button");
    // A missing picture stops the test here, since reading the middle pixel of an empty image
    // further down would give no usable colour.
    for (int l = 0; l < ButtonLookCount; ++l)
        for (auto piece : {TZamtrelButton::Left, TZamtrelButton::Middle, TZamtrelButton::Right})
            ASSERT_FALSE(b.Picture(ButtonLook(l), piece).isNull()) << l << piece;
    // A TColor keeps red in its lowest byte and blue in its third. This value reads the same both
    // ways: red 0x40, green 0xC0, blue 0x40, which is hue 120, so the check below accepts 117 to
    // 123.
    const TColor green = 0x0040C040;
    // This copy keeps the old pixels when the button replaces its pictures, so the last check can
    // compare the two.
    const QImage before = b.Picture(ButtonLook::Hover, TZamtrelButton::Middle);
    b.ChangeSkinColor(green);
    for (int l = 0; l < ButtonLookCount; ++l) {
        const QImage img = b.Picture(ButtonLook(l), TZamtrelButton::Middle);
        const QColor c = img.pixelColor(img.width() / 2, img.height() / 2);
        // A grey pixel has no hue (Qt gives -1) and a nearly grey one only an inexact hue, so
        // looks whose middle is that pale are left out of the comparison.
        if (c.hslSaturation() > 10) {
            EXPECT_NEAR(c.hslHue(), QColor(0x40, 0xC0, 0x40).hslHue(), 3) << l;
        }
    }
    EXPECT_NE(b.Picture(ButtonLook::Hover, TZamtrelButton::Middle), before);
}

TEST(ZamtrelSingleImageButton, LooksAndClick)
{
    TZamtrelSingleImageButton b;
    b.LoadPictures(controlstest::assetsDir() + "/Controls/SingleImageButton");
    // The button gets its natural size so that the presses at (10, 10) fall inside it.
    b.resize(b.sizeHint());
    EXPECT_EQ(b.sizeHint(), QSize(32, 32));
    QSignalSpy clicks(&b, &QAbstractButton::clicked);
    hover(b, true);
    EXPECT_EQ(b.CurrentLook(), ButtonLook::Hover);
    QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(b.CurrentLook(), ButtonLook::Down);
    QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(10, 10));
    // No leave event was sent, so after the release the button goes back to the hover look and not
    // to the normal one.
    EXPECT_EQ(b.CurrentLook(), ButtonLook::Hover);
    EXPECT_EQ(clicks.count(), 1);
    b.setEnabled(false);
    EXPECT_EQ(b.CurrentLook(), ButtonLook::Disabled);
}

TEST(ZamtrelSingleImageButton, DisabledCaptionTakesDisabledColor)
{
    TZamtrelSingleImageButton b;
    b.resize(80, 24);
    // Solid squares fill whole pixels, so the pure text colour turns up somewhere. The thin
    // smoothed strokes of letters might give only blends of it.
    b.setText(QString::fromUtf8("■■■■"));
    b.SetDisabledColor(0x0000FF); // red
    b.setEnabled(false);
    const QImage img = b.grab().toImage();
    bool red = false;
    for (int y = 0; y < img.height() && !red; ++y)
        for (int x = 0; x < img.width() && !red; ++x)
            red = img.pixelColor(x, y) == QColor(255, 0, 0);
    EXPECT_TRUE(red);
}

TEST(ZamtrelSpeedButton, LayoutPlacesIconAndText)
{
    TZamtrelSpeedButton b;
    b.SetIcon(asset("Controls/Icons/Mail.png"));
    EXPECT_EQ(b.IconWidth(), 16);
    EXPECT_EQ(b.IconHeight(), 16);
    b.setText("Mail");
    b.resize(80, 40);
    // The text height comes from the font in use, so the expected positions hold whichever font
    // the machine has.
    const int TH = QFontMetrics(b.font()).height();
    struct Case
    {
        TZamtrelSpeedButton::TButtonLayout layout;
        QRect icon;
        QPoint textTopLeft;
    };
    // The button is 80 x 40, the icon 16 x 16, and 2 pixels separate edge, icon and text. On the
    // left the icon starts at x 2 and y (40 - 16) / 2 = 12, the text at 2 + 16 + 2 = 20. On the
    // right the icon starts at 80 - 16 - 2 = 62. At the bottom it starts at y 40 - 16 - 2 = 22,
    // and the text ends 2 above it, at 20 - TH.
    const Case cases[] = {
        {TZamtrelSpeedButton::blGlyphLeft, QRect(2, 12, 16, 16), QPoint(20, (40 - TH) / 2)},
        {TZamtrelSpeedButton::blGlyphRight, QRect(62, 12, 16, 16), QPoint(2, (40 - TH) / 2)},
        {TZamtrelSpeedButton::blGlyphTop, QRect(32, 2, 16, 16), QPoint(2, 20)},
        {TZamtrelSpeedButton::blGlyphBottom, QRect(32, 22, 16, 16), QPoint(2, 20 - TH)},
    };
    for (const Case &c : cases) {
        b.SetLayout(c.layout);
        EXPECT_EQ(b.IconRect(), c.icon) << c.layout;
        EXPECT_EQ(b.TextRect().topLeft(), c.textTopLeft) << c.layout;
    }
    // The loop ends with the icon below the text. The width expected here adds icon and text, so
    // they have to stand side by side again.
    b.SetLayout(TZamtrelSpeedButton::blGlyphLeft);
    b.SetAutoSize(true);
    EXPECT_EQ(b.width(), QFontMetrics(b.font()).horizontalAdvance("Mail") + 16 + 5);
}

TEST(ZamtrelSpeedButton, HoverFrameOnlyWhileEnabledAndDisabledDrawsNormalIconInGrey)
{
    TZamtrelSpeedButton b;
    b.SetIcon(asset("Controls/Icons/Mail.png"));
    b.setText("Mail");
    b.SetLayout(TZamtrelSpeedButton::blGlyphLeft);
    b.resize(70, 24);
    // Taken before any hover, as the measure for the disabled button at the end.
    const QImage plain = b.grab().toImage();
    hover(b, true);
    EXPECT_TRUE(b.Hovered());
    const QImage hovered = b.grab().toImage();
    // Top edge in the light border colour, the face in the hover colour.
    EXPECT_EQ(hovered.pixelColor(10, 0), TColorToQColor(b.BorderLightColor()));
    EXPECT_EQ(hovered.pixelColor(10, b.height() - 1), TColorToQColor(b.BorderDarkColor()));
    EXPECT_EQ(hovered.pixelColor(1, 1), TColorToQColor(b.HoverColor()));
    EXPECT_NE(hovered.pixelColor(0, 0), TColorToQColor(b.BorderLightColor())); // corners left out
    QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(5, 5));
    const QImage pressed = b.grab().toImage();
    // While pressed the frame looks sunken: the top edge takes the dark colour that the bottom
    // edge had under hover.
    EXPECT_EQ(pressed.pixelColor(10, 0), TColorToQColor(b.BorderDarkColor()));
    QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(5, 5));

    // No leave event has been sent, so the frame has to vanish because of the disabling alone.
    b.setEnabled(false);
    const QImage disabled = b.grab().toImage();
    EXPECT_EQ(disabled.pixelColor(10, 0), plain.pixelColor(10, 0)); // no frame
    // The normal icon is drawn (no disabled icon given): its blue outline is there.
    EXPECT_EQ(disabled.copy(b.IconRect()), plain.copy(b.IconRect()));
    bool grey = false;
    const QRect text = b.TextRect();
    // QRect's bottom and right are the last pixels inside the rectangle, hence <= in both loops.
    for (int y = text.top(); y <= text.bottom() && !grey; ++y)
        for (int x = text.left(); x <= text.right() && !grey; ++x)
            grey = disabled.pixelColor(x, y) == QColor(0x80, 0x80, 0x80);
    EXPECT_TRUE(grey);
}

TEST(BitmapButton, HotOnlyOverVisiblePixels)
{
    TBitmapButton b;
    EXPECT_EQ(b.size(), QSize(24, 24));
    b.SetBitmap(asset("Controls/BitmapButton/Send.bmp"));
    // The points below are chosen for a 24 x 24 picture: (12, 12) is its middle and (23, 0) its
    // top right corner.
    ASSERT_EQ(b.size(), QSize(24, 24));
    moveMouse(b, QPoint(0, 0)); // the transparent corner
    EXPECT_FALSE(b.Hot());
    moveMouse(b, QPoint(12, 12));
    EXPECT_TRUE(b.Hot());
    moveMouse(b, QPoint(23, 0));
    EXPECT_FALSE(b.Hot());
    // The button is made hot again first. Otherwise it would already be cold and the leave event
    // would prove nothing.
    moveMouse(b, QPoint(12, 12));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&b, &leave);
    EXPECT_FALSE(b.Hot());
}

TEST(BitmapButton, HotCopyIsTwentyPercentLighterExceptTransparent)
{
    TBitmapButton b;
    b.SetBitmap(asset("Controls/BitmapButton/Send.bmp"));
    const QColor c = b.Bitmap().pixelColor(12, 3);
    const QColor h = b.HotBitmap().pixelColor(12, 3);
    // Each channel moves a fifth of its way towards 255: 100 becomes 255 - 155 * 0.8 = 131, 0
    // becomes 51, and 255 stays.
    auto lighter = [](int v) { return int(std::lround(255 - (255 - v) * 0.8)); };
    EXPECT_EQ(h, QColor(lighter(c.red()), lighter(c.green()), lighter(c.blue())));
    // The bottom left pixel belongs to the transparent part and has to keep its exact value in the
    // hot copy.
    EXPECT_EQ(b.HotBitmap().pixel(0, 23), b.Bitmap().pixel(0, 23));
}

TEST(BitmapButton, DownOnlyWhileLatchingAndClickToggles)
{
    TBitmapButton b;
    int clicks = 0;
    b.OnClick = [&](QObject *sender) {
        EXPECT_EQ(sender, &b);
        ++clicks;
    };
    // Without latching the call has no effect. Switching latching off later also releases a button
    // that is down.
    b.SetDown(true);
    EXPECT_FALSE(b.Down());
    b.SetLatching(true);
    b.SetDown(true);
    EXPECT_TRUE(b.Down());
    b.SetLatching(false);
    EXPECT_FALSE(b.Down());
    b.SetLatching(true);
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(12, 12));
    EXPECT_TRUE(b.Down());
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(12, 12));
    EXPECT_FALSE(b.Down());
    // The click event comes for both clicks, the one that latches the button and the one that
    // releases it.
    EXPECT_EQ(clicks, 2);
}

TEST(ZamtrelHoverImage, EnterAndLeaveFireWithTheImageAsSender)
{
    TZamtrelHoverImage image;
    image.SetPicture(asset("Controls/Tabs/ScrollUpNormal.png"));
    EXPECT_EQ(image.size(), QSize(14, 14));
    // The handlers write "?" when the sender is not the image, so one comparison of the list
    // checks order, number and sender.
    QStringList seen;
    image.OnMouseEnter = [&](QObject *s) { seen << (s == &image ? "enter" : "?"); };
    image.OnMouseLeave = [&](QObject *s) { seen << (s == &image ? "leave" : "?"); };
    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
    QApplication::sendEvent(&image, &enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&image, &leave);
    EXPECT_EQ(seen, QStringList({"enter", "leave"}));
}

TEST(ZamtrelRoundBorderPanel, RoundedFrameAroundBackColourAndSkinColour)
{
    TZamtrelRoundBorderPanel panel;
    panel.resize(60, 40);
    panel.SetBorderColor(0x000000);
    panel.SetBackColor(0xFFFFFF);
    panel.SetRoundValue(12);
    QImage img(panel.size(), QImage::Format_RGB32);
    // Red marks what the panel leaves unpainted. The render flags omit the window background,
    // which would otherwise cover the cut corners.
    img.fill(Qt::red);
    panel.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(img.pixelColor(0, 0), QColor(Qt::red)); // the corner is cut
    EXPECT_EQ(img.pixelColor(30, 20), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(30, 0).rgb(), qRgb(0, 0, 0));
    panel.SetBackColor(0xE0E0E0);
    // The skin colour is applied to the back colour set on the line before, so the expected value
    // is worked out from 0xE0E0E0 and not from the earlier white.
    panel.ChangeSkinColor(0x00C07030);
    EXPECT_EQ(panel.BackColor(), ColorizeColor(0xE0E0E0, 0x00C07030));
}

TEST(SingleBorderHintWindow, ThinBlackFrame)
{
    TSingleBorderHintWindow hint;
    hint.ActivateHint(QPoint(10, 10), QString::fromUtf8("标签管理"));
    ASSERT_TRUE(hint.isVisible());
    const QImage img = hint.grab().toImage();
    EXPECT_EQ(img.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(img.width() - 1, img.height() - 1), QColor(Qt::black));
    // One pixel further in the frame has already ended, which shows that it is a single pixel
    // thick.
    EXPECT_NE(img.pixelColor(1, 1), QColor(Qt::black));
    EXPECT_EQ(hint.text(), QString::fromUtf8("标签管理"));
}
