#include "client/history/HistorySearch.h"

#include "base/Gbk.h"
#include "base/HexCipher.h"
#include "base/Logging.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QTimeZone>

#include <algorithm>
#include <exception>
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

QList<TMessageSearchResult> searchPart(SQLite::Database &db, Condition cond, int parts, int part,
                                       const HexCipherKey &key, const QString &keyword)
{
    if (parts > 1)
        addIdStripe(cond, parts, part);
    SQLite::Statement q(db, searchSql(cond));
    bindAll(q, cond.params);
    return keepMatching(q, key, keyword);
}

// One list of the parts' rows, each part already in ascending ID order.
QList<TMessageSearchResult> mergeParts(std::vector<QList<TMessageSearchResult>> &parts)
{
    qsizetype total = 0;
    for (const auto &p : parts)
        total += p.size();
    QList<TMessageSearchResult> out;
    out.reserve(total);
    std::vector<qsizetype> at(parts.size(), 0);
    for (qsizetype n = 0; n < total; ++n) {
        size_t best = parts.size();
        for (size_t i = 0; i < parts.size(); ++i) {
            if (at[i] < parts[i].size() && (best == parts.size() || parts[i][at[i]].ID < parts[best][at[best]].ID))
                best = i;
        }
        out.append(std::move(parts[best][at[best]++]));
    }
    return out;
}

} // namespace

QList<TMessageSearchResult> searchInParts(SQLite::Database &own, std::vector<std::unique_ptr<SQLite::Database>> &readers,
                                          const std::string &file, const Condition &cond, int parts,
                                          const HexCipherKey &key, const QString &keyword)
{
    if (parts <= 1)
        return searchPart(own, cond, 1, 0, key, keyword);
    while (int(readers.size()) < parts - 1)
        readers.push_back(std::make_unique<SQLite::Database>(file, SQLite::OPEN_READONLY, 5000));
    std::vector<QList<TMessageSearchResult>> found(static_cast<size_t>(parts));
    std::vector<std::exception_ptr> failed(static_cast<size_t>(parts));
    std::vector<std::thread> threads;
    threads.reserve(size_t(parts - 1));
    for (int i = 1; i < parts; ++i) {
        threads.emplace_back([&, i] {
            try {
                found[size_t(i)] = searchPart(*readers[size_t(i - 1)], cond, parts, i, key, keyword);
            } catch (...) {
                failed[size_t(i)] = std::current_exception();
            }
        });
    }
    try {
        found[0] = searchPart(own, cond, parts, 0, key, keyword);
    } catch (...) {
        failed[0] = std::current_exception();
    }
    for (std::thread &t : threads)
        t.join();
    for (const std::exception_ptr &e : failed) {
        if (e)
            std::rethrow_exception(e);
    }
    return mergeParts(found);
}

} // namespace zam::history
