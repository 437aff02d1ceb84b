#pragma once

#include <QString>

namespace zam::sovik {

// The wizard's own texts from the language file (section of the window's class, unescaped). A key the file does
// not have keeps the built-in text, so that no button or message ever goes blank.
struct SovikTexts
{
    QString ApplicationTitle;
    QString Caption;
    QString HintStr;
    QString NoVideoDevice;
    QString NoAudioDevice;
    QString NextStr;
    QString OKStr;
    QString StopStr;
    QString TestSpeaker;

    static SovikTexts BuiltIn();
    // fileName may be empty or name a missing file: the built-in texts then.
    static SovikTexts Load(const QString &fileName, const QString &section);
};

} // namespace zam::sovik
