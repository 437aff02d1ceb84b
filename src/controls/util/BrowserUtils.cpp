#include "controls/util/BrowserUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "base/Paths.h"
#include "base/TextUtils.h"

namespace zam {

namespace {
// Errors inside a view that is not ready are of no interest to anyone.
QString guarded(const QString &body)
{
    return QStringLiteral("(function(){try{var b=document.body;if(!b)return;%1}catch(e){}})();").arg(body);
}
} // namespace

QString JsStringLiteral(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'"':
            out += QLatin1String("\\\"");
            break;
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        default:
            // Control characters, line separators and "<" (never a closing script tag) as escapes.
            if (u < 0x20 || u == 0x2028 || u == 0x2029 || u == u'<' || u == 0x7F)
                out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += u'"';
    return out;
}

void ClearBrowserPage(IHtmlView &view)
{
    view.runJavaScript(guarded(QStringLiteral("b.innerHTML='';")));
}

void ScrollBrowserToBottom(IHtmlView &view)
{
    // Scripts run in order after the page has taken the new content, so no waiting is needed before scrolling.
    view.runJavaScript(guarded(QStringLiteral("window.scrollBy(0,b.scrollHeight);")));
}

void AppendHtmlToBrowser(IHtmlView &view, const QString &html)
{
    // Adding at the end leaves the nodes already shown alone (no re-parsing of the whole body per line).
    view.runJavaScript(guarded(QStringLiteral("b.insertAdjacentHTML('beforeend',%1);").arg(JsStringLiteral(html))));
    ScrollBrowserToBottom(view);
}

QString NoticeHtml(const QString &html)
{
    const QString picture =
        QUrl::fromLocalFile(paths::assetPath(QStringLiteral("Images\\Info.gif"))).toString(QUrl::FullyEncoded);
    return QStringLiteral("<table width=\"100%\" style=\"font-size:9pt;border:0px;padding:2px;color:#990000;"
                          "margin-top:2px;margin-bottom:5px\"><tr><td><img src=\"%1\" align=\"texttop\"> "
                          "<span>%2</span></td></tr></table>")
        .arg(HtmlEscape(picture), html);
}

void AppendNoticeToBrowser(IHtmlView &view, const QString &html)
{
    AppendHtmlToBrowser(view, NoticeHtml(html));
}

void AppendTooFastNotice(IHtmlView &view)
{
    AppendNoticeToBrowser(view, QStringLiteral("抱歉，您发送消息的速度太快了！"));
}

QString AddBrowserPageToFavorites(const IHtmlView &view, const QString &folder)
{
    const QUrl url = view.url();
    if (url.isEmpty() || !url.isValid())
        return {};
    const QString dir = folder.isEmpty() ? paths::dataRoot() + QStringLiteral("/Favorites") : folder;
    QString name = paths::sanitizeFolderName(view.title().simplified());
    if (name.isEmpty())
        name = paths::sanitizeFolderName(url.host());
    if (name.isEmpty())
        name = QStringLiteral("Link");
    if (!QDir().mkpath(dir))
        return {};
    const QString file = dir + u'/' + name + QStringLiteral(".desktop");
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return {};
    // Line breaks in a title would start new entries; the name line is made of the simplified title.
    const QString title = view.title().simplified().isEmpty() ? url.toString() : view.title().simplified();
    const QByteArray text = "[Desktop Entry]\nType=Link\nName=" + title.toUtf8() +
                            "\nURL=" + url.toString(QUrl::FullyEncoded).toUtf8() + "\n";
    if (out.write(text) != text.size() || !out.commit())
        return {};
    return file;
}

} // namespace zam
