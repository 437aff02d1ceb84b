#pragma once

// What the network-disk page keeps on each row of its file list, and the row's hint. Internal to this folder.

#include "app/disk/DiskRemote.h"
#include "app/services/DiskTexts.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <Qt>

namespace zam::app::disk::rows {

constexpr int KeyRole = Qt::UserRole;
constexpr int DirRole = Qt::UserRole + 1;
constexpr int EntryIdRole = Qt::UserRole + 2;
constexpr int SizeRole = Qt::UserRole + 3;
constexpr int CreatedRole = Qt::UserRole + 4;
constexpr int ModifiedRole = Qt::UserRole + 5;

// A time the server gives as days since 1899-12-30, in the user's short format.
inline QString dayTimeText(double days)
{
    const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
    return QLocale().toString(base.addMSecs(qint64(days * 86400000.0)), QLocale::ShortFormat);
}

inline QString entryHint(const DiskEntry &e)
{
    if (e.isDir)
        return "目录名称: " + e.name.trimmed() + "\r\n创建时间: " + dayTimeText(e.createTime);
    return "文件名称: " + e.name.trimmed() + "\r\n创建时间: " + dayTimeText(e.createTime) + "\r\n修改时间: " +
           dayTimeText(e.modifyTime) + "\r\n大小: " + PageSizeText(e.size);
}

} // namespace zam::app::disk::rows
