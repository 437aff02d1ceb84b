#include "app/shell/QtUserNotices.h"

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
    return QFileDialog::getOpenFileName(owner);
}

} // namespace zam::app
