#pragma once

#include "client/history/DBHistoryTypes.h"

#include <QString>

#include <functional>
#include <optional>

// How the history manager writes its rows: names, captions, contents and the message body shown below the list.
namespace zam::app::historyrows {

// A login's text: the part after the first "-", with the user's caption before it in angle brackets when the user
// has one ("Caption<short>").
QString DisplayText(const QString &login, const std::optional<QString> &caption);

using CaptionOf = std::function<std::optional<QString>(const QString &login)>;

// The sender, and for a one-to-one message or an SMS to a user " -> " and the receiver.
QString RowCaption(const TMessageSearchResult &m, const CaptionOf &captionOf);

// The text of the list's content column: picture tags left out; a private message shows only that it is one.
QString RowContent(const TMessageSearchResult &m, const QString &ownLogin);

// "系统广播：" or "系统广告：" and the title.
QString SystemRowContent(const TSystemMessageSearchResult &m);

// The message as HTML for the view: escaped text with its line breaks, in the message's own font.
QString MessageBodyHtml(const TMessageSearchResult &m);

} // namespace zam::app::historyrows
