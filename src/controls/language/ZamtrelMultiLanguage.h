#pragma once

#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace zam {

class LanguageIni;

// "\n" becomes CR LF, then "\s" a space; nothing else is unescaped.
QString UnescapeLanguageText(const QString &S);

// The language file of a language name: Languages\<name>.ini under the asset folder.
QString LanguageFilePath(const QString &languageName);

// How the texts of one kind of component are found and set.
struct LanguageRule
{
    enum class After {
        HintAndFont, // ShowHint from the hint; the language font applied
        Nothing,
        HintOnly, // ShowHint from the hint, no font
    };
    std::function<bool(QObject *)> matches;
    QString textSuffix; // ".Caption" or ".Text"; empty for components with a hint only
    std::function<QString(QObject *)> text;
    std::function<void(QObject *, const QString &)> setText;
    After after = After::HintAndFont;
};

// A panel (a plain QFrame) keeps the caption it paints in its "caption" property; the language texts set it there.
//
// The per-form applier of a language file: records the file and applies the texts of the form's components from
// the section named after the form's class (forms translate what these rules do not reach in their ApplyLanguage
// override). The main program's forms also take their own caption from the key ".Caption" and give the language
// font to the hints; the audio/video settings program gives the language font to the whole form instead.
class TZamtrelMultiLanguage
{
public:
    enum class Mode { MainProgram, SettingsProgram };

    explicit TZamtrelMultiLanguage(QWidget *Form, Mode mode = Mode::MainProgram);

    void LoadLanguage(const QString &FileName);

    QString FileName() const { return m_fileName; }
    Mode mode() const { return m_mode; }
    int Charset() const { return m_charset; }
    const QFont &Font() const { return m_font; }

    // Copies the face name and size of the language font into font (colour and style stay as designed).
    void ApplyFont(QFont &font) const;

    // The section of a form: its "languageSection" property when set, else its class name without namespaces.
    static QString SectionOf(const QObject *form);

    // Applies the section's texts to the form's components, walking them in creation order; a component handled by
    // several rules gets each of them. fontSource may be null (no font applied). Forms of the main program call
    // this from their ApplyLanguage override when they want the generic rules.
    static void ApplyComponentTexts(QObject *form, const LanguageIni &ini, const QString &section,
                                    const TZamtrelMultiLanguage *fontSource);

    // Own controls add their rule once (before forms apply languages).
    static void RegisterRule(LanguageRule rule);

    // The hint the language file gave a component (its tool tip shows only when the hint is not blank).
    static QString Hint(const QObject *component);
    static void SetHint(QObject *component, const QString &hint, bool showHint);
    // Records the hint (an action's status tip) and leaves the tool tip as it is: actions and menu items.
    static void SetHintOnly(QObject *component, const QString &hint);

private:
    QPointer<QWidget> m_form;
    Mode m_mode;
    QString m_fileName;
    int m_charset = 1;
    QFont m_font;
};

} // namespace zam
