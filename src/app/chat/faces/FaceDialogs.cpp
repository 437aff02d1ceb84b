/*
 * Runs the add, modify and move dialogs for faces. The add and modify dialogs read a fresh
 * TFaceBook from the store when confirmed, check the shortcut, change the copy, write it back and
 * then emit finished(true); the move dialog writes nothing and hands the chosen category to its
 * listener. In all three, m_ended makes finished() go out once: confirming sets it before
 * emitting, and closeEvent() reports false only if it is still unset. The forms delete themselves
 * on closing, and listeners may delete them earlier, so a QPointer is tested after each emit
 * before the form is touched again.
 */
#include "app/chat/faces/FaceDialogs.h"

#include "app/chat/faces/FacePictures.h"
#include "gfx/VclColors.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace zam::app::faces {

namespace {

const QString kDialogInfoTitle = QStringLiteral("提示");
const QString kShortCutTaken = QStringLiteral("指定的表情快捷方式已存在");

// The client area of a skinned dialog: a panel of a fixed size inside the frame the skin draws.
QWidget *clientPanel(TZamtrelSkinForm *form, QSize size)
{
    auto *outer = new QVBoxLayout(form);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *panel = new QWidget(form);
    panel->setObjectName(QStringLiteral("pnlClient"));
    panel->setFixedSize(size);
    outer->addWidget(panel);
    return panel;
}

// The box is editable so that a new category can be typed as well as an existing one picked. The
// length limit matches the cut that AddNamedCategory() and RenameCategory() make.
QComboBox *categoryBox(QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("cbCategory"));
    box->setEditable(true);
    box->lineEdit()->setMaxLength(MaxCategoryLength);
    return box;
}

// Refills the box from the book and selects the preset category, compared by SameName(). A preset
// that is empty or no longer listed normally ends at the first entry, which exists because
// CategoryChoices() always returns at least "未分组表情".
void fillChoices(QComboBox *box, const TFaceBook &book, const QString &preset)
{
    box->clear();
    const QStringList choices = CategoryChoices(book);
    box->addItems(choices);
    int at = -1;
    for (int i = 0; i < choices.size(); ++i)
        if (SameName(choices[i], preset))
            at = i;
    box->setCurrentIndex(at >= 0 ? at : 0);
}

// The base colour is set by hand along with the enabled state: white for an edit that takes input,
// the button colour for one that does not, so a locked field blends into the dialog.
void setEditEnabled(QLineEdit *edit, bool on)
{
    edit->setEnabled(on);
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Base, on ? QColor(Qt::white) : edit->palette().color(QPalette::Button));
    edit->setPalette(pal);
}

} // namespace

QStringList CategoryChoices(const TFaceBook &book)
{
    QStringList choices;
    const QList<TFaceCategory> view = GetFaceCategories(book);
    // Entry 0 of the view is always "默认表情", which holds the default faces and is not offered as a
    // target, so the choices start at 1.
    for (int i = 1; i < view.size(); ++i)
        choices << view[i].Name;
    bool hasUngrouped = false;
    for (const QString &c : choices)
        hasUngrouped = hasUngrouped || SameName(c, UngroupedCategoryName);
    // The book lists "未分组表情" only while it is in use, but the user must be able to choose it at
    // any time. With the single category A the choices become "未分组表情", A.
    if (!hasUngrouped)
        choices.prepend(UngroupedCategoryName);
    return choices;
}

// ---- add ------------------------------------------------------------------------------------------------------------

TAddFaceForm::TAddFaceForm(IFaceStore &store, IUserNotices &notices, QString myFacesFolder, const TFaceWindowLook &look,
                           QWidget *parent)
    : TZamtrelSkinForm(parent)
    , m_store(store)
    , m_notices(notices)
    , m_myFaces(std::move(myFacesFolder))
{
    setObjectName(QStringLiteral("AddFaceForm"));
    // Closing destroys the form, so whoever keeps a pointer to it needs one that notices this,
    // such as a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("添加表情"));
    QWidget *panel = clientPanel(this, QSize(416, 307));
    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(12, 10, 12, 10);
    v->setSpacing(4);
    auto label = [&](const QString &text) {
        auto *l = new QLabel(text, panel);
        l->setTextFormat(Qt::PlainText);
        v->addWidget(l);
        return l;
    };
    label(QStringLiteral("请提供下列必须信息以创建并添加您的自定义表情"));
    label(QStringLiteral("1.  指定计算机上的图片文件（可多选）。"));
    label(QStringLiteral("（可选择的格式为JPG、GIF和BMP的图片文件，大小不能超过500KB。）"));
    auto *fileRow = new QHBoxLayout;
    edFileNames = new QLineEdit(panel);
    edFileNames->setObjectName(QStringLiteral("edFileNames"));
    // The field only displays the choice: for several files it shows a count, while the paths
    // themselves are kept in m_files. It is read-only so that typed text cannot drift away from
    // them.
    edFileNames->setReadOnly(true);
    auto *btBrowse = new QPushButton(QStringLiteral("查找图片..."), panel);
    btBrowse->setObjectName(QStringLiteral("btBrowse"));
    fileRow->addWidget(edFileNames, 1);
    fileRow->addWidget(btBrowse);
    v->addLayout(fileRow);
    label(QStringLiteral("2.  为您的表情键入键盘快捷方式，最多可输入8个字符（可选项）。"));
    label(QStringLiteral("例如：^O^，不可与已存表情的快捷方式重复。"));
    edShortCut = new QLineEdit(panel);
    edShortCut->setObjectName(QStringLiteral("edShortCut"));
    edShortCut->setMaxLength(MaxShortCutLength);
    v->addWidget(edShortCut);
    label(QStringLiteral("3.  为您的表情命名（可选项）。"));
    edName = new QLineEdit(panel);
    edName->setObjectName(QStringLiteral("edName"));
    edName->setMaxLength(32);
    v->addWidget(edName);
    label(QStringLiteral("3.  为您的表情选择分组。"));
    cbCategory = categoryBox(panel);
    v->addWidget(cbCategory);
    auto *checks = new QHBoxLayout;
    cbAutoShortCut = new QCheckBox(QStringLiteral("使用文件名做为快捷方式"), panel);
    cbAutoShortCut->setObjectName(QStringLiteral("cbAutoShortCut"));
    cbAutoName = new QCheckBox(QStringLiteral("使用文件名做为表情名称"), panel);
    cbAutoName->setObjectName(QStringLiteral("cbAutoName"));
    // Both boxes start hidden and matter only for several files, where Ok() reads them; SetFiles()
    // shows or hides them. By default each face then takes its name from its file and gets no
    // shortcut.
    cbAutoName->setChecked(true);
    cbAutoShortCut->hide();
    cbAutoName->hide();
    checks->addWidget(cbAutoShortCut);
    checks->addWidget(cbAutoName);
    v->addLayout(checks);
    auto *bottom = new QHBoxLayout;
    lblState = new QLabel(panel);
    lblState->setObjectName(QStringLiteral("lblState"));
    btOK = new QPushButton(QStringLiteral("确定"), panel);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setEnabled(false);
    auto *btCancel = new QPushButton(QStringLiteral("取消"), panel);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    bottom->addWidget(lblState, 1);
    bottom->addWidget(btOK);
    bottom->addWidget(btCancel);
    v->addLayout(bottom);

    // A name is cut to 20 characters as it is typed.
    connect(edName, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Calling setText() here fires textChanged again, but the shortened text is within the
        // limit, so the second pass stops.
        if (text.size() > MaxFaceNameLength)
            edName->setText(text.left(MaxFaceNameLength));
    });
    // The button follows the displayed text, so every route through SetFiles() enables it, and an
    // empty selection disables it again.
    connect(edFileNames, &QLineEdit::textChanged, this,
            [this](const QString &text) { btOK->setEnabled(!text.isEmpty()); });
    connect(btBrowse, &QPushButton::clicked, this, &TAddFaceForm::browse);
    connect(btOK, &QPushButton::clicked, this, [this] { Ok(); });
    connect(btCancel, &QPushButton::clicked, this, &QWidget::close);
    ApplyFaceWindowLook(*this, look);
    fillCategories();
}

void TAddFaceForm::fillCategories()
{
    fillChoices(cbCategory, m_store.Read(), m_presetCategory);
}

// Reads the store again and refills the box, so a category typed before this call is lost.
void TAddFaceForm::SetPresetCategory(const QString &category)
{
    m_presetCategory = category;
    fillCategories();
}

void TAddFaceForm::browse()
{
    // The file dialog runs its own event loop, in which this form can be destroyed; the pointer
    // tells whether members may still be used afterwards.
    QPointer<TAddFaceForm> self(this);
    // Pictures are looked for from the home folder, not wherever the program was started.
    const QStringList files = QFileDialog::getOpenFileNames(
        this, QString(), QDir::homePath(),
        QStringLiteral("All (*.jpg *.jpeg *.bmp *.gif);;JPEG Image File (*.jpg);;JPEG Image File (*.jpeg);;"
                       "Bitmaps (*.bmp);;GIF Image File (*.gif)"));
    if (!self || files.isEmpty())
        return;
    SetFiles(files);
}

// Takes over the selection and puts the fields into the matching state. One file opens name and
// shortcut for editing and fills both from the file name, replacing what was there. Several files
// lock and empty both, since one name or shortcut cannot serve them all, and show the check boxes
// instead. An empty list clears the display, which also disables the OK button.
void TAddFaceForm::SetFiles(const QStringList &files)
{
    m_files = files;
    if (files.size() == 1) {
        edFileNames->setText(files.first());
        setEditEnabled(edShortCut, true);
        setEditEnabled(edName, true);
        const QString name = FaceNameOfFile(files.first());
        edName->setText(name);
        // The shortcut is cut to the same limit that the edit has for typing, so a long file name
        // yields only its beginning.
        edShortCut->setText(name.left(MaxShortCutLength));
        cbAutoShortCut->hide();
        cbAutoName->hide();
    } else if (files.size() > 1) {
        edFileNames->setText(QStringLiteral("选择了 %1 个文件").arg(files.size()));
        setEditEnabled(edShortCut, false);
        setEditEnabled(edName, false);
        edShortCut->clear();
        edName->clear();
        cbAutoShortCut->show();
        cbAutoName->show();
    } else {
        edFileNames->clear();
    }
}

void TAddFaceForm::SetShortCut(const QString &text)
{
    edShortCut->setText(text);
}

void TAddFaceForm::SetFaceName(const QString &text)
{
    edName->setText(text);
}

// Sets the text only and need not match an entry; Ok() reads the text, so an unknown name works as
// a new category.
void TAddFaceForm::SetCategory(const QString &text)
{
    cbCategory->setEditText(text);
}

void TAddFaceForm::SetAutoShortCut(bool on)
{
    cbAutoShortCut->setChecked(on);
}

void TAddFaceForm::SetAutoName(bool on)
{
    cbAutoName->setChecked(on);
}

QString TAddFaceForm::FilesText() const
{
    return edFileNames->text();
}

QString TAddFaceForm::FaceNameText() const
{
    return edName->text();
}

QString TAddFaceForm::ShortCutText() const
{
    return edShortCut->text();
}

bool TAddFaceForm::OkEnabled() const
{
    return btOK->isEnabled();
}

// Asks isHidden() rather than isVisible(), so the answer is right even while the dialog itself is
// not on screen.
bool TAddFaceForm::MultiOptionsShown() const
{
    return !cbAutoName->isHidden();
}

// Builds one result per file, imports them into a fresh copy of the book and writes that copy.
// Returning false means nothing was written and the dialog stays open for another try; true means
// the book was saved.
bool TAddFaceForm::Ok()
{
    if (m_files.isEmpty())
        return false;
    // The list is read now and not when the dialog opened, since it may have changed in between
    // and writing an old copy would undo that.
    TFaceBook book = m_store.Read();
    const QString category = cbCategory->currentText().trimmed();
    // Results of an earlier, refused attempt must not be imported again.
    m_results.clear();
    if (m_files.size() == 1) {
        const QString shortCut = edShortCut->text().trimmed();
        // An empty shortcut passes, because the field is optional and ShortCutTaken() never
        // reports a conflict for it.
        if (ShortCutTaken(book, shortCut)) {
            m_notices.Information(kDialogInfoTitle, kShortCutTaken);
            return false;
        }
        const TNewFace face =
            CreateFaceForFile(m_myFaces, m_files.first(), shortCut, edName->text().trimmed(), category);
        if (!face) {
            m_notices.Information(kDialogInfoTitle, QStringLiteral("此表情已存在"));
            return false;
        }
        m_results << face;
    } else {
        // With several files a single bad one does not stop the rest: every result goes to
        // ImportNewFaces() unchecked, and the returned counts decide whether a summary is shown.
        // For three files with only the name box checked, each face is named after its own file
        // and has an empty shortcut.
        for (const QString &file : m_files) {
            const QString name = cbAutoName->isChecked() ? FaceNameOfFile(file) : QString();
            const QString shortCut =
                cbAutoShortCut->isChecked() ? FaceNameOfFile(file).left(MaxShortCutLength) : QString();
            m_results << CreateFaceForFile(m_myFaces, file, shortCut, name, category);
        }
    }
    // Taken before the import and the message, so that it can tell after the message whether the
    // form survived.
    QPointer<TAddFaceForm> self(this);
    const TImportCounts counts = ImportNewFaces(book, m_results, m_myFaces, [this](int n, int total) {
        lblState->setText(QStringLiteral("保存表情图片... %1/%2").arg(n).arg(total));
        // The import runs without returning to the event loop, so the label is painted directly; a
        // normal update would wait until the work is over.
        lblState->repaint();
    });
    // Saved before the summary appears, so the new faces are kept even if the form goes away while
    // the message is open.
    m_store.Write(book);
    lblState->clear();
    if (counts.Any()) {
        m_notices.Information(QStringLiteral("忽略表情提示"), ImportSummary(counts));
        if (!self)
            return true;
    }
    // Must be set before the signal and the close, or closeEvent() would report false after the
    // success.
    m_ended = true;
    emit finished(true);
    if (self)
        close();
    return true;
}

// Covers the cancel button as well as the window's own close button, since both arrive here. The
// listener hears false unless Ok() has already reported.
void TAddFaceForm::closeEvent(QCloseEvent *event)
{
    if (!m_ended) {
        m_ended = true;
        emit finished(false);
    }
    TZamtrelSkinForm::closeEvent(event);
}

// ---- modify ---------------------------------------------------------------------------------------------------------

TModifyFaceForm::TModifyFaceForm(IFaceStore &store, IUserNotices &notices, int faceIndex, const TFaceWindowLook &look,
                                 QWidget *parent)
    : TZamtrelSkinForm(parent)
    , m_store(store)
    , m_notices(notices)
    , m_index(faceIndex)
{
    setObjectName(QStringLiteral("ModifyFaceForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("修改表情"));
    QWidget *panel = clientPanel(this, QSize(377, 152));
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(12, 10, 12, 10);
    auto *hint = new QLabel(QStringLiteral("您可以通过更改下列信息修改此表情。"), panel);
    grid->addWidget(hint, 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("表情:"), panel), 1, 0);
    auto *img = new QLabel(panel);
    img->setObjectName(QStringLiteral("ImgFace"));
    img->setFixedSize(48, 48);
    img->setAlignment(Qt::AlignCenter);
    grid->addWidget(img, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("键盘快捷方式(&K):"), panel), 2, 0);
    edShortCut = new QLineEdit(panel);
    edShortCut->setObjectName(QStringLiteral("edShortCut"));
    edShortCut->setMaxLength(MaxShortCutLength);
    grid->addWidget(edShortCut, 2, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("名称(&N):"), panel), 3, 0);
    edName = new QLineEdit(panel);
    edName->setObjectName(QStringLiteral("edName"));
    edName->setMaxLength(100);
    grid->addWidget(edName, 3, 1, 1, 2);
    auto *buttons = new QHBoxLayout;
    auto *btOK = new QPushButton(QStringLiteral("保存更改(&S)"), panel);
    btOK->setObjectName(QStringLiteral("btOK"));
    auto *btCancel = new QPushButton(QStringLiteral("取消"), panel);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    grid->addLayout(buttons, 4, 0, 1, 3);
    connect(btOK, &QPushButton::clicked, this, [this] { Ok(); });
    connect(btCancel, &QPushButton::clicked, this, &QWidget::close);
    ApplyFaceWindowLook(*this, look);

    const TFaceBook book = m_store.Read();
    // An index outside the list leaves the picture and fields empty, and Ok() then refuses to
    // save.
    if (m_index >= 0 && m_index < book.Faces.size()) {
        const TFaceEntry &face = book.Faces[m_index];
        QImage picture = ReadPicture(ShownPreviewPicture(face.FileName));
        // An unreadable picture leaves the label blank but the texts can still be edited. Scaling
        // keeps the proportions within the square: 100 x 50 becomes 48 x 24.
        if (!picture.isNull())
            img->setPixmap(QPixmap::fromImage(picture.scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        edShortCut->setText(face.ShortCut);
        edName->setText(face.Name);
    }
}

void TModifyFaceForm::SetShortCut(const QString &text)
{
    edShortCut->setText(text);
}

void TModifyFaceForm::SetFaceName(const QString &text)
{
    edName->setText(text);
}

// Changes only shortcut and name; picture file, MD5 text and category stay as the fresh copy has
// them. A taken shortcut keeps the dialog open with nothing written.
bool TModifyFaceForm::Ok()
{
    TFaceBook book = m_store.Read();
    // Checked again because the list may have become shorter since the dialog opened.
    if (m_index < 0 || m_index >= book.Faces.size())
        return false;
    const QString shortCut = edShortCut->text().trimmed();
    // The face itself is left out of the test, otherwise saving with its shortcut unchanged would
    // count as a conflict.
    if (ShortCutTaken(book, shortCut, m_index)) {
        m_notices.Information(kDialogInfoTitle, kShortCutTaken);
        return false;
    }
    book.Faces[m_index].ShortCut = shortCut;
    book.Faces[m_index].Name = edName->text().trimmed();
    // Saved at once: a change the user confirmed should not wait for some later operation to reach the file.
    m_store.Write(book);
    // Set before the signal, so the close that follows does not report a cancel too.
    m_ended = true;
    QPointer<TModifyFaceForm> self(this);
    emit finished(true);
    if (self)
        close();
    return true;
}

void TModifyFaceForm::closeEvent(QCloseEvent *event)
{
    if (!m_ended) {
        m_ended = true;
        emit finished(false);
    }
    TZamtrelSkinForm::closeEvent(event);
}

// ---- move -----------------------------------------------------------------------------------------------------------

TMoveFaceForm::TMoveFaceForm(IFaceStore &store, const QString &presetCategory, const TFaceWindowLook &look,
                             QWidget *parent)
    : TZamtrelSkinForm(parent)
{
    setObjectName(QStringLiteral("MoveFaceForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("移动到组"));
    QWidget *panel = clientPanel(this, QSize(275, 98));
    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(12, 10, 12, 10);
    auto *lbHint = new QLabel(QStringLiteral("请选择组"), panel);
    lbHint->setObjectName(QStringLiteral("lbHint"));
    v->addWidget(lbHint);
    cbCategory = categoryBox(panel);
    v->addWidget(cbCategory);
    auto *buttons = new QHBoxLayout;
    auto *btOK = new QPushButton(QStringLiteral("确定"), panel);
    btOK->setObjectName(QStringLiteral("btOK"));
    auto *btCancel = new QPushButton(QStringLiteral("取消"), panel);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    v->addLayout(buttons);
    connect(btOK, &QPushButton::clicked, this, &TMoveFaceForm::Ok);
    connect(btCancel, &QPushButton::clicked, this, &QWidget::close);
    ApplyFaceWindowLook(*this, look);
    // The store is needed only for this list of choices, so no reference to it is kept.
    fillChoices(cbCategory, store.Read(), presetCategory);
}

void TMoveFaceForm::SetTarget(const QString &text)
{
    cbCategory->setEditText(text);
}

// Returns the text of the box, picked or typed, without trimming it.
QString TMoveFaceForm::Target() const
{
    return cbCategory->currentText();
}

// Only reports the target; moving the faces and saving are up to the listener. An empty text is
// passed on as it is, and MoveFacesToCategory() treats such a target as "未分组表情".
void TMoveFaceForm::Ok()
{
    m_ended = true;
    // The listener may delete the form while handling the signal, so close() is called only if it
    // still exists.
    QPointer<TMoveFaceForm> self(this);
    emit finished(true, Target());
    if (self)
        close();
}

void TMoveFaceForm::closeEvent(QCloseEvent *event)
{
    // A cancelled move sends an empty target with false, so listeners must look at the flag first:
    // an empty text can also come with true.
    if (!m_ended) {
        m_ended = true;
        emit finished(false, QString());
    }
    TZamtrelSkinForm::closeEvent(event);
}

} // namespace zam::app::faces
