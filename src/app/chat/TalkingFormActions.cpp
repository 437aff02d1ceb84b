// The chat window's smaller actions: sign-for messages, the memo link, shakes, files dropped on the view, the input
// font and the length limit of the input box.
#include "app/chat/ChatLogging.h"
#include "app/chat/TalkingForm.h"
#include "app/chat/TalkingFormFiles.h"
#include "app/chat/WaitingFaces.h"
#include "controls/richedit/ZamtrelRichEdit.h"
#include "gfx/FontText.h"

#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QTimer>

namespace zam::app {

namespace {

const QString WrongPasswordText = QStringLiteral("密码错误");

// The date follows the system's short format, while the time is fixed to 24-hour form, so five
// past nine in the evening reads 21:05:00 on every system.
QString defaultDateTimeText(const QDateTime &time)
{
    return QLocale::system().toString(time.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           time.toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

QString SignForReadNotice(const QDateTime &sendTime, const QString &ownDisplay)
{
    // The sentence is read on the sender's side, so ownDisplay names the reader of the message,
    // not its sender.
    return QStringLiteral("QJC01\r\nQJVEK\r\n0\r\n您于［") + defaultDateTimeText(sendTime) +
           QStringLiteral("］发送给") + ownDisplay + QStringLiteral("的签收消息对方已经阅读！");
}

void TTalkingForm::SeePrivateMessage(const QString &historyId)
{
    // The id is ours, written into the block; anything else is not a stored message.
    bool numeric = false;
    // toLongLong gives 0 for text that is no number, so "12a", "0" and "-5" all end here.
    if (historyId.toLongLong(&numeric) <= 0 || !numeric)
        return;
    // The window may be gone when the password prompt returns; the guard is tested before any
    // member is touched again.
    QPointer<TTalkingForm> self(this);
    const std::optional<QString> password = m_host.AskPassword(this);
    // A cancelled or empty password ends without a word; only a wrong one is reported.
    if (!self || !password || password->isEmpty())
        return;
    if (!m_host.PasswordMatches(m_client, *password)) {
        m_host.Inform(this, HintCaption, WrongPasswordText);
        return;
    }
    std::optional<TMessageSearchResult> row;
    try {
        row = m_host.HistoryMessage(historyId);
    } catch (const std::exception &e) {
        m_host.Inform(this, HintCaption, QString::fromUtf8(e.what()));
        return;
    }
    if (!self || !row || row->Sender.isEmpty())
        return;
    const QString sender = m_host.QualifiedLogin(m_client, row->Sender);
    const QString own = m_host.OwnLoginName(m_client);
    // No notice goes out for a row already marked read or for a message the own user sent, so
    // looking at it again does not tell the sender twice once the row is marked.
    if (!row->IsRead && sender.compare(own, Qt::CaseInsensitive) != 0) {
        const auto me = m_host.OwnUser(m_client);
        QString display = me ? me->Caption.trimmed() : QString();
        if (display.isEmpty())
            display = own;
        try {
            m_host.SendNoticeMessage(m_client, sender, SignForReadNotice(row->SendDateTime, display));
        } catch (const std::exception &e) {
            // The message is still shown; the sender only misses the notice.
            qCWarning(lcChat) << "read notice of a sign-for message not sent:" << e.what();
        }
    }
    // The id prefix matches the id of the element filled below: history id 42 gives
    // SeePrivateMessage42. Pictures not here yet are asked for.
    const QString html = messageBodyHtml(row->Message, row->Receiver, QStringLiteral("SeePrivateMessage") + historyId,
                                         true, m_host.Options().AllowUrl);
    m_view->SetElementHtml(QStringLiteral("SeePrivateMessage") + historyId, html);
}

void TTalkingForm::AddToWebRemark(const QString &blockId)
{
    // An unknown block id gives empty text and is dropped like an empty block.
    const QString text = m_blockTexts.value(blockId);
    if (text.isEmpty())
        return;
    try {
        m_host.ExecuteDBProcedure(m_client, QStringLiteral("RB_AddTempRemark"), text);
    } catch (const std::exception &e) {
        m_host.Inform(this, HintCaption, QString::fromUtf8(e.what()));
    }
}

bool TTalkingForm::ReceivedShake(qint64 nowMs)
{
    // A refused shake leaves before the window is raised, so a burst of them cannot keep pulling
    // it forward.
    if (!m_shakes.Accept(nowMs))
        return false;
    BringToFront();
    ShakeWindow(true);
    return true;
}

void TTalkingForm::ShakeWindow(bool received)
{
    // The flag turns round on the way: a received shake is passed on as false.
    m_commandsUi->ShakeWindow(!received);
}

void TTalkingForm::DropFiles(const QStringList &paths)
{
    if (!m_host.OwnUser(m_client)) {
        qCInfo(lcChat) << "dropped files not sent: not logged in";
        return;
    }
    // Each path by its route; a folder to the folder send dialog.
    m_fileRoad->Drop(paths, files::DropPlace::ChatView);
}

void TTalkingForm::applyInputFont(const QString &fontText)
{
    if (fontText.trimmed().isEmpty())
        return;
    // Both start from the present values, so whatever StringToFont leaves untouched stays as it
    // was.
    QFont font = m_input->font();
    QColor color = m_inputColor;
    StringToFont(fontText, font, color, true);
    m_input->setFont(font);
    m_inputColor = color.isValid() ? color : QColor(Qt::black);
    QPalette palette = m_input->palette();
    palette.setColor(QPalette::Text, m_inputColor);
    m_input->setPalette(palette);
    // The palette colours text without a colour of its own; this call colours what is typed next.
    m_input->setTextColor(m_inputColor);
}

QString TTalkingForm::inputFontText() const
{
    // The colour comes from m_inputColor, not from the box, so applyInputFont has to keep that
    // field current.
    return FontToString(m_input->font(), m_inputColor, true);
}

void TTalkingForm::inputCut()
{
    // One box for a paste or a burst of keys, after the box has settled.
    if (m_tellingTooLong)
        return;
    // Set before the timer starts and cleared after the box is closed, so further cuts in between
    // add no second box.
    m_tellingTooLong = true;
    QPointer<TTalkingForm> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->m_host.Inform(self, HintCaption, TooLongText);
        if (self)
            self->m_tellingTooLong = false;
    });
}

} // namespace zam::app
