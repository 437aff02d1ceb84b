#pragma once

#include "base/Digests.h"
#include "base/HexCipher.h"
#include "client/history/ZamtrelDBHistory.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// A store of user "alice" on a fresh file in a temporary folder.
class HistoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("Users/alice/MessageHistory.DAT");
        store.SetUserID("alice");
        store.Open(path);
    }

    // A time on a fixed day, minutes apart.
    static QDateTime at(int minute)
    {
        return QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC).addSecs(60 * minute).toLocalTime();
    }

    qint64 chat(const QString &from, const QString &to, const QString &body, int minute = 0,
                const QString &teamId = "-1", bool isPrivate = false)
    {
        return store.AddMessage(teamId, from, to, at(minute), "\"Arial\",9,[],0", body, isPrivate);
    }

    // A second connection to the file, as another program would see it.
    std::unique_ptr<SQLite::Database> raw(int flags = SQLite::OPEN_READWRITE)
    {
        return std::make_unique<SQLite::Database>(QFile::encodeName(path).toStdString(), flags);
    }

    static QList<qint64> ids(const QList<zam::TMessageSearchResult> &items)
    {
        QList<qint64> out;
        for (const auto &m : items)
            out.append(m.ID);
        return out;
    }

    QTemporaryDir dir;
    QString path;
    zam::TZamtrelDBHistory store;
};
