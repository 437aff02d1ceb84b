#include "app/chat/ChatView.h"

#include "app/chat/ChatHtml.h"
#include "app/chat/MessageBlocks.h"
#include "controls/util/HtmlView.h"

namespace zam::app {

namespace {

// The bodies of the operations. Values come only from "args"; nothing here is built from a text.
const char AppendBody[] = "var e=document.getElementById(args[0]);if(!e)return;"
                          "e.insertAdjacentHTML('beforeend',args[1]);window.scrollTo(0,document.body.scrollHeight);";
const char SetHtmlBody[] = "var e=document.getElementById(args[0]);if(e)e.innerHTML=args[1];";
const char SetTextBody[] = "var e=document.getElementById(args[0]);if(e)e.textContent=args[1];";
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

void TChatView::PageReady()
{
    if (m_ready)
        return;
    m_ready = true;
    const QStringList pending = std::exchange(m_pending, {});
    for (const QString &s : pending)
        m_view.runJavaScript(s);
}

void TChatView::run(const char *functionBody, const QJsonArray &args)
{
    QString s = script(functionBody, args);
    if (m_ready)
        m_view.runJavaScript(s);
    else
        m_pending.append(std::move(s));
}

void TChatView::AppendHtml(const QString &html)
{
    run(AppendBody, {QLatin1String(ChatBodyId), html});
}

void TChatView::SetElementHtml(const QString &id, const QString &html)
{
    run(SetHtmlBody, {id, html});
}

void TChatView::SetElementText(const QString &id, const QString &text)
{
    run(SetTextBody, {id, text});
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
