#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace zam::app {

// The top-level nodes of an HTML fragment our builders wrote, as the offsets where each one ends, so that the chat
// page's first document can group them in sections exactly as an append by script would. Only fragments the parser
// treats the same in a section of the document as in a template are read: balanced, with the tags our builders use,
// tables whole, no link inside a link. Anything else gives nullopt, and the fragment goes in by script as before.
struct THtmlFragmentNodes
{
    QList<qsizetype> Ends;
    bool StartsWithText = false;
    bool EndsWithText = false;
};
std::optional<THtmlFragmentNodes> ReadHtmlFragmentNodes(const QString &html);

} // namespace zam::app
