/*
 * Runs the window where custom faces and their categories are listed, previewed, added, changed,
 * deleted and reordered. The face book is not kept as a member: an edit made here reads it from
 * the store, changes it and hands it to write(), and the lists are rebuilt by reading again. Rows
 * carry indexes into that book, so the face list must be refilled after faces are added, removed
 * or reordered. m_listedCategory remembers which category row the face list shows, so that
 * reporting the same row again does not rebuild it. The face dialogs report back through their
 * finished signals.
 */
#include "app/chat/faces/CustomFacesManagerForm.h"

#include "app/chat/faces/FaceDialogs.h"
#include "app/chat/faces/FacePictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zam::app::faces {

namespace {

// Holds the face's index in TFaceBook::Faces, counted over the whole book, not over the rows
// shown. Under a category the two differ, so code that changes the book must go through this value
// and not the row number.
constexpr int FaceRole = Qt::UserRole + 1;
const QString kInfoTitle = QStringLiteral("提示");
const QString kGroupExists = QStringLiteral("指定的组已存在");
constexpr int PreviewPanelSize = 96;

// Builds both lists with the same columns, because ShownRow, selectedFaces and currentList treat
// them alike. Column 0 carries the icon and the index; the texts start at column 1.
QTreeWidget *faceList(QWidget *parent, const char *name)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setColumnCount(4);
    list->setHeaderLabels(
        {QStringLiteral("表情"), QStringLiteral("名称"), QStringLiteral("键盘快捷方式"), QStringLiteral("所在分类")});
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setIconSize(QSize(SmallFaceSize, SmallFaceSize));
    list->header()->resizeSection(0, 44);
    list->header()->resizeSection(1, 90);
    list->header()->resizeSection(2, 90);
    return list;
}

QTreeWidgetItem *faceRow(QTreeWidget *list, const TFaceEntry &face, int index, const QImage &small)
{
    // Constructing the item with the list as parent appends it and gives the list ownership, so
    // clear() deletes it.
    auto *item = new QTreeWidgetItem(list);
    item->setIcon(0, QIcon(QPixmap::fromImage(
                         small.isNull() ? QImage(SmallFaceSize, SmallFaceSize, QImage::Format_RGB32) : small)));
    item->setText(1, face.Name);
    item->setText(2, face.ShortCut);
    item->setText(3, face.Category);
    item->setData(0, FaceRole, index);
    return item;
}

} // namespace

TCustomFacesManagerForm::TCustomFacesManagerForm(IFaceStore &store, IUserNotices &notices, TFaceFolders folders,
                                                 AskText ask, const TFaceWindowLook &look, QWidget *parent)
    : TZamtrelSkinForm(parent)
    , m_store(store)
    , m_notices(notices)
    , m_folders(std::move(folders))
    , m_ask(std::move(ask))
    , m_look(look)
{
    setObjectName(QStringLiteral("CustomFacesManagerForm"));
    // Closing deletes the window. Code that waits for an answer or a dialog therefore checks a
    // QPointer before it touches members again.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("管理自定义表情"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlClient"));
    panel->setFixedSize(576, 407);
    outer->addWidget(panel);

    // Stores the new button in the member passed by reference and returns it as well, so that
    // creation and placement fit in one statement.
    auto button = [panel](QPushButton *&b, const char *name, const QString &text) {
        b = new QPushButton(text, panel);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };

    // Left: the categories and their buttons.
    LVCategory = new QListWidget(panel);
    LVCategory->setObjectName(QStringLiteral("LVCategory"));
    LVCategory->setGeometry(8, 8, 132, 250);
    button(btAddCategory, "btAddCategory", QStringLiteral("添加分组"))->setGeometry(8, 264, 64, 24);
    button(btModiCategory, "btModiCategory", QStringLiteral("修改分组"))->setGeometry(76, 264, 64, 24);
    button(btDelCategory, "btDelCategory", QStringLiteral("删除分组"))->setGeometry(8, 292, 64, 24);
    button(btMoveUP, "btMoveUP", QStringLiteral("上移分组"))->setGeometry(76, 292, 64, 24);
    button(btMoveDown, "btMoveDown", QStringLiteral("下移分组"))->setGeometry(76, 320, 64, 24);

    // Middle: the two lists.
    button(btDefaultFaces, "btDefaultFaces", QStringLiteral("默认表情"))->setGeometry(148, 8, 80, 24);
    button(btCustomFaces, "btCustomFaces", QStringLiteral("自定义表情"))->setGeometry(232, 8, 80, 24);
    PageControl = new QTabWidget(panel);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->setGeometry(148, 36, 308, 330);
    lvSystemFace = faceList(PageControl, "lvSystemFace");
    lvMyFace = faceList(PageControl, "lvMyFace");
    PageControl->addTab(lvSystemFace, QStringLiteral("系统默认表情"));
    PageControl->addTab(lvMyFace, QStringLiteral("我的自定义表情"));
    // Pages are switched with the two buttons above the lists, whose enabled state has to follow
    // the page; visible tabs would bypass that.
    PageControl->tabBar()->hide();

    // Right: the preview and the face buttons.
    auto *pnlPreview = new QLabel(panel);
    pnlPreview->setObjectName(QStringLiteral("pnlPreview"));
    pnlPreview->setGeometry(464, 36, PreviewPanelSize, PreviewPanelSize);
    pnlPreview->setFrameShape(QFrame::Box);
    pnlPreview->setStyleSheet(QStringLiteral("background: white"));
    imgPreview = new QLabel(pnlPreview);
    imgPreview->setObjectName(QStringLiteral("imgPreview"));
    imgPreview->setAlignment(Qt::AlignCenter);
    imgPreview->setGeometry(2, 2, PreviewPanelSize - 4, PreviewPanelSize - 4);
    int y = 140;
    // Places the buttons in one column 30 apart: six of them, from y = 140 to y = 290. The tuples
    // hold addresses of the members, so the loop fills the members themselves.
    for (auto [b, name, text] :
         {std::tuple{&btAdd, "btAdd", QStringLiteral("添加自定义表情")},
          std::tuple{&btDel, "btDel", QStringLiteral("删除自定义表情")},
          std::tuple{&btRename, "btRename", QStringLiteral("修改自定义表情")},
          std::tuple{&btUp, "btUp", QStringLiteral("上移")}, std::tuple{&btDown, "btDown", QStringLiteral("下移")},
          std::tuple{&btMove, "btMove", QStringLiteral("移动到组...")}}) {
        button(*b, name, text)->setGeometry(464, y, 104, 24);
        y += 30;
    }
    button(btOK, "btOK", QStringLiteral("关闭"))->setGeometry(488, 374, 80, 24);

    connect(btDefaultFaces, &QPushButton::clicked, this, &TCustomFacesManagerForm::ShowDefaultFaces);
    connect(btCustomFaces, &QPushButton::clicked, this, &TCustomFacesManagerForm::ShowCustomFaces);
    connect(btAdd, &QPushButton::clicked, this, &TCustomFacesManagerForm::AddFaces);
    connect(btDel, &QPushButton::clicked, this, &TCustomFacesManagerForm::DeleteFaces);
    connect(btRename, &QPushButton::clicked, this, &TCustomFacesManagerForm::ModifyFace);
    connect(btUp, &QPushButton::clicked, this, &TCustomFacesManagerForm::MoveUp);
    connect(btDown, &QPushButton::clicked, this, &TCustomFacesManagerForm::MoveDown);
    connect(btMove, &QPushButton::clicked, this, &TCustomFacesManagerForm::MoveToCategory);
    connect(btAddCategory, &QPushButton::clicked, this, &TCustomFacesManagerForm::AddCategoryAsked);
    connect(btModiCategory, &QPushButton::clicked, this, &TCustomFacesManagerForm::RenameCategoryAsked);
    connect(btDelCategory, &QPushButton::clicked, this, &TCustomFacesManagerForm::DeleteCategoryAsked);
    connect(btMoveUP, &QPushButton::clicked, this, &TCustomFacesManagerForm::MoveCategoryUp);
    connect(btMoveDown, &QPushButton::clicked, this, &TCustomFacesManagerForm::MoveCategoryDown);
    connect(btOK, &QPushButton::clicked, this, &QWidget::close);
    connect(LVCategory, &QListWidget::currentRowChanged, this, [this](int row) {
        // A row of -1 means that the choice was cleared and is ignored, and the category already
        // listed is not read again. Code that needs a rebuild for the same row number must reset
        // m_listedCategory first.
        if (row >= 0 && row != m_listedCategory) {
            if (btCustomFaces->isEnabled() || !OnCustomPage())
                PageControl->setCurrentWidget(lvMyFace);
            btDefaultFaces->setEnabled(true);
            btCustomFaces->setEnabled(false);
            listCustomFaces();
        }
    });
    // One handler serves both lists, since updateButtons and showPreview find out for themselves
    // which page is in front.
    for (QTreeWidget *list : {lvSystemFace, lvMyFace})
        connect(list, &QTreeWidget::itemSelectionChanged, this, [this] {
            updateButtons();
            showPreview();
        });

    ApplyFaceWindowLook(*this, look);
    listDefaultFaces();
    loadCategories();
    // With no category or a single one there is nothing to choose between: no row is selected and
    // the custom faces are listed together. Otherwise selecting row 0 runs the handler above,
    // which fills the list.
    if (LVCategory->count() < 2)
        ShowCustomFaces();
    else
        LVCategory->setCurrentRow(0);
    updateButtons();
}

// They are created without being given this window as parent, so they are released here.
// deleteLater leaves the deletion to the event loop, which matters if this destructor runs while
// one of them is still sending a signal.
TCustomFacesManagerForm::~TCustomFacesManagerForm()
{
    // The dialogs this window opened work on its lists; they go with it.
    for (QWidget *w : {static_cast<QWidget *>(m_add.data()), static_cast<QWidget *>(m_modify.data()),
                       static_cast<QWidget *>(m_move.data())})
        if (w)
            w->deleteLater();
}

// Edits made by this window end here. The store is written before the signal, so a receiver that
// reads the store in response finds the new book.
void TCustomFacesManagerForm::write(const TFaceBook &book)
{
    m_store.Write(book);
    emit facesChanged();
}

void TCustomFacesManagerForm::listDefaultFaces()
{
    lvSystemFace->clear();
    const TFaceBook book = m_store.Read();
    // Bounded by both numbers: with a DefaultFaceCount of 5 and 3 faces in the book, 3 rows are
    // made.
    for (int i = 0; i < book.DefaultFaceCount && i < book.Faces.size(); ++i)
        faceRow(lvSystemFace, book.Faces[i], i, MakeSmallPicture(book.Faces[i].FileName));
}

// Refills the category list and selects the category named keep. Signals are blocked, because
// clearing and selecting would otherwise run the row handler and rebuild the face list in between;
// callers refresh the face list themselves where it is needed.
void TCustomFacesManagerForm::loadCategories(const QString &keep)
{
    QSignalBlocker block(LVCategory);
    LVCategory->clear();
    const QList<TFaceCategory> view = GetFaceCategories(m_store.Read());
    int select = -1;
    // The first entry of the view gets no row, so list row and view index differ by one: a match
    // at i = 3 selects row 2.
    for (int i = 1; i < view.size(); ++i) {
        LVCategory->addItem(view[i].Name);
        if (!keep.isEmpty() && SameName(view[i].Name, keep))
            select = i - 1;
    }
    // Stays at -1 when keep is empty or no longer exists, which leaves the list without a
    // selection.
    LVCategory->setCurrentRow(select);
}

QStringList TCustomFacesManagerForm::CategoryNames() const
{
    QStringList names;
    for (int i = 0; i < LVCategory->count(); ++i)
        names << LVCategory->item(i)->text();
    return names;
}

int TCustomFacesManagerForm::SelectedCategory() const
{
    return LVCategory->currentRow();
}

// An empty name stands for no selection. listCustomFaces takes it as no filter, while renaming,
// deleting and moving a category take it as nothing to do.
QString TCustomFacesManagerForm::selectedCategoryName() const
{
    const auto *item = LVCategory->currentItem();
    return item && LVCategory->currentRow() >= 0 ? item->text() : QString();
}

bool TCustomFacesManagerForm::OnCustomPage() const
{
    return PageControl->currentWidget() == lvMyFace;
}

QTreeWidget *TCustomFacesManagerForm::currentList() const
{
    return OnCustomPage() ? lvMyFace : lvSystemFace;
}

// Rebuilds the custom face list from the store for the selected category. The selection signals of
// the list are blocked while rows come and go, so buttons and preview are brought up to date once
// at the end.
void TCustomFacesManagerForm::listCustomFaces()
{
    m_listedCategory = LVCategory->currentRow();
    const QString category = selectedCategoryName();
    QSignalBlocker block(lvMyFace);
    lvMyFace->clear();
    const TFaceBook book = m_store.Read();
    // Custom faces follow the default ones in the book: with 100 default faces the first custom
    // row carries index 100.
    for (int i = book.DefaultFaceCount; i < book.Faces.size(); ++i) {
        const TFaceEntry &face = book.Faces[i];
        if (!category.isEmpty() && !SameName(face.Category, category))
            continue;
        const QString smallFile = SmallCompanionName(face.FileName);
        // A missing small picture and one that cannot be read both end as null, so either is made
        // again from the face's own file.
        QImage small = QFileInfo::exists(smallFile) ? ReadPicture(smallFile) : QImage();
        if (small.isNull()) {
            small = MakeSmallPicture(face.FileName);
            // Remade once, then read from the file like the others.
            if (!small.isNull())
                WriteBmp(small, smallFile);
        }
        faceRow(lvMyFace, face, i, small);
    }
    updateButtons();
    showPreview();
}

QList<int> TCustomFacesManagerForm::ShownFaces() const
{
    QList<int> faces;
    const QTreeWidget *list = currentList();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        faces << list->topLevelItem(i)->data(0, FaceRole).toInt();
    // The indexes come in the order of the rows on the page in front, default or custom.
    return faces;
}

QStringList TCustomFacesManagerForm::ShownRow(int row) const
{
    const QTreeWidgetItem *item = currentList()->topLevelItem(row);
    // Qt returns null for a row outside the list, which becomes an empty result here.
    if (!item)
        return {};
    return {item->text(1), item->text(2), item->text(3)};
}

// Walks the rows from top to bottom, so the result follows the list and not the order of clicking.
// Callers that take first() get the topmost selected face.
QList<int> TCustomFacesManagerForm::selectedFaces() const
{
    QList<int> faces;
    const QTreeWidget *list = currentList();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected())
            faces << list->topLevelItem(i)->data(0, FaceRole).toInt();
    return faces;
}

void TCustomFacesManagerForm::SelectCategory(int row)
{
    // Goes through currentRowChanged like a click, so the custom page comes forward and its list
    // is filled.
    LVCategory->setCurrentRow(row);
}

void TCustomFacesManagerForm::SelectRows(const QList<int> &rows)
{
    QTreeWidget *list = currentList();
    list->clearSelection();
    for (int row : rows)
        if (auto *item = list->topLevelItem(row)) {
            item->setSelected(true);
            // The plain setCurrentItem would drop the rows selected before it in this list of
            // multiple selection; the Select flag adds to them.
            list->setCurrentItem(item, 0, QItemSelectionModel::Select);
        }
}

void TCustomFacesManagerForm::ShowCustomFaces()
{
    PageControl->setCurrentWidget(lvMyFace);
    btDefaultFaces->setEnabled(true);
    btCustomFaces->setEnabled(false);
    listCustomFaces();
}

void TCustomFacesManagerForm::ShowDefaultFaces()
{
    PageControl->setCurrentWidget(lvSystemFace);
    btDefaultFaces->setEnabled(false);
    btCustomFaces->setEnabled(true);
    {
        // The row is cleared silently, since leaving the custom page is no choice of a category.
        QSignalBlocker block(LVCategory);
        LVCategory->setCurrentRow(-1);
    }
    // No category counts as listed now, so clicking any row, even the one shown before, leads back
    // to the custom page.
    m_listedCategory = -1;
    updateButtons();
    showPreview();
}

bool TCustomFacesManagerForm::ButtonEnabled(const char *name) const
{
    const auto *b = findChild<QPushButton *>(QString::fromLatin1(name));
    // An unknown name gives false, the same as a disabled button.
    return b && b->isEnabled();
}

// Has to run after a change of page, rows or selection. Default faces cannot be edited, so on
// their page the buttons set here are disabled.
void TCustomFacesManagerForm::updateButtons()
{
    const bool custom = OnCustomPage();
    btAdd->setEnabled(custom);
    QList<int> selectedRows;
    // Read from the custom list even when the other page is in front; the page test below discards
    // such a leftover selection.
    for (int i = 0; i < lvMyFace->topLevelItemCount(); ++i)
        if (lvMyFace->topLevelItem(i)->isSelected())
            selectedRows << i;
    const bool any = custom && !selectedRows.isEmpty();
    btDel->setEnabled(any);
    btRename->setEnabled(any);
    btMove->setEnabled(any);
    // The selected rows are in ascending order, so the ends tell what can move. Of 5 rows,
    // selecting row 0 disables moving up and selecting row 4 disables moving down.
    btUp->setEnabled(any && selectedRows.first() > 0);
    btDown->setEnabled(any && selectedRows.last() < lvMyFace->topLevelItemCount() - 1);
}

void TCustomFacesManagerForm::showPreview()
{
    const QList<int> faces = selectedFaces();
    const TFaceBook book = m_store.Read();
    // The index comes from the row but the book has just been read again and may be shorter, so it
    // is checked before use.
    if (faces.isEmpty() || faces.first() >= book.Faces.size()) {
        m_previewFile.clear();
        imgPreview->clear();
        return;
    }
    m_previewFile = ShownPreviewPicture(book.Faces[faces.first()].FileName);
    QImage image = ReadPicture(m_previewFile);
    const int room = PreviewPanelSize - 4;
    // The label is 92 points wide and high. A picture of 200 x 100 shrinks to 92 x 46 with its
    // proportions kept, while a smaller one is shown at its own size.
    if (!image.isNull() && (image.width() > room || image.height() > room))
        image = image.scaled(room, room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    imgPreview->setPixmap(QPixmap::fromImage(image));
}

// ---- faces ----------------------------------------------------------------------------------------------------------

void TCustomFacesManagerForm::AddFaces()
{
    // At most one of these dialogs is open; asking again brings it forward with whatever has been
    // entered so far.
    if (m_add) {
        m_add->raise();
        return;
    }
    m_add = new TAddFaceForm(m_store, m_notices, m_folders.MyFaces, m_look);
    // The category being looked at is passed on; it is empty when the faces are listed without a
    // filter.
    m_add->SetPresetCategory(selectedCategoryName());
    QPointer<TCustomFacesManagerForm> self(this);
    connect(m_add, &TAddFaceForm::finished, this, [this, self](bool ok) {
        if (!self || !ok)
            return;
        // The dialog was given the store and nothing is written here, so the signal that write()
        // would send is sent by hand.
        emit facesChanged();
        // The categories are reloaded as well as the faces, and the selected one is found again by
        // its name.
        loadCategories(selectedCategoryName().isEmpty() ? QString() : selectedCategoryName());
        listCustomFaces();
    });
    m_add->show();
}

void TCustomFacesManagerForm::DeleteFaces()
{
    TFaceBook book = m_store.Read();
    const QString keep = selectedCategoryName();
    // The qualification picks the function of the namespace; inside this class the plain name
    // would find this method. It takes the faces out of the book in memory and returns them, so
    // that their files can still be named afterwards.
    const QList<TFaceEntry> removed = faces::DeleteFaces(book, selectedFaces());
    if (removed.isEmpty())
        return;
    const QString folder = QDir::cleanPath(QFileInfo(m_folders.MyFaces).absoluteFilePath());
    for (const TFaceEntry &face : removed)
        for (const QString &file :
             {face.FileName, SmallCompanionName(face.FileName), PreviewCompanionName(face.FileName)}) {
            // Only pictures of the faces folder are ours to delete, whatever path the settings file holds.
            const QFileInfo info(file);
            // The comparison is exact and does not reach into subfolders: for a faces folder
            // /a/faces, the file /a/faces/x.bmp is removed and /a/faces/sub/x.bmp stays. Both
            // sides are cleaned first, so that a path with ".." in it compares by where it leads.
            if (info.exists() && QDir::cleanPath(info.absolutePath()) == folder)
                QFile::remove(file);
        }
    write(book);
    // If the category did not survive the deletion, no row is selected and the list below shows
    // the custom faces without a filter.
    loadCategories(keep);
    m_listedCategory = LVCategory->currentRow();
    listCustomFaces();
}

void TCustomFacesManagerForm::ModifyFace()
{
    const QList<int> faces = selectedFaces();
    if (faces.isEmpty())
        return;
    if (m_modify) {
        m_modify->raise();
        return;
    }
    // The dialog edits a single face, the topmost of the selected ones, and gets its index in the
    // book.
    m_modify = new TModifyFaceForm(m_store, m_notices, faces.first(), m_look);
    QPointer<TCustomFacesManagerForm> self(this);
    connect(m_modify, &TModifyFaceForm::finished, this, [this, self](bool ok) {
        if (!self || !ok)
            return;
        // As after adding, this handler writes nothing itself and so announces the change
        // directly. The categories are not reloaded here.
        emit facesChanged();
        listCustomFaces();
    });
    m_modify->show();
}

// Swaps the topmost selected face with its neighbour on the screen, above it for -1 and below it
// for 1. Other selected rows stay where they are.
void TCustomFacesManagerForm::moveSelected(int delta)
{
    QList<int> rows;
    for (int i = 0; i < lvMyFace->topLevelItemCount(); ++i)
        if (lvMyFace->topLevelItem(i)->isSelected())
            rows << i;
    if (!OnCustomPage() || rows.isEmpty())
        return;
    const int row = rows.first();
    const int other = row + delta;
    // At the top or bottom of the list there is no neighbour, and the book stays unread and
    // unwritten.
    if (other < 0 || other >= lvMyFace->topLevelItemCount())
        return;
    // The neighbour in the list shown, which under a category need not be the neighbour in the face list.
    const int a = lvMyFace->topLevelItem(row)->data(0, FaceRole).toInt();
    const int b = lvMyFace->topLevelItem(other)->data(0, FaceRole).toInt();
    TFaceBook book = m_store.Read();
    // The indexes date from the last listing, so they are tested against the book just read. A
    // default face is not swapped either.
    if (!book.IsCustom(a) || !book.IsCustom(b))
        return;
    // If the rows shown carry indexes 100 and 103, these two change places and the faces at 101
    // and 102, which belong to other categories, keep theirs.
    book.Faces.swapItemsAt(a, b);
    write(book);
    // Listing reads the store, so it has to follow the write. It also drops the selection, which
    // is then set on the new row so that repeated clicks keep moving the same face.
    listCustomFaces();
    SelectRows({other});
}

void TCustomFacesManagerForm::MoveUp()
{
    moveSelected(-1);
}

void TCustomFacesManagerForm::MoveDown()
{
    moveSelected(1);
}

void TCustomFacesManagerForm::MoveToCategory()
{
    const QList<int> faces = selectedFaces();
    if (faces.isEmpty())
        return;
    if (m_move) {
        m_move->raise();
        return;
    }
    m_move = new TMoveFaceForm(m_store, selectedCategoryName(), m_look);
    QPointer<TCustomFacesManagerForm> self(this);
    // The indexes are captured by value, so a selection changed while the dialog is open does not
    // alter which faces are moved.
    connect(m_move, &TMoveFaceForm::finished, this, [this, self, faces](bool ok, const QString &target) {
        if (!self || !ok)
            return;
        // This dialog hands back a target name and the change to the book is made here, so it goes
        // through write() and needs no separate signal.
        TFaceBook book = m_store.Read();
        const QString keep = selectedCategoryName();
        MoveFacesToCategory(book, faces, target);
        write(book);
        // The view stays on the category the faces came from, not on the target, and the moved
        // faces drop out of the list.
        loadCategories(keep);
        m_listedCategory = LVCategory->currentRow();
        listCustomFaces();
    });
    m_move->show();
}

// ---- categories -----------------------------------------------------------------------------------------------------

void TCustomFacesManagerForm::AddCategoryAsked()
{
    // Without a way to ask for text, adding and renaming do nothing.
    if (!m_ask)
        return;
    QPointer<TCustomFacesManagerForm> self(this);
    const auto name = m_ask(QStringLiteral("添加组"), QStringLiteral("请输入组名称"), QString(), MaxCategoryLength);
    // The window may have been closed while the question was open, so self is tested before any
    // member is used. An absent answer means that the question was cancelled.
    if (!self || !name)
        return;
    // Read after the answer, not before the question, so that changes stored in the meantime are
    // not overwritten.
    TFaceBook book = m_store.Read();
    const CategoryResult result = AddNamedCategory(book, *name);
    if (result == CategoryResult::Exists) {
        m_notices.Information(kInfoTitle, kGroupExists);
        return;
    }
    // An existing name was reported above; other failures end quietly and nothing is written.
    if (result != CategoryResult::Done)
        return;
    write(book);
    // The new category appears in the list but is not selected. The faces shown are unaffected, so
    // they are not listed again.
    loadCategories(selectedCategoryName());
}

void TCustomFacesManagerForm::RenameCategoryAsked()
{
    const QString current = selectedCategoryName();
    if (current.isEmpty() || !m_ask)
        return;
    QPointer<TCustomFacesManagerForm> self(this);
    const auto name = m_ask(QStringLiteral("重命名组"), QStringLiteral("请输入组名称"), current, MaxCategoryLength);
    if (!self || !name)
        return;
    TFaceBook book = m_store.Read();
    const CategoryResult result = RenameCategory(book, current, *name);
    if (result == CategoryResult::Exists) {
        m_notices.Information(kInfoTitle, kGroupExists);
        return;
    }
    if (result != CategoryResult::Done)
        return;
    write(book);
    // The row is looked for under the new name without surrounding blanks, because the list is
    // filled from the renamed book. The faces are listed again, since their category column shows
    // the name.
    loadCategories(name->trimmed());
    listCustomFaces();
}

void TCustomFacesManagerForm::DeleteCategoryAsked()
{
    const QString name = selectedCategoryName();
    if (name.isEmpty())
        return;
    // The category for ungrouped faces is refused before the confirmation, so the user is not
    // asked about something that cannot be done.
    if (SameName(name, UngroupedCategoryName)) {
        m_notices.Information(kInfoTitle,
                              QStringLiteral("不能删除组 ") + name + QStringLiteral("，请删除或移动此组下的表情。"));
        return;
    }
    QPointer<TCustomFacesManagerForm> self(this);
    const bool ok =
        m_notices.Confirm(QStringLiteral("确认删除"), QStringLiteral("确定要删除组 ") + name + QStringLiteral(" 吗？"));
    // The name was copied before the question, so it still means the category the user was asked
    // about even if the selection has changed since.
    if (!self || !ok)
        return;
    TFaceBook book = m_store.Read();
    if (DeleteCategory(book, name) != CategoryResult::Done)
        return;
    write(book);
    loadCategories();
    // Row 0 may carry the same number as the category that was listed before. With -1 here the row
    // handler does not take it for the one already shown, and selecting row 0 fills the face list.
    m_listedCategory = -1;
    if (LVCategory->count() > 0)
        LVCategory->setCurrentRow(0);
    else
        listCustomFaces();
}

void TCustomFacesManagerForm::moveCategory(int delta)
{
    const QString name = selectedCategoryName();
    TFaceBook book = m_store.Read();
    // A move that is not possible returns false, and the book is neither written nor announced as
    // changed.
    if (name.isEmpty() || !faces::MoveCategory(book, name, delta))
        return;
    write(book);
    loadCategories(name);
    // The faces shown still belong to the selected category, but its row number has changed. After
    // a move from row 2 to row 1, a remembered 2 would name the neighbour, and clicking that
    // neighbour would be ignored as already listed.
    m_listedCategory = -1;
}

void TCustomFacesManagerForm::MoveCategoryUp()
{
    moveCategory(-1);
}

void TCustomFacesManagerForm::MoveCategoryDown()
{
    moveCategory(1);
}

} // namespace zam::app::faces
