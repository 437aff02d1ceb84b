#pragma once

#include <QString>

// The body of a tool report: pairs "key=value" joined by "&", masked and then encoded before it is posted.
namespace zam::tools {

// Replaces, in this order and ignoring case, each of 33 words that the report server refuses ("truncate",
// "declare", ... ";") by "[" + its index + "]".
QString MaskReportWords(const QString &text);
// ASCII letters, digits, "=" and "&" stay; a GBK double-byte character becomes "%LL%TT"; every other character "%XX"
// of its code. The result is plain ASCII.
QString UrlEncodeReportText(const QString &text);
// A value for the event report's message: "?" and "&" become the full-width "？" and "﹠" so they cannot split pairs.
QString ReportMessageText(const QString &text);

} // namespace zam::tools
