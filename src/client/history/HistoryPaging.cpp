/*
 * Works out, by arithmetic alone, the rows to skip and take for one page, clamping the page number
 * before choosing an end.
 */
#include "client/history/HistoryPaging.h"

#include <algorithm>

namespace zam::history {

PageWindow planPage(qint64 recordCount, int pageSize, int pageIndex)
{
    PageWindow w;
    if (recordCount <= 0 || pageSize <= 0)
        return w;
    const qint64 n = pageSize;
    w.pageCount = int(recordCount / n + (recordCount % n ? 1 : 0));
    w.pageIndex = std::clamp(pageIndex, 1, w.pageCount);
    const qint64 p = w.pageIndex;
    if (p == 1 || p <= w.pageCount / 2) {
        w.offset = (p - 1) * n;
        w.limit = n;
    } else if (p == w.pageCount) {
        w.fromEnd = true;
        // The last page may be short: 95 rows by 10 leave 5.
        w.limit = recordCount - (p - 1) * n;
    } else {
        w.fromEnd = true;
        // Skips the rows after page p: for page 7 of those 95, 95 - 70 = 25.
        w.offset = recordCount - p * n;
        w.limit = n;
    }
    return w;
}

} // namespace zam::history
