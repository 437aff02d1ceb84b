#include "client/protocol/PagedList.h"

#include "base/Gbk.h"
#include "client/protocol/MessageFrame.h"

#include <QLocale>

namespace zam {

QStringList SplitLines(const QByteArray &gbk)
{
    if (gbk.isEmpty())
        return {};
    QStringList lines = gbkDecode(gbk).split(QLatin1Char('\n'));
    for (QString &l : lines) {
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    }
    return lines;
}

PagedList PagedList::Read(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    PagedList list;
    list.Total = r.s16Int();
    list.First = r.s16Int();
    list.Count = r.s16Int();
    list.Lines = SplitLines(r.restBytes());
    return list;
}

bool ParseDecimal(const QString &line, int &value)
{
    bool ok = false;
    const int v = QLocale::c().toInt(line.trimmed(), &ok);
    if (ok)
        value = v;
    return ok;
}

bool ParseDouble(const QString &line, double &value)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(line.trimmed(), &ok);
    if (ok)
        value = v;
    return ok;
}

} // namespace zam
