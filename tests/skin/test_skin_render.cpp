// Renders skinned windows in both shipped skins, active and inactive, tinted and with a hovered button, into
// ${build}/artifacts/skin/*.png so that people can look at them; checks what a picture must show.
#include "SkinTestUtil.h"

#include "controls/skin/ZamtrelSkinForm.h"
#include "gfx/SkinColor.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace zam;

namespace {

class DemoForm : public TZamtrelSkinForm
{
public:
    bool active = true;
    DemoForm()
    {
        setWindowTitle(QString::fromUtf8("与张三对话 - 皮肤预览"));
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QString::fromUtf8("你好！这是皮肤窗口的客户区。"), this));
        layout->addWidget(new QLineEdit(QString::fromUtf8("输入消息"), this));
        layout->addWidget(new QPushButton(QString::fromUtf8("发送(&S)"), this));
        layout->addStretch();
    }
    void refreshLook()
    {
        QEvent e(QEvent::ActivationChange);
        event(&e);
    }

protected:
    bool IsActiveLook() const override { return active; }
};

QString artifactDir()
{
    const QByteArray build = qgetenv("ZAM_BUILD_DIR");
    const QString dir = (build.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(build)) + "/artifacts/skin";
    QDir().mkpath(dir);
    return dir;
}

// The window as the screen shows it: outside its shape nothing.
QImage shaped(TZamtrelSkinForm &form)
{
    QImage img = form.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QRegion region = form.WindowRegion();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (!region.contains(QPoint(x, y)))
                img.setPixel(x, y, 0);
    return img;
}

} // namespace

TEST(SkinRender, BothSkinsActiveInactiveTintedAndHovered)
{
    TempAssets assets;
    struct Shot
    {
        const char *file;
        const char *skin;
        bool active;
        TColor tint; // 0: none
        bool hoverClose;
    };
    const Shot shots[] = {
        {"vista-active.png", "Vista", true, 0, false},
        {"vista-inactive.png", "Vista", false, 0, false},
        {"vista-hover-close.png", "Vista", true, 0, true},
        {"vista-tinted-green.png", "Vista", true, 0x00A6DFABu, false},
        {"vista-tinted-red.png", "Vista", true, 0x003030D0u, false},
        {"graphite-active.png", "Graphite", true, 0, false},
        {"graphite-inactive.png", "Graphite", false, 0, false},
        {"graphite-tinted-blue.png", "Graphite", true, 0x00C07030u, true},
    };
    QMap<QString, QImage> pictures;
    for (const Shot &s : shots) {
        DemoForm form;
        form.SetSkin(s.skin);
        form.resize(420, 260);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        form.active = s.active;
        form.refreshLook();
        if (s.tint)
            form.ChangeSkinColor(s.tint);
        if (s.hoverClose)
            QTest::mouseMove(&form, form.CloseBtnRect().center());
        const QImage img = shaped(form);
        const QString file = artifactDir() + "/" + s.file;
        ASSERT_TRUE(img.save(file, "PNG")) << file.toStdString();
        pictures.insert(s.file, img);
        form.close();
    }

    const QImage vista = pictures.value("vista-active.png");
    const QImage graphite = pictures.value("graphite-active.png");
    // Rounded corners of Vista are cut out; Graphite's square ears reach the corner.
    EXPECT_EQ(qAlpha(vista.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(graphite.pixel(0, 0)), 255);
    // Graphite's title bar is cut above CaptionTop in the middle.
    EXPECT_EQ(qAlpha(graphite.pixel(210, 1)), 0);

    // The skins differ visibly: a blue title bar against a grey one.
    const QColor vistaCaption = vista.pixelColor(210, 20);
    const QColor graphiteCaption = graphite.pixelColor(210, 20);
    EXPECT_NEAR(vistaCaption.hslHue(), 215, 15);
    EXPECT_GT(vistaCaption.hslSaturation(), 80);
    EXPECT_LT(graphiteCaption.hslSaturation(), 30);
    // The inactive look is paler than the active one.
    EXPECT_GT(pictures.value("vista-inactive.png").pixelColor(210, 20).lightness(), vistaCaption.lightness());

    // Tinted: the title bar takes the colour's hue; the client background follows the form colour.
    const QColor green = pictures.value("vista-tinted-green.png").pixelColor(210, 20);
    EXPECT_NEAR(green.hslHue(), QColor(0xAB, 0xDF, 0xA6).hslHue(), 3);
    const QColor red = pictures.value("vista-tinted-red.png").pixelColor(210, 20);
    EXPECT_TRUE(red.hslHue() <= 3 || red.hslHue() >= 357) << red.hslHue();
    EXPECT_EQ(pictures.value("vista-tinted-red.png").pixelColor(210, 250).rgb(),
              TColorToQColor(ColorizeColor(0x00FAF2ECu, 0x003030D0u)).rgb());

    // The hovered close button shows its hover frame, which differs from the normal one.
    const QImage hover = pictures.value("vista-hover-close.png");
    bool differs = false;
    for (int x = 364; x < 396 && !differs; ++x)
        for (int y = 1; y < 21 && !differs; ++y)
            differs = hover.pixel(x, y) != vista.pixel(x, y);
    EXPECT_TRUE(differs);
}
