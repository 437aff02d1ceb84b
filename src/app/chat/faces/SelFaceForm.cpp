/*
 * Draws and runs a paged grid of faces whose whole display follows from the page, the category
 * name and the highlighted cell. ReloadCategories reads the store into m_book and builds the
 * category lists, whose numbers index m_book.Faces, so the two must be replaced together. Mouse
 * events go from the grid to PointAt, LeaveGrid and ClickAt, and painting, preview, hint and click
 * all turn a cell into a face through FaceAtCell. A change of page or category has to be followed
 * by drawPage, which corrects the page number and refreshes label, buttons and grid.
 */
#include "app/chat/faces/SelFaceForm.h"

#include "app/chat/faces/FacePictures.h"
#include "app/chat/faces/FaceStore.h"
#include "controls/buttons/SingleBorderHintWindow.h"
#include "gfx/SkinColor.h"
#include "gfx/VclColors.h"

#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QTabBar>
#include <QToolButton>

namespace zam::app::faces {

namespace {

constexpr int GridLeft = 2;
constexpr int GridTop = 2;
// Outer size of the preview; its picture gets 2 pixels less on each side, 92 x 92.
constexpr int PreviewSize = 96;
// The picker's own colours before the skin colour tints them.
const TColor BaseBorderPen = MakeColor(0x4A, 0x7A, 0xB0);
const TColor BaseBorderBrush = MakeColor(0xE6, 0xEF, 0xF8);

QColor qc(TColor c)
{
    return TColorToQColor(c);
}

} // namespace

// Cells are counted from pixel 1, so x = 32 is still column 0 and x = 33 is column 1; column 3 in
// row 2 gives 2 * 12 + 3 = 27. The first test is needed because integer division rounds towards
// zero: (0 - 1) / 32 is 0 and would count as the first cell.
int PickerCellAt(QPoint pos)
{
    if (pos.x() < 1 || pos.y() < 1)
        return -1;
    const int column = (pos.x() - 1) / PickerCellSize;
    const int row = (pos.y() - 1) / PickerCellSize;
    if (column >= PickerColumns || row >= PickerRows)
        return -1;
    return row * PickerColumns + column;
}

// Expects a cell from 0 to 71. Cell 13 is column 1, row 1, so its square starts at (34, 34),
// leaving a 2 pixel frame inside the 32 pixel cell.
QRect PickerCellSquare(int cell)
{
    return QRect((cell % PickerColumns) * PickerCellSize + 2, (cell / PickerColumns) * PickerCellSize + 2, 28, 28);
}

// Rounds up: 72 faces give 1 page, 73 give 2, and none give 0 pages.
int PickerPageCount(int faceCount)
{
    return (faceCount + FacesPerPage - 1) / FacesPerPage;
}

// The grid: drawn from the picker's state, its mouse handed to the picker.
class TFaceGrid : public QWidget
{
public:
    explicit TFaceGrid(TSelFaceForm *picker)
        : QWidget(picker)
        , m_picker(picker)
    {
        setObjectName(QStringLiteral("imgFaces"));
        // Without tracking, move events come only while a button is held, and the highlight would
        // not follow the mouse.
        setMouseTracking(true);
        setFixedSize(PickerColumns * PickerCellSize, PickerRows * PickerCellSize);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), qc(m_picker->m_borderBrush));
        for (int cell = 0; cell < FacesPerPage; ++cell) {
            const QRect square = PickerCellSquare(cell);
            const bool lit = cell == m_picker->m_highlighted;
            const QColor pen = lit ? qc(m_picker->m_borderPen) : qc(m_picker->m_borderBrush);
            const QColor brush = lit ? qc(ColorizeColor(0xDDDDDD, m_picker->m_borderPen)) : qc(m_picker->m_borderBrush);
            p.setPen(pen);
            p.setBrush(brush);
            // An outline drawn with a one pixel pen covers one pixel more than the rectangle's
            // width, so 31 x 31 here fills the 32 pixel cell exactly. The white square below is
            // reduced by 1 for the same reason.
            p.drawRect(square.adjusted(-2, -2, 1, 1));
            p.setPen(qc(0xC0C0C0));
            p.setBrush(Qt::white);
            p.drawRect(square.adjusted(0, 0, -1, -1));
            // Cells behind the last face keep their empty square and get no picture.
            const int face = m_picker->FaceAtCell(cell);
            if (face < 0)
                continue;
            const QImage &image = small(m_picker->m_book.Faces[face].FileName);
            if (!image.isNull())
                p.drawImage(QRect(square.x() + 4, square.y() + 4, SmallFaceSize, SmallFaceSize), image);
        }
    }
    void mouseMoveEvent(QMouseEvent *e) override { m_picker->PointAt(e->position().toPoint()); }
    void leaveEvent(QEvent *) override { m_picker->LeaveGrid(); }
    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton)
            m_picker->ClickAt(e->position().toPoint());
    }

private:
    // Loads each small picture once and keeps it under the face's file name. A picture that could
    // not be read is kept too, as a null image, so a bad file is not tried again at every repaint.
    // The reference is into the hash and must be used before the next call, which may insert.
    const QImage &small(const QString &faceFile)
    {
        auto it = m_cache.find(faceFile);
        if (it == m_cache.end()) {
            const QString shown = ShownSmallPicture(faceFile);
            QImage image = shown == faceFile ? MakeSmallPicture(faceFile) : ReadPicture(shown);
            it = m_cache.insert(faceFile, image);
        }
        return *it;
    }

public:
    // Needed on a reload: a file replaced under the same name would otherwise keep showing its old
    // picture.
    void forget() { m_cache.clear(); }

private:
    TSelFaceForm *m_picker;
    QHash<QString, QImage> m_cache;
};

TSelFaceForm::TSelFaceForm(IFaceStore &store, std::function<void()> openManager, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_store(store)
    , m_openManager(std::move(openManager))
{
    setObjectName(QStringLiteral("SelFaceForm"));
    // The size must be set before the rows are placed, because they are measured from width() and
    // height(): 388 x 241 puts the tabs at y = 194 and the button row at 216.
    setFixedSize(PickerColumns * PickerCellSize + 4, PickerRows * PickerCellSize + 49);
    m_borderPen = BaseBorderPen;
    m_borderBrush = BaseBorderBrush;

    m_grid = new TFaceGrid(this);
    m_grid->move(GridLeft, GridTop);

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("TabSetGroup"));
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setGeometry(GridLeft, GridTop + PickerRows * PickerCellSize, PickerColumns * PickerCellSize, 21);

    const int row = height() - 25;
    m_lblPage = new QLabel(QStringLiteral("0/0"), this);
    m_lblPage->setObjectName(QStringLiteral("lblPage"));
    m_lblPage->setGeometry(6, row, 48, 22);
    auto button = [this, row](const char *name, const QString &text, int x, int w) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setAutoRaise(true);
        b->setGeometry(x, row, w, 22);
        // Paging buttons wait for drawPage to enable them; the manager button, which drawPage
        // never touches, is enabled separately below.
        b->setEnabled(false);
        return b;
    };
    m_first = button("spbFirst", QStringLiteral("|<"), 56, 24);
    m_prev = button("spbPrev", QStringLiteral("<"), 82, 24);
    m_next = button("spbNext", QStringLiteral(">"), 108, 24);
    m_last = button("spbLast", QStringLiteral(">|"), 134, 24);
    m_manager = button("spbFaceManager", QStringLiteral("管理自定义表情"), width() - 112, 106);
    m_manager->setEnabled(true);
    connect(m_first, &QToolButton::clicked, this, &TSelFaceForm::GoFirst);
    connect(m_prev, &QToolButton::clicked, this, &TSelFaceForm::GoPrev);
    connect(m_next, &QToolButton::clicked, this, &TSelFaceForm::GoNext);
    connect(m_last, &QToolButton::clicked, this, &TSelFaceForm::GoLast);
    // The picker stays on top of other windows, so it is hidden before the manager opens.
    connect(m_manager, &QToolButton::clicked, this, [this] {
        hide();
        if (m_openManager)
            m_openManager();
    });

    m_preview = new QFrame(this);
    m_preview->setObjectName(QStringLiteral("pnlPreview"));
    static_cast<QFrame *>(m_preview)->setFrameShape(QFrame::Box);
    m_preview->setFixedSize(PreviewSize, PreviewSize);
    // Without this the white palette colour would not be painted and the grid would show through
    // around the picture.
    m_preview->setAutoFillBackground(true);
    QPalette pal = m_preview->palette();
    pal.setColor(QPalette::Window, Qt::white);
    m_preview->setPalette(pal);
    m_previewImage = new QLabel(m_preview);
    m_previewImage->setAlignment(Qt::AlignCenter);
    m_previewImage->setGeometry(2, 2, PreviewSize - 4, PreviewSize - 4);
    // The preview starts at the left edge; showPreview compares its x with 0 to tell which side it
    // is on.
    m_preview->move(0, 0);
    m_preview->hide();

    // Created without a parent, as a window of its own, so the destructor has to delete it.
    m_hint = new TSingleBorderHintWindow(nullptr);
    m_hint->hide();
    m_hitTimer.setSingleShot(true);
    m_hitTimer.setInterval(300);
    connect(&m_hitTimer, &QTimer::timeout, this, &TSelFaceForm::showHint);

    // Comes after all child widgets are made, since loading fills the tabs, label, buttons, grid
    // and preview.
    ReloadCategories();
    connect(m_tabs, &QTabBar::currentChanged, this, &TSelFaceForm::SelectTab);
}

TSelFaceForm::~TSelFaceForm()
{
    delete m_hint;
}

QWidget *TSelFaceForm::Grid() const
{
    return m_grid;
}

// Starts over at page 1 of the default category with nothing highlighted. Tab i stands for
// m_categories[i], and SelectTab depends on that order. A hint timer still running does no harm,
// because without a highlighted cell there is no hint text.
void TSelFaceForm::ReloadCategories()
{
    m_page = 1;
    m_highlighted = -1;
    m_category = DefaultCategoryName;
    m_book = m_store.Read();
    m_categories = GetFaceCategories(m_book);
    m_grid->forget();
    {
        // Removing and adding tabs changes the current one; unblocked, each change would run
        // SelectTab while the bar is half rebuilt.
        QSignalBlocker block(m_tabs);
        while (m_tabs->count() > 0)
            m_tabs->removeTab(0);
        for (const TFaceCategory &c : m_categories)
            m_tabs->addTab(c.Name);
        m_tabs->setCurrentIndex(0);
    }
    hidePreview();
    drawPage();
}

// Looks the category up by name. An unknown name gives the shared empty list, so callers need no
// special case. The reference holds only until the categories are reloaded.
const QList<int> &TSelFaceForm::currentFaces() const
{
    static const QList<int> none;
    for (const TFaceCategory &c : m_categories)
        if (c.Name == m_category)
            return c.FaceIndexes;
    return none;
}

int TSelFaceForm::FaceAtCell(int cell) const
{
    if (cell < 0 || cell >= FacesPerPage || m_page < 1)
        return -1;
    const QList<int> &faces = currentFaces();
    // Cell 5 on page 2 is 1 * 72 + 5 = 77 in the category's list, and the entry there is the index
    // into the book. The page test above matters for an empty category: its page is 0, which would
    // make this negative.
    const int at = (m_page - 1) * FacesPerPage + cell;
    return at < faces.size() ? faces[at] : -1;
}

// Lowers a page number that lies past the end. An empty category therefore shows "0/0" with page 0
// and all four paging buttons disabled.
void TSelFaceForm::drawPage()
{
    m_pageCount = PickerPageCount(int(currentFaces().size()));
    if (m_page > m_pageCount)
        m_page = m_pageCount;
    m_lblPage->setText(PageText());
    m_first->setEnabled(CanGoPrev());
    m_prev->setEnabled(CanGoPrev());
    m_next->setEnabled(CanGoNext());
    m_last->setEnabled(CanGoNext());
    m_grid->update();
}

QString TSelFaceForm::PageText() const
{
    return QStringLiteral("%1/%2").arg(m_page).arg(m_pageCount);
}

bool TSelFaceForm::CanGoPrev() const
{
    return m_page > 1;
}

bool TSelFaceForm::CanGoNext() const
{
    return m_page < m_pageCount;
}

QStringList TSelFaceForm::Tabs() const
{
    QStringList names;
    for (int i = 0; i < m_tabs->count(); ++i)
        names << m_tabs->tabText(i);
    return names;
}

// Runs both from the tab bar's signal and from direct calls. The range check also covers the -1
// the bar reports when it has no tabs.
void TSelFaceForm::SelectTab(int index)
{
    if (index < 0 || index >= m_categories.size())
        return;
    if (m_tabs->currentIndex() != index) {
        // Only a direct call gets here; blocking keeps the bar from calling this method a second
        // time.
        QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(index);
    }
    m_page = 1;
    m_highlighted = -1;
    m_category = m_categories[index].Name;
    hidePreview();
    drawPage();
}

void TSelFaceForm::GoFirst()
{
    m_page = 1;
    drawPage();
}

void TSelFaceForm::GoPrev()
{
    if (m_page > 1)
        --m_page;
    drawPage();
}

void TSelFaceForm::GoNext()
{
    if (m_page < m_pageCount)
        ++m_page;
    drawPage();
}

void TSelFaceForm::GoLast()
{
    m_page = m_pageCount;
    drawPage();
}

// Called for every mouse move. Returning early within the same cell keeps the 300 ms hint wait
// from starting again with each small movement. On a new cell the old hint is withdrawn first, and
// an empty cell counts as no highlight.
void TSelFaceForm::PointAt(QPoint gridPos)
{
    const int cell = PickerCellAt(gridPos);
    if (cell == m_highlighted)
        return;
    if (m_highlighted >= 0) {
        m_hitTimer.stop();
        m_hint->hide();
    }
    const int face = FaceAtCell(cell);
    if (face < 0) {
        hidePreview();
        m_highlighted = -1;
    } else {
        // Must be set before the hint is due, because PendingHint takes its text from the
        // highlighted cell.
        m_highlighted = cell;
        const TFaceEntry &entry = m_book.Faces[face];
        if (!entry.Name.trimmed().isEmpty() || !entry.ShortCut.trimmed().isEmpty())
            m_hitTimer.start();
        showPreview(cell, face);
    }
    m_grid->update();
}

void TSelFaceForm::showPreview(int cell, int faceIndex)
{
    const int column = cell % PickerColumns;
    const int borderLeft = 0;
    // 388 - 96 = 292. The preview's x is either 0 or this value, so comparing with the left edge
    // is enough to know its side.
    const int rightEdge = width() - PreviewSize;
    // The preview keeps out of the way of the mouse: right of the grid while the mouse is in the left third, left of
    // it in the right third; in the middle it stays where it is.
    if (column < 4 && m_preview->x() == borderLeft)
        m_preview->move(rightEdge, 0);
    else if (column >= 8 && m_preview->x() != borderLeft)
        m_preview->move(borderLeft, 0);
    else
        m_preview->move(m_preview->x(), 0);
    const QString file = ShownPreviewPicture(m_book.Faces[faceIndex].FileName);
    // For an unchanged file the picture stays and a running animation goes on instead of starting
    // again.
    if (file != m_previewFile) {
        m_previewFile = file;
        if (m_movie) {
            // The label has to let go of the movie before it is deleted.
            m_previewImage->setMovie(nullptr);
            delete m_movie;
            m_movie = nullptr;
        }
        QImage image = ReadPicture(file);
        // Pictures are only made smaller, never larger: 200 x 100 becomes 92 x 46, and a 24 x 24
        // face is shown at its own size in the middle.
        if (!image.isNull() && (image.width() > PreviewSize - 4 || image.height() > PreviewSize - 4))
            image = image.scaled(PreviewSize - 4, PreviewSize - 4, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // Set before the movie is tried, so a GIF with one frame or an unusable movie still shows
        // as a still picture.
        m_previewImage->setPixmap(QPixmap::fromImage(image));
        // An animated face moves in the preview, as it will in the chat.
        if (ExtensionOf(file).compare(QStringLiteral(".GIF"), Qt::CaseInsensitive) == 0) {
            m_movie = new QMovie(file, QByteArray(), this);
            if (m_movie->isValid() && m_movie->frameCount() > 1) {
                m_previewImage->setMovie(m_movie);
                m_movie->start();
            } else {
                delete m_movie;
                m_movie = nullptr;
            }
        }
    }
    m_preview->show();
    m_preview->raise();
}

void TSelFaceForm::hidePreview()
{
    m_preview->hide();
}

bool TSelFaceForm::PreviewShown() const
{
    // Tells whether the preview would show with the picker, so it can be true while the picker
    // itself is hidden.
    return m_preview->isVisibleTo(this);
}

QPoint TSelFaceForm::PreviewPos() const
{
    return m_preview->pos();
}

QString TSelFaceForm::PendingHint() const
{
    const int face = FaceAtCell(m_highlighted);
    if (face < 0)
        return {};
    const TFaceEntry &e = m_book.Faces[face];
    if (e.Name.trimmed().isEmpty() && e.ShortCut.trimmed().isEmpty())
        return {};
    return e.Name + u' ' + e.ShortCut;
}

void TSelFaceForm::ShowHintNow()
{
    showHint();
}

void TSelFaceForm::showHint()
{
    // Ends the wait when the hint is asked for early, so it does not come up a second time.
    m_hitTimer.stop();
    const QString text = PendingHint();
    if (text.isEmpty())
        return;
    const int column = m_highlighted % PickerColumns;
    const int row = m_highlighted / PickerColumns;
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    // The hint's corner lies just past the lower right corner of the cell: for cell 13 it is 32 +
    // 32 + 3 = 67 pixels right of and below the picker's corner.
    m_hint->ActivateHint(
        origin + QPoint(column * PickerCellSize + PickerCellSize + 3, row * PickerCellSize + PickerCellSize + 3), text);
}

void TSelFaceForm::LeaveGrid()
{
    m_hitTimer.stop();
    hidePreview();
    m_hint->hide();
}

void TSelFaceForm::ClickAt(QPoint gridPos)
{
    const int face = FaceAtCell(PickerCellAt(gridPos));
    if (face < 0)
        return;
    // File name and target are copied before anything else runs, because the target may call
    // SetTarget or ReloadCategories and so replace the members it was called from. Without a
    // target the click just closes the picker.
    const QString file = m_book.Faces[face].FileName;
    const FacePicked target = m_target;
    hide();
    if (target)
        target(file, face);
}

void TSelFaceForm::Popup(const QPoint &globalPos)
{
    move(globalPos);
    // A click or leaving the grid keeps the highlight. If it stayed, PointAt would see the same
    // cell as unchanged and show no preview after reopening.
    if (m_highlighted >= 0) {
        m_highlighted = -1;
        m_grid->update();
    }
    show();
    raise();
    // The picker closes on losing activation, so it has to be active first.
    activateWindow();
}

void TSelFaceForm::SetUIColor(TColor color)
{
    // Tinting starts from the base colours, not the current ones, so repeated skin changes do not
    // add up.
    m_borderPen = ColorizeColor(BaseBorderPen, color);
    m_borderBrush = ColorizeColor(BaseBorderBrush, color);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, qc(m_borderBrush));
    setPalette(pal);
    update();
    m_grid->update();
}

bool TSelFaceForm::event(QEvent *event)
{
    // The picker is a pop-up: once the user works elsewhere it goes away.
    if (event->type() == QEvent::WindowDeactivate && isVisible())
        hide();
    return QWidget::event(event);
}

void TSelFaceForm::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(qc(m_borderPen));
    p.setBrush(qc(m_borderBrush));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// Runs however the picker gets hidden, by a click, the manager button or lost focus. The hint is a
// separate window and would otherwise stay on the screen.
void TSelFaceForm::hideEvent(QHideEvent *event)
{
    m_hitTimer.stop();
    m_hint->hide();
    QWidget::hideEvent(event);
}

} // namespace zam::app::faces
