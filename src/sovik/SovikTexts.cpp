/*
 * Supplies the texts the wizard sets from code. Load starts from the built-in set and overwrites
 * it key by key from one section of the language file, so the result is complete whatever the file
 * holds.
 */
#include "sovik/SovikTexts.h"

#include "controls/language/LanguageIni.h"
#include "controls/language/ZamtrelMultiLanguage.h"

namespace zam::sovik {

SovikTexts SovikTexts::BuiltIn()
{
    SovikTexts t;
    t.ApplicationTitle = QString::fromUtf8("音频视频调节向导");
    t.Caption = t.ApplicationTitle;
    t.HintStr = QString::fromUtf8("提示");
    t.NoVideoDevice = QString::fromUtf8("没有找到摄像机，将跳过摄像机的设置。");
    t.NoAudioDevice = QString::fromUtf8("没有找到音频设备，将跳过扬声器和麦克风的设置。");
    t.NextStr = QString::fromUtf8("下一步(&N)");
    t.OKStr = QString::fromUtf8("完成");
    t.StopStr = QString::fromUtf8("停止测试(&T)");
    t.TestSpeaker = QString::fromUtf8("单击测试扬声器(&T)");
    return t;
}

SovikTexts SovikTexts::Load(const QString &fileName, const QString &section)
{
    SovikTexts t = BuiltIn();
    if (fileName.isEmpty())
        return t;
    const LanguageIni ini(fileName);
    // Widgets break lines on LF; the file's "\n" stands for CR LF.
    auto read = [&](const char *key, QString &value) {
        // The current value serves as the default, so a missing key returns the built-in text.
        // That text passes through the unescaping as well, so a built-in text with a backslash
        // would need care.
        value = UnescapeLanguageText(ini.ReadString(section, QString::fromLatin1(key), value));
        value.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    };
    read("ApplicationTitle", t.ApplicationTitle);
    read("Caption", t.Caption);
    read("HintStr", t.HintStr);
    read("NoVideoDevice", t.NoVideoDevice);
    read("NoAudioDevice", t.NoAudioDevice);
    read("NextStr", t.NextStr);
    read("OKStr", t.OKStr);
    read("StopStr", t.StopStr);
    read("TestSpeaker", t.TestSpeaker);
    return t;
}

} // namespace zam::sovik
