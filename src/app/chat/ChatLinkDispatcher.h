#pragma once

#include <QList>
#include <QString>

#include <functional>

// The commands of the chat view's own links ("zamtrel:<keyword><argument>"). Keywords are tested in the order they
// were added, ignoring case; the first whose text starts the command wins. A link never navigates: the view hands
// every command here and nothing else happens with it.
namespace zam::app {

// The text after the first "_", or all of the link when it has none.
QString GetLinkArgument(const QString &link);
// Removes "about:blank" and "about:" (older pages wrote links behind them) and trims.
QString CleanChatLink(const QString &link);

class TChatLinkDispatcher
{
public:
    enum class Argument {
        AfterUnderscore, // "NAccept_<id>"
        AfterSeparator,  // "OpenRightMenu,<login>": everything after the keyword and one more character
        None,
    };
    using Handler = std::function<void(const QString &argument)>;

    void Add(const QString &keyword, Argument argument, Handler handler);
    // Runs the first matching command; false when no keyword matched.
    bool Dispatch(const QString &link) const;

private:
    struct Entry
    {
        QString Keyword;
        Argument Kind;
        Handler Run;
    };
    QList<Entry> m_entries;
};

} // namespace zam::app
