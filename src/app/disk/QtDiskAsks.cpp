/*
 * Puts the disk page's questions to the user through modal Qt dialogs and turns each result into a
 * plain value. Every dialog is owned by the parent widget given at construction, the only state
 * kept, and each method returns only after its dialog has closed. The two multi-button questions
 * map the button pressed to an answer code, while the choosers pass on Qt's own result, which is
 * empty when the user cancels.
 */
#include "app/disk/NetWorkDiskPage.h"
#include "app/disk/DiskLogging.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace zam::app::disk {

QtDiskAsks::QtDiskAsks(QWidget *parent)
    : m_parent(parent)
{
}

int QtDiskAsks::AskReplace(const QString &fileName)
{
    // NoButton leaves the box without standard buttons, so the four added below are the only ones.
    QMessageBox box(QMessageBox::Information, "确认替换文件",
                    "此文件夹已包含一个名为“" + fileName + "”的文件。\n\n是否替换？", QMessageBox::NoButton, m_parent);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    auto *yes = box.addButton("是(&Y)", QMessageBox::YesRole);
    auto *all = box.addButton("全部(&A)", QMessageBox::YesRole);
    auto *no = box.addButton("否(&N)", QMessageBox::NoRole);
    auto *cancel = box.addButton("取消", QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    box.exec();
    qCInfo(lcDisk).noquote() << "network disk replace answer:" << fileName
                             << (box.clickedButton() == yes   ? "yes"
                                 : box.clickedButton() == all ? "all"
                                 : box.clickedButton() == no  ? "no"
                                                              : "cancel");
    // Yes and All share the same role, so the answer is told by comparing button pointers, not
    // roles. Whatever matches none of the three counts as cancel.
    if (box.clickedButton() == yes)
        return ReplaceYes;
    if (box.clickedButton() == all)
        return ReplaceAll;
    if (box.clickedButton() == no)
        return ReplaceNo;
    (void)cancel;
    return ReplaceCancel;
}

int QtDiskAsks::AskAbortRetryIgnore(const QString &text)
{
    const auto r = QMessageBox::critical(m_parent, "提示", text,
                                         QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore);
    if (r == QMessageBox::Abort)
        return AnswerAbort;
    if (r == QMessageBox::Retry)
        return AnswerRetry;
    return AnswerIgnore;
}

bool QtDiskAsks::InputText(const QString &caption, const QString &prompt, QString &value)
{
    bool ok = false;
    const QString text = QInputDialog::getText(m_parent, caption, prompt, QLineEdit::Normal, value, &ok);
    // A cancelled dialog leaves value as the caller passed it. An accepted one may be empty and is
    // cut to 200 UTF-16 units.
    if (ok)
        value = text.left(200);
    return ok;
}

QStringList QtDiskAsks::ChooseUploadFiles()
{
    return QFileDialog::getOpenFileNames(m_parent, "上传文件");
}

QString QtDiskAsks::ChooseFolder()
{
    return QFileDialog::getExistingDirectory(m_parent, "请选择目录");
}

QString QtDiskAsks::ChooseSaveFile(const QString &name)
{
    return QFileDialog::getSaveFileName(m_parent, "下载文件", name);
}

} // namespace zam::app::disk
