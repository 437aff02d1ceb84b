#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;

// The three small questions of a file transfer: replace a file that is already in the folder being received into,
// skip or retry a file that cannot be read while a folder is sent, and send a file offline to a contact who is not
// online. Each is modal; its answer is the transmitter's action code (replace, skip, ...) or, for the offline
// question, OK and the "以后不再提醒" box. Names are shown as plain text, never as markup or a format.
namespace zam::app::files {

// The folder transmitter's action codes.
enum FileAction : uint8_t {
    ActionNone = 0,
    ActionReplace = 1,
    ActionReplaceAll = 2,
    ActionSkip = 3,
    ActionSkipAll = 4,
    ActionStop = 6,
    ActionRetry = 7,
};

// Fills the first "%s" of a dialog's text with the name; a "%" in the name stays as it is.
QString FillName(const QString &format, const QString &name);

class TConfirmDialogBase : public QDialog
{
public:
    explicit TConfirmDialogBase(QWidget *parent, const QString &caption);

protected:
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QHBoxLayout *m_buttons = nullptr;
    QPushButton *addButton(const QString &text, int result, const char *name);
};

// "确认替换文件": 是 / 全部 / 否 / 全否 / 取消. The close box counts as cancel.
class TConfirmReplaceFileDialog : public TConfirmDialogBase
{
public:
    enum Answer { Yes = 10, YesToAll, No, NoToAll, Cancel };
    TConfirmReplaceFileDialog(QWidget *parent, const QString &fileName);
    // The action for an answer: yes replace, yes to all replace all, no skip, no to all skip all, cancel stop.
    static uint8_t ActionFor(int answer);
};

// "提示": 重试 / 跳过 / 全部跳过; the close box leaves the action as it was.
class TConfirmCannotLoadFileDialog : public TConfirmDialogBase
{
public:
    enum Answer { Retry = 20, Ignore, NoToAll };
    TConfirmCannotLoadFileDialog(QWidget *parent, const QString &path);
    // The action after the answer; handed is the action the transmitter handed in.
    static uint8_t ActionFor(int answer, uint8_t handed);
};

// "发送离线文件": 确定 / 取消 and "以后不再提醒".
class TConfirmSendOfflineFileDialog : public TConfirmDialogBase
{
public:
    explicit TConfirmSendOfflineFileDialog(QWidget *parent);
    bool DontAskAgain() const;
    QCheckBox *CheckBox1 = nullptr;
};

// The whole questions as the folder dialogs ask them: the handed action is kept when it already says skip all.
uint8_t AskReplace(QWidget *parent, const QString &fileName, uint8_t handed);
uint8_t AskCannotLoad(QWidget *parent, const QString &path, uint8_t handed);

} // namespace zam::app::files
