#pragma once

// CSV files of contacts, both ways: reading (RFC 4180 fields, quoted commas and line breaks kept inside their field)
// with the header mapped onto the address book's fields, and the export of a group.

#include "app/addressbook/Contacter.h"

#include <QStringList>

#include <vector>

namespace zam::app {

// The target fields of the mapping, in this order; the last one leaves a column out.
enum class ImportTarget { Name = 0, Mobile, Tel, Email, Remark, Ignore };
QStringList ImportTargetNames(); // "姓名", "手机", "电话", "电子邮件", "备注", "忽略"
QString ImportTargetName(ImportTarget t);
ImportTarget ImportTargetFromName(const QString &name); // Ignore for anything else

struct CsvTable
{
    QStringList Header;
    std::vector<QStringList> Rows;
    std::vector<int> RowLines; // the 1-based line on which each row starts
};

// Splits the text into records; false with the line named when a quoted field never ends.
bool ParseCsv(const QString &text, CsvTable &table, QString &error);

// The target a header field is taken for: a target whose Chinese or English name occurs in the field (letters
// compared without case), or whose name holds the whole field; "忽略" when none does or the field is empty.
ImportTarget MapHeaderField(const QString &field);
std::vector<ImportTarget> MapHeader(const QStringList &header);

// The records of the rows under the chosen mapping. A row too short to hold the name column refuses the file,
// naming its line; rows without a name are counted in Skipped and left out; blank rows are passed over.
ImportResult ContactersFromCsv(const CsvTable &table, const std::vector<ImportTarget> &mapping);

// One exported row or header, RFC 4180: a field holding a comma, a double quote or a line break is quoted, its
// quotes doubled.
QString CsvLine(const QStringList &fields);

} // namespace zam::app
