/*
 * Cleans a command link, finds the first entry whose keyword starts it and runs that entry's
 * handler with the argument cut out as the entry asks. Entries are kept in the order of the Add
 * calls, so a keyword that begins with another one must be added before the shorter one.
 */
#include "app/chat/ChatLinkDispatcher.h"

#include <QLoggingCategory>

namespace zam::app {

Q_LOGGING_CATEGORY(lcChatLinks, "zam.chat.links")

namespace {
QString trimmedControls(const QString &s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s[b].unicode() <= 0x20)
        ++b;
    while (e > b && s[e - 1].unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}
} // namespace

QString GetLinkArgument(const QString &link)
{
    const qsizetype i = link.indexOf(QLatin1Char('_'));
    // Only the first underscore splits: "NAccept_12_3" gives "12_3".
    return i < 0 ? link : link.mid(i + 1);
}

QString CleanChatLink(const QString &link)
{
    QString s = link;
    // The longer prefix goes first; removing "about:" before it would leave "blank" behind.
    s.remove(QLatin1String("about:blank"), Qt::CaseInsensitive);
    s = trimmedControls(s);
    s.remove(QLatin1String("about:"), Qt::CaseInsensitive);
    return trimmedControls(s);
}

void TChatLinkDispatcher::Add(const QString &keyword, Argument argument, Handler handler)
{
    m_entries.append({keyword, argument, std::move(handler)});
}

bool TChatLinkDispatcher::Dispatch(const QString &link) const
{
    const QString cleaned = CleanChatLink(link);
    for (const Entry &e : m_entries) {
        if (!cleaned.startsWith(e.Keyword, Qt::CaseInsensitive))
            continue;
        QString argument;
        switch (e.Kind) {
        case Argument::AfterUnderscore:
            argument = GetLinkArgument(cleaned);
            break;
        case Argument::AfterSeparator:
            // For "OpenRightMenu,bob" the keyword has 13 characters, so the argument starts at
            // index 14 and is "bob". A link that is just the keyword gives an empty argument.
            argument = cleaned.mid(e.Keyword.size() + 1);
            break;
        case Argument::None:
            break;
        }
        // An entry with an empty handler still counts as a match.
        if (e.Run)
            e.Run(argument);
        return true;
    }
    qCDebug(lcChatLinks) << "no command for link" << cleaned;
    return false;
}

} // namespace zam::app
