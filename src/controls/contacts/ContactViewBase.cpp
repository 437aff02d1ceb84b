/*
 * Runs the scrolling, hints, file drops and shared row painting of the contact views. The wheel,
 * SetTopIndex and the skinned bar all act on the hidden vertical scroll bar, whose change signal
 * repaints the rows and updates the skinned bar. Derived views supply row count, row height,
 * records and hint text through virtual methods and call the drawing helpers while painting. After
 * a change in rows or row height the range must be synced again, which RefreshView does along with
 * the repaint.
 */
#include "controls/contacts/ContactViewBase.h"

#include "controls/contacts/RowHintWindow.h"
#include "controls/scrollbar/SkinScrollBar.h"
#include "gfx/SkinColor.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QUrl>
#include <QWheelEvent>

namespace zam {

namespace {
constexpr int HintDelayMs = 600;
}

QString ContactStateName(int state)
{
    // Indexed by the numeric value of ContactState, so the order must follow the enum: 4 (Mute)
    // picks the fifth name.
    static const char *const names[] = {"离线", "在线", "离开", "忙碌", "勿扰", "隐身"};
    return state >= 0 && state < 6 ? QString::fromUtf8(names[state]) : QString();
}

QRect &RowRects::rectOf(RowPart part)
{
    static QRect none;
    switch (part) {
    case RowPart::HeadImage:
        return HeadImageRect;
    case RowPart::Camera:
        return CameraRect;
    case RowPart::Tel:
        return TelephoneRect;
    case RowPart::Mobile:
        return MobilePhoneRect;
    case RowPart::Email:
        return EmailRect;
    case RowPart::SMS:
        return SMSRect;
    case RowPart::AddFriend:
        return AddFriendRect;
    case RowPart::SNS:
        return SNSRect;
    case RowPart::Caption:
        return CaptionRect;
    case RowPart::Check:
        return CheckRect;
    case RowPart::Expand:
        return ButtonRect;
    case RowPart::None:
        break;
    }
    // The placeholder is shared by all rows and handed out by reference, so it is emptied on each
    // call. A rectangle written into it by one caller cannot turn up as a hit for the next.
    none = QRect();
    return none;
}

// A part the row does not have holds an empty rectangle, which contains no point, so it needs no
// special case. Check and Expand are not tested here and are never returned.
RowPart HitRowPart(const RowRects &rects, const QPoint &inRow, bool withCaption)
{
    static constexpr RowPart order[] = {RowPart::HeadImage, RowPart::Camera, RowPart::Tel,       RowPart::Mobile,
                                        RowPart::Email,     RowPart::SMS,    RowPart::AddFriend, RowPart::SNS};
    for (RowPart part : order)
        if (rects.rectOf(part).contains(inRow))
            return part;
    if (withCaption && rects.CaptionRect.contains(inRow))
        return RowPart::Caption;
    return RowPart::None;
}

ContactViewBase::ContactViewBase(bool treeBar, QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setFrameStyle(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAcceptDrops(true);
    // Without tracking, moves would arrive only while a button is held, and hover effects and
    // hints depend on them.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    verticalScrollBar()->setSingleStep(1);
    m_bar = new TSkinScrollBar(treeBar ? TSkinScrollBar::Variant::Tree : TSkinScrollBar::Variant::List,
                               verticalScrollBar(), &ScrollPictures, this);
    // The row count and height are pure virtual in this class, so the metrics must not be
    // requested until the derived view is constructed. The lambda reads them afresh on each call.
    m_bar->GetMetrics = [this] { return TSkinScrollBar::Metrics{ScrollRowCount(), ScrollItemHeight(), height()}; };
    // The bar is a child of the view, not of the viewport, and sits in the strip the margin frees.
    // In a view 300 wide a bar of 16 leaves 284 for the rows and moves to x = 284.
    m_bar->OnWidthChanged = [this](int w) {
        setViewportMargins(0, 0, w, 0);
        m_bar->move(width() - w, 0);
    };
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        viewport()->update();
        m_bar->UpdateScrollBar();
    });
    m_hintWindow = new RowHintWindow(this);
    m_hintTimer.OnTick = [this] {
        // Stopped first, so that arming the hint once shows it once.
        m_hintTimer.stop();
        ShowPendingHint();
    };
}

ContactViewBase::~ContactViewBase() = default;

// The pointer is kept but not owned, so the source must outlive its use here. Records are reloaded
// before the refresh because they can change the row count the scroll range is built from.
void ContactViewBase::SetSource(IContactSource *source)
{
    m_source = source;
    ReloadRecords();
    RefreshView();
}

void ContactViewBase::SetCaptionStyle(TZamtrelContacterListItemCaptionStyle style)
{
    m_captionStyle = style;
    RefreshView();
}

void ContactViewBase::ChangeSkinColor(TColor Color)
{
    // Tints the current values in place, so a second call starts from the result of the first and
    // not from the skin's own colours.
    for (TColor *c : {&FrameFlatColor, &FrameLightColor, &FrameDarkColor, &HeadImageBorderColor, &HeadImageBackColor,
                      &SelectedItemBorderColor, &SelectedItemBorderInnerColor, &SelectedItemBackColor})
        *c = ColorizeColor(*c, Color);
    ColorizeBitmap(SelectedItemBackgroud, Color);
    ScrollPictures.Colorize(Color);
    ColorizeExtraPictures(Color);
    // Cleared after ScrollPictures was tinted and before the bar is updated, so that the bar does
    // not go on with the old pictures.
    m_bar->PicturesLoaded = false;
    m_bar->UpdateScrollBar();
    m_bar->update();
    viewport()->update();
}

void ContactViewBase::RefreshView()
{
    m_bar->PicturesLoaded = false;
    SyncScrollRange();
    m_bar->update();
    viewport()->update();
}

void ContactViewBase::UpdateScrollBar()
{
    m_bar->UpdateScrollBar();
}

void ContactViewBase::SyncScrollRange()
{
    // With a height of 300 and rows of 44, six whole rows fit, and 100 rows give a range of 0 to
    // 94. The lower limit of 1 prevents a division by zero and keeps at least one row counted as
    // visible.
    const int itemH = std::max(1, ScrollItemHeight());
    const int visible = std::max(1, height() / itemH);
    QScrollBar *sb = verticalScrollBar();
    // Shrinking the range can change the value. Its signal is held back here, so the bar is
    // updated by hand below and the caller is responsible for repainting the rows.
    const QSignalBlocker block(sb);
    sb->setPageStep(visible);
    sb->setRange(0, std::max(0, ScrollRowCount() - visible));
    m_bar->UpdateScrollBar();
}

int ContactViewBase::GetTopIndex() const
{
    return verticalScrollBar()->value();
}

void ContactViewBase::SetTopIndex(int index)
{
    // QScrollBar clamps the value to its range, so an index past the end shows the last full page,
    // provided the range is in sync.
    verticalScrollBar()->setValue(index);
}

void ContactViewBase::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    SyncScrollRange();
    // Comes after the sync, which may change the width of the bar.
    m_bar->move(width() - m_bar->BarWidth(), 0);
}

void ContactViewBase::wheelEvent(QWheelEvent *e)
{
    const int dy = e->angleDelta().y();
    // Only the sign of the delta counts: each event moves one row, whether it reports 120 or 240.
    if (dy != 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() + (dy > 0 ? -1 : 1));
    // Accepted even at either end of the list, so that a surrounding widget does not start
    // scrolling.
    e->accept();
    m_bar->UpdateScrollBar();
}

void ContactViewBase::dragEnterEvent(QDragEnterEvent *e)
{
    if (WantsFileDrops() && e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void ContactViewBase::dragMoveEvent(QDragMoveEvent *e)
{
    if (WantsFileDrops() && e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void ContactViewBase::dropEvent(QDropEvent *e)
{
    QStringList files;
    // Links that are not local files are left out. A drop made up only of such links is not
    // accepted, although the drag itself was.
    for (const QUrl &url : e->mimeData()->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    if (files.isEmpty() || !WantsFileDrops())
        return;
    e->acceptProposedAction();
    FilesDropped(files);
}

void ContactViewBase::ArmHint(int index)
{
    // Set before anything is shown, because ShowPendingHint works from this index. An open hint
    // moves to the new row at once; otherwise the delay runs first.
    m_hintIndex = index;
    if (m_hintWindow->isVisible())
        ShowPendingHint();
    else
        m_hintTimer.start(HintDelayMs);
}

void ContactViewBase::HideHint()
{
    // The timer is stopped too, or a hint still waiting would open after this call.
    m_hintTimer.stop();
    m_hintWindow->HideHint();
}

void ContactViewBase::ShowHintText(const QString &text, int rowTop, int rowHeight)
{
    // Blank text also closes a hint left open by another row.
    if (text.trimmed().isEmpty()) {
        m_hintWindow->HideHint();
        return;
    }
    // With the pointer at x = 50 and a row of 44 at y = 88, the hint goes to (70, 142) in the
    // viewport.
    const QPoint at = viewport()->mapToGlobal(QPoint(m_lastPointer.x() + 20, rowTop + rowHeight + 10));
    m_hintWindow->setFont(font());
    m_hintWindow->ShowHint(at, text);
}

void ContactViewBase::DrawRowFrames(QPainter &p, const QRect &area, bool selected, bool hot) const
{
    if (!selected && !hot)
        return;
    TColor pen = SelectedItemBorderColor, brush = SelectedItemBackColor;
    if (!selected) {
        pen = AdjustColorLightness(pen, 12);
        brush = AdjustColorLightness(brush, 6);
    }
    // R and B lie one past the last pixel, unlike QRect::right() and bottom(). For an area of 200
    // by 44 at the origin the outer line covers x 0 to 198 and y 1 to 43, and the inner one lies
    // one pixel inside it.
    const int L = area.left(), T = area.top(), R = area.left() + area.width(), B = area.top() + area.height();
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(TColorToQColor(pen));
    p.setBrush(TColorToQColor(brush));
    // Outer frame from (L, T+1) to (R-1, B) and the inner line one pixel in, both with exclusive right/bottom.
    p.drawRoundedRect(QRect(L, T + 1, R - 1 - L - 1, B - T - 1 - 1), 2.5, 2.5);
    // The inner line is drawn without a brush, so the fill of the outer frame remains.
    p.setBrush(Qt::NoBrush);
    p.setPen(TColorToQColor(SelectedItemBorderInnerColor));
    p.drawRoundedRect(QRect(L + 1, T + 2, R - 2 - L - 2, B - 1 - T - 2 - 1), 1.5, 1.5);
    p.restore();
}

QImage ContactViewBase::HeadImageFor(const QImage &own, const QImage &fallback, const QImage &offlineFallback,
                                     bool offline)
{
    if (!offline)
        return own.isNull() ? fallback : own;
    if (own.isNull() && !offlineFallback.isNull())
        return offlineFallback;
    // Greying works on this copy, so the picture of the record or the view keeps its colours. It
    // is repeated on every call.
    QImage grey = own.isNull() ? fallback : own;
    GrayscaleBitmap(grey);
    return grey;
}

void ContactViewBase::DrawHeadBox(QPainter &p, const QRect &frameBox, const QRect &imageBox, const QImage &image,
                                  bool frame, TColor framePen) const
{
    if (frame) {
        p.setPen(TColorToQColor(framePen));
        p.setBrush(TColorToQColor(HeadImageBackColor));
        // A one-pixel pen paints one pixel beyond the width and height, hence the reduction by 1.
        // The pen and brush set here stay on the painter afterwards.
        p.drawRect(frameBox.adjusted(0, 0, -1, -1));
    }
    if (!image.isNull())
        p.drawImage(imageBox, image);
}

void ContactViewBase::DrawButtonFrame(QPainter &p, const QRect &rect, bool sunken) const
{
    DrawFrame3D(p, FrameFlatColor, FrameLightColor, FrameDarkColor, rect, sunken ? 0 : 1, 0);
}

// Online, offline and hidden users give a null image, which callers must expect.
QImage ContactViewBase::StateIcon(ContactState state, bool big) const
{
    switch (state) {
    case ContactState::Leave:
        return big ? LeavePictureBig : LeavePicture;
    case ContactState::Busy:
        return big ? BusyPictureBig : BusyPicture;
    case ContactState::Mute:
        return big ? MutePictureBig : MutePicture;
    default:
        return {};
    }
}

// For login name "u1" and caption "Ann" the combined style gives "Ann<u1>", or just "Ann" when
// withLoginName is false. A blank caption falls back to "u1" in every style.
QString ContactViewBase::CaptionText(const QString &loginName, const QString &caption, bool withLoginName) const
{
    if (m_captionStyle == csLoginName || caption.trimmed().isEmpty())
        return loginName;
    if (m_captionStyle == csDisplayNameAndLoginName && withLoginName)
        return caption + QLatin1Char('<') + loginName + QLatin1Char('>');
    return caption;
}

QString ContactViewBase::StateText(const ContactRecord &rec)
{
    // Leave and Busy show only the user's own message and give nothing when it is blank, while
    // Mute shows its fixed state name.
    const bool leaveLike = rec.LoginState == ContactState::Leave || rec.LoginState == ContactState::Busy;
    if (leaveLike && !rec.LeaveMessage.trimmed().isEmpty())
        return QString::fromUtf8("（") + rec.LeaveMessage + QString::fromUtf8("）");
    if (rec.LoginState == ContactState::Mute)
        return QString::fromUtf8("（") + ContactStateName(int(ContactState::Mute)) + QString::fromUtf8("）");
    return {};
}

QString ContactViewBase::HintLoginName(const QString &loginName)
{
    // Only the first dash splits: "a-b-c" becomes "b-c", and a name without a dash is returned
    // whole.
    const int dash = loginName.indexOf(QLatin1Char('-'));
    return dash < 0 ? loginName : loginName.mid(dash + 1);
}

} // namespace zam
