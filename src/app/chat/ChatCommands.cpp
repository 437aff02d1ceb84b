/*
 * Computes what the chat window's commands need and does their file work. For a saved
 * conversation, the Conversation functions give the proposed name and the bytes, which
 * WriteWholeFile can store. The settings take a path of their own: ChatSettingKey makes the
 * element name, settingPath finds the file or seeds it, and ReadChatSetting and WriteChatSetting
 * work on the parsed document, the latter saving through WriteWholeFile as well. No document is
 * kept between calls, so each call reads the file afresh.
 */
#include "app/chat/ChatCommands.h"

#include "app/chat/ChatHtml.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringEncoder>

namespace zam::app {

QString ConversationFileName(const QString &caption, const QDate &date, bool html)
{
    QString name = caption;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    name.remove(QChar(0));
    return name + QLatin1Char('_') + date.toString(QStringLiteral("yyyy-MM-dd")) +
           (html ? QStringLiteral(".Html") : QStringLiteral(".txt"));
}

namespace {

QByteArray encode(const QString &text)
{
    QStringEncoder encoder(ConversationEncoding);
    if (!encoder.isValid())
        return text.toUtf8();
    return encoder.encode(text);
}

} // namespace

QByteArray ConversationHtmlFile(const QString &caption, const QString &bodyHtml, const QUrl &baseUrl)
{
    QString page = QStringLiteral("<!DOCTYPE html>\r\n<html><head><meta charset=\"%1\">")
                       .arg(QString::fromLatin1(ConversationEncoding).toLower());
    if (baseUrl.isValid() && !baseUrl.isEmpty())
        page += QStringLiteral("<base href=\"%1\">").arg(html::UrlAttr(baseUrl));
    // The body is joined on after the last arg call, so a "%1" typed in a message stays as text.
    page += QStringLiteral("<title>") + html::Text(caption) + QStringLiteral("</title></head>\r\n<body>") + bodyHtml +
            QStringLiteral("</body></html>\r\n");
    return encode(page);
}

QByteArray ConversationTextFile(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // CR LF counts as one line end, so the LF after a CR is skipped. "a\r\nb\nc" gives
        // "a\r\nb\r\nc", and a lone CR is treated like a lone LF.
        if (c == QLatin1Char('\r')) {
            out += QStringLiteral("\r\n");
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n')) {
            out += QStringLiteral("\r\n");
        } else {
            out += c;
        }
    }
    return encode(out);
}

std::optional<QString> WriteWholeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(path), file.errorString());
    if (file.write(bytes) != bytes.size()) {
        // cancelWriting sets an error of its own, so the text of the real one is taken first.
        const QString error = file.errorString();
        file.cancelWriting();
        return QStringLiteral("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(path), error);
    }
    // The target is replaced only here; the returns before this leave an existing file as it was.
    if (!file.commit())
        return QStringLiteral("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(path), file.errorString());
    return std::nullopt;
}

QList<TColourMenuEntry> ColourMenuEntries(const QList<unsigned int> &customColours, unsigned int windowColour)
{
    QList<TColourMenuEntry> entries;
    for (qsizetype i = customColours.size() - 1; i >= 0; --i) {
        // Only the low 24 bits are compared, here and for windowColour. The entry's Index stays
        // the position in customColours: when only position 1 of three is white, the entries carry
        // 0 and 2.
        const unsigned int c = customColours.at(i) & 0xFFFFFFu;
        if (c == 0xFFFFFFu)
            continue;
        // Inserted at the front, as the menu builds them: the menu lists them in the dialog's order.
        entries.prepend({int(i), c, c == (windowColour & 0xFFFFFFu)});
    }
    return entries;
}

QPoint PickerPosition(const QPoint &p, const QSize &button, const QSize &picker, int screenWidth)
{
    // With p.x() 300, a button 20 wide and a picker 200 wide, left is 300 + 10 - 100 = 210. On a
    // screen 400 wide only 190 remain, so the next step gives 400 - 200 - 1 = 199.
    int left = p.x() + button.width() / 2 - picker.width() / 2;
    if (left > 0 && screenWidth - left < picker.width())
        left = screenWidth - picker.width() - 1;
    // This test runs last, so that a picker wider than the screen keeps its left edge in view.
    if (left <= 0)
        left = 1;
    // p.y() - button.height() is the button's top edge, so the picker goes above only when it is
    // lower than that space.
    const int top = p.y() - button.height() > picker.height() ? p.y() - picker.height() - button.height() : p.y();
    return {left, top};
}

TShakeRefusal CheckShake(qint64 nowMs, qint64 lastShakeMs, std::optional<int> contactState)
{
    // The interval is checked before the contact, so an early shake gives TooOften whatever the
    // contact's state. A shake exactly 150000 ms after the last one passes this test.
    if (lastShakeMs != 0 && nowMs - lastShakeMs < ShakeIntervalMs)
        return TShakeRefusal::TooOften;
    if (!contactState)
        return TShakeRefusal::NoContact;
    if (*contactState == 0 || *contactState == 5)
        return TShakeRefusal::Offline;
    return TShakeRefusal::None;
}

QString ShakeNoticeHtml(const QString &name, bool sent, const QString &infoPicture, bool allowUrl)
{
    const QString who = html::MessageText(name, allowUrl);
    const QString text = sent ? QStringLiteral("您给 ") + who + QStringLiteral(" 发送了一个闪屏震动。")
                              : who + QStringLiteral(" 给您") + QStringLiteral(" 发送了一个闪屏震动。");
    return QStringLiteral("<table width=\"100%\" style=\"font-size:9pt;border:0px; padding:2px; color:#000000; "
                          "margin-top:2px;margin-bottom:5px;\"><tr><td>") +
           QStringLiteral("<img src=\"") + html::FileSrcAttr(infoPicture) + QStringLiteral("\" align=\"texttop\"> ") +
           QStringLiteral("<span>") + text + QStringLiteral("</span>") + QStringLiteral("</td></tr></table>");
}

QList<int> ShakeOffsets()
{
    QList<int> offsets;
    // Gives 12, -11, 10, -9 and so on down to 0: the side changes with each step while the swing
    // shrinks.
    for (int i = 12; i >= 0; --i)
        offsets << (i % 2 == 0 ? i : -i);
    return offsets;
}

} // namespace zam::app

#include "base/Paths.h"

#include <QDomDocument>
#include <QFile>

namespace zam::app {

namespace {

bool nameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool nameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.');
}

QString settingPath(const QString &userFolder, const QString &fileName)
{
    QString folder = userFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QString path = folder + fileName;
    // A read can create the folder and the file too, as both setting functions come through here.
    // A failed copy is not reported: the path is returned regardless, and loadDocument then fails
    // to open it.
    if (!QFileInfo::exists(path)) {
        const QString seed = paths::assetPath(QStringLiteral("XML/") + fileName);
        QDir().mkpath(folder);
        if (QFileInfo::exists(seed))
            QFile::copy(seed, path);
    }
    return path;
}

bool loadDocument(const QString &path, QDomDocument &doc)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return bool(doc.setContent(&file));
}

} // namespace

QString ChatSettingKey(bool team, const QString &id)
{
    QString key = team ? QStringLiteral("T") : QStringLiteral("U");
    for (const QChar c : id) {
        // For a contact, "a@b" becomes "Ua_x0040_b". The leading T or U also lets an id that
        // begins with a digit give a valid element name.
        if (nameChar(c))
            key += c;
        else
            key += QStringLiteral("_x") +
                   QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0')) + QLatin1Char('_');
    }
    Q_ASSERT(nameStart(key.at(0)));
    return key;
}

std::optional<QString> ReadChatSetting(const QString &userFolder, const QString &fileName, const QString &key,
                                       const QString &attribute)
{
    if (userFolder.isEmpty())
        return std::nullopt;
    QDomDocument doc;
    if (!loadDocument(settingPath(userFolder, fileName), doc))
        return std::nullopt;
    const QDomElement e = doc.documentElement().firstChildElement(key);
    // An attribute that is there but empty gives an empty string, not nullopt, so the two cases
    // can be told apart.
    if (e.isNull() || !e.hasAttribute(attribute))
        return std::nullopt;
    return e.attribute(attribute);
}

std::optional<QString> WriteChatSetting(const QString &userFolder, const QString &fileName, const QString &key,
                                        const QString &attribute, const QString &value)
{
    if (userFolder.isEmpty())
        return QStringLiteral("没有登录，设置无法保存");
    const QString path = settingPath(userFolder, fileName);
    QDomDocument doc;
    if (!loadDocument(path, doc) || doc.documentElement().isNull()) {
        // A broken file would keep every later choice from being saved: it starts again from an empty list.
        doc = QDomDocument();
        doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"),
                                                        QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
        doc.appendChild(doc.createElement(QFileInfo(fileName).completeBaseName()));
    }
    // The elements of other contacts and teams stay, since the whole parsed document is written
    // back. The key must be a valid XML name, such as ChatSettingKey returns.
    QDomElement root = doc.documentElement();
    QDomElement e = root.firstChildElement(key);
    if (e.isNull())
        e = root.appendChild(doc.createElement(key)).toElement();
    e.setAttribute(attribute, value);
    return WriteWholeFile(path, doc.toByteArray(1));
}

} // namespace zam::app
