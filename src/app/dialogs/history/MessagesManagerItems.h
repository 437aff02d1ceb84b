#pragma once

// The item roles, folder names and limits the message-history manager's files share.

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTreeWidget>
#include <QTreeWidgetItem>

namespace zam::app::historyui {

inline constexpr int KindRole = Qt::UserRole;
inline constexpr int KeyRole = Qt::UserRole + 1;
inline constexpr int RowRole = Qt::UserRole + 2;
// The last page: the store clamps the index.
inline constexpr int LastPage = 1000000;
// A search lists at most this many of its newest rows; the label tells how many there were.
inline constexpr int MaxSearchRows = 2000;
// IDs searched under one read lock of the file.
constexpr qint64 SearchSlice = 20000;

inline const QString kAllRecords = QStringLiteral("全部记录");
inline const QString kFriends = QStringLiteral("我的好友");
inline const QString kOtherContacts = QStringLiteral("其他联系人");
inline const QString kTeams = QStringLiteral("我的群组");
inline const QString kSMS = QStringLiteral("手机短信");
inline const QString kSystemMessages = QStringLiteral("系统消息");
inline const QString kSearchResults = QStringLiteral("查找结果");

inline QTreeWidgetItem *folder(QTreeWidget *tree, const QString &text, int kind)
{
    auto *item = new QTreeWidgetItem(tree, {text});
    item->setData(0, KindRole, kind);
    return item;
}

inline QString dateText(const QDateTime &t)
{
    return QLocale::system().toString(t.date(), QLocale::ShortFormat);
}

inline QString timeText(const QDateTime &t)
{
    return QLocale::system().toString(t.time(), QLocale::LongFormat);
}

} // namespace zam::app::historyui
