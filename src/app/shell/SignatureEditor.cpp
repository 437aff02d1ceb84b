/*
 * Swaps the signature label for an edit box and back, and passes a changed signature to the send
 * hook. The event filter on the bar, the label and the box drives it: a left click begins the
 * editing, while Enter, Escape or loss of focus ends it. Whether something is sent is decided in
 * one function without widgets, and the shortening of the caption in another. The label's
 * "watchword" property keeps the full text, from which a resized bar fits the caption anew.
 */
#include "app/shell/SignatureEditor.h"

#include "app/shell/ShellLogging.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

namespace zam::app {

namespace {

// Room the bar keeps beside the caption and beside the edit box's frame.
constexpr int kCaptionMargin = 86;
constexpr int kFrameMargin = 66;

} // namespace

// "abcdef" becomes "abcde...", then "abcd...", and so on until it fits. The first pass makes the
// text longer, each later one shortens it by one character, and the loop stops at "..." at the
// latest, even when that is still too wide. Texts of up to three characters are never cut.
FittedCaption FitWatchwordCaption(const QString &text, const QFontMetrics &metrics, int maxWidth)
{
    const QString dots = QStringLiteral("...");
    FittedCaption fitted{text, false};
    while (metrics.horizontalAdvance(fitted.caption) > maxWidth && fitted.caption.size() > 3) {
        if (fitted.caption.endsWith(dots))
            fitted.caption.chop(3);
        fitted.caption.chop(1);
        fitted.caption += dots;
        fitted.hintShown = true;
    }
    return fitted;
}

// An empty result is not the same as no result: clearing an existing signature gives an empty text
// to send, while leaving an empty one empty gives nothing.
std::optional<QString> WatchwordToSend(bool loggedIn, const QString &typed, const QString &ownWatchword)
{
    if (!loggedIn)
        return std::nullopt;
    const QString text = typed.trimmed();
    if (text == ownWatchword || text == kWatchwordHint)
        return std::nullopt;
    return text;
}

TSignatureEditor::TSignatureEditor(QWidget &bar, QLabel &caption, Hooks hooks)
    : QObject(&bar)
    , m_bar(&bar)
    , m_caption(&caption)
    , m_hooks(std::move(hooks))
{
    caption.setCursor(Qt::PointingHandCursor);
    caption.installEventFilter(this);
    bar.installEventFilter(this);
    m_edit = new QLineEdit(&bar);
    m_edit->setObjectName(QStringLiteral("edWatchword"));
    m_edit->hide();
    m_edit->installEventFilter(this);
    // Another program taking the focus ends the editing like leaving the box does.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            End();
    });
}

TSignatureEditor::~TSignatureEditor() = default;

bool TSignatureEditor::Editing() const
{
    return m_edit && m_edit->isVisible();
}

void TSignatureEditor::Begin()
{
    if (!m_bar || !m_caption || !m_edit || Editing() || !(m_hooks.loggedIn && m_hooks.loggedIn()))
        return;
    const QRect frame(m_caption->x(), m_caption->y(), m_bar->width() - kFrameMargin, m_caption->height());
    const int height = m_edit->sizeHint().height();
    m_caption->hide();
    // With a bar 600 wide the frame is 534 and the box 528. The box keeps its own preferred height
    // and is centred on the label, so it may stand out above and below it.
    m_edit->setGeometry(frame.left() + 2, frame.top() + (frame.height() - height) / 2 + 1, frame.width() - 6, height);
    m_edit->setText(m_hooks.ownWatchword ? m_hooks.ownWatchword() : QString());
    m_edit->show();
    m_edit->raise();
    m_edit->selectAll();
    m_edit->setFocus(Qt::MouseFocusReason);
    qCInfo(lcShell) << "signature editing started";
}

void TSignatureEditor::End()
{
    // Hiding the box takes its focus away, which ends the editing again: once is enough.
    if (!Editing() || m_ending)
        return;
    m_ending = true;
    const QString typed = m_edit->text();
    m_caption->show();
    m_edit->hide();
    m_ending = false;
    // Asked again here, because the login can be lost while the box is open. The typed text is
    // then dropped, and the label returns with its former caption, since Begin only hid it.
    const bool loggedIn = m_hooks.loggedIn && m_hooks.loggedIn();
    const std::optional<QString> text =
        WatchwordToSend(loggedIn, typed, m_hooks.ownWatchword ? m_hooks.ownWatchword() : QString());
    if (!text)
        return;
    ShowCaption(*text);
    qCInfo(lcShell).noquote() << "signature sent:" << *text;
    if (m_hooks.send)
        m_hooks.send(m_hooks.ownDisplayName ? m_hooks.ownDisplayName() : QString(), *text);
}

void TSignatureEditor::ShowCaption(const QString &text)
{
    if (!m_bar || !m_caption)
        return;
    const QString shown = text.isEmpty() ? kWatchwordHint : text;
    // A bar 600 wide leaves 514 for the caption; one of 150 would leave 64, so the floor of 120
    // applies.
    const FittedCaption fitted =
        FitWatchwordCaption(shown, m_caption->fontMetrics(), std::max(120, m_bar->width() - kCaptionMargin));
    m_caption->setText(fitted.caption);
    m_caption->setToolTip(fitted.hintShown ? shown : QString());
    // Stores the uncut text. Fitting again from the cut caption would never bring the lost
    // characters back when the bar grows.
    m_caption->setProperty("watchword", shown);
}

bool TSignatureEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_bar && event->type() == QEvent::Resize) {
        // A new width fits the caption again.
        const QString full = m_caption ? m_caption->property("watchword").toString() : QString();
        if (!full.isEmpty())
            ShowCaption(full);
    } else if (watched == m_caption && event->type() == QEvent::MouseButtonRelease &&
               static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        Begin();
    } else if (watched == m_edit) {
        if (event->type() == QEvent::FocusOut) {
            End();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                End();
                // Consuming the key keeps it from the box and from the windows around it, where it
                // could trigger something else.
                return true;
            }
            if (key == Qt::Key_Escape) {
                // Escape leaves the signature as it was.
                m_edit->setText(m_hooks.ownWatchword ? m_hooks.ownWatchword() : QString());
                End();
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zam::app
