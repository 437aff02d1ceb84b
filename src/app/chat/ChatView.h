#pragma once

#include "app/chat/ChatLinkDispatcher.h"

#include <QJsonArray>
#include <QString>
#include <QStringList>

namespace zam {
class IHtmlView;
}

// The chat view: our page on the web view host, changed only through small scripts of our own that find elements by
// id and take their values as JSON data. Until the page is ready the operations wait in order in a queue and run
// when it is, so callers never wait in a loop for the page. Appends that follow each other in the queue go in as one
// insertion with one scroll: a window opening with its history and a backlog costs one layout, not one per message.
namespace zam::app {

class TChatView
{
public:
    explicit TChatView(IHtmlView &view);

    // The page is written (the host's document-complete); runs the queued operations in order.
    void PageReady();
    bool IsReady() const { return m_ready; }
    int PendingCount() const { return int(m_pending.size()); }

    // Appends HTML made by our builder to the page's body and scrolls to the bottom.
    void AppendHtml(const QString &html);
    // Replaces the content of one element by HTML made by our builder.
    void SetElementHtml(const QString &id, const QString &html);
    void SetElementText(const QString &id, const QString &text);
    // The element keeps its words as plain text (its links and markup go), followed by HTML made by our builder.
    void FreezeElement(const QString &id, const QString &suffixHtml);
    // Event-handler attributes ("on...") are refused.
    bool SetElementAttribute(const QString &id, const QString &name, const QString &value);
    void SetBodyStyle(const QString &style);
    void ScrollToBottom();
    // Everything appended so far goes; the page itself stays.
    void Clear();

    // The view's command links; the host's OnCommand goes here.
    TChatLinkDispatcher &Links() { return m_links; }
    bool DispatchCommand(const QString &command) { return m_links.Dispatch(command); }

private:
    // One operation: a function body of our own that reads its values from "args".
    struct Operation
    {
        const char *Body;
        QJsonArray Args;
        // An append's HTML, its last argument; kept apart so that following appends join it in linear time.
        QString Html;
    };
    void run(const char *functionBody, const QJsonArray &args);

    IHtmlView &m_view;
    bool m_ready = false;
    QList<Operation> m_pending;
    TChatLinkDispatcher m_links;
};

} // namespace zam::app
