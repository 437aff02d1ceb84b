#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QUrl>

#include <optional>

// The chat window's commands that need no window: the saved conversation's name and bytes, the colour menu's
// entries, the pickers' placement and the shake's refusals. The window and its tests share them.
namespace zam::app {

// The name the save dialog proposes: the window caption, "_", the date as yyyy-MM-dd, ".Html" or ".txt". A caption
// never names a folder: separators in it become "_".
QString ConversationFileName(const QString &caption, const QDate &date, bool html);

// Saved conversations are GB18030: the same bytes as GBK for every character GBK has, and nothing is lost for the
// characters it lacks.
inline constexpr const char *ConversationEncoding = "GB18030";

// A whole HTML file around the chat view's body: the body's markup goes in exactly as the view serialised it (it is
// escaped already), the caption as the title (escaped once), and relative picture addresses resolve against the
// view's base folder.
QByteArray ConversationHtmlFile(const QString &caption, const QString &bodyHtml, const QUrl &baseUrl);
// The view's text with every line ended by CR LF.
QByteArray ConversationTextFile(const QString &text);

// Writes a file completely or not at all: a partial file beside it, then renamed over it. Nothing when it went, else
// a text for the user.
std::optional<QString> WriteWholeFile(const QString &path, const QByteArray &bytes);

// One entry of the colour menu: built from the colour dialog's custom colours, last to first, white ones left out.
struct TColourMenuEntry
{
    int Index = 0;          // the custom colour's position; the caption is "颜色" + Index
    unsigned int Color = 0; // a Windows colour value ($BBGGRR)
    bool Current = false;   // the window's colour: ticked, disabled, no swatch
};
// customColours are Windows colour values in the dialog's order.
QList<TColourMenuEntry> ColourMenuEntries(const QList<unsigned int> &customColours, unsigned int windowColour);

// Where a picker opens for a button: centred under the button's bottom-left corner P (global), kept on the screen,
// above the button when there is room for it there, otherwise below.
QPoint PickerPosition(const QPoint &buttonBottomLeft, const QSize &buttonSize, const QSize &pickerSize,
                      int screenWidth);

// Shakes: one every 150 s at most; none to an offline or hidden contact.
inline constexpr qint64 ShakeIntervalMs = 150000;
inline const QString ShakeTooOftenText = QStringLiteral("抱歉! 您不能频繁的给对方发送闪屏震动");
inline const QString ShakeOfflineText = QStringLiteral("抱歉! 您不能给状态为离线或隐身的联系人发送闪屏震动");
enum class TShakeRefusal { None, TooOften, Offline, NoContact };
// lastShakeMs: when this window sent its last shake (0: never); contactState: nothing when the client does not know
// the contact.
TShakeRefusal CheckShake(qint64 nowMs, qint64 lastShakeMs, std::optional<int> contactState);
// The notice in the chat view after a shake: "您给 X 发送了一个闪屏震动。" or "X 给您 发送了一个闪屏震动。"; the name
// escaped once.
QString ShakeNoticeHtml(const QString &name, bool sent, const QString &infoPicture, bool allowUrl);

// The tremble of a shaken window: the horizontal offsets from where it stands, ending where it started.
QList<int> ShakeOffsets();

} // namespace zam::app

namespace zam::app {

// The per-contact settings of the chat windows ("BackGroundImages.XML", "WindowColors.XML" in the user's folder):
// one element per contact ("U" + login) or team ("T" + team id) holding one attribute. A missing file is first
// copied from the program's shipped default.
inline const QString BackgroundImagesFile = QStringLiteral("BackGroundImages.XML");
inline const QString WindowColorsFile = QStringLiteral("WindowColors.XML");
inline const QString BackgroundImageAttribute = QStringLiteral("BackGroundImage");
inline const QString WindowColorAttribute = QStringLiteral("WindowColor");
// The element name of a contact or team. Characters an XML name cannot hold become "_xHHHH_", so every login has an
// element the file can be read back with; plain logins keep the plain name.
QString ChatSettingKey(bool team, const QString &id);
// The attribute's value; nothing when the file, the element or the attribute is not there or cannot be read.
std::optional<QString> ReadChatSetting(const QString &userFolder, const QString &fileName, const QString &key,
                                       const QString &attribute);
// Sets the attribute (adding the element when it is missing) and writes the file whole; nothing when it went, else a
// text saying why not.
std::optional<QString> WriteChatSetting(const QString &userFolder, const QString &fileName, const QString &key,
                                        const QString &attribute, const QString &value);

} // namespace zam::app
