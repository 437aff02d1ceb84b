#include "app/chat/ChatView.h"

#include "app/chat/ChatHtml.h"
#include "app/chat/HtmlFragmentNodes.h"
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
const char SetHtmlBody[] = "var e=document.getElementById(args[0]);if(e)e.innerHTML=args[1];";
const char SetTextBody[] = "var e=document.getElementById(args[0]);if(e)e.textContent=args[1];";
const char FreezeBody[] = "var e=document.getElementById(args[0]);if(e){e.textContent=e.innerText;"
                          "e.insertAdjacentHTML('beforeend',args[1]);}";
const char SetAttributeBody[] = "var e=document.getElementById(args[0]);if(e)e.setAttribute(args[1],args[2]);";
const char SetStyleBody[] = "var e=document.getElementById(args[0]);if(e)e.style.cssText=args[1];";
const char ScrollBody[] = "window.scrollTo(0,document.body.scrollHeight);";
const char ClearBody[] = "var e=document.getElementById(args[0]);if(e)e.innerHTML='';";

QString script(const char *functionBody, const QJsonArray &args)
{
    return QStringLiteral("(function(args){%1})(%2);").arg(QLatin1String(functionBody), html::ScriptArguments(args));
}

} // namespace

TChatView::TChatView(IHtmlView &view)
    : m_view(view)
{
}

QString TChatView::FirstDocument()
{
    const QLatin1String bodyId(ChatBodyId);
    QString style;
    bool styled = false;
    QString sections;
    int inSection = 0; // nodes in the open section; 0 when none is open
    bool sectionEndsWithText = false;
    qsizetype folded = 0;
    for (const Operation &op : std::as_const(m_pending)) {
        if (op.Args.isEmpty() || op.Args.at(0).toString() != bodyId)
            break;
        if (op.Body == SetStyleBody) {
            style = op.Args.at(1).toString();
            styled = true;
        } else if (op.Body == AppendBody) {
            const std::optional<THtmlFragmentNodes> nodes = ReadHtmlFragmentNodes(op.Html);
            // Two texts side by side would be one node in the document but two when appended one after the other.
            if (!nodes ||
                (nodes->StartsWithText && sectionEndsWithText && inSection > 0 && inSection < ChatSectionSize))
                break;
            qsizetype from = 0;
            for (const qsizetype end : nodes->Ends) {
                if (inSection == 0 || inSection >= ChatSectionSize) {
                    if (inSection > 0)
                        sections += QLatin1String("</div>");
                    sections += QStringLiteral("<div class=\"%1\">").arg(QLatin1String(ChatSectionClass));
                    inSection = 0;
                }
                sections += QStringView(op.Html).mid(from, end - from);
                from = end;
                ++inSection;
            }
            if (!nodes->Ends.isEmpty())
                sectionEndsWithText = nodes->EndsWithText;
        } else {
            break;
        }
        ++folded;
    }
    if (inSection > 0)
        sections += QLatin1String("</div>");
    m_pending.remove(0, folded);
    // The view opens at its newest block, as after an append.
    if (!sections.isEmpty())
        m_pending.prepend({ScrollBody, {}, {}});

    QString page = ChatPageHtml();
    const QString bodyTag = QStringLiteral("<body id=\"%1\"").arg(bodyId);
    const qsizetype body = page.indexOf(bodyTag);
    const qsizetype bodyEnd = page.lastIndexOf(QLatin1String("</body>"));
    if (body < 0 || bodyEnd < body)
        return page;
    page.insert(bodyEnd, sections);
    if (styled)
        page.insert(body + bodyTag.size(), QStringLiteral(" style=\"%1\"").arg(html::Attr(style)));
    return page;
}

void TChatView::PageReady()
{
    if (m_ready)
        return;
    m_ready = true;
    const QList<Operation> pending = std::exchange(m_pending, {});
    for (const Operation &op : pending) {
        QJsonArray args = op.Args;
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
    if (functionBody == AppendBody) {
        const QString id = args.at(0).toString();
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
