// The chat window's messages: blocks in the view, recent history and queued messages when it opens, the input box's
// keys, typing notices and emoticon shortcuts, and sending.
#include "app/chat/ChatHtml.h"
#include "app/chat/ChatLogging.h"
#include "app/chat/MessageBlocks.h"
#include "app/chat/TalkingForm.h"
#include "app/chat/TalkingFormFiles.h"
#include "app/chat/WaitingFaces.h"
#include "client/core/ChatMessages.h"
#include "client/protocol/MessageFrame.h"
#include "controls/richedit/ZamtrelRichEdit.h"
#include "gfx/FontText.h"

#include <QCheckBox>
#include <QUrl>
#include <QPointer>
#include <QMimeData>
#include <QImageReader>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTimer>

namespace zam::app {

namespace {

// Logins are matched without regard to case, so "Anna" and "anna" are one user.
// addMessageToDisplayer uses this to tell the own user's messages from the others'.
bool sameLoginText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

const QColor kGrey(0x68, 0x68, 0x68);

// Rewrites a stored font text for the history blocks. The 9 point font and black are starting
// values that StringToFont may overwrite; the colour it reads is then dropped and kGrey is written
// in its place, so old messages keep their font but not their colour.
QString greyFont(const QString &fontText)
{
    QFont font(QStringLiteral("宋体"));
    font.setPointSize(9);
    QColor color(Qt::black);
    StringToFont(fontText, font, color, true);
    return FontToString(font, kGrey, true);
}

} // namespace

// Turns message text into the HTML of a block's body. With requestMissing set, pictures that are
// not here get placeholders, which are entered in the waiting list and asked for. Without it, or
// when the host has no waiting list, the HTML is returned and nothing is requested.
QString TTalkingForm::messageBodyHtml(const QString &text, const QString &author, const QString &idPrefix,
                                      bool requestMissing, bool allowUrl)
{
    TWaitingFaces *waiting = requestMissing ? m_host.WaitingFaceList() : nullptr;
    // Numbers the element ids within one block: with the prefix 5000 they run 5000_f0, 5000_f1 and
    // so on. Since block ids are not reused in the window, the element ids made from them stay
    // distinct too.
    int n = 0;
    const TChatViewText out = MessageTextToChatHtml(
        text, allowUrl, waiting != nullptr, m_host.Faces(),
        [waiting](const QString &md5) { return waiting && waiting->IsWaiting(md5); },
        [&] { return idPrefix + QStringLiteral("_f") + QString::number(n++); });
    if (!waiting)
        return out.Html;
    // Placeholders are entered before the requests go out, so a picture that arrives finds its
    // element id in the list.
    for (const TFacePlaceholder &p : out.Placeholders)
        waiting->Add(m_view.get(), p.Md5, p.ElementId);
    // The message is shown whatever happens to the requests (a lost link refuses them).
    try {
        for (const QString &md5 : out.Requests) {
            // In a team window the request names the author of the message, since several members
            // write there; in a personal window it goes to the contact.
            if (m_isTeam)
                m_host.RequestFaceDownload(m_client, author, md5);
            else
                m_host.PleaseSendFace(m_client, m_loginName, md5);
        }
        // The count covers placeholders, not requests: one picture used twice can mean two
        // placeholders. An exception from a request above skips this step as well.
        if (!out.Placeholders.isEmpty())
            m_host.ExecuteDBProcedure(m_client, QStringLiteral("Inc_Log_RecvImageTimes"),
                                      QString::number(out.Placeholders.size()));
    } catch (const std::exception &e) {
        qCInfo(lcChat) << "missing pictures not asked for:" << e.what();
    }
    return out.Html;
}

// A login the host does not know gives no caption, and SenderDisplayName then has the login alone
// to work with.
QString TTalkingForm::senderName(const QString &login) const
{
    const auto user = m_host.User(m_client, login);
    return SenderDisplayName(login, user ? std::optional(user->Caption) : std::nullopt);
}

// Puts a grey line of the program's own into the view, such as a refused send. It counts as a
// block but gets no block id and no entry in m_blockTexts.
void TTalkingForm::appendNotice(const QString &text)
{
    m_view->AppendHtml(QStringLiteral("<div style=\"color:#686868;padding:2px\">") + html::Text(text) +
                       QStringLiteral("</div>"));
    ++m_blocks;
}

// The common way into the view for personal, team and history messages. For a receipt, body holds
// a number that identifies the message and is not turned into HTML; otherwise it is the message
// text. grey marks history: it turns off picture requests and keeps the text out of m_blockTexts.
void TTalkingForm::addMessageToDisplayer(const QString &senderLogin, const QString &senderName, const QString &fontText,
                                         const QString &body, const QDateTime &time, bool receipt, bool timeout,
                                         bool grey, bool allowUrl)
{
    TMessageBlockInput in;
    in.SenderLogin = senderLogin;
    in.SenderName = senderName;
    in.FontText = fontText;
    in.Body = body;
    in.Time = time;
    in.IsReceipt = receipt;
    in.IsTimeout = timeout;
    in.IsGrey = grey;
    TMessageBlockContext ctx;
    // Block ids are the tick at building, moved on when two blocks come in the same millisecond.
    m_nextId = std::max<quint64>(m_nextId + 1, quint64(m_host.NowMs()));
    ctx.BlockId = QString::number(m_nextId);
    ctx.OwnLogin = m_host.OwnLoginName(m_client);
    ctx.ContactLogin = m_isTeam ? QString() : m_loginName;
    ctx.TeamWindow = m_isTeam;
    ctx.AllowUrl = allowUrl;
    ctx.Now = QDateTime::currentDateTime();
    // A receipt leaves BodyHtml empty and stores no text, so the hidden message cannot be reached
    // through either.
    if (!receipt) {
        // Pictures of live messages that are not here are asked for; history shows what it has.
        ctx.BodyHtml = messageBodyHtml(body, senderLogin, ctx.BlockId, !grey, allowUrl);
        // Live messages from others are also kept as plain text under their block id. It is taken
        // from the finished HTML, so it follows what the block shows rather than the raw message.
        if (!grey && !sameLoginText(senderLogin, ctx.OwnLogin))
            m_blockTexts.insert(ctx.BlockId, QTextDocumentFragment::fromHtml(ctx.BodyHtml).toPlainText());
    }
    m_view->AppendHtml(MessageBlockHtml(in, ctx));
    ++m_blocks;
    qCDebug(lcChat) << "message block from" << senderLogin << (grey ? "(history)" : "");
}

void TTalkingForm::ShowPersonalMessage(const TZamtrelMessage &message, bool failed)
{
    // A sign-for block names the stored row, never the text: the text is shown only after the password.
    const QString body = message.IsPrivateMessage ? QString::number(message.HistoryID) : message.Text;
    addMessageToDisplayer(message.Sender, senderName(message.Sender), message.FontText, body,
                          fromDayCount(message.SendDateTime), message.IsPrivateMessage, failed, false,
                          m_host.Options().AllowUrl);
    // A message from the contact ends the typing notice, as the typed text has now come. A block
    // of the own user's message leaves the notice standing.
    if (message.Sender.compare(m_loginName, Qt::CaseInsensitive) == 0)
        clearTypingLine();
}

// Shows a team message under the name made from the sender's login, caption and alias in this
// team. For a sign-for message the body is the send tick, where a personal one uses the history
// row's number.
void TTalkingForm::ShowTeamMessage(const TZamtrelTeamMessage &message, bool failed)
{
    const auto user = m_host.User(m_client, message.Sender);
    const QString name = SenderDisplayName(message.Sender, user ? std::optional(user->Caption) : std::nullopt,
                                           m_host.MemberAlias(m_teamId, message.Sender));
    const bool allowUrl = m_host.Options().AllowUrl;
    // Share texts have a layout of their own and leave before a message block is built. They are
    // still counted in m_blocks, but take no block id and ask for no pictures.
    if (IsTeamShareText(message.Text)) {
        m_view->AppendHtml(TeamShareHtml(name, message.Text, allowUrl));
        ++m_blocks;
        return;
    }
    const QString body = message.IsPrivateMessage ? QString::number(message.SendTick) : message.Text;
    addMessageToDisplayer(message.Sender, name, message.FontText, body, message.SendDateTime, message.IsPrivateMessage,
                          failed, false, allowUrl);
}

// Sets or clears the typing line and the window caption together. A true notice also starts
// m_clearTyping; a false one puts the plain caption back and stops it, so no late clearing
// follows.
void TTalkingForm::ShowInputting(bool inputting)
{
    const QString name = senderName(m_loginName);
    if (inputting) {
        m_state->setText(TypingLine(name));
        setCaptionText(TypingCaption(name));
        m_clearTyping->start();
    } else {
        m_state->clear();
        setCaptionText(ChatCaption(name));
        m_clearTyping->stop();
    }
}

// Shows up to five stored messages between two rules, above the queued ones. It must run before
// the queue is taken, because it reads QueuedCount to know how many stored rows will come again as
// queued messages.
void TTalkingForm::ShowRecentHistory()
{
    const TChatOptions options = m_host.Options();
    if (!options.ShowHistoryInNewWindow)
        return;
    const QString key = m_isTeam ? TeamNotReadKey(m_teamId) : m_loginName;
    // Stored queued messages come next as they are; they are not shown twice.
    const int unread = options.AutoSaveMessage ? m_host.QueuedCount(key) : 0;
    const QString own = m_host.OwnLoginName(m_client);
    // Rows come newest first. With 3 queued messages 8 rows are asked for; rows 0 to 2 are the
    // queued ones and rows 3 to 7 the history. A personal window passes "-1" as its team.
    const QList<TMessageSearchResult> rows = m_host.RecentHistory(m_isTeam ? m_teamId : QStringLiteral("-1"),
                                                                  m_isTeam ? QString() : m_loginName, own, unread + 5);
    // Nothing is left besides the queued messages, so no empty pair of rules is drawn.
    if (rows.size() <= unread)
        return;
    m_view->AppendHtml(HistoryRuleHtml());
    // Runs backwards to put the oldest message on top. With 8 rows and 3 unread it shows rows 7
    // down to 3.
    for (qsizetype i = rows.size() - 1; i >= unread; --i) {
        const TMessageSearchResult &row = rows.at(i);
        // These rows are left out but still count among those asked for, so fewer than five may
        // appear.
        if (row.TeamID == QLatin1String("-5"))
            continue;
        const auto user = m_host.User(m_client, row.Sender);
        const QString alias = m_isTeam ? m_host.MemberAlias(m_teamId, row.Sender) : QString();
        const QString name = SenderDisplayName(row.Sender, user ? std::optional(user->Caption) : std::nullopt, alias);
        // History shows no clickable addresses.
        addMessageToDisplayer(row.Sender, name, greyFont(row.Font),
                              row.IsPrivateMessage ? QString::number(row.ID) : row.Message, row.SendDateTime,
                              row.IsPrivateMessage, false, true, false);
    }
    m_view->AppendHtml(HistoryRuleHtml());
}

// Fills a newly opened window: history first, then the queued messages in the order the host gives
// them. A failure in the history is logged and does not keep the queued messages from being shown.
void TTalkingForm::ShowPendingMessages()
{
    try {
        ShowRecentHistory();
    } catch (const std::exception &e) {
        qCWarning(lcChat) << "recent history not shown:" << e.what();
    }
    const QString key = m_isTeam ? TeamNotReadKey(m_teamId) : m_loginName;
    for (const TQueuedChat &item : m_host.TakeQueued(key)) {
        if (item.Team)
            ShowTeamMessage(*item.Team, item.Failed);
        else if (item.Personal)
            ShowPersonalMessage(*item.Personal, item.Failed);
    }
}

// Handles the SMS link, drops on the input box and its keys. Returning true ends the event here;
// whatever is not handled goes on to the base form.
bool TTalkingForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_smsLink && event->type() == QEvent::MouseButtonRelease) {
        m_host.ShowSMSForm(m_loginName);
        return true;
    }
    // Picture files dropped on the input box come in as pictures (checked there), not as their path.
    const bool dragging = event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove;
    if (m_input && watched == m_input->viewport() && (dragging || event->type() == QEvent::Drop)) {
        ITalkingFormFaces *faces = m_host.FaceTools();
        // Drag enter and drag move events derive from QDropEvent, so one cast serves all three
        // kinds.
        const QMimeData *data = static_cast<QDropEvent *>(event)->mimeData();
        QStringList pictures;
        if (faces && data && data->hasUrls()) {
            for (const QUrl &url : data->urls()) {
                const QString file = url.toLocalFile();
                // The drop is taken as pictures only if each file can be read as one. Two pictures
                // and a text file clear the list, and all three then go the way of ordinary files
                // below.
                if (file.isEmpty() || !QImageReader(file).canRead()) {
                    pictures.clear();
                    break;
                }
                pictures << file;
            }
        }
        if (!pictures.isEmpty()) {
            static_cast<QDropEvent *>(event)->acceptProposedAction();
            // While dragging, the event is only accepted so that the cursor shows a drop is
            // possible; the pictures go in at the drop itself.
            if (dragging)
                return true;
            QPointer<TTalkingForm> self(this);
            for (const QString &file : pictures) {
                // A refusal shows a box: the window may go meanwhile.
                if (!self)
                    return true;
                faces->InsertPicture(*this, file);
            }
            return true;
        }
        // Other files and folders dropped on the input box go by their routes (a folder to the folder dialog).
        if (data && data->hasUrls() && m_fileRoad) {
            QStringList paths;
            for (const QUrl &url : data->urls())
                if (url.isLocalFile())
                    paths << url.toLocalFile();
            // Addresses that are not local files are left out above. If none remains, the event is
            // not accepted here and passes to the base form.
            if (!paths.isEmpty()) {
                static_cast<QDropEvent *>(event)->acceptProposedAction();
                if (!dragging)
                    m_fileRoad->Drop(paths, files::DropPlace::InputBox);
                return true;
            }
        }
    }
    if (watched == m_input && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const bool ctrl = key->modifiers().testFlag(Qt::ControlModifier);
            // The option decides which of Enter and Ctrl+Enter sends; the other puts a line break
            // at the cursor. Both end here, since the input box would otherwise handle the key a
            // second time.
            if (EnterSends(ctrl, m_host.Options().CtrlEnterSends)) {
                Send();
            } else {
                m_input->textCursor().insertText(QStringLiteral("\n"));
            }
            return true;
        }
        // Ctrl+V: files, folders, web pictures and bitmaps the faces handle; plain text the input box pastes.
        if (key->matches(QKeySequence::Paste)) {
            if (ITalkingFormFaces *faces = m_host.FaceTools(); faces && faces->Paste(*this))
                return true;
        }
    }
    return TZamtrelSkinForm::eventFilter(watched, event);
}

// Runs when the input text changes, and once from Send after clearing. It sends the contact a
// typing notice when m_typing reports a change, then swaps typed shortcuts for faces. Team windows
// do neither, and m_changeAttached mutes it while the code itself edits the text.
void TTalkingForm::inputChanged()
{
    if (!m_changeAttached || m_isTeam || m_loginName.trimmed().isEmpty())
        return;
    const int length = int(m_input->toPlainText().size());
    const auto own = m_host.OwnUser(m_client);
    if (own) {
        if (const auto flag = m_typing.Changed(length, m_host.NowMs(), own->State == 5))
            m_host.SendInputting(m_client, m_loginName, *flag);
    }
    if (length > 0)
        replaceTypedShortcuts();
}

void TTalkingForm::replaceTypedShortcuts()
{
    // Removing a shortcut and inserting a face change the text too; without this flag each change
    // would lead back into inputChanged and start the replacement again.
    m_changeAttached = false;
    const QList<TDefaultFace> faces = m_host.StandardFaces();
    QTextDocument *doc = m_input->document();
    // Faces are tried in list order, so when one shortcut is the start of another, the one listed
    // first takes the text. If ":)" comes before ":))", typing ":))" gives a face followed by ")".
    for (int index = 0; index < faces.size(); ++index) {
        const TDefaultFace &face = faces.at(index);
        if (face.ShortCut.isEmpty())
            continue;
        QTextCursor found = doc->find(face.ShortCut, 0, QTextDocument::FindCaseSensitively);
        while (!found.isNull()) {
            // The input box's own cursor is moved to the match, because InsertFace takes no
            // position. The next search starts from that cursor, behind the new face, and the loop
            // ends when no match is left.
            m_input->setTextCursor(found);
            found.removeSelectedText();
            m_input->setTextCursor(found);
            m_input->InsertFace(face.FileName, index);
            found = doc->find(face.ShortCut, m_input->textCursor(), QTextDocument::FindCaseSensitively);
        }
    }
    m_changeAttached = true;
}

// Checks, converts and sends what is in the input box. Each early return before the send leaves
// the typed text in place, except the connection mode command, which is carried out here and
// cleared without being sent.
void TTalkingForm::Send()
{
    const qint64 now = m_host.NowMs();
    if (m_throttle.TooFast(now)) {
        appendNotice(TooFastText);
        return;
    }
    if (!m_isTeam) {
        if (!m_host.User(m_client, m_loginName))
            return;
        if (IsConnectionModeCommand(m_input->toPlainText())) {
            ShowConnectionMode();
            m_clearTyping->start();
            m_input->clear();
            return;
        }
    }
    // A first check on the length as the input box counts it. The text is checked again below,
    // because putting a tag in the place of each face can change its length.
    if (CheckCountedLength(m_input->TextLength()) == TSendCheck::TooLong) {
        m_host.Inform(this, HintCaption, TooLongText);
        m_input->setFocus();
        return;
    }
    const QString text = m_input
                             ->TextWithFaceTags([this](int index) {
                                 // A face number the host does not know gives an empty tag, so
                                 // that face drops out of the text.
                                 const auto face = m_host.InputFace(index);
                                 return face ? face->Tag : QString();
                             })
                             .trimmed();
    // The text was trimmed before this, so a message of nothing but spaces and line breaks counts
    // as empty.
    switch (CheckOutgoingText(text)) {
    case TSendCheck::Empty:
        m_host.Inform(this, HintCaption, EmptyText);
        m_input->setFocus();
        return;
    case TSendCheck::TooLong:
        m_host.Inform(this, HintCaption, TooLongText);
        m_input->setFocus();
        return;
    default:
        break;
    }
    const QString font = inputFontText();
    // The sign-for box applies to personal messages; the team call has no such argument.
    const auto error = m_isTeam ? m_host.SendTeamMessage(m_teamId, font, text)
                                : m_host.SendChatMessage(m_client, m_loginName, m_signFor->isChecked(), font, text);
    if (error) {
        // The box keeps what was typed, so nothing is lost.
        appendNotice(*error);
        return;
    }
    // The box is cleared with change handling off, then inputChanged is called once by hand. It
    // sees length 0, so the typing state is brought up to date and no shortcuts are searched.
    m_changeAttached = false;
    m_input->clear();
    m_changeAttached = true;
    inputChanged();
    m_input->setFocus();
    // Reached only after a successful send, so a refused message can be tried again without being
    // held back by the throttle. The time is the one taken at the start of Send.
    m_throttle.Sent(now);
}

} // namespace zam::app
