// Language files: the INI reading, the escapes, the applier of the main program and the one that sets texts.
#include "SkinTestUtil.h"

#include "base/Gbk.h"
#include "common/TestUtil.h"
#include "controls/language/LanguageIni.h"
#include "controls/language/ZamtrelMultiLanguage.h"
#include "controls/skin/ZamtrelSkinForm.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolTip>

#include <gtest/gtest.h>

using namespace zam;

namespace {

// Turns UTF-8 test text into the bytes of a GBK file with CR LF line ends. Only real line breaks
// are widened; a backslash followed by the letter n stays as it is, so the escape reaches the code
// under test.
QByteArray gbkLines(const char *utf8)
{
    QString text = QString::fromUtf8(utf8);
    text.replace("\n", "\r\n");
    return gbkEncode(text);
}

// A device-settings window as the audio/video settings program designs it.
class TDeviceForm : public QWidget
{
    Q_OBJECT
public:
    TDeviceForm()
    {
        // Names the object and hands it back with its own type. The object name is what the keys
        // of the language file refer to, as in btOK.Caption, so a misspelt name here would leave
        // that component as designed.
        auto make = [](auto *w, const char *name) {
            w->setObjectName(name);
            return w;
        };
        title = make(new QLabel("Devices", this), "lblTitle");
        edName = make(new QLineEdit("name", this), "edName");
        cbMute = make(new QCheckBox("Mute", this), "cbMute");
        btOK = make(new QPushButton("OK", this), "btOK");
        rbCamera = make(new QRadioButton("Camera", this), "rbCamera");
        gbDevices = make(new QGroupBox("Devices", this), "gbDevices");
        cbxCamera = make(new QComboBox(this), "cbxCamera");
        // Must come before setEditText, which has no effect on a combo box without an edit field.
        cbxCamera->setEditable(true);
        cbxCamera->setEditText("none");
        actTest = make(new QAction("Test", this), "actTest");
        // Set by hand so that the test can tell a kept tool tip from one that QAction derives from
        // its text.
        actTest->setToolTip("designed tip");
        pnlTop = make(new QFrame(this), "pnlTop");
        // QFrame has no caption of its own, so the panel carries it as a dynamic property, and the
        // test reads it back the same way.
        pnlTop->setProperty("caption", "Top");
        pnlBottom = make(new QFrame(this), "pnlBottom");
        pnlBottom->setProperty("caption", "Bottom");
        menu = new QMenu(this);
        // The action belongs to the menu and not directly to the form, so it is reached only by a
        // search that goes below the form's direct children.
        miOpen = make(menu->addAction("Open"), "miOpen");
        imgLogo = make(new QLabel(this), "imgLogo");
        // The same class as lblTitle, but holding a picture instead of text. The test expects the
        // applier to treat the two differently: this one gets a hint and no font.
        QPixmap logo(8, 8);
        logo.fill(Qt::red);
        imgLogo->setPixmap(logo);
    }
    QLabel *title, *imgLogo;
    QLineEdit *edName;
    QCheckBox *cbMute;
    QPushButton *btOK;
    QRadioButton *rbCamera;
    QGroupBox *gbDevices;
    QComboBox *cbxCamera;
    QAction *actTest, *miOpen;
    QFrame *pnlTop, *pnlBottom;
    QMenu *menu;
};

// A dialog of the main program whose override reads a text that no component holds.
class TTestDialogForm : public TZamtrelSkinForm
{
    Q_OBJECT
public:
    // The member initialiser below has already created the label when this body runs.
    TTestDialogForm() { label->setObjectName("lblInfo"); }
    void ApplyLanguage(const QString &FileName) override
    {
        // The base call has to come first: it switches Language() to the name taken from the file,
        // and the next line builds its path from that name. Called last, the override would read
        // the file of the previous language.
        TZamtrelSkinForm::ApplyLanguage(FileName);
        const LanguageIni ini(LanguageFilePath(Language()));
        // The present text is the default, so a file without the key leaves it alone. The result
        // is unescaped either way, which changes nothing for a kept text without backslashes.
        friendsCaption = UnescapeLanguageText(ini.ReadString("TTestDialogForm", "LVFriends", friendsCaption));
    }
    QLabel *label = new QLabel("designed", this);
    QString friendsCaption = QString::fromUtf8("我的好友");
};

} // namespace

TEST(LanguageText, Unescape)
{
    // A backslash cannot itself be escaped: with two of them before the s, the second forms the
    // blank and the first stays, giving a backslash and a blank. Unknown pairs such as backslash t
    // pass through unchanged.
    const struct
    {
        const char *in, *out;
    } cases[] = {
        {"a\\nb", "a\r\nb"},  {"a\\sb", "a b"},     {"\\ns", "\r\ns"}, // "\n" goes first
        {"a\\\\sb", "a\\ b"}, {"\\t\\x", "\\t\\x"}, {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UnescapeLanguageText(c.in), QString(c.out)) << c.in;
}

TEST(LanguageText, IniReadsLikeTheSystemReader)
{
    // Each line of this text feeds one of the checks below: blanks around names and values, a
    // hexadecimal number, a bad number, a repeated key, quotes, a line without an equals sign and
    // a section that is opened twice.
    const LanguageIni ini = LanguageIni::fromBytes(gbkLines("; comment\n"
                                                            "orphan=before any section\n"
                                                            "[Font]\n"
                                                            "Name = 黑体 \n"
                                                            "Size=$C\n"
                                                            "Charset=abc\n"
                                                            "[tmainform]\n"
                                                            "btLogin.Caption=登录\n"
                                                            "BTLOGIN.caption=second\n"
                                                            "lbl.Hint=\"  quoted  \"\n"
                                                            "noequals\n"
                                                            "[font]\n"
                                                            "Extra=1\n"));
    // Section and key are found whatever their case, and the blanks around the key and the value
    // are dropped.
    EXPECT_EQ(ini.ReadString("FONT", "name", "x"), QString::fromUtf8("黑体"));
    // A leading $ marks a hexadecimal number, so $C reads as 12. The next check has no number at
    // all in the file and gets its default, 1.
    EXPECT_EQ(ini.ReadInteger("Font", "Size", 9), 12);
    EXPECT_EQ(ini.ReadInteger("Font", "Charset", 1), 1);
    // The key stands under the second [font] heading, so both headings must feed one section.
    EXPECT_EQ(ini.ReadInteger("Font", "Extra", 0), 1);
    // BTLOGIN.caption is the same key in another case; the first value wins over the later one.
    EXPECT_EQ(ini.ReadString("TMainForm", "btLogin.Caption", "x"), QString::fromUtf8("登录"));
    // The quotes go, the blanks inside them stay. That is how a file can hold a value with outer
    // blanks.
    EXPECT_EQ(ini.ReadString("TMainForm", "lbl.Hint", "x"), "  quoted  ");
    EXPECT_EQ(ini.ReadString("TMainForm", "noequals", "dflt"), "dflt");
    // A key before the first heading belongs to no section and cannot be read through an empty
    // section name either.
    EXPECT_EQ(ini.ReadString("", "orphan", "dflt"), "dflt");

    // A file that cannot be found acts as an empty one: no error, and every read gives the
    // caller's default.
    const LanguageIni missing(QStringLiteral("/nonexistent/none.ini"));
    EXPECT_TRUE(missing.isEmpty());
    EXPECT_EQ(missing.ReadString("Font", "Name", "d"), "d");

    // A UTF-8 signature means UTF-8 text.
    const LanguageIni utf8 = LanguageIni::fromBytes("\xEF\xBB\xBF[A]\nk=\xE4\xB8\xAD\n");
    EXPECT_EQ(utf8.ReadString("A", "k", ""), QString::fromUtf8("中"));
}

TEST(LanguageText, ApplierSetsFontAndTextsByComponentKind)
{
    QTemporaryDir dir;
    const QString first = dir.filePath("first.ini");
    // Covers one key or more for each kind of component. rbCamera and pnlBottom are left out on
    // purpose to show that they keep their design, and the hint of lblTitle is quoted because its
    // three blanks would otherwise be trimmed away.
    ASSERT_TRUE(zamtest::writeFile(first, gbkLines("[Font]\n"
                                                   "Charset=134\n"
                                                   "Name=文泉驿微米黑\n"
                                                   "Size=12\n"
                                                   "[TDeviceForm]\n"
                                                   "lblTitle.Caption=第一行\\n第二行\n"
                                                   "lblTitle.Hint=\"   \"\n"
                                                   "edName.Text=张三\\s李四\n"
                                                   "edName.Hint=姓名\n"
                                                   "cbMute.Caption=静音\n"
                                                   "btOK.Caption=确定\n"
                                                   "btOK.Hint=保存设置\n"
                                                   "gbDevices.Caption=设备\n"
                                                   "cbxCamera.Text=摄像头\n"
                                                   "actTest.Caption=测试(&T)\n"
                                                   "actTest.Hint=开始测试\n"
                                                   "imgLogo.Hint=标志\n"
                                                   "pnlTop.Caption=顶部\n"
                                                   "pnlTop.Hint=顶部面板\n"
                                                   "miOpen.Caption=打开\n"
                                                   "miOpen.Hint=打开文件\n")));
    TDeviceForm form;
    // The applier is given the form's address, so the form is declared first and outlives it.
    TZamtrelMultiLanguage lang(&form, TZamtrelMultiLanguage::Mode::SettingsProgram);
    lang.LoadLanguage(first);

    EXPECT_EQ(lang.Charset(), 134);
    EXPECT_EQ(form.font().family(), QString::fromUtf8("文泉驿微米黑"));
    EXPECT_EQ(form.font().pointSize(), 12);
    // Unescaping yields CR LF, yet the label is expected to hold a bare line feed.
    EXPECT_EQ(form.title->text(), QString::fromUtf8("第一行\n第二行"));
    // A blank hint is kept but not shown.
    EXPECT_EQ(TZamtrelMultiLanguage::Hint(form.title), "   ");
    EXPECT_TRUE(form.title->toolTip().isEmpty());
    EXPECT_EQ(form.title->font().pointSize(), 12);
    EXPECT_EQ(form.edName->text(), QString::fromUtf8("张三 李四"));
    EXPECT_EQ(form.edName->toolTip(), QString::fromUtf8("姓名"));
    EXPECT_EQ(form.cbMute->text(), QString::fromUtf8("静音"));
    EXPECT_EQ(form.btOK->text(), QString::fromUtf8("确定"));
    EXPECT_EQ(form.btOK->toolTip(), QString::fromUtf8("保存设置"));
    EXPECT_EQ(form.rbCamera->text(), "Camera"); // no key: as designed
    EXPECT_EQ(form.gbDevices->title(), QString::fromUtf8("设备"));
    EXPECT_EQ(form.cbxCamera->currentText(), QString::fromUtf8("摄像头"));
    EXPECT_EQ(form.actTest->text(), QString::fromUtf8("测试(&T)"));
    // For actions the visible part of the hint is the status tip.
    EXPECT_EQ(form.actTest->statusTip(), QString::fromUtf8("开始测试"));
    // Actions and menu items take the hint but no tool tip from it.
    EXPECT_EQ(form.actTest->toolTip(), "designed tip");
    EXPECT_EQ(form.miOpen->text(), QString::fromUtf8("打开"));
    EXPECT_EQ(form.miOpen->statusTip(), QString::fromUtf8("打开文件"));
    EXPECT_EQ(TZamtrelMultiLanguage::Hint(form.miOpen), QString::fromUtf8("打开文件"));
    // Compared with the hint instead of with an empty string, because QAction makes up a tool tip
    // from its text when none was set.
    EXPECT_NE(form.miOpen->toolTip(), QString::fromUtf8("打开文件"));
    // Panels: caption, hint and font like a label.
    EXPECT_EQ(form.pnlTop->property("caption").toString(), QString::fromUtf8("顶部"));
    EXPECT_EQ(form.pnlTop->toolTip(), QString::fromUtf8("顶部面板"));
    EXPECT_EQ(form.pnlTop->font().pointSize(), 12);
    EXPECT_EQ(form.pnlBottom->property("caption").toString(), "Bottom"); // no key: as designed
    // Images take a hint only, no font.
    EXPECT_EQ(form.imgLogo->toolTip(), QString::fromUtf8("标志"));
    // The point size would prove nothing here, since children inherit the form's font. Qt sets
    // this attribute only on a widget that was given a font of its own.
    EXPECT_FALSE(form.imgLogo->testAttribute(Qt::WA_SetFont));
    EXPECT_TRUE(form.title->testAttribute(Qt::WA_SetFont));

    // A second file goes on top of the first: keys it lacks keep the first file's texts.
    const QString second = dir.filePath("second.ini");
    ASSERT_TRUE(zamtest::writeFile(second, gbkLines("[TDeviceForm]\nbtOK.Caption=好\n")));
    lang.LoadLanguage(second);
    EXPECT_EQ(form.btOK->text(), QString::fromUtf8("好"));
    EXPECT_EQ(form.cbMute->text(), QString::fromUtf8("静音"));
    // Texts pile up from file to file but the font does not: without a [Font] section it falls
    // back to the default name and size instead of keeping the first file's 12 points.
    EXPECT_EQ(form.font().family(), QString::fromUtf8("宋体")); // no [Font]: the defaults
    EXPECT_EQ(form.font().pointSize(), 9);

    // A missing file changes no text.
    lang.LoadLanguage(dir.filePath("missing.ini"));
    EXPECT_EQ(form.btOK->text(), QString::fromUtf8("好"));
    // The name is taken over even though the file could not be read.
    EXPECT_EQ(lang.FileName(), dir.filePath("missing.ini"));
}

TEST(LanguageText, MainProgramFormsTakeComponentTextsCaptionAndTheirOverride)
{
    // Declared before the form, so that the asset root points at the temporary folder while the
    // form loads its skin and the override looks up its language file, and until the form is gone.
    TempAssets assets;
    // A key that starts with the dot, having no component name, is the title of the form itself.
    // LVFriends has no dot and matches no component; only the override reads it.
    ASSERT_TRUE(zamtest::writeFile(assets.root() + "/Languages/English.ini",
                                   gbkLines("[Font]\nName=DejaVu Sans\nSize=11\n"
                                            "[TTestDialogForm]\n.Caption=Dialog\nbtClose.Caption=Close\n"
                                            "lblInfo.Caption=Hello\\sthere\nLVFriends=My\\sfriends\n")));
    ASSERT_TRUE(zamtest::writeFile(assets.root() + "/Languages/Plain.ini", gbkLines("[Other]\nx=1\n")));
    TTestDialogForm form;
    form.setWindowTitle(QString::fromUtf8("对话框"));
    // Added after the form was constructed, so the components have to be looked up when the
    // language is applied.
    auto *button = new QPushButton(QString::fromUtf8("关闭"), &form);
    button->setObjectName("btClose");
    // A window owned by the form has a section of its own, even where its components share names.
    auto *owned = new QWidget(&form, Qt::Dialog);
    // Bears the same object name as the button above. A search through all descendants that did
    // not stop at windows would translate this one too.
    auto *ownedButton = new QPushButton(QString::fromUtf8("关闭"), owned);
    ownedButton->setObjectName("btClose");
    form.ApplyLanguage(assets.root() + "/Languages/English.ini");
    // The language name is the file name without folder and extension.
    EXPECT_EQ(form.Language(), "English");
    EXPECT_EQ(form.windowTitle(), "Dialog");
    EXPECT_EQ(form.ShownCaption(), "Dialog");
    EXPECT_EQ(button->text(), "Close");
    EXPECT_EQ(button->font().pointSize(), 11);
    EXPECT_EQ(ownedButton->text(), QString::fromUtf8("关闭"));
    EXPECT_EQ(form.label->text(), "Hello there");
    EXPECT_EQ(form.friendsCaption, "My friends");
    // The tool tip font is shared by the whole application, not held by the form.
    EXPECT_EQ(QToolTip::font().family(), "DejaVu Sans");

    // A file without the form's section keeps the texts in place and still switches the language name.
    form.ApplyLanguage(assets.root() + "/Languages/Plain.ini");
    EXPECT_EQ(form.Language(), "Plain");
    EXPECT_EQ(form.windowTitle(), "Dialog");
    EXPECT_EQ(button->text(), "Close");
    EXPECT_EQ(form.label->text(), "Hello there");
    // The override passed "My friends" as the default, so the English text survives; the Chinese
    // design text does not come back.
    EXPECT_EQ(form.friendsCaption, "My friends");
}

TEST(LanguageText, ShippedChineseFileIsGbk)
{
    // Read straight from the source tree, so no temporary asset folder is needed. Taken for
    // another encoding, the bytes of the font name would not compare equal.
    const LanguageIni ini(zamtest::sourceDir() + QString::fromUtf8("/assets/Languages/简体中文.ini"));
    EXPECT_EQ(ini.ReadString("Font", "Name", ""), QString::fromUtf8("宋体"));
    EXPECT_EQ(ini.ReadInteger("Font", "Charset", 0), 134);
}

#include "test_language.moc"
