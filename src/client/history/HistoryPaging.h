#pragma once

#include <QtGlobal>

namespace zam::history {

// Which rows make one page of a result ordered by ascending ID. Pages in the first half are cut from the start, the
// others from the end, so no page has to skip more than half of the rows; the rows of a page do not depend on the
// end it is cut from.
struct PageWindow
{
    int pageCount = 0;
    int pageIndex = 0;    // clamped to 1..pageCount (0 when there are no rows)
    bool fromEnd = false; // read by descending ID, then turned round
    qint64 offset = 0;    // rows skipped at that end
    qint64 limit = 0;     // rows taken
};

// recordCount rows, pageSize > 0; any pageIndex (clamped).
PageWindow planPage(qint64 recordCount, int pageSize, int pageIndex);

} // namespace zam::history
