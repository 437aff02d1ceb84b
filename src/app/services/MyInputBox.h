#pragma once

// The input box: one line of text in a small modal dialog (names, remarks, state texts, the unlock password, phone
// numbers); and the processing box shown while a long job runs.

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace zam::app {

// The kind of input a caption asks for: a password shows stars, a phone number takes digits and "-" only.
enum class InputBoxKind { Text, Password, Phone };
InputBoxKind InputBoxKindOf(const QString &caption);

class TMyInputBoxForm : public QDialog
{
    Q_OBJECT
public:
    TMyInputBoxForm(const QString &caption, const QString &prompt, const QString &defaultText, int maxLength,
                    QWidget *parent = nullptr);
    QLineEdit *EditInput() const { return m_edit; }
    QLabel *Hint() const { return m_hint; }

private:
    QLabel *m_hint = nullptr;
    QLineEdit *m_edit = nullptr;
};

// Shows the box modally; OK gives the typed text, any other end the default. A hook lets tests answer the box.
QString ShowInputBox(const QString &caption, const QString &prompt, const QString &defaultText, int maxLength,
                     QWidget *parent = nullptr);
// The same box where a cancel must be told apart from an empty answer: nothing when it was not ended with OK.
std::optional<QString> AskInputBox(const QString &caption, const QString &prompt, const QString &defaultText,
                                   int maxLength, QWidget *parent = nullptr);
void SetInputBoxHookForTest(std::function<void(TMyInputBoxForm &)> hook);

// A borderless waiting panel with a text, centred on its owner; shown while the owner does a long job.
class TProcessingForm : public QWidget
{
    Q_OBJECT
public:
    explicit TProcessingForm(QWidget *owner, const QString &text = QStringLiteral("正在处理您的请求，请稍候..."));
    QString Text() const;
    void SetText(const QString &text);

private:
    QLabel *m_panel = nullptr;
};

} // namespace zam::app
