// The skinned form: hit testing, caption buttons, shape, caption text and the skin colour.
#include "SkinTestUtil.h"

#include "common/TestUtil.h"
#include "controls/skin/ZamtrelSkinForm.h"
#include "gfx/SkinColor.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace zam;
using Hit = TZamtrelSkinForm::HitCode;

namespace {

// A form whose active look the test decides, since the offscreen platform has no real focus.
class LookForm : public TZamtrelSkinForm
{
public:
    bool active = true;
    // Changing the flag alone tells the form nothing. The event is handed straight to event(), so
    // the form has taken up the new look when this returns.
    void refreshLook()
    {
        QEvent e(QEvent::ActivationChange);
        event(&e);
    }

protected:
    bool IsActiveLook() const override { return active; }
};

// Gives the failure messages a readable zone name. The code is used as an index without a range
// check, so the list has to stay in the order of HitCode and grow with it.
const char *name(Hit h)
{
    static const char *names[] = {"Client",  "Caption",  "MinButton",  "MaxButton",   "CloseButton",
                                  "TopLeft", "TopRight", "BottomLeft", "BottomRight", "Left",
                                  "Right",   "Top",      "Bottom"};
    return names[int(h)];
}

} // namespace

TEST(SkinForm, HitTestOfCaptionButtonsAndEdges)
{
    TempAssets assets;
    struct Case
    {
        const char *skin;
        // With captionDrag off the title bar counts as Client, but the icon at (10, 10) still
        // gives Caption. With closeButton off the button's place becomes part of the title bar.
        bool sizeable, captionDrag, closeButton;
        // In form coordinates, mostly chosen on either side of a border. Maximize starts at 338,
        // so 337 is the last column of minimize. The right zone takes the last 12 columns, 388 to
        // 399, so 387 is Client. Buttons go before the drag area that surrounds them.
        QPoint p;
        Hit expected;
    };
    // Vista on 400 x 300: edges 5, title bar 30, bottom 5; close 32 x 20 at x 364, maximize 26 at 338, minimize at
    // 312, all at y 1; icon (8, 7) 16 x 16; drag area (5, 4) - (394, 29).
    const Case cases[] = {
        {"Vista", true, true, true, {10, 10}, Hit::Caption}, // icon
        {"Vista", true, true, true, {312, 10}, Hit::MinButton},
        {"Vista", true, true, true, {337, 20}, Hit::MinButton},
        {"Vista", true, true, true, {338, 10}, Hit::MaxButton},
        {"Vista", true, true, true, {370, 10}, Hit::CloseButton},
        {"Vista", true, true, true, {395, 20}, Hit::CloseButton},
        {"Vista", true, true, true, {200, 15}, Hit::Caption},
        {"Vista", true, true, true, {2, 2}, Hit::TopLeft},
        {"Vista", true, true, true, {24, 3}, Hit::TopLeft},
        {"Vista", true, true, true, {200, 2}, Hit::Top},
        {"Vista", true, true, true, {397, 2}, Hit::TopRight},
        {"Vista", true, true, true, {2, 150}, Hit::Left},
        {"Vista", true, true, true, {388, 150}, Hit::Right},
        {"Vista", true, true, true, {387, 150}, Hit::Client},
        {"Vista", true, true, true, {200, 296}, Hit::Bottom},
        {"Vista", true, true, true, {200, 295}, Hit::Client},
        {"Vista", true, true, true, {2, 290}, Hit::BottomLeft},
        {"Vista", true, true, true, {20, 297}, Hit::BottomLeft},
        {"Vista", true, true, true, {390, 297}, Hit::BottomRight},
        {"Vista", true, true, true, {200, 150}, Hit::Client},
        // Not sizeable: no minimize or maximize button and no resize zones, whatever the skin holds.
        {"Vista", false, true, true, {320, 10}, Hit::Caption},
        {"Vista", false, true, true, {2, 150}, Hit::Client},
        {"Vista", false, true, true, {2, 2}, Hit::Client},
        {"Vista", false, true, true, {370, 10}, Hit::CloseButton},
        // Pop-ups without caption dragging; the picker without a close button.
        {"Vista", true, false, true, {200, 15}, Hit::Client},
        {"Vista", true, false, true, {10, 10}, Hit::Caption},
        {"Vista", true, true, false, {370, 10}, Hit::Caption},
        // Graphite: CaptionTop 3 moves the drag area and the top zone down; buttons 24 x 18 at y 7.
        {"Graphite", true, true, true, {200, 5}, Hit::Top},
        {"Graphite", true, true, true, {200, 7}, Hit::Caption},
        {"Graphite", true, true, true, {370, 10}, Hit::CloseButton},
        {"Graphite", true, true, true, {370, 6}, Hit::Top},
    };
    for (const Case &c : cases) {
        // A fresh form for each case keeps switches from carrying over. It is never shown: the hit
        // test needs only the skin, the size and the switches.
        TZamtrelSkinForm form;
        form.SetSkin(c.skin);
        form.resize(400, 300);
        form.SetSizeable(c.sizeable);
        form.SetCaptionDrag(c.captionDrag);
        form.SetShowCloseButton(c.closeButton);
        const Hit got = form.HitTest(c.p);
        EXPECT_EQ(got, c.expected) << c.skin << " sizeable " << c.sizeable << " drag " << c.captionDrag << " close "
                                   << c.closeButton << " at " << c.p.x() << "," << c.p.y() << ": got " << name(got)
                                   << ", expected " << name(c.expected);
    }
}

TEST(SkinForm, ButtonFramesFollowHoverPressAndActivation)
{
    TempAssets assets;
    LookForm form;
    form.resize(400, 300);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QPoint close = form.CloseBtnRect().center();

    // Frames of the active look are 0 at rest, 1 pressed and 2 under the cursor. The inactive look
    // adds 3 to these, and a button that is not there gives -1.
    EXPECT_EQ(form.ButtonFrame(Hit::CloseButton), 0);
    QTest::mouseMove(&form, close);
    EXPECT_EQ(form.ButtonFrame(Hit::CloseButton), 2);
    EXPECT_EQ(form.ButtonFrame(Hit::MinButton), 0);
    QTest::mouseMove(&form, form.MinBtnRect().center());
    EXPECT_EQ(form.ButtonFrame(Hit::CloseButton), 0);
    EXPECT_EQ(form.ButtonFrame(Hit::MinButton), 2);
    QTest::mouseMove(&form, QPoint(200, 150));
    EXPECT_EQ(form.ButtonFrame(Hit::MinButton), 0);

    // The cursor leaves without a mouse event reaching the form (into a child, off the window): the hover ends.
    QCursor::setPos(form.mapToGlobal(close));
    QTest::mouseMove(&form, close);
    // Stops here if the hover did not take, since the end of a hover that never began would prove
    // nothing.
    ASSERT_EQ(form.ButtonFrame(Hit::CloseButton), 2);
    // Gives the form time to look for the cursor by itself. The hover has to outlast that, as the
    // cursor was really placed on the button and not just reported there.
    QTest::qWait(600);
    EXPECT_EQ(form.ButtonFrame(Hit::CloseButton), 2) << "the cursor is still on the button";
    QCursor::setPos(form.mapToGlobal(QPoint(200, 150)));
    // Only the cursor was moved and no mouse move sent, so the form has to notice on its own; the
    // wait polls until it does.
    EXPECT_TRUE(zamtest::waitFor([&] { return form.ButtonFrame(Hit::CloseButton) == 0; }));

    // Pressed, then released elsewhere: nothing happens.
    QTest::mousePress(&form, Qt::LeftButton, {}, close);
    // Pressed wins over hover while the cursor is on the button.
    EXPECT_EQ(form.ButtonFrame(Hit::CloseButton), 1);
    QTest::mouseRelease(&form, Qt::LeftButton, {}, QPoint(200, 150));
    EXPECT_EQ(form.ButtonFrame(Hit::CloseButton), 0);
    EXPECT_TRUE(form.isVisible());

    // An inactive window uses the inactive frames 3 to 5.
    form.active = false;
    form.refreshLook();
    EXPECT_EQ(form.ButtonFrame(Hit::CloseButton), 3);
    QTest::mouseMove(&form, close);
    EXPECT_EQ(form.ButtonFrame(Hit::CloseButton), 5);
    // Without sizing the form has no maximize button, hence no frame for it. The close button
    // keeps its place, so the point stored at the start is still good for the click below.
    form.SetSizeable(false);
    EXPECT_EQ(form.ButtonFrame(Hit::MaxButton), -1);

    QTest::mouseClick(&form, Qt::LeftButton, {}, close);
    // The form is a local object, so closing may hide it but must not delete it.
    EXPECT_FALSE(form.isVisible());
}

TEST(SkinForm, ActivatingAnotherWindowGivesTheInactiveLook)
{
    TempAssets assets;
    TZamtrelSkinForm first, second;
    first.resize(300, 200);
    // Placed to the side with a position of its own, so that activation and not stacking makes the
    // difference.
    second.setGeometry(400, 0, 300, 200);
    first.show();
    second.show();
    first.activateWindow();
    // Activation arrives through the window system, so the frame may be read only after this wait.
    // Unlike LookForm, these forms decide their look from the real window state.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&first));
    EXPECT_EQ(first.ButtonFrame(Hit::CloseButton), 0);
    const QImage active = first.grab().toImage();
    second.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&second));
    EXPECT_EQ(first.ButtonFrame(Hit::CloseButton), 3);
    EXPECT_EQ(second.ButtonFrame(Hit::CloseButton), 0);
    // The title bar has to be repainted as well, not just the button: (150, 15) lies in its
    // middle, clear of icon and buttons.
    EXPECT_NE(first.grab().toImage().pixel(150, 15), active.pixel(150, 15));
}

TEST(SkinForm, InactiveLooksActiveWithoutDeactivateSkin)
{
    TempAssets assets;
    assets.copySkin("Vista", "Steady");
    // The edit reports false when the text is not found. Without this check the copy would stay a
    // plain Vista and the failure would show up only further down. It also has to happen before
    // SetSkin loads the copy.
    ASSERT_TRUE(
        assets.editConfig("Steady", "<AllowDeactivateSkin Value=\"True\"/>", "<AllowDeactivateSkin Value=\"False\"/>"));
    LookForm form;
    form.SetSkin("Steady");
    form.resize(300, 200);
    form.active = false;
    form.refreshLook();
    // Inactive, yet frame 0 and not 3: the skin's setting overrides what IsActiveLook says.
    EXPECT_EQ(form.ButtonFrame(Hit::CloseButton), 0);
    const QImage inactive = form.grab().toImage();
    form.active = true;
    form.refreshLook();
    // Comparing whole pictures covers title bar, frame and buttons at once.
    EXPECT_EQ(form.grab().toImage(), inactive);
}

TEST(SkinForm, MinimizeMaximizeAndMinimizeCloses)
{
    TempAssets assets;
    TZamtrelSkinForm form;
    form.resize(400, 300);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    // The rectangle is asked for again before every click, because the buttons sit at the right
    // edge and move when the width changes.
    QTest::mouseClick(&form, Qt::LeftButton, {}, form.MaxBtnRect().center());
    EXPECT_TRUE(form.isMaximized());
    EXPECT_EQ(form.HitTest(form.MaxBtnRect().center()), Hit::MaxButton);
    QTest::mouseClick(&form, Qt::LeftButton, {}, form.MaxBtnRect().center());
    EXPECT_FALSE(form.isMaximized());

    // Double-clicking the title bar toggles too.
    QTest::mouseDClick(&form, Qt::LeftButton, {}, QPoint(200, 15));
    EXPECT_TRUE(form.isMaximized());
    // Back to the normal state, so that the minimize check starts from the same place as the first
    // click.
    form.showNormal();

    QTest::mouseClick(&form, Qt::LeftButton, {}, form.MinBtnRect().center());
    // Tested as a flag, since a window state may combine several.
    EXPECT_TRUE(form.windowState() & Qt::WindowMinimized);
    form.showNormal();

    // The video window maximizes to the full screen.
    form.SetFullScreenMaximize(true);
    QTest::mouseClick(&form, Qt::LeftButton, {}, form.MaxBtnRect().center());
    // The same button leads in and out of the full screen, as it does for the maximized state.
    EXPECT_TRUE(form.isFullScreen());
    QTest::mouseClick(&form, Qt::LeftButton, {}, form.MaxBtnRect().center());
    EXPECT_FALSE(form.isFullScreen());

    form.SetMinimizeCloses(true);
    QTest::mouseClick(&form, Qt::LeftButton, {}, form.MinBtnRect().center());
    // A minimized window still counts as visible in Qt, so this tells closing from minimizing.
    EXPECT_FALSE(form.isVisible());
}

TEST(SkinForm, DraggingTheCaptionAndTheEdgeWhereTheSystemCannot)
{
    TempAssets assets;
    TZamtrelSkinForm form;
    form.setGeometry(100, 100, 400, 300);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QPoint start = form.pos();
    QTest::mousePress(&form, Qt::LeftButton, {}, QPoint(200, 15));
    QTest::mouseMove(&form, QPoint(230, 35));
    QTest::mouseRelease(&form, Qt::LeftButton, {}, QPoint(230, 35));
    // The move alone shifts the form, by (230, 35) - (200, 15) = (30, 20). The release is given in
    // the coordinates of the form that has already moved, and it must not shift it a second time.
    EXPECT_EQ(form.pos(), start + QPoint(30, 20));

    const QSize size = form.size();
    // Column 398 lies in the right resize zone. The drag ends 40 pixels further right at the same
    // height, so only the width grows, from 400 to 440.
    QTest::mousePress(&form, Qt::LeftButton, {}, QPoint(398, 150));
    QTest::mouseMove(&form, QPoint(438, 150));
    QTest::mouseRelease(&form, Qt::LeftButton, {}, QPoint(438, 150));
    EXPECT_EQ(form.size(), size + QSize(40, 0));
    // The frame follows the new size.
    EXPECT_EQ(form.CloseBtnRect().right(), form.width() - 4 - 1);
}

TEST(SkinForm, ShapeIsCutByTheTransparentColour)
{
    TempAssets assets;
    TZamtrelSkinForm form;
    form.resize(400, 300);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QRegion r = form.WindowRegion();
    // Vista: rounded top corners, softened bottom corners.
    EXPECT_FALSE(r.contains(QPoint(0, 0)));
    EXPECT_FALSE(r.contains(QPoint(399, 0)));
    EXPECT_TRUE(r.contains(QPoint(5, 0)));
    // The cut is limited to the corner: ten rows down, the left edge is solid again.
    EXPECT_TRUE(r.contains(QPoint(0, 10)));
    EXPECT_FALSE(r.contains(QPoint(0, 299)));
    EXPECT_TRUE(r.contains(QPoint(1, 299)));
    EXPECT_TRUE(r.contains(QPoint(200, 150)));
    // Cut corners must not shrink the outline; the region still spans the full window.
    EXPECT_EQ(r.boundingRect(), QRect(0, 0, 400, 300));

    // Graphite: the middle of the title bar starts at CaptionTop 3; its ends reach the top.
    form.SetSkin("Graphite");
    // The region is a copy, so it has to be fetched again after each change of skin or size.
    r = form.WindowRegion();
    EXPECT_FALSE(r.contains(QPoint(200, 2)));
    EXPECT_TRUE(r.contains(QPoint(200, 3)));
    EXPECT_TRUE(r.contains(QPoint(0, 0)));
    // The left end reaches the top up to column 19 and the cut starts at 20. The right end mirrors
    // this: 399 - 19 = 380 is inside and 379 is not.
    EXPECT_TRUE(r.contains(QPoint(6 + 13, 0)));
    EXPECT_FALSE(r.contains(QPoint(6 + 14, 0)));
    EXPECT_TRUE(r.contains(QPoint(399 - 6 - 13, 0)));
    EXPECT_FALSE(r.contains(QPoint(399 - 6 - 14, 0)));
    // A window narrower than the title-bar picture keeps its cut-out middle.
    form.resize(90, 120);
    r = form.WindowRegion();
    // Column 45 is the middle of the 90 pixels, where the cut must still be present.
    EXPECT_FALSE(r.contains(QPoint(45, 1)));
    EXPECT_EQ(r.boundingRect(), QRect(0, 0, 90, 120));
}

TEST(SkinForm, CaptionTextAndCustomCaption)
{
    TempAssets assets;
    TZamtrelSkinForm form;
    form.resize(400, 300);
    form.setWindowTitle(QString::fromUtf8("与张三对话"));
    EXPECT_EQ(form.ShownCaption(), QString::fromUtf8("与张三对话"));
    form.SetCustomCaption(QString::fromUtf8("系统消息"));
    EXPECT_EQ(form.ShownCaption(), QString::fromUtf8("系统消息"));
    // A custom caption of blanks counts as none, so the window title shows again.
    form.SetCustomCaption("   ");
    EXPECT_EQ(form.ShownCaption(), QString::fromUtf8("与张三对话"));
    // Room ends before the minimize button: 400 - 62 - 26 - 2 - 30 = 280 pixels.
    form.setWindowTitle(QString(300, QChar('W')));
    // How many letters fit depends on the font at hand, so only the dots and the shorter length
    // are checked, not the exact text.
    EXPECT_TRUE(form.ShownCaption().endsWith("..."));
    EXPECT_LT(form.ShownCaption().size(), 300);
}

TEST(SkinForm, SkinColourTintsFormColourAndFrame)
{
    TempAssets assets;
    TZamtrelSkinForm form;
    form.resize(300, 200);
    // Only the green part is set, at 0xC0 = 192, which makes the hue 120 degrees.
    const TColor green = 0x0000C000u;
    const QRgb captionBefore = form.grab().toImage().pixel(150, 15);

    // Asks for the interface at run time, as code that knows only a QObject would.
    ISkinColorTarget *target = qobject_cast<ISkinColorTarget *>(&form);
    ASSERT_NE(target, nullptr);
    target->ChangeSkinColor(green);
    // The result is the skin's own form colour tinted by the given one, not the given colour
    // itself.
    EXPECT_EQ(form.FormColor(), ColorizeColor(0x00FAF2ECu, green));
    EXPECT_EQ(form.palette().color(QPalette::Window), TColorToQColor(form.FormColor()));
    const QColor captionAfter = form.grab().toImage().pixelColor(150, 15);
    EXPECT_NE(captionAfter.rgb(), captionBefore);
    // Tinting takes over the hue and leaves light and dark to the skin; 2 degrees allow for
    // rounding to whole colour values.
    EXPECT_NEAR(captionAfter.hslHue(), 120, 2);

    // A skin that forbids both keeps its colours.
    assets.copySkin("Vista", "Fixed");
    ASSERT_TRUE(assets.editConfig("Fixed", "<AllowChangeSkinColor Value=\"True\"/>",
                                  "<AllowChangeSkinColor Value=\"False\"/>"));
    // Written as 0 where the edit above uses False, so both spellings have to be read as off.
    ASSERT_TRUE(
        assets.editConfig("Fixed", "<AllowChangeFormColor Value=\"True\"/>", "<AllowChangeFormColor Value=\"0\"/>"));
    form.SetSkin("Fixed");
    const QImage before = form.grab().toImage();
    form.ChangeSkinColor(green);
    // Green was already applied under Vista and is now applied again, yet the form colour is the
    // skin's untinted value.
    EXPECT_EQ(form.FormColor(), 0x00FAF2ECu);
    EXPECT_EQ(form.grab().toImage(), before);
}

TEST(SkinForm, OwnIconReplacesTheSkinIcon)
{
    TempAssets assets;
    TZamtrelSkinForm form;
    form.resize(300, 200);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.IconRect(), QRect(8, 7, 16, 16));
    // A point inside the icon, 5 pixels from its left and top edges, that shows the colour of the
    // skin's picture.
    EXPECT_EQ(form.grab().toImage().pixelColor(8 + 5, 7 + 5), QColor(64, 168, 72));

    // An icon of its own is drawn 16 x 16 at (LeftWidth + 2, (CaptionHeight - 16) / 2).
    QPixmap own(16, 16);
    // One flat colour, found nowhere near the skin icon's, makes a single pixel enough to
    // recognise it.
    own.fill(QColor(200, 30, 30));
    form.setWindowIcon(QIcon(own));
    // With a left edge of 5 and a caption of 30 the icon starts at (7, 7), as (30 - 16) / 2 = 7.
    // The pixel at (15, 15) is its middle.
    EXPECT_EQ(form.grab().toImage().pixelColor(5 + 2 + 8, 7 + 8), QColor(200, 30, 30));
    // The icon's area still belongs to the title bar after the exchange.
    EXPECT_EQ(form.HitTest(QPoint(10, 10)), Hit::Caption);
}
