/*
 * Checks that the history is cut into pages exactly as a reference cut does it, with rows in
 * ascending ID order whichever end a page is taken from. The first test needs no database: it
 * applies the window from planPage to a plain list and compares the result with schemePage over
 * many small sizes. The other tests fill the fixture's store and read pages back through its
 * searches. A page number out of range must land on the nearest existing page.
 */
#include "HistoryFixture.h"

#include "client/history/HistoryPaging.h"

#include <algorithm>

namespace {

// The page as the history window has always cut it: from the start for the first half, from the end otherwise, each
// form taking the first rows of a selection. ids are the matching IDs in ascending order.
QList<qint64> schemePage(const QList<qint64> &ids, int n, int requested)
{
    const int count = int(ids.size());
    if (count == 0)
        return {};
    const int pages = count / n + (count % n ? 1 : 0);
    // The return above for no rows leaves at least one page, so the bounds are in the order
    // std::clamp requires.
    const int p = std::clamp(requested, 1, pages);
    QList<qint64> out;
    if (p == 1) {
        out = ids.mid(0, n);
    } else if (p <= pages / 2) {
        // Continues after the last ID of the page before. With 70 rows, 20 a page and page 2 of 4,
        // that is ids[19], so the loop collects ids[20] to ids[39].
        const qint64 largest = ids[(p - 1) * n - 1];
        for (qint64 id : ids)
            if (id > largest && out.size() < n)
                out.append(id);
    } else if (p == pages) {
        out = ids.mid(count - (count - (p - 1) * n));
    } else {
        // Holds the rows after the wanted page. As p is below pages here, it is not empty and
        // min_element can be dereferenced. For page 3 of 70 rows it starts at ids[60]; the walk
        // back collects ids[59] down to ids[40], and the reverse restores ascending order.
        const QList<qint64> last = ids.mid(count - (count - p * n));
        const qint64 smallest = *std::min_element(last.begin(), last.end());
        QList<qint64> below;
        for (auto it = ids.rbegin(); it != ids.rend(); ++it)
            if (*it < smallest && below.size() < n)
                below.append(*it);
        std::reverse(below.begin(), below.end());
        out = below;
    }
    return out;
}

QList<qint64> cut(const QList<qint64> &ids, const zam::history::PageWindow &w)
{
    if (!w.fromEnd)
        return ids.mid(w.offset, w.limit);
    // From the end, offset counts the rows behind the page: with 70 rows, offset 10 and limit 20,
    // end is 60 and the cut gives rows 40 to 59.
    const qint64 end = ids.size() - w.offset;
    return ids.mid(end - w.limit, w.limit);
}

} // namespace

TEST(HistoryPaging, WindowsHoldTheRowsOfTheHistoryWindowsPages)
{
    for (int count = 0; count <= 50; ++count) {
        QList<qint64> ids;
        for (int i = 0; i < count; ++i)
            ids.append(3 * i + 7); // gaps, as other kinds of rows sit between them
        for (int n = 1; n <= 8; ++n) {
            const int pages = count / n + (count % n ? 1 : 0);
            for (int p = -1; p <= pages + 2; ++p) {
                const auto w = zam::history::planPage(count, n, p);
                ASSERT_EQ(cut(ids, w), schemePage(ids, n, p)) << count << " rows, " << n << " a page, page " << p;
                ASSERT_EQ(w.pageCount, pages);
                // Without rows pages is 0, and std::clamp(p, 1, 0) would be undefined.
                if (count > 0) {
                    ASSERT_EQ(w.pageIndex, std::clamp(p, 1, pages));
                }
            }
        }
    }
}

// A conversation of alice and bob of `count` rows, with rows of other chats and a team between them.
class HistoryPagingTest : public HistoryTest
{
protected:
    // Returns only the IDs of the chat between the two; the other rows take IDs in between, so a
    // page cannot be found by counting IDs.
    QList<qint64> fill(int count)
    {
        QList<qint64> conversation;
        store.RunInTransaction([&] {
            for (int i = 0; i < count; ++i) {
                conversation.append(i % 2 ? chat("alice", "bob", QString("m%1").arg(i), i)
                                          : chat("bob", "alice", QString("m%1").arg(i), i));
                chat("alice", "carol", "other", i);
                if (i % 3 == 0)
                    chat("bob", "alice", "team", i, "12");
            }
        });
        return conversation;
    }
};

TEST_F(HistoryPagingTest, FortyFiveRowsInPagesOfTwenty)
{
    const QList<qint64> rows = fill(45);
    const struct
    {
        int requested, page;
        QList<qint64> expected;
    } cases[] = {
        {1, 1, rows.mid(0, 20)}, {2, 2, rows.mid(20, 20)}, {3, 3, rows.mid(40, 5)},
        {0, 1, rows.mid(0, 20)}, {-4, 1, rows.mid(0, 20)}, {9, 3, rows.mid(40, 5)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.requested);
        const auto page = store.SearchMessagePage("-1", "alice", "bob", {}, 0, c.requested, 20);
        EXPECT_EQ(page.RecordCount, 45);
        EXPECT_EQ(page.PageCount, 3);
        EXPECT_EQ(page.PageIndex, c.page);
        EXPECT_EQ(ids(page.Items), c.expected);
        // Bodies belong to their rows whichever end the page was cut from.
        for (const auto &m : page.Items)
            EXPECT_EQ(m.Message, QString("m%1").arg(rows.indexOf(m.ID)));
    }
}

TEST_F(HistoryPagingTest, FourPagesCutFromBothEnds)
{
    const QList<qint64> rows = fill(70);
    for (int p = 1; p <= 4; ++p) {
        SCOPED_TRACE(p);
        const auto page = store.SearchMessagePage("-1", "bob", "alice", {}, 0, p, 20);
        EXPECT_EQ(page.PageCount, 4);
        EXPECT_EQ(ids(page.Items), rows.mid((p - 1) * 20, 20));
    }
    // Four pages split at two, so the plan must change ends between pages 2 and 3.
    const auto w2 = zam::history::planPage(70, 20, 2);
    const auto w3 = zam::history::planPage(70, 20, 3);
    EXPECT_FALSE(w2.fromEnd);
    EXPECT_TRUE(w3.fromEnd);
}

TEST_F(HistoryPagingTest, SystemMessagePagesAndSinceDate)
{
    QList<qint64> rows;
    store.RunInTransaction([&] {
        for (int i = 0; i < 45; ++i)
            rows.append(store.AddSystemMessage(i, 1, 1, 0, 0, 0, 0, "t", QString("c%1").arg(i), "u", 0));
    });
    for (int p = 1; p <= 3; ++p) {
        const auto page = store.SearchSystemMessages(p, 20, {});
        EXPECT_EQ(page.PageCount, 3);
        QList<qint64> got;
        for (const auto &s : page.Items)
            got.append(s.ID);
        EXPECT_EQ(got, rows.mid((p - 1) * 20, 20)) << p;
    }
    // The store stamps these rows when they are added, so a start date of tomorrow leaves none,
    // and no rows means no pages rather than one empty page.
    const auto none = store.SearchSystemMessages(1, 20, QDateTime::currentDateTime().addDays(1));
    EXPECT_EQ(none.RecordCount, 0);
    EXPECT_EQ(none.PageCount, 0);
    EXPECT_TRUE(none.Items.isEmpty());
}
