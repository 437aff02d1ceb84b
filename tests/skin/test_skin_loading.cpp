// Loading skin folders: the shipped skins, damaged ones, and the fallback that keeps windows able to open.
#include "SkinTestUtil.h"

#include "base/Exception.h"
#include "common/TestUtil.h"
#include "controls/skin/SkinArt.h"
#include "controls/skin/SkinData.h"
#include "controls/skin/ZamtrelSkinForm.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace zam;

namespace {

// Turns a load into a string a test can check: the message of the raised Exception, or an empty
// string when the folder loads. The loaded skin itself is dropped. Only Exception is caught, so an
// error of another type leaves the helper and fails the calling test.
QString loadError(const QString &folder)
{
    try {
        LoadSkinConfig(folder);
    } catch (const Exception &e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST(SkinLoading, ShippedSkinsAndDerivedSizes)
{
    TempAssets assets;
    const TSkinData vista = LoadSkinConfig(SkinFolder("vista")); // folder names match in any letter case
    EXPECT_EQ(vista.LeftWidth, 5);
    EXPECT_EQ(vista.RightWidth, 5);
    EXPECT_EQ(vista.CaptionHeight, 30);
    EXPECT_EQ(vista.BottomHeight, 5);
    EXPECT_EQ(vista.CloseBtnWidth, 32);
    EXPECT_EQ(vista.MinBtnWidth, 26);
    EXPECT_EQ(vista.MinBtnHeight, 20);
    // Vista's CaptionTop is 0, so adding it leaves the configured 1 as it is; Graphite below shows
    // the case where the offset counts.
    EXPECT_EQ(vista.CloseBtnTop, 1);
    EXPECT_EQ(vista.FormColor, 0x00FAF2ECu);
    // Each shape picture takes one side from the configured size and the other from its bitmap:
    // the left one is LeftWidth (5) wide, the caption one CaptionHeight (30) high.
    EXPECT_EQ(vista.RegionLeft.size(), QSize(5, vista.BmpLeft.height()));
    EXPECT_EQ(vista.RegionCaption.size(), QSize(vista.BmpCaption.width(), 30));
    EXPECT_TRUE(vista.AllowDeactivateSkin);

    const TSkinData graphite = LoadSkinConfig(SkinFolder("Graphite"));
    EXPECT_EQ(graphite.CaptionTop, 3);
    // The three button tops are stored with CaptionTop added.
    EXPECT_EQ(graphite.CloseBtnTop, 4 + 3);
    EXPECT_EQ(graphite.MinBtnTop, 4 + 3);
    EXPECT_EQ(graphite.LeftCaptionWidth, 14);
    EXPECT_NE(graphite.FormColor, vista.FormColor);

    // The built-in fallback is the shipped default.
    const TSkinData &builtIn = BuiltInDefaultSkin();
    EXPECT_EQ(builtIn.CaptionHeight, vista.CaptionHeight);
    EXPECT_EQ(builtIn.BmpCaption.size(), vista.BmpCaption.size());
    // A close button is 32 pixels wide, so x = 40 samples the bitmap beyond its first button-wide
    // part.
    EXPECT_EQ(builtIn.BmpClose.pixel(40, 10), vista.BmpClose.pixel(40, 10));
}

// Every case damages a fresh copy of Vista in one way and expects the load to fail with a message
// that names the culprit.
TEST(SkinLoading, DamagedSkinsAreRefusedWithAReason)
{
    struct Case
    {
        const char *name;
        // An empty `after` with a filled `before` deletes the text, which is how "missing key"
        // loses its whole element.
        QString before, after; // edit of SkinConfig.XML; empty: none
        QString removeFile;
        // May be empty, as for "not XML": contains() is true for an empty string, so that case
        // only demands that there is some message.
        QString expectedInMessage;
    };
    const Case cases[] = {
        {"no config", {}, {}, "SkinConfig.XML", QString::fromUtf8("没有找到指定的界面配置文件")},
        {"missing key", "<CaptionTop>0</CaptionTop>", "", {}, "CaptionTop"},
        {"bad number", "<MinBtnRight>62</MinBtnRight>", "<MinBtnRight>6x2</MinBtnRight>", {}, "MinBtnRight"},
        {"missing bitmap", {}, {}, "Close.bmp", "Close.bmp"},
        {"bitmap named but empty", "<BmpMin>Min.bmp</BmpMin>", "<BmpMin></BmpMin>", {}, "BmpMin"},
        {"missing Value", "<AllowDeactivateSkin Value=\"True\"/>", "<AllowDeactivateSkin/>", {}, "AllowDeactivateSkin"},
        {"bad Boolean",
         "<AllowChangeSkinColor Value=\"True\"/>",
         "<AllowChangeSkinColor Value=\"maybe\"/>",
         {},
         "AllowChangeSkinColor"},
        {"four groups", "<Buttons>", "<!--", {}, QString::fromUtf8("第 5 组")},
        {"not XML", "</SkinConfig>", "</SkinConfi>", {}, {}},
        {"bitmap outside the folder",
         "<BmpIcon>Icon.bmp</BmpIcon>",
         "<BmpIcon>../Vista/Icon.bmp</BmpIcon>",
         {},
         "Icon.bmp"},
        {"caption top below the title bar",
         "<CaptionTop>0</CaptionTop>",
         "<CaptionTop>40</CaptionTop>",
         {},
         "CaptionTop"},
    };
    for (const Case &c : cases) {
        // Made anew for each case, so that the damage of one case cannot be the reason why the
        // next one is refused.
        TempAssets assets;
        const QString folder = assets.copySkin("Vista", "Broken");
        if (!c.before.isEmpty()) {
            ASSERT_TRUE(assets.editConfig("Broken", c.before, c.after)) << c.name;
        }
        if (!c.removeFile.isEmpty()) {
            ASSERT_TRUE(QFile::remove(folder + "/" + c.removeFile)) << c.name;
        }
        // The table's edit turned the opening tag into the start of an XML comment; this one turns
        // the closing tag into its end. The whole Buttons group is then commented out and the
        // fifth group is missing. With the first edit alone the comment would stay open and the
        // file would fail as malformed XML instead.
        if (QString(c.name) == "four groups") {
            ASSERT_TRUE(assets.editConfig("Broken", "</Buttons>", "-->"));
        }
        const QString message = loadError(folder);
        EXPECT_FALSE(message.isEmpty()) << c.name << ": the skin loaded";
        EXPECT_TRUE(message.contains(c.expectedInMessage)) << c.name << ": " << message.toStdString();
    }
}

TEST(SkinLoading, TooSmallEdgePictureIsRefused)
{
    TempAssets assets;
    const QString folder = assets.copySkin("Vista", "Small");
    // The replacement is a readable BMP, so what is left to object to is its size of 10 x 4
    // pixels. The message has to name the key BmpLeft, not just the file.
    QImage tiny(10, 4, QImage::Format_RGB32);
    tiny.fill(Qt::blue);
    ASSERT_TRUE(tiny.save(folder + "/Left.bmp", "BMP"));
    EXPECT_TRUE(loadError(folder).contains("BmpLeft"));
}

TEST(SkinLoading, ColoursFallBackAndGroupsGoByPosition)
{
    TempAssets assets;
    assets.copySkin("Vista", "Odd");
    ASSERT_TRUE(assets.editConfig("Odd", "<FormColor>$FAF2EC</FormColor>", ""));
    ASSERT_TRUE(assets.editConfig("Odd", "<TransparentColor>$FF00FF</TransparentColor>",
                                  "<TransparentColor>pink</TransparentColor>"));
    ASSERT_TRUE(assets.editConfig("Odd", "<TextColor>$000000</TextColor>", "<TextColor>$123456</TextColor>"));
    // Group names mean nothing; only their order does.
    ASSERT_TRUE(assets.editConfig("Odd", "Bitmaps>", "Pictures>"));
    // The search text leaves out the opening bracket because it has to fit both the opening and
    // the closing tag; renaming only one of them would make the file malformed.
    ASSERT_TRUE(assets.editConfig("Odd", "Colors>", "Farben>"));
    // File names are matched without regard to letter case.
    ASSERT_TRUE(QFile::rename(assets.skinDir("Odd") + "/Close.bmp", assets.skinDir("Odd") + "/CLOSE.BMP"));
    ASSERT_TRUE(QFile::rename(assets.skinDir("Odd") + "/SkinConfig.XML", assets.skinDir("Odd") + "/skinconfig.xml"));

    const TSkinData s = LoadSkinConfig(SkinFolder("Odd"));
    // A missing colour does not refuse the skin, unlike the missing CaptionTop in the damaged
    // cases: FormColor falls back to clBtnFace.
    EXPECT_EQ(s.FormColor, clBtnFace);
    // "pink" is not readable as a colour, and the fallback happens to equal the $FF00FF that stood
    // there before the edit. TextColor then shows that a readable value is still taken from the
    // file.
    EXPECT_EQ(s.TransparentColor, 0x00FF00FFu);
    EXPECT_EQ(s.TextColor, 0x00123456u);
    EXPECT_EQ(s.CloseBtnWidth, 32);
}

TEST(SkinLoading, FormFallsBackToTheBuiltInSkinAndKeepsItsSkinOnFailure)
{
    TempAssets assets(false); // no skin folder at all
    // Construction must not throw although there is nothing to load; the form takes the built-in
    // skin and reports it under the name Vista.
    TZamtrelSkinForm form;
    EXPECT_TRUE(form.UsingBuiltInSkin());
    EXPECT_EQ(form.SkinName(), "Vista");
    EXPECT_EQ(form.Skin().CaptionHeight, BuiltInDefaultSkin().CaptionHeight);
    EXPECT_EQ(form.contentsMargins().top(), BuiltInDefaultSkin().CaptionHeight);

    // A skin that cannot be loaded raises, and the window keeps the skin it shows.
    for (const char *bad : {"Missing", "../Skins/Vista", ""}) {
        try {
            // An unknown name, a name that leads out of the skin folder and back, and an empty
            // name all end in the same "not found" message.
            form.SetSkin(bad);
            ADD_FAILURE() << bad << " loaded";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8("没有找到指定的界面配置文件")) << bad;
        }
        // Checked after each failed name, so a later failure cannot hide a state that an earlier
        // one changed.
        EXPECT_EQ(form.SkinName(), "Vista");
        EXPECT_TRUE(form.UsingBuiltInSkin());
    }
}

TEST(SkinLoading, SwitchingSkinsAndAFailedSwitchLeavesNoHalfSkin)
{
    TempAssets assets;
    TZamtrelSkinForm form;
    EXPECT_FALSE(form.UsingBuiltInSkin());
    form.resize(400, 300);
    form.SetSkin("Graphite");
    EXPECT_EQ(form.SkinName(), "Graphite");
    EXPECT_EQ(form.Skin().CaptionHeight, 28);
    // QMargins takes left, top, right, bottom: the top margin is the caption height of 28, the
    // other three sides are 6.
    EXPECT_EQ(form.contentsMargins(), QMargins(6, 28, 6, 6));

    // Broken after its bitmaps are read: nothing of it may stick.
    assets.copySkin("Vista", "Half");
    ASSERT_TRUE(assets.editConfig("Half", "<MinBtnTop>1</MinBtnTop>", ""));
    EXPECT_THROW(form.SetSkin("Half"), Exception);
    EXPECT_EQ(form.SkinName(), "Graphite");
    EXPECT_EQ(form.Skin().CaptionHeight, 28);
    // Half is a copy of Vista, whose close button is 32 wide and whose caption is 30 high.
    // Graphite's 26 and 28 therefore prove that nothing of Half was taken over.
    EXPECT_EQ(form.Skin().CloseBtnWidth, 26);
}

TEST(SkinLoading, GeneratorWritesLoadableFolders)
{
    QTemporaryDir dir;
    for (const QString &name : BuiltInSkinNames()) {
        const SkinArtwork art = DrawBuiltInSkin(name);
        ASSERT_TRUE(WriteSkinFolder(art, dir.filePath(name)));
        const TSkinData s = LoadSkinConfig(dir.filePath(name));
        // The images are kept under their file names, so the bitmap read back can be compared with
        // the drawn one.
        EXPECT_EQ(s.BmpCaption.size(), art.images.value("Caption.bmp").size()) << name.toStdString();
        // Written as 24-bit BMP: the header's bit count is 24.
        const QByteArray bmp = zamtest::readFile(dir.filePath(name + "/Close.bmp"));
        // Makes sure that the byte read next exists.
        ASSERT_GT(bmp.size(), 30);
        // The BMP file header takes 14 bytes and the bit count stands 14 bytes into the info
        // header, hence index 28. It is a little-endian 16-bit value, so 24 is in its first byte.
        EXPECT_EQ(quint8(bmp[28]), 24);
    }
}

TEST(SkinLoading, OtherWindowsDropMainFormFromTheSkinName)
{
    const struct
    {
        // The word goes in any letter case and at every place, not only at the end:
        // "mainformGraphiteMAINFORM" loses it twice. A name without it, or an empty one, comes
        // back unchanged.
        const char *main, *other;
    } cases[] = {{"VistaMainForm", "Vista"}, {"mainformGraphiteMAINFORM", "Graphite"}, {"Vista", "Vista"}, {"", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(SkinNameWithoutMainForm(c.main), QString(c.other)) << c.main;
}
