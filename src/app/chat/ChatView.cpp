/*
 * Changes the chat page by running small fixed scripts in the HTML view. The public methods go
 * through run, which executes a script at once when the page is ready and queues it otherwise;
 * PageReady then plays the queue in order. An operation on an element that does not exist does
 * nothing, and no result comes back from the page.
 */
#include "app/chat/ChatView.h"

#include "app/chat/ChatHtml.h"
#include "app/chat/MessageBlocks.h"
#include "controls/util/HtmlView.h"

namespace zam::app {

namespace {

// The bodies of the operations. Values come only from "args"; nothing here is built from a text.
// Appended blocks go into sections of at most ChatSectionSize nodes under the body: the page styles each section
// so that the engine lays out and paints only the ones in sight, and an append costs the same with 50 or 5,000
// messages in the view.
const char AppendBody[] = "var e=document.getElementById(args[0]);if(!e)return;"
                          "var t=document.createElement('template');t.innerHTML=args[1];var n=t.content;"
                          "var c=e.lastElementChild;if(c&&c.className!=args[2])c=null;"
                          "while(n.firstChild){if(!c||c.childNodes.length>=args[3]){c=document.createElement('div');"
                          "c.className=args[2];e.appendChild(c);}c.appendChild(n.firstChild);}"
                          "window.scrollTo(0,document.body.scrollHeight);";
// The markup goes in as it is, so the caller must have escaped any text in it.
const char SetHtmlBody[] = "var e=document.getElementById(args[0]);if(e)e.innerHTML=args[1];";
const char SetTextBody[] = "var e=document.getElementById(args[0]);if(e)e.textContent=args[1];";
// Writing innerText back as textContent drops the markup inside the element, links included, and
// keeps the visible words. The suffix is then added as markup.
const char FreezeBody[] = "var e=document.getElementById(args[0]);if(e){e.textContent=e.innerText;"
                          "e.insertAdjacentHTML('beforeend',args[1]);}";
const char SetAttributeBody[] = "var e=document.getElementById(args[0]);if(e)e.setAttribute(args[1],args[2]);";
// Setting cssText replaces the whole inline style, so each call must pass the complete style.
const char SetStyleBody[] = "var e=document.getElementById(args[0]);if(e)e.style.cssText=args[1];";
const char ScrollBody[] = "window.scrollTo(0,document.body.scrollHeight);";
const char ClearBody[] = "var e=document.getElementById(args[0]);if(e)e.innerHTML='';";

QString script(const char *functionBody, const QJsonArray &args)
{
    // Both values are filled in by one arg call, so a "%1" inside a message is not taken for a
    // placeholder.
    return QStringLiteral("(function(args){%1})(%2);").arg(QLatin1String(functionBody), html::ScriptArguments(args));
}

} // namespace

TChatView::TChatView(IHtmlView &view)
    : m_view(view)
{
}

void TChatView::PageReady()
{
    // A second call does nothing, so the queue is played only once.
    if (m_ready)
        return;
    m_ready = true;
    const QList<Operation> pending = std::exchange(m_pending, {});
    for (const Operation &op : pending) {
        QJsonArray args = op.Args;
        // A queued append holds only the element id and the joined HTML. The class and section
        // size are added here, in the same order as in AppendHtml, because the script reads its
        // arguments by position.
        if (op.Body == AppendBody)
            args << op.Html << QLatin1String(ChatSectionClass) << ChatSectionSize;
        m_view.runJavaScript(script(op.Body, args));
    }
}

void TChatView::run(const char *functionBody, const QJsonArray &args)
{
    if (m_ready) {
        m_view.runJavaScript(script(functionBody, args));
        return;
    }
    // This compares addresses, not text, so an append is recognised only when AppendBody itself is
    // passed.
    if (functionBody == AppendBody) {
        const QString id = args.at(0).toString();
        // Appends in a row to the same element are joined into one script. Another operation in
        // between starts a new entry, which keeps the order of the calls: append, append, set
        // text, append gives three entries.
        if (m_pending.isEmpty() || m_pending.last().Body != AppendBody || m_pending.last().Args.at(0).toString() != id)
            m_pending.append({AppendBody, QJsonArray{id}, {}});
        m_pending.last().Html += args.at(1).toString();
        return;
    }
    m_pending.append({functionBody, args, {}});
}

void TChatView::AppendHtml(const QString &html)
{
    run(AppendBody, {QLatin1String(ChatBodyId), html, QLatin1String(ChatSectionClass), ChatSectionSize});
}

void TChatView::SetElementHtml(const QString &id, const QString &html)
{
    run(SetHtmlBody, {id, html});
}

void TChatView::SetElementText(const QString &id, const QString &text)
{
    run(SetTextBody, {id, text});
}

void TChatView::FreezeElement(const QString &id, const QString &suffixHtml)
{
    run(FreezeBody, {id, suffixHtml});
}

bool TChatView::SetElementAttribute(const QString &id, const QString &name, const QString &value)
{
    // Trimming comes before the test so that a blank in front cannot hide an event handler name
    // such as "onclick". True means the change was run or queued, not that the element exists.
    const QString n = name.trimmed();
    if (n.isEmpty() || n.startsWith(QLatin1String("on"), Qt::CaseInsensitive))
        return false;
    run(SetAttributeBody, {id, n, value});
    return true;
}

void TChatView::SetBodyStyle(const QString &style)
{
    run(SetStyleBody, {QLatin1String(ChatBodyId), style});
}

void TChatView::ScrollToBottom()
{
    run(ScrollBody, {});
}

void TChatView::Clear()
{
    run(ClearBody, {QLatin1String(ChatBodyId)});
}

} // namespace zam::app
