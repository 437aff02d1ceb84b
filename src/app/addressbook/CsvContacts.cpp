/*
 * Reads CSV text into contact records and joins fields back into a CSV line. ParseCsv splits the
 * text into a header and rows, MapHeader proposes a target for each header column, and
 * ContactersFromCsv applies a column mapping to the rows. The stages share no state beyond the
 * table and mapping passed along. RowLines runs parallel to Rows, so a later error can still name
 * the source line.
 */
#include "app/addressbook/CsvContacts.h"

namespace zam::app {

namespace {

// Parallel to the first five entries of ImportTargetNames and to the ImportTarget values: the
// loops below cast the index straight to the enum, so all three must keep the same order.
const char *const kEnglish[] = {"Name", "Mobile", "Tel", "Email", "Remark"};

// Only the ASCII letters change, as the header rule wants: a full-width letter stays what it is.
QString upperAscii(const QString &s)
{
    QString out = s;
    for (QChar &c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return out;
}

} // namespace

QStringList ImportTargetNames()
{
    return {QStringLiteral("姓名"),     QStringLiteral("手机"), QStringLiteral("电话"),
            QStringLiteral("电子邮件"), QStringLiteral("备注"), QStringLiteral("忽略")};
}

QString ImportTargetName(ImportTarget t)
{
    return ImportTargetNames().value(int(t));
}

ImportTarget ImportTargetFromName(const QString &name)
{
    const int i = ImportTargetNames().indexOf(name);
    return i < 0 ? ImportTarget::Ignore : ImportTarget(i);
}

// One pass over the characters. The table is emptied first, so it stays empty on failure.
bool ParseCsv(const QString &text, CsvTable &table, QString &error)
{
    table = {};
    std::vector<QStringList> records;
    std::vector<int> lines;
    QStringList record;
    QString field;
    // fieldStarted tells an opening quote from one in mid-field. It stays set after the closing
    // quote, so "ab"c reads as abc.
    bool quoted = false, fieldStarted = false, recordStarted = false;
    int line = 1, recordLine = 1, quoteLine = 1;
    const qsizetype n = text.size();
    auto endField = [&] {
        record << field;
        field.clear();
        fieldStarted = false;
    };
    auto endRecord = [&] {
        endField();
        records.push_back(record);
        lines.push_back(recordLine);
        record.clear();
        recordStarted = false;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        // Any character starts a record, even a line break, so an empty line becomes a record with
        // one empty field, while a final line break adds none.
        if (!recordStarted) {
            recordStarted = true;
            recordLine = line;
        }
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // A doubled quote inside quotes stands for one: "a""b" gives a"b.
                if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                    field += QLatin1Char('"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == QLatin1Char('\n'))
                    ++line;
                field += c;
            }
            continue;
        }
        if (c == QLatin1Char('"') && !fieldStarted) {
            quoted = true;
            fieldStarted = true;
            quoteLine = line;
        } else if (c == QLatin1Char(',')) {
            endField();
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            endRecord();
            ++line;
        } else {
            // A quote inside an unquoted field is kept as it is, as spreadsheet programs read it.
            field += c;
            fieldStarted = true;
        }
    }
    if (quoted) {
        // Names the line of the opening quote, since the unclosed field has swallowed everything
        // after it.
        error = QStringLiteral("第%1行：引号没有结束").arg(quoteLine);
        return false;
    }
    // The last line may lack a line break.
    if (recordStarted)
        endRecord();
    if (records.empty()) {
        error = QStringLiteral("文件是空的");
        return false;
    }
    table.Header = records.front();
    table.Rows.assign(records.begin() + 1, records.end());
    table.RowLines.assign(lines.begin() + 1, lines.end());
    return true;
}

// The first matching target wins: "Mobile Tel" maps to the mobile column because that is tested
// before the telephone.
ImportTarget MapHeaderField(const QString &rawField)
{
    const QString field = upperAscii(rawField.trimmed());
    // Every string contains the empty one, so without this check a blank header would match the
    // name.
    if (field.isEmpty())
        return ImportTarget::Ignore;
    const QStringList names = ImportTargetNames();
    for (int j = 0; j < 5; ++j) {
        const QString target = upperAscii(names[j]);
        const QString english = upperAscii(QLatin1String(kEnglish[j]));
        if (field.contains(target) || field.contains(english) || target.contains(field))
            return ImportTarget(j);
        // Our own export names the e-mail column "电子邮箱"; it must come back in.
        if (j == int(ImportTarget::Email) && field.contains(QStringLiteral("邮箱")))
            return ImportTarget::Email;
    }
    return ImportTarget::Ignore;
}

std::vector<ImportTarget> MapHeader(const QStringList &header)
{
    std::vector<ImportTarget> out;
    for (const QString &f : header)
        out.push_back(MapHeaderField(f));
    return out;
}

ImportResult ContactersFromCsv(const CsvTable &table, const std::vector<ImportTarget> &mapping)
{
    ImportResult r;
    int pos[5] = {-1, -1, -1, -1, -1};
    // When several columns carry the same target, the leftmost is used.
    for (int t = 0; t < 5; ++t)
        for (size_t c = 0; c < mapping.size(); ++c)
            if (mapping[c] == ImportTarget(t)) {
                pos[t] = int(c);
                break;
            }
    if (pos[0] < 0) {
        r.Error = QStringLiteral("必须为姓名指定导入源字段！");
        return r;
    }
    auto at = [](const QStringList &row, int p) { return p >= 0 && p < row.size() ? row[p].trimmed() : QString(); };
    for (size_t i = 0; i < table.Rows.size(); ++i) {
        const QStringList &row = table.Rows[i];
        bool blank = true;
        for (const QString &f : row)
            blank = blank && f.trimmed().isEmpty();
        if (blank)
            continue;
        // One short row refuses the whole import. With the name at index 2, a row of two fields
        // fails and the message says column 3.
        if (row.size() <= pos[0]) {
            r.Error = QStringLiteral("第%1行：字段数不足，没有姓名所在的第%2列").arg(table.RowLines[i]).arg(pos[0] + 1);
            r.Contacters.clear();
            return r;
        }
        TContacter c;
        c.Name = at(row, pos[0]);
        c.Mobile = at(row, pos[1]);
        c.Tel = at(row, pos[2]);
        c.Email = at(row, pos[3]);
        c.Comment = at(row, pos[4]);
        // Counted as skipped, unlike the wholly blank rows passed over above.
        if (c.Name.isEmpty()) {
            ++r.Skipped;
            continue;
        }
        r.Contacters.push_back(c);
    }
    r.Ok = true;
    return r;
}

QString CsvLine(const QStringList &fields)
{
    QStringList out;
    for (QString f : fields) {
        if (f.contains(QLatin1Char(',')) || f.contains(QLatin1Char('"')) || f.contains(QLatin1Char('\n')) ||
            f.contains(QLatin1Char('\r'))) {
            // Inner quotes are doubled before the outer ones are added, so the enclosing pair
            // stays single.
            f.replace(QLatin1String("\""), QLatin1String("\"\""));
            f = QLatin1Char('"') + f + QLatin1Char('"');
        }
        out << f;
    }
    return out.join(QLatin1Char(','));
}

} // namespace zam::app
