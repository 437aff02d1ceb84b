#include "app/chat/FileMissionHtml.h"

#include "app/chat/ChatHtml.h"

#include <algorithm>
#include <climits>

namespace zam::app::filehtml {

namespace {

const QString NoticeColor = QStringLiteral("#585858");

QString closedLine(const QString &inner)
{
    return QStringLiteral("<div style=\"color:#990000\"><img src=\"%1\" align=\"absbottom\"> %2</div>")
        .arg(FileClosePicture(), inner);
}

QString amountText(int64_t amount)
{
    if (amount > 1000)
        return QString::number(amount / 1024) + QStringLiteral(" KB");
    return QString::number(amount) + QStringLiteral(" 字节");
}

} // namespace

QString SizeText(int64_t size)
{
    if (size > 1048576)
        return QString::asprintf("%0.1f MB", double(size) / 1048576.0);
    if (size > 1024)
        return QString::number(size / 1024) + QStringLiteral(" KB");
    return QString::number(size) + QStringLiteral(" 字节");
}

QString SpeedText(int64_t speed)
{
    if (speed > 1000000)
        return QString::asprintf("%0.1f MB/", double(speed) / 1000000.0) + QStringLiteral("秒");
    if (speed > 1000)
        return QString::asprintf("%0.1f KB/", double(speed) / 1000.0) + QStringLiteral("秒");
    return QString::number(speed) + QStringLiteral(" 字节/秒");
}

QString ProgressText(int64_t done, int64_t size, int64_t speed)
{
    return QStringLiteral("已传输 ") + amountText(done) + QStringLiteral("，剩余 ") + amountText(size - done) +
           QStringLiteral("，速度 ") + SpeedText(speed);
}

int Percent(int64_t done, int64_t size)
{
    if (size <= 0)
        return 0;
    // Two steps so that sizes past 2^63 / 100 do not overflow.
    const int64_t p = done > INT64_MAX / 100 ? done / (size / 100) : done * 100 / size;
    return int(std::clamp<int64_t>(p, 0, 100));
}

QString ImageId(const QString &id)
{
    return QStringLiteral("Image_") + id;
}
QString PercentId(const QString &id)
{
    return QStringLiteral("Percent_") + id;
}
QString ActionId(const QString &id)
{
    return QStringLiteral("Action") + id;
}
QString CompletedId(const QString &id)
{
    return QStringLiteral("Completed_") + id;
}
QString UndoneId(const QString &id)
{
    return QStringLiteral("Undone_") + id;
}

QString FilePicture()
{
    return html::FileSrcAttr(QStringLiteral("Images/File.gif"));
}
QString FileClosePicture()
{
    return html::FileSrcAttr(QStringLiteral("Images/FileClose.gif"));
}

QString PanelHtml(const QString &id, bool receiving, const QString &peerName, const QString &fileName, int64_t size,
                  const QString &iconFile)
{
    QString h = QStringLiteral("<table width=\"100%\" style=\"font-size:9pt;border:0px; padding:2px; color:#000000; "
                               "margin-top:2px;margin-bottom:5px;\"><tr><td>");
    h += QStringLiteral("<img id=\"%1\" src=\"%2\" width=\"16\" height=\"16\" align=\"absbottom\"> ")
             .arg(html::Attr(ImageId(id)), FilePicture());
    h += receiving ? html::Text(peerName) + QStringLiteral(" 要给您发送文件：")
                   : QStringLiteral(" 您要给 ") + html::Text(peerName) + QStringLiteral(" 发送文件：");
    if (!iconFile.isEmpty())
        h += QStringLiteral("<br><img src=\"%1\" width=\"32\" height=\"32\" align=\"absbottom\" hspace=\"20\" "
                            "vspace =\"3\"><br>")
                 .arg(html::FileSrcAttr(iconFile));
    h += html::Text(fileName) + QStringLiteral("（") + SizeText(size) + QStringLiteral("）<br>");
    h += QStringLiteral("<span id=\"%1\" style=\"position:relative;top:18px;left:5px;\">%2</span>")
             .arg(html::Attr(PercentId(id)),
                  receiving ? QStringLiteral("等待您的回应...") : QStringLiteral("等待对方回应..."));
    h += QStringLiteral("<table width=\"308\" border=\"0\" cellpadding=\"0\" cellspacing=\"1\" bgcolor=\"#BABABA\" "
                        "style=\"margin-bottom:5px\">   <tr bgcolor=\"#FFFFFF\">     <td>       <table width=\"308\" "
                        "border=\"0\" cellpadding=\"0\" cellspacing=\"0\" height=\"18\">       <tr "
                        "bgcolor=\"#FFFFFF\"><td id=\"%1\" width=\"0%\" bgcolor=\"#5FFF3F\"></td><td id=\"%2\" "
                        "width=\"100%\"></td>      </tr>      </table>    </td>  </tr></table>")
             .arg(html::Attr(CompletedId(id)), html::Attr(UndoneId(id)));
    h += QStringLiteral("<span id=\"%1\">").arg(html::Attr(ActionId(id)));
    if (receiving) {
        h += QStringLiteral("<a href=\"%1\" title=\"接受并将此文件保存至默认目录\">接受</a>　"
                            "<a href=\"%2\" title=\"接受并将此文件保存至其它目录\">另存为...</a>　"
                            "<a href=\"%3\" title=\"拒绝接受此文件\">拒绝</a> ")
                 .arg(html::CommandAttr(QStringLiteral("TFAccept_") + id),
                      html::CommandAttr(QStringLiteral("TFSaveAs_") + id),
                      html::CommandAttr(QStringLiteral("TFDecline_") + id));
    } else {
        h += QStringLiteral("<a href=\"%1\" title=\"取消发送此文件\">取消</a> ")
                 .arg(html::CommandAttr(QStringLiteral("TFCancel_") + id));
    }
    h += QStringLiteral("</span><hr width=\"68\" height=\"1\" noshade size=\"1px\" color=\"#ABABAB\" "
                        "align=\"left\"></td></tr></table>");
    return h;
}

QString RunningLinks(const QString &id)
{
    return QStringLiteral("<a href=\"%1\" title=\"中断传输文件\" >中断</a> ")
        .arg(html::CommandAttr(QStringLiteral("TFStop_") + id));
}

QString EndMark(const QString &text)
{
    return QStringLiteral("<font color=\"#990000\">") + html::Text(text) + QStringLiteral("</font>");
}

QString DoneMark(const QString &text)
{
    return QStringLiteral("<font color=\"#000000\">") + html::Text(text) + QStringLiteral("</font>");
}

QString ReceivedLinks(const QString &savedFile)
{
    return DoneMark(QStringLiteral("文件接受完毕")) +
           QStringLiteral("　<a href=\"%1\" >打开所在文件夹</a>")
               .arg(html::CommandAttr(QStringLiteral("Path://_") + savedFile));
}

QString ReceivedNotice(const QString &peerName, const QString &savedFile)
{
    return QStringLiteral(
               "<div style=\"color:%1\"><img src=\"%2\" align=\"absbottom\"> 您成功的从 %3 处接收了 "
               "<a href=\"%4\" title=\"打开文件\">%5</a>&nbsp;&nbsp;<a href=\"%6\" >[打开所在文件夹]</a></div>")
        .arg(NoticeColor, FilePicture(), html::Text(peerName),
             html::CommandAttr(QStringLiteral("File://_") + savedFile), html::Text(savedFile),
             html::CommandAttr(QStringLiteral("Path://_") + savedFile));
}

QString SentNotice(const QString &sourceFile)
{
    return QStringLiteral("<div style=\"color:%1\"><img src=\"%2\" align=\"absbottom\"> 文件 %3 发送完毕</div>")
        .arg(NoticeColor, FilePicture(), html::Text(sourceFile));
}

QString FailedNotice(const QString &fileName)
{
    return closedLine(QStringLiteral("文件：") + html::Text(fileName) + QStringLiteral(" 传输失败！"));
}

QString InterruptedNotice(const QString &peerName, const QString &fileName)
{
    return closedLine(html::Text(peerName) + QStringLiteral(" 中断了传输文件：") + html::Text(fileName));
}

QString RefusedNotice(const QString &peerName, const QString &fileName)
{
    return closedLine(html::Text(peerName) + QStringLiteral(" 拒绝接受文件：") + html::Text(fileName));
}

QString WithdrawnNotice(const QString &peerName, const QString &fileName)
{
    return closedLine(html::Text(peerName) + QStringLiteral(" 取消了发送文件：") + html::Text(fileName));
}

QString FolderNotice(const QString &text, bool failed)
{
    if (failed)
        return closedLine(html::Text(text));
    return QStringLiteral("<div style=\"color:%1\"><img src=\"%2\" align=\"absbottom\"> %3</div>")
        .arg(NoticeColor, FilePicture(), html::Text(text));
}

} // namespace zam::app::filehtml
