#include "app/shell/QtUserNotices.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace zam::app {

void QtUserNotices::Information(const QString &title, const QString &text)
{
    QMessageBox::information(nullptr, title, text);
}

bool QtUserNotices::Confirm(const QString &title, const QString &text)
{
    return QMessageBox::information(nullptr, title, text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

void QtUserNotices::Message(QWidget *owner, const QString &title, const QString &text)
{
    QMessageBox::information(owner, title, text);
}

QString QtUserNotices::ChooseFile(QWidget *owner)
{
    // Like every file dialog of the program, it starts in the user's home folder.
    return QFileDialog::getOpenFileName(owner, QString(), QDir::homePath());
}

} // namespace zam::app
