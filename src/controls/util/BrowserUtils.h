#pragma once

#include <QString>

#include "controls/util/HtmlView.h"

// Filling the HTML views: each routine sends one script to the page. Scripts guard against a page whose body is not
// there yet and swallow script errors, so a view that is still loading or closing is left as it is.
namespace zam {

// A JavaScript string literal (in double quotes) that holds text exactly, whatever it contains.
QString JsStringLiteral(const QString &text);

// Empties the body.
void ClearBrowserPage(IHtmlView &view);
// Appends HTML at the end of the body, then scrolls to the bottom.
void AppendHtmlToBrowser(IHtmlView &view, const QString &html);
// Scrolls the page down by the body's height.
void ScrollBrowserToBottom(IHtmlView &view);

// The notice box: a one-cell table in dark red with the information picture and the HTML text.
QString NoticeHtml(const QString &html);
// Appends a notice box; html is inserted as HTML, so the caller passes text that is safe as HTML.
void AppendNoticeToBrowser(IHtmlView &view, const QString &html);
// The notice "抱歉，您发送消息的速度太快了！".
void AppendTooFastNotice(IHtmlView &view);

// Saves the page as a link file (freedesktop "Link" entry named after the title) in folder, by default the
// "Favorites" folder of the user's data folder. Returns the file written; empty when the view has no address or
// the file cannot be written.
QString AddBrowserPageToFavorites(const IHtmlView &view, const QString &folder = {});

} // namespace zam
