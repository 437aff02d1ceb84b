#include "client/history/HistorySearch.h"

#include "base/Gbk.h"
#include "base/HexCipher.h"
#include "base/Logging.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QTimeZone>

#include <algorithm>
#include <exception>
#include <iterator>
#include <utility>
#include <thread>

namespace zam::history {

QString columnText(const SQLite::Column &c)
{
    const char *t = c.getText();
    return QString::fromUtf8(t, c.getBytes());
}

// The zone is looked up once: converting through the C library's local time checks the zone file on every call,
// which would cost more than deciphering the row.
QDateTime columnTime(const SQLite::Column &c)
{
    static const QTimeZone zone = QTimeZone::systemTimeZone();
    return QDateTime::fromMSecsSinceEpoch(c.getInt64(), zone);
}

void readMessageFields(SQLite::Statement &q, TMessageSearchResult &r)
{
    r.ID = q.getColumn(0).getInt64();
    r.TeamID = columnText(q.getColumn(1)).trimmed();
    r.Sender = columnText(q.getColumn(2));
    r.Receiver = columnText(q.getColumn(3));
    r.SendDateTime = columnTime(q.getColumn(4));
    r.Font = columnText(q.getColumn(5));
    r.IsPrivateMessage = q.getColumn(7).getInt() != 0;
    r.IsRead = q.getColumn(8).getInt() != 0;
}

QList<TMessageSearchResult> keepMatching(SQLite::Statement &q, const HexCipherKey &key, const QString &keyword)
{
    // The keyword is looked for in the deciphered GBK bytes before they are turned into text: a printable seven-bit
    // keyword stands in GBK as its own bytes, and a text of seven-bit bytes only cannot hold any other. Both tests
    // may only pass rows that the text test then checks.
    const bool plainKeyword = std::all_of(keyword.cbegin(), keyword.cend(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x7F;
    });
    const bool wideKeyword = std::any_of(keyword.cbegin(), keyword.cend(), [](QChar c) { return c.unicode() >= 0x80; });
    const QByteArray keywordBytes = plainKeyword ? keyword.toLatin1() : QByteArray();
    const auto mayHold = [&](const QByteArray &bytes) {
        if (keyword.isEmpty())
            return true;
        if (plainKeyword)
            return bytes.contains(keywordBytes);
        if (wideKeyword)
            return !std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) < 0x80; });
        return true;
    };
    QList<TMessageSearchResult> items;
    QByteArray bytes;
    while (q.executeStep()) {
        const SQLite::Column stored = q.getColumn(6);
        const char *hex = stored.getText();
        if (!key.DecryptHex(hex, stored.getBytes(), bytes)) {
            qCWarning(lcHistory) << "skipping message" << q.getColumn(0).getInt64() << "whose body cannot be deciphered";
            continue;
        }
        if (!mayHold(bytes))
            continue;
        QString body = gbkDecode(bytes);
        if (!keyword.isEmpty() && !body.contains(keyword, Qt::CaseSensitive))
            continue;
        TMessageSearchResult &r = items.emplace_back();
        readMessageFields(q, r);
        r.Message = std::move(body);
    }
    return items;
}

namespace {

QList<TMessageSearchResult> searchPart(SQLite::Database &db, const Condition &cond, const HexCipherKey &key,
                                       const QString &keyword)
{
    SQLite::Statement q(db, searchSql(cond));
    bindAll(q, cond.params);
    return keepMatching(q, key, keyword);
}

// The ID ranges of up to `parts` parts of cond's rows, each part of about as many rows and its rows together in the
// table, so that no two threads read the same pages. Every row of the whole table: its IDs are dense, so the range
// of IDs is cut evenly (two index lookups); otherwise the IDs are read from the index (no table row is read).
std::vector<std::pair<qint64, qint64>> partRanges(SQLite::Database &db, const Condition &cond, int parts)
{
    std::vector<std::pair<qint64, qint64>> ranges;
    if (coversWholeTable(cond)) {
        SQLite::Statement q(db, "SELECT MIN(ID), MAX(ID) FROM Messages WHERE " + cond.sql);
        bindAll(q, cond.params);
        if (!q.executeStep() || q.getColumn(0).isNull())
            return ranges;
        const qint64 low = q.getColumn(0).getInt64(), high = q.getColumn(1).getInt64();
        const qint64 span = high - low + 1;
        for (int i = 0; i < parts; ++i) {
            const qint64 from = low + span * i / parts, to = low + span * (i + 1) / parts - 1;
            if (from <= to)
                ranges.emplace_back(from, to);
        }
        return ranges;
    }
    std::vector<qint64> ids;
    SQLite::Statement q(db, idsSql("Messages", cond));
    bindAll(q, cond.params);
    while (q.executeStep())
        ids.push_back(q.getColumn(0).getInt64());
    if (ids.empty())
        return ranges;
    std::sort(ids.begin(), ids.end());
    const size_t n = ids.size();
    for (int i = 0; i < parts; ++i) {
        const size_t first = n * size_t(i) / size_t(parts), last = n * size_t(i + 1) / size_t(parts);
        if (first < last)
            ranges.emplace_back(ids[first], ids[last - 1]);
    }
    return ranges;
}

// The parts' rows one after the other: the parts are ranges of IDs in ascending order.
QList<TMessageSearchResult> joinParts(std::vector<QList<TMessageSearchResult>> &parts)
{
    qsizetype total = 0;
    for (const auto &p : parts)
        total += p.size();
    QList<TMessageSearchResult> out;
    out.reserve(total);
    for (auto &p : parts)
        std::move(p.begin(), p.end(), std::back_inserter(out));
    return out;
}

} // namespace

QList<TMessageSearchResult> searchInParts(SQLite::Database &own, std::vector<std::unique_ptr<SQLite::Database>> &readers,
                                          const std::string &file, const Condition &cond, int parts,
                                          const HexCipherKey &key, const QString &keyword)
{
    if (parts <= 1)
        return searchPart(own, cond, key, keyword);
    const std::vector<std::pair<qint64, qint64>> ranges = partRanges(own, cond, parts);
    if (ranges.size() <= 1)
        return searchPart(own, cond, key, keyword);
    const size_t count = ranges.size();
    while (readers.size() < count - 1)
        readers.push_back(std::make_unique<SQLite::Database>(file, SQLite::OPEN_READONLY, 5000));
    std::vector<QList<TMessageSearchResult>> found(count);
    std::vector<std::exception_ptr> failed(count);
    const auto run = [&](SQLite::Database &db, size_t i) {
        try {
            Condition part = cond;
            addIdRange(part, ranges[i].first, ranges[i].second);
            found[i] = searchPart(db, part, key, keyword);
        } catch (...) {
            failed[i] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(count - 1);
    for (size_t i = 1; i < count; ++i)
        threads.emplace_back([&, i] { run(*readers[i - 1], i); });
    run(own, 0);
    for (std::thread &t : threads)
        t.join();
    for (const std::exception_ptr &e : failed) {
        if (e)
            std::rethrow_exception(e);
    }
    return joinParts(found);
}

} // namespace zam::history
