#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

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

// The same frame read without a string per line: the decoded text and views of its lines, for lists of tens of
// thousands of entries where most lines are parsed or copied into a few fields and a string each would be made and
// freed again. The views point into Text and stay valid as long as the object (moving it keeps them valid).
struct PagedListText
{
    int Total = 0;
    int First = 0;
    int Count = 0;
    QString Text;
    std::vector<QStringView> Lines;

    static PagedListText Read(const QByteArray &payload);
    // Reads a frame into this object, keeping the room the last frame took (a long list comes in hundreds of frames,
    // and a buffer made and freed for each leaves the heap in pieces).
    void Reread(const QByteArray &payload);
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
bool ParseDecimal(QStringView line, int &value);
bool ParseDouble(QStringView line, double &value);
inline bool ParseDecimal(const QString &line, int &value)
{
    return ParseDecimal(QStringView(line), value);
}
inline bool ParseDouble(const QString &line, double &value)
{
    return ParseDouble(QStringView(line), value);
}

// LF-separated lines of a GBK text, a CR before the LF dropped.
QStringList SplitLines(const QByteArray &gbk);
// The LF-separated lines of a text as views into it, a CR before the LF dropped; none for an empty text.
std::vector<QStringView> SplitLineViews(const QString &text);
void SplitLineViews(const QString &text, std::vector<QStringView> &lines);

} // namespace zam
