#include "client/protocol/PagedList.h"

#include "base/Gbk.h"
#include "client/protocol/MessageFrame.h"

#include <QLocale>

#include <charconv>

namespace zam {

namespace {

// Lists of tens of thousands of entries carry a number or two in each: the common plain forms are read here
// directly (QLocale's general parser costs thousands of instructions a number), the others go through QLocale.
// Plain: optional minus, digits without a leading zero (or a single 0), for a double optionally a dot and digits.
// Correct rounding gives the same double either way.
bool plainNumber(QStringView s, bool allowFraction, char *out, qsizetype &length)
{
    constexpr qsizetype MaxLength = 40;
    if (s.isEmpty() || s.size() > MaxLength)
        return false;
    qsizetype i = 0;
    if (s[0] == QLatin1Char('-'))
        ++i;
    const qsizetype digitsStart = i;
    while (i < s.size() && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9'))
        ++i;
    const qsizetype intDigits = i - digitsStart;
    if (intDigits == 0 || (intDigits > 1 && s[digitsStart] == QLatin1Char('0')))
        return false;
    if (i < s.size()) {
        if (!allowFraction || s[i] != QLatin1Char('.'))
            return false;
        const qsizetype fractionStart = ++i;
        while (i < s.size() && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9'))
            ++i;
        if (i == fractionStart || i != s.size())
            return false;
    }
    for (qsizetype k = 0; k < s.size(); ++k)
        out[k] = char(s[k].unicode());
    length = s.size();
    return true;
}

} // namespace

void SplitLineViews(const QString &text, std::vector<QStringView> &lines)
{
    lines.clear();
    if (text.isEmpty())
        return;
    // One pass over the characters: a member list frame holds thousands of short lines, and a search call per line
    // (or a counting pass first) costs more than the walk itself.
    const QChar *const data = text.constData();
    const qsizetype size = text.size();
    const auto add = [&](qsizetype start, qsizetype end) {
        if (end > start && data[end - 1] == QLatin1Char('\r'))
            --end;
        lines.emplace_back(data + start, end - start);
    };
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (data[i] == QLatin1Char('\n')) {
            add(start, i);
            start = i + 1;
        }
    }
    add(start, size);
}

std::vector<QStringView> SplitLineViews(const QString &text)
{
    std::vector<QStringView> lines;
    SplitLineViews(text, lines);
    return lines;
}

QStringList SplitLines(const QByteArray &gbk)
{
    if (gbk.isEmpty())
        return {};
    // Each line is copied once, without its '\r', into a list sized for them all.
    const QString text = gbkDecode(gbk);
    const std::vector<QStringView> views = SplitLineViews(text);
    QStringList lines;
    lines.reserve(qsizetype(views.size()));
    for (QStringView line : views)
        lines.append(line.toString());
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

PagedListText PagedListText::Read(const QByteArray &payload)
{
    PagedListText list;
    list.Reread(payload);
    return list;
}

void PagedListText::Reread(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    // Nothing of the last frame survives a short header.
    Lines.clear();
    Text.resize(0);
    Total = r.s16Int();
    First = r.s16Int();
    Count = r.s16Int();
    const QByteArray gbk = r.restBytes();
    gbkDecodeInto(Text, gbk.constData(), gbk.size());
    SplitLineViews(Text, Lines);
}

bool ParseDecimal(QStringView line, int &value)
{
    char text[40];
    qsizetype length = 0;
    if (plainNumber(line.trimmed(), false, text, length)) {
        int v = 0;
        const auto r = std::from_chars(text, text + length, v);
        if (r.ec == std::errc() && r.ptr == text + length) {
            value = v;
            return true;
        }
    }
    bool ok = false;
    const int v = QLocale::c().toInt(line.trimmed(), &ok);
    if (ok)
        value = v;
    return ok;
}

bool ParseDouble(QStringView line, double &value)
{
    char text[40];
    qsizetype length = 0;
    if (plainNumber(line.trimmed(), true, text, length)) {
        double v = 0;
        const auto r = std::from_chars(text, text + length, v, std::chars_format::fixed);
        if (r.ec == std::errc() && r.ptr == text + length) {
            value = v;
            return true;
        }
    }
    bool ok = false;
    const double v = QLocale::c().toDouble(line.trimmed(), &ok);
    if (ok)
        value = v;
    return ok;
}

} // namespace zam
