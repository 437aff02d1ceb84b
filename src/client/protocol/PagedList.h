#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zam {

// A paged list frame: s16 Total (items in the whole list), s16 First (index of this frame's first item, 0 on the
// first frame), s16 Count (items in this frame), then LF-separated lines to the end of the payload. Raises
// FrameTruncated when the header is short.
struct PagedList
{
    int Total = 0;
    int First = 0;
    int Count = 0;
    QStringList Lines;

    static PagedList Read(const QByteArray &payload);
};

// Hands out the lines of a list one by one; the caller learns when the text ran out.
class LineCursor
{
public:
    explicit LineCursor(const QStringList &lines)
        : m_lines(lines)
    {
    }
    bool Next(QString &line)
    {
        if (m_pos >= m_lines.size())
            return false;
        line = m_lines[m_pos++];
        return true;
    }
    int Position() const { return m_pos; }
    void Seek(int pos) { m_pos = pos; }

private:
    const QStringList &m_lines;
    int m_pos = 0;
};

// A decimal number of a text line, read with the C locale whatever the user's locale; false when it is none.
bool ParseDecimal(const QString &line, int &value);
bool ParseDouble(const QString &line, double &value);

// LF-separated lines of a GBK text, a CR before the LF dropped.
QStringList SplitLines(const QByteArray &gbk);

} // namespace zam
