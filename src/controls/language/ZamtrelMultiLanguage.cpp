/*
 * Puts the texts, hints and fonts of a language file onto a form's widgets and actions.
 * LoadLanguage() reads the font settings, treats the form itself according to the mode, then lets
 * ApplyComponentTexts() try a table of rules on the named child objects. A rule tells which
 * objects it fits, which key suffix holds their text, how to read and write that text, and what
 * follows for hint and font. The current value is the default of each text lookup, so a missing
 * entry leaves it in place. The table is shared process-wide under a mutex and grows through
 * RegisterRule().
 */
#include "controls/language/ZamtrelMultiLanguage.h"

#include "base/Paths.h"
#include "controls/language/LanguageIni.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPushButton>
#include <QRadioButton>
#include <QToolTip>

#include <vector>

namespace zam {

namespace {

// Dynamic property that keeps the full hint, even when the tool tip is left empty.
const char *const kHintProperty = "zamHint";
const char *const kPanelCaptionProperty = "caption";

// Widgets show LF line breaks; the file's "\n" stands for CR LF.
QString forWidget(QString text)
{
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

template <typename T> bool isA(QObject *o)
{
    return qobject_cast<T *>(o) != nullptr;
}

// A label that shows a picture and no text. Setting a text would replace the picture, so such
// labels are kept out of the caption rule and get a hint only.
bool isImageLabel(QObject *o)
{
    auto *label = qobject_cast<QLabel *>(o);
    return label && label->text().isEmpty() && !label->pixmap().isNull();
}

// True for a component of another window that lives inside this form's object tree (a dialog created with the form
// as its parent): that window has a section of its own. Menus are windows too but belong to the form.
bool inNestedWindow(const QObject *component, const QObject *form)
{
    // The walk starts at the component itself, so a nested dialog is skipped along with its
    // children, and it ends before the form, whose own window type must not count.
    for (const QObject *o = component; o && o != form; o = o->parent()) {
        const auto *w = qobject_cast<const QWidget *>(o);
        if (w && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog))
            return true;
    }
    return false;
}

bool isPanel(QObject *o)
{
    // Compares the exact meta-object instead of casting, because QLabel and other widgets derive
    // from QFrame and would pass a cast.
    return o->metaObject() == &QFrame::staticMetaObject;
}

// Builds the initial table. The setters cast statically and rely on the rule's predicate having
// accepted the object first; a new rule must keep the two in step.
std::vector<LanguageRule> standardRules()
{
    using After = LanguageRule::After;
    const QString caption = QStringLiteral(".Caption");
    const QString text = QStringLiteral(".Text");
    std::vector<LanguageRule> rules;
    rules.push_back({[](QObject *o) { return isA<QLabel>(o) && !isImageLabel(o); }, caption,
                     [](QObject *o) { return static_cast<QLabel *>(o)->text(); },
                     [](QObject *o, const QString &v) { static_cast<QLabel *>(o)->setText(forWidget(v)); },
                     After::HintAndFont});
    rules.push_back({isA<QLineEdit>, text, [](QObject *o) { return static_cast<QLineEdit *>(o)->text(); },
                     [](QObject *o, const QString &v) { static_cast<QLineEdit *>(o)->setText(forWidget(v)); },
                     After::HintAndFont});
    auto buttonText = [](QObject *o) { return static_cast<QAbstractButton *>(o)->text(); };
    auto setButtonText = [](QObject *o, const QString &v) { static_cast<QAbstractButton *>(o)->setText(forWidget(v)); };
    rules.push_back({isA<QCheckBox>, caption, buttonText, setButtonText, After::HintAndFont});
    rules.push_back({isA<QPushButton>, caption, buttonText, setButtonText, After::HintAndFont});
    rules.push_back({isA<QRadioButton>, caption, buttonText, setButtonText, After::HintAndFont});
    rules.push_back({isA<QGroupBox>, caption, [](QObject *o) { return static_cast<QGroupBox *>(o)->title(); },
                     [](QObject *o, const QString &v) { static_cast<QGroupBox *>(o)->setTitle(forWidget(v)); },
                     After::HintAndFont});
    // A panel is a plain frame; what it shows as its caption lives in its "caption" property.
    rules.push_back({isPanel, caption, [](QObject *o) { return o->property(kPanelCaptionProperty).toString(); },
                     [](QObject *o, const QString &v) {
                         o->setProperty(kPanelCaptionProperty, forWidget(v));
                         // Changing a dynamic property does not repaint the widget by itself.
                         static_cast<QWidget *>(o)->update();
                     },
                     After::HintAndFont});
    // Actions stand for both actions and menu items.
    rules.push_back({isA<QAction>, caption, [](QObject *o) { return static_cast<QAction *>(o)->text(); },
                     [](QObject *o, const QString &v) { static_cast<QAction *>(o)->setText(forWidget(v)); },
                     After::Nothing});
    rules.push_back({isA<QComboBox>, text, [](QObject *o) { return static_cast<QComboBox *>(o)->currentText(); },
                     [](QObject *o, const QString &v) {
                         auto *box = static_cast<QComboBox *>(o);
                         // An editable box takes any text; a fixed one only selects the entry that
                         // equals it, and without a match the selection stays as it was.
                         if (box->isEditable())
                             box->setEditText(forWidget(v));
                         else
                             box->setCurrentText(forWidget(v));
                     },
                     After::HintAndFont});
    // The empty suffix makes ApplyComponentTexts() skip the text step, so the null functions are
    // not called.
    rules.push_back({isImageLabel, QString(), nullptr, nullptr, After::HintOnly});
    return rules;
}

QMutex g_rulesMutex;
// Does not lock by itself: callers hold g_rulesMutex for as long as they use the reference.
std::vector<LanguageRule> &rules()
{
    static std::vector<LanguageRule> all = standardRules();
    return all;
}

} // namespace

// Turns the two-character escapes of the file into real characters: "One\nTwo\sx" becomes "One",
// CR LF, "Two x". Other backslashes stay as they are.
QString UnescapeLanguageText(const QString &S)
{
    QString r = S;
    r.replace(QLatin1String("\\n"), QLatin1String("\r\n"));
    r.replace(QLatin1String("\\s"), QLatin1String(" "));
    return r;
}

// For "English" the relative path handed to assetPath() is "Languages\English.ini".
QString LanguageFilePath(const QString &languageName)
{
    return paths::assetPath(QStringLiteral("Languages\\") + languageName + QStringLiteral(".ini"));
}

TZamtrelMultiLanguage::TZamtrelMultiLanguage(QWidget *Form, Mode mode)
    : m_form(Form)
    , m_mode(mode)
{
    m_font.setFamily(QString::fromUtf8("宋体"));
    m_font.setPointSize(9);
}

// May be called again to switch languages. The font settings are taken over even without a form;
// the texts need one.
void TZamtrelMultiLanguage::LoadLanguage(const QString &FileName)
{
    m_fileName = FileName;
    const LanguageIni ini(FileName);
    const QString font = QStringLiteral("Font");
    m_charset = ini.ReadInteger(font, QStringLiteral("Charset"), 1);
    m_font.setFamily(ini.ReadString(font, QStringLiteral("Name"), QString::fromUtf8("宋体")));
    const int size = ini.ReadInteger(font, QStringLiteral("Size"), 9);
    // Sizes from 1 to 199 are accepted; otherwise the size set earlier stays, which is 9 until a
    // load changes it.
    if (size > 0 && size < 200)
        m_font.setPointSize(size);
    if (!m_form)
        return;
    const QString section = SectionOf(m_form);
    if (m_mode == Mode::SettingsProgram) {
        QFont formFont = m_form->font();
        ApplyFont(formFont);
        m_form->setFont(formFont);
    } else {
        // The form's own title uses the key ".Caption" with no name before it, while children use
        // "name.Caption".
        m_form->setWindowTitle(forWidget(
            UnescapeLanguageText(ini.ReadString(section, QStringLiteral(".Caption"), m_form->windowTitle()))));
        QFont hintFont = QToolTip::font();
        ApplyFont(hintFont);
        // This font belongs to the whole application, so tool tips of other windows change too.
        QToolTip::setFont(hintFont);
    }
    ApplyComponentTexts(m_form, ini, section, this);
}

void TZamtrelMultiLanguage::ApplyFont(QFont &font) const
{
    font.setFamily(m_font.family());
    if (m_font.pointSize() > 0)
        font.setPointSize(m_font.pointSize());
}

// The section is the form's "languageSection" property if that is set and not empty, else its
// class name without namespaces: "zam::MainForm" gives "MainForm".
QString TZamtrelMultiLanguage::SectionOf(const QObject *form)
{
    if (!form)
        return {};
    const QVariant explicitSection = form->property("languageSection");
    if (explicitSection.isValid() && !explicitSection.toString().isEmpty())
        return explicitSection.toString();
    QString name = QString::fromLatin1(form->metaObject()->className());
    const qsizetype colon = name.lastIndexOf(QLatin1String("::"));
    return colon < 0 ? name : name.mid(colon + 2);
}

void TZamtrelMultiLanguage::ApplyComponentTexts(QObject *form, const LanguageIni &ini, const QString &section,
                                                const TZamtrelMultiLanguage *fontSource)
{
    if (!form)
        return;
    std::vector<LanguageRule> table;
    {
        QMutexLocker lock(&g_rulesMutex);
        // Works on a copy so that the lock is released before rule functions run. The mutex is not
        // recursive, so a rule that called RegisterRule() under the lock would block forever; a
        // rule added meanwhile takes effect on the next call.
        table = rules();
    }
    const QList<QObject *> components = form->findChildren<QObject *>();
    for (QObject *c : components) {
        const QString name = c->objectName();
        if (name.isEmpty() || inNestedWindow(c, form))
            continue;
        // The loop does not stop at the first match: each fitting rule is applied in table order,
        // so a registered rule runs after the standard ones and its text wins.
        for (const LanguageRule &rule : table) {
            if (!rule.matches || !rule.matches(c))
                continue;
            if (!rule.textSuffix.isEmpty() && rule.text && rule.setText) {
                const QString current = rule.text(c);
                rule.setText(c, UnescapeLanguageText(ini.ReadString(section, name + rule.textSuffix, current)));
            }
            const QString hint = UnescapeLanguageText(ini.ReadString(section, name + QStringLiteral(".Hint"), Hint(c)));
            if (rule.after == LanguageRule::After::Nothing)
                SetHintOnly(c, hint);
            else
                SetHint(c, hint, !hint.trimmed().isEmpty());
            // Without a font source only texts and hints change. ApplyFont() alters family and
            // size on a copy of the widget's font, so bold or italic is kept.
            if (rule.after == LanguageRule::After::HintAndFont && fontSource) {
                if (auto *w = qobject_cast<QWidget *>(c)) {
                    QFont f = w->font();
                    fontSource->ApplyFont(f);
                    w->setFont(f);
                }
            }
        }
    }
}

void TZamtrelMultiLanguage::RegisterRule(LanguageRule rule)
{
    QMutexLocker lock(&g_rulesMutex);
    rules().push_back(std::move(rule));
}

QString TZamtrelMultiLanguage::Hint(const QObject *component)
{
    // The stored property comes first: it holds the hint with its original line breaks and also
    // when it is not shown. Tool tip or status tip serve objects that have had no hint stored yet.
    const QVariant v = component->property(kHintProperty);
    if (v.isValid())
        return v.toString();
    if (auto *w = qobject_cast<const QWidget *>(component))
        return w->toolTip();
    if (auto *a = qobject_cast<const QAction *>(component))
        return a->statusTip();
    return {};
}

void TZamtrelMultiLanguage::SetHintOnly(QObject *component, const QString &hint)
{
    component->setProperty(kHintProperty, hint);
    if (auto *a = qobject_cast<QAction *>(component))
        a->setStatusTip(forWidget(hint));
}

// Stores the hint in any case; showHint decides only about the tool tip, and false clears an
// existing one. An action's status tip receives the hint either way.
void TZamtrelMultiLanguage::SetHint(QObject *component, const QString &hint, bool showHint)
{
    component->setProperty(kHintProperty, hint);
    const QString shown = showHint ? forWidget(hint) : QString();
    if (auto *w = qobject_cast<QWidget *>(component)) {
        w->setToolTip(shown);
    } else if (auto *a = qobject_cast<QAction *>(component)) {
        a->setStatusTip(forWidget(hint));
        a->setToolTip(shown);
    }
}

} // namespace zam
