// Every own control on a skinned window in both shipped skins, plain and tinted, saved as pictures; a few pixels
// are checked so that a control that stops drawing fails here too.
#include "controls_common/ControlsTestUtil.h"
#include "controls_trackbar/FakeAudioMixer.h"

#include "base/Paths.h"
#include "controls/buttons/BitmapButton.h"
#include "controls/buttons/SingleBorderHintWindow.h"
#include "controls/buttons/ZamtrelButton.h"
#include "controls/buttons/ZamtrelHoverImage.h"
#include "controls/buttons/ZamtrelSingleImageButton.h"
#include "controls/buttons/ZamtrelSpeedButton.h"
#include "controls/buttons/ZamtrelUserCard.h"
#include "controls/pages/MivoPageControl.h"
#include "controls/pages/ZamtrelPageControl.h"
#include "controls/richedit/ZamtrelRichEdit.h"
#include "controls/skin/ZamtrelSkinForm.h"
#include "controls/trackbar/RemoteControlImage.h"
#include "controls/trackbar/ZamtrelVolumeControls.h"
#include "gfx/SkinColor.h"

#include <QApplication>
#include <QGridLayout>
#include <QHoverEvent>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

using namespace zam;
using controlstest::asset;
using controlstest::assetsDir;

namespace {

// The prefix chooses between the strip and the column tabs; the other seven pictures are the same
// for both controls.
void givePictures(TMivoPageControl &pc, const QString &prefix)
{
    using P = TMivoPageControl;
    const QString t = "Controls/Tabs/";
    pc.SetPicture(P::TabPictureNormal, asset(t + prefix + "Normal.png"));
    pc.SetPicture(P::TabPictureEnter, asset(t + prefix + "Enter.png"));
    pc.SetPicture(P::TabPictureActive, asset(t + prefix + "Active.png"));
    pc.SetPicture(P::TabPictureBack, asset(t + "TabBack.png"));
    pc.SetPicture(P::ScrollUPPictureNormal, asset(t + "ScrollUpNormal.png"));
    pc.SetPicture(P::ScrollUPPictureHover, asset(t + "ScrollUpHover.png"));
    pc.SetPicture(P::ScrollUPPictureDisabled, asset(t + "ScrollUpDisabled.png"));
    pc.SetPicture(P::ScrollDownPictureNormal, asset(t + "ScrollDownNormal.png"));
    pc.SetPicture(P::ScrollDownPictureHover, asset(t + "ScrollDownHover.png"));
    pc.SetPicture(P::ScrollDownPictureDisabled, asset(t + "ScrollDownDisabled.png"));
}

// The label is created without a parent, and both callers pass it straight to AddPage.
QLabel *pageLabel(const QString &text)
{
    auto *l = new QLabel(text);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// A window with one of each control, named for the single pictures.
class ShowcaseForm : public TZamtrelSkinForm
{
public:
    // Filled by reg in creation order. The widgets are created with the form as parent, so the
    // form deletes them and these are plain pointers valid as long as it lives.
    QList<QWidget *> controls;
    // The first send button, kept apart because the test reads one of its pixels to verify the
    // skin colour.
    TZamtrelButton *button = nullptr;

    // Builds a grid of two columns: the small buttons in row 0 across both, then card and edit,
    // the two track bars, the tab strip across both, and last the tab column beside the remote
    // picture. Fixed sizes keep the saved pictures comparable.
    ShowcaseForm()
    {
        setWindowTitle(QString::fromUtf8("控件预览"));
        auto *grid = new QGridLayout(this);
        grid->setSpacing(8);

        button = reg(new TZamtrelButton(QString::fromUtf8("发送(&S)"), this));
        button->LoadPictures(assetsDir() + "/Controls/Button");
        button->setFixedSize(80, 24);
        auto *defaultButton = reg(new TZamtrelButton(QString::fromUtf8("确定"), this));
        defaultButton->LoadPictures(assetsDir() + "/Controls/Button");
        defaultButton->setDefault(true);
        defaultButton->setFixedSize(80, 24);
        // With the plain and the default button this makes three states of one class. They share
        // an object name, so just the first is saved as a single picture; the other two appear in
        // the picture of the whole window.
        auto *disabledButton = reg(new TZamtrelButton(QString::fromUtf8("取消"), this));
        disabledButton->LoadPictures(assetsDir() + "/Controls/Button");
        disabledButton->setEnabled(false);
        disabledButton->setFixedSize(80, 24);
        auto *single = reg(new TZamtrelSingleImageButton(this));
        single->LoadPictures(assetsDir() + "/Controls/SingleImageButton");
        single->setFixedSize(32, 32);
        auto *speed = reg(new TZamtrelSpeedButton(this));
        speed->SetIcon(asset("Controls/Icons/Mail.png"));
        speed->setText(QString::fromUtf8("邮件"));
        speed->SetLayout(TZamtrelSpeedButton::blGlyphLeft);
        speed->setFixedSize(60, 24);
        // The old position (-1, -1) lies outside and the new one inside, as if the pointer had
        // just come in. This gives the button its hover look without moving the real pointer.
        QHoverEvent hover(QEvent::HoverEnter, QPointF(2, 2), QPointF(2, 2), QPointF(-1, -1));
        QApplication::sendEvent(speed, &hover);
        auto *bitmap = reg(new TBitmapButton(this));
        bitmap->SetBitmap(asset("Controls/BitmapButton/Send.bmp"));
        auto *image = reg(new TZamtrelHoverImage(this));
        image->SetPicture(asset("Controls/Tabs/WebPanel.png"));
        image->SetTransparent(false);
        auto *row1 = new QHBoxLayout;
        // This has to run before anything else is registered: at this point the list holds exactly
        // the seven small buttons, and later controls would otherwise land in this row too.
        for (QWidget *w : controls)
            row1->addWidget(w);
        row1->addStretch();
        grid->addLayout(row1, 0, 0, 1, 2);

        auto *card = reg(new TZamtrelUserCard(this));
        TUserCardInfo u;
        u.Caption = QString::fromUtf8("张三");
        // The branch name has 18 characters. At 12 px each it would take 216 px, more than the 186
        // px card, so the picture shows how a long line is treated.
        u.Branch = QString::fromUtf8("信息技术中心网络与安全运行维护管理处");
        u.Company = QString::fromUtf8("示例集团有限公司");
        u.Duty = QString::fromUtf8("工程师");
        u.Tel = "010-12345678";
        u.Mobile = "13800000000";
        u.Email = "zhangsan@example.com";
        u.WebAddress = "www.example.com";
        card->SetUser(u);
        card->setFixedSize(186, 122);
        grid->addWidget(card, 1, 0);

        auto *edit = reg(new TZamtrelRichEdit(this));
        // textCursor() returns a copy, but the edit's own cursor moves along with text inserted at
        // its position. The parts therefore line up in the order of these calls.
        edit->textCursor().insertText(QString::fromUtf8("你好"));
        edit->InsertFace(assetsDir() + "/Faces/0.gif", 0);
        edit->textCursor().insertText(QString::fromUtf8("，今天开会吗？"));
        edit->InsertFace(assetsDir() + "/Faces/6.gif", 6);
        edit->InsertFace(assetsDir() + "/Faces/2.gif", 2);
        edit->setFixedSize(220, 122);
        grid->addWidget(edit, 1, 1);

        auto *bar = reg(new TZamtrelTrackBar(this));
        // The maximum comes first, so 35 and 90 read as percentages of the bar.
        bar->SetMaxValue(100);
        bar->SetPosition(35);
        bar->SetPeakValue(90);
        bar->setFixedSize(186, 20);
        grid->addWidget(bar, 2, 0);
        // The control takes over the mixer, and the local pointer is null after the move. Passing
        // the fake keeps the picture independent of the sound hardware of the machine.
        auto mixer = std::make_unique<FakeAudioMixer>();
        auto *volume = reg(new TZamtrelMasterVolumeControl(this, std::move(mixer)));
        volume->SetPeakValue(20000);
        volume->setFixedSize(220, 20);
        grid->addWidget(volume, 2, 1);

        auto *pages = reg(new TMivoPageControl(this));
        givePictures(*pages, "Tab");
        pages->SetOverlapHeight(4);
        // Five tabs of 72 px need 360 px and the control is 300 wide, so the picture includes the
        // scroll buttons. With page 1 active, an ordinary tab is visible next to the active one.
        for (const char *name : {"好友", "群组", "最近联系人", "组织机构", "网络硬盘"})
            pages->AddPage(pageLabel(QString::fromUtf8(name)), QString::fromUtf8(name));
        pages->SetActivePageIndex(1);
        pages->setFixedSize(300, 110);
        grid->addWidget(pages, 3, 0, 1, 2);

        auto *column = reg(new TTZamtrelPageControl(this));
        givePictures(*column, "ColumnTab");
        column->SetWebPanelImage(asset("Controls/Tabs/WebPanel.png"));
        for (int i = 0; i < 3; ++i)
            column->AddPage(pageLabel(QString::fromUtf8("网页 %1").arg(i + 1)), QString::fromUtf8("网页"),
                            asset("Controls/Icons/Mail.png"));
        column->setFixedSize(200, 190);
        grid->addWidget(column, 4, 0);

        auto *remote = reg(new TRemoteControlImage(this));
        // A new QImage has undefined pixels, so it is filled before anything is drawn on it.
        QImage screen(220, 190, QImage::Format_RGB32);
        screen.fill(QColor(0x2B, 0x57, 0x9A));
        {
            // The painter lives in its own block so that it has finished with the image before
            // SetPicture receives it.
            QPainter p(&screen);
            p.fillRect(20, 20, 120, 80, Qt::white);
            p.fillRect(20, 20, 120, 14, QColor(0x40, 0x80, 0xD0));
            p.setPen(Qt::white);
            p.drawText(QRect(0, 150, 220, 30), Qt::AlignCenter, QString::fromUtf8("对方桌面"));
        }
        remote->SetPicture(screen);
        remote->setFixedSize(220, 190);
        grid->addWidget(remote, 4, 1);
    }

    // Names the widget after its class without the namespace: "zam::TMivoPageControl" becomes
    // "TMivoPageControl". The name serves as the file name of the single picture and as the key
    // for findChild, so widgets of one class share it. Returning the pointer with its own type
    // lets the constructor register and configure in one go.
    template <typename T> T *reg(T *w)
    {
        w->setObjectName(QString::fromLatin1(T::staticMetaObject.className()).section("::", -1));
        controls << w;
        return w;
    }

protected:
    // Fixed to true, so the frame looks the same whether or not the window system gave the window
    // the focus.
    bool IsActiveLook() const override { return true; }
};

} // namespace

TEST(ControlsRender, EveryControlInBothSkinsPlainAndTinted)
{
    // Set before the first form is built, because skins and pictures are looked up from here on.
    paths::setAssetRoot(assetsDir());
    struct Shot
    {
        const char *name;
        const char *skin;
        // The bytes are blue, green, red from high to low, and 0 means no tint. So 0x002060A0 is
        // red A0, green 60, blue 20, a brown with hue 30; read as RGB it would be a blue.
        TColor tint;
    };
    const Shot shots[] = {
        {"vista", "Vista", 0},
        {"graphite", "Graphite", 0},
        {"vista-tinted-green", "Vista", 0x0040B040u},
        {"graphite-tinted-brown", "Graphite", 0x002060A0u},
    };
    for (const Shot &s : shots) {
        // A new form for every shot, so neither skin nor tint carries over from the one before.
        ShowcaseForm form;
        form.SetSkin(s.skin);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        if (s.tint) {
            // The strip needs a separate call, and its exact name matters there: the column
            // control is also a TMivoPageControl, so a search by type alone could return either
            // one.
            controlstest::tintTree(form, s.tint);
            // The strip page control has no skin-colour interface: forms call it directly.
            form.findChild<TMivoPageControl *>("TMivoPageControl")->ChangeSkinColor(s.tint);
        }
        // Runs the event loop for a moment so that repaints requested by the tint are done before
        // the window is saved.
        QTest::qWait(50);
        const QImage whole = controlstest::saveShapedRender(form, QStringLiteral("controls-%1").arg(s.name));
        ASSERT_FALSE(whole.isNull());
        QSet<QString> saved;
        for (QWidget *w : form.controls) {
            // A second widget with the same name would overwrite the file of the first, for
            // example TZamtrelButton-vista.
            if (saved.contains(w->objectName()))
                continue;
            saved.insert(w->objectName());
            controlstest::saveRender(*w, QStringLiteral("%1-%2").arg(w->objectName(), s.name));
        }
        // The send button shows its picture: blue untinted, the tint's hue when tinted.
        const QImage button = form.button->grab().toImage();
        // Only the hue of this pixel is compared, since shading within the picture changes its
        // lightness.
        const QColor middle = button.pixelColor(button.width() / 2, 18);
        if (s.tint) {
            // The green tint has hue 120 and the brown 30, both far from the picture's own blue
            // near 215. A button that ignored the tint would fail here, even with the wider
            // tolerance used for the untinted blue.
            EXPECT_NEAR(middle.hslHue(), TColorToQColor(s.tint).hslHue(), 4) << s.name;
        } else {
            EXPECT_NEAR(middle.hslHue(), 215, 12) << s.name;
        }
    }
    // The hint is a window of its own and not part of the form, so it is saved once, after the
    // loop.
    TSingleBorderHintWindow hint;
    hint.ActivateHint(QPoint(0, 0), QString::fromUtf8("标签管理"));
    controlstest::saveRender(hint, "hint-window");
}
