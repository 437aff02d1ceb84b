// The confirmation dialogs on screen: their texts, the action each button gives, the close box, and a picture of
// each in ${build}/artifacts/chat_files.
#include "DialogDriver.h"

#include "app/chat/files/ConfirmDialogs.h"
#include "app/chat/files/FolderDialogs.h"
#include "common/FakeUserNotices.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

#include <gtest/gtest.h>

using namespace zam::app::files;

using zamtest::whenModal;

namespace {

// The folder that every grabbed picture below is written to.
QString artifacts()
{
    return zamtest::chatFilesArtifacts();
}

void click(QDialog *d, const char *button)
{
    EXPECT_TRUE(zamtest::clickButton(d, button)) << button;
}

} // namespace

// Each pass arms whenModal before calling AskReplace, because the call returns only once its
// dialog is answered. The lambda then runs while the dialog is up, checks the texts and clicks one
// button, and the returned action is compared with the row.
TEST(ChatFilesDialogs, ReplaceAnswersMapToActions)
{
    // The name carries a bare percent sign, a %s, HTML tags and Chinese text. All of it has to
    // reach the label unchanged, so neither placeholder filling nor markup may touch it.
    const QString name = QStringLiteral("100% <b>报告</b> %s.doc");
    const std::pair<const char *, uint8_t> rows[] = {{"btOK", ActionReplace},
                                                     {"btYesToAll", ActionReplaceAll},
                                                     {"btNO", ActionSkip},
                                                     {"btNoToALL", ActionSkipAll},
                                                     {"btCancel", ActionStop}};
    bool first = true;
    for (const auto &row : rows) {
        // Plain locals let the lambda copy the button name. A structured binding could not be
        // captured by a lambda before C++20.
        const auto button = row.first;
        const auto action = row.second;
        whenModal([&, button](QDialog *d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("确认替换文件"));
            auto *label = d->findChild<QLabel *>(QStringLiteral("Label1"));
            EXPECT_EQ(label->text(), QStringLiteral("此文件夹已包含一个名为“%1”的文件。").arg(name));
            // A QLabel left on automatic format would take the <b> in the name for rich text and
            // hide the tags.
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            // The dialog looks the same on all five passes, so one picture from the first is
            // enough.
            if (first)
                EXPECT_TRUE(d->grab().save(artifacts() + QStringLiteral("/confirm_replace.png")));
            first = false;
            click(d, button);
        });
        EXPECT_EQ(AskReplace(nullptr, name, ActionNone), action) << button;
    }
    // The close box is a cancel: the transfer stops rather than a file being replaced.
    whenModal([](QDialog *d) { d->reject(); });
    EXPECT_EQ(AskReplace(nullptr, name, ActionNone), ActionStop);
    // Skip all was answered before: no question.
    EXPECT_EQ(AskReplace(nullptr, name, ActionSkipAll), ActionSkipAll);
}

// Works like the replace test, but with three buttons and a different rule for the close box: here
// closing returns the action that was handed in.
TEST(ChatFilesDialogs, CannotLoadAnswersAndTheCloseBox)
{
    const QString path = QStringLiteral("/home/甲/锁定的 文件.xls");
    const std::pair<const char *, uint8_t> rows[] = {
        {"btOK", ActionRetry}, {"btNO", ActionSkip}, {"btNoToALL", ActionSkipAll}};
    bool first = true;
    for (const auto &row : rows) {
        const auto button = row.first;
        const auto action = row.second;
        whenModal([&, button](QDialog *d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("提示"));
            EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("Label1"))->text(),
                      QStringLiteral("无法读取文件“%1”。").arg(path));
            EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("Label2"))->text(), QStringLiteral("请先关闭此文件。"));
            if (first)
                EXPECT_TRUE(d->grab().save(artifacts() + QStringLiteral("/confirm_cannot_load.png")));
            first = false;
            click(d, button);
        });
        EXPECT_EQ(AskCannotLoad(nullptr, path, ActionNone), action) << button;
    }
    // No button is pressed, so the ActionSkip expected next can only come from the argument.
    whenModal([](QDialog *d) { d->reject(); });
    EXPECT_EQ(AskCannotLoad(nullptr, path, ActionSkip), ActionSkip) << "the close box keeps the handed action";
    // No handler is armed for this call. ActionSkipAll must come back without a dialog, since an
    // open one would wait here for an answer.
    EXPECT_EQ(AskCannotLoad(nullptr, path, ActionSkipAll), ActionSkipAll);
}

// The dialog object belongs to the test, so DontAskAgain can be read after exec has returned. The
// row that ticks the box and then cancels shows that the tick does not depend on the dialog being
// accepted.
TEST(ChatFilesDialogs, SendOfflineKeepsTheBoxWhateverTheButton)
{
    struct Row
    {
        const char *button;
        bool tick;
        int result;
    } rows[] = {{"btOK", false, QDialog::Accepted}, {"btCancel", true, QDialog::Rejected}};
    for (const Row &r : rows) {
        TConfirmSendOfflineFileDialog dialog(nullptr);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("发送离线文件"));
        whenModal([&](QDialog *d) {
            EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("Label1"))->text(),
                      QStringLiteral("对方不在线，是否发送离线文件？"));
            d->findChild<QCheckBox *>(QStringLiteral("CheckBox1"))->setChecked(r.tick);
            // Saved on the ticked pass only, so the picture shows the box checked.
            if (r.tick)
                EXPECT_TRUE(d->grab().save(artifacts() + QStringLiteral("/confirm_send_offline.png")));
            click(d, r.button);
        });
        EXPECT_EQ(dialog.exec(), r.result);
        EXPECT_EQ(dialog.DontAskAgain(), r.tick);
    }
}

// Takes a send dialog and then a receive dialog through an incomplete request and a close that
// asks first. Both dialogs reach the fake notices through a pointer in hooks, so notices has to
// outlive them.
TEST(ChatFilesDialogs, FolderDialogsAskBeforeClosingUnfinishedWork)
{
    QTemporaryDir tmp;
    zam::test::FakeUserNotices notices;
    TFolderDialogHooks hooks;
    hooks.Notices = &notices;
    // The dialog is expected to delete itself after closing. QPointer turns null when that
    // happens, which is what the isNull checks below look at.
    QPointer<TSendFolderDialog> send = new TSendFolderDialog(hooks, QStringLiteral("bob"));
    send->show();
    EXPECT_EQ(send->lbInformation->text(), QStringLiteral("您要给 bob 传输文件夹。"));
    // With nothing listed, Send returns false and shows a notice instead of starting.
    EXPECT_FALSE(send->Send());
    EXPECT_EQ(notices.shown, QStringList{"提示: 发送列表不能为空!"});

    QFile f(tmp.filePath(QStringLiteral("a.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 1025 bytes is one past the last size shown in plain bytes: 1025 / 1024 is about 1.001, hence
    // "1.0 KB" in the list.
    f.write(QByteArray(1025, 'x'));
    // Closing flushes the data, so the size on disk is already 1025 when the file is added.
    f.close();
    send->AddFile(f.fileName());
    send->AddFile(f.fileName()); // listed already: only selected
    ASSERT_EQ(send->tvFiles->topLevelItemCount(), 1);
    EXPECT_EQ(send->tvFiles->topLevelItem(0)->text(0), f.fileName() + QStringLiteral("<1.0 KB>"));

    // A drop adds files and folders, the last first; a path that names nothing is left out.
    QDir().mkpath(tmp.filePath(QStringLiteral("照片/2024")));
    // Taken from the end: "gone" does not exist, a.txt is already listed, and the folder is
    // appended. It therefore lands at index 1 with its subfolder as a child.
    send->AddDropped({tmp.filePath(QStringLiteral("照片")), f.fileName(), tmp.filePath(QStringLiteral("gone"))});
    ASSERT_EQ(send->tvFiles->topLevelItemCount(), 2) << "the listed file is only selected again";
    EXPECT_EQ(send->tvFiles->topLevelItem(1)->text(0), QDir::cleanPath(tmp.filePath(QStringLiteral("照片"))));
    EXPECT_EQ(send->tvFiles->topLevelItem(1)->child(0)->text(0), QStringLiteral("2024"));

    // The fake now answers the closing question with a refusal, so close() must leave the dialog
    // open.
    notices.answer = false;
    send->close();
    EXPECT_EQ(notices.asked, QStringList{"提示: 关闭窗口吗？"});
    EXPECT_TRUE(send && send->isVisible()) << "Cancel keeps the dialog";
    notices.answer = true;
    send->close();
    // Deletion on close is posted as a deferred event. No event loop runs here, so it has to be
    // delivered by hand before the pointer can turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(send.isNull());

    // Cleared so that the later check sees only the receive dialog's question.
    notices.asked.clear();
    QPointer<TReceiveFolderDialog> recv = new TReceiveFolderDialog(hooks, 7, 2, QStringLiteral("alice"),
                                                                   {QStringLiteral("<照片>"), QStringLiteral("a.jpg")});
    recv->show();
    // The angle brackets mark the entry as a folder in the offer and are not part of the name
    // shown.
    EXPECT_EQ(recv->tvFiles->topLevelItem(0)->text(0), QStringLiteral("照片"));
    EXPECT_EQ(recv->lblState->text(), QStringLiteral("未接受"));
    EXPECT_FALSE(recv->Accept()) << "no folder chosen: the offer stays open";
    EXPECT_TRUE(recv->btOK->isVisible());
    // notices.answer is still true from above, so this close goes through at the first try.
    recv->close();
    EXPECT_EQ(notices.asked, QStringList{"提示: 关闭窗口吗？"});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(recv.isNull());
}
