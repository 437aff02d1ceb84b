/*
 * Leads the user over three pages from a source to a finished import, with btNextOrOkClick
 * choosing its step by the caption of the main button. A CSV file is parsed as soon as SelectFile
 * gets it, and the table or the error is kept in m_csv and m_csvError; ReadSource later joins that
 * table with the choices then in the grid. The other file types are read only when the import
 * starts. The records go to OnImport after the user has confirmed their number and the group, and
 * its answer decides whether the window ends in the done state.
 */
#include "app/addressbook/ImportAddrBookForm.h"

#include "app/addressbook/ImportText.h"
#include "app/addressbook/VCardContacts.h"
#include "app/addressbook/WabReader.h"
#include "app/services/UserNotices.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zam::app {

namespace {
const QString kImportHint = QStringLiteral("提示");
// These captions are compared with the button's text to find the current step, so the button must
// be given its text from these constants alone.
const QString kNext = QStringLiteral("下一步");
const QString kStart = QStringLiteral("开始导入");
const QString kDone = QStringLiteral("完成");

// Takes the part after the last dot in lower case: "Book.CSV" gives "csv", and a name without a
// dot gives "".
QString extensionOf(const QString &path)
{
    return QFileInfo(path).suffix().toLower();
}
} // namespace

// Grid row i is source column i, so the result is in column order. The choice is stored only as
// the cell's text and is turned back into a target by name.
std::vector<ImportTarget> TImportAddrBookForm::Mapping() const
{
    std::vector<ImportTarget> out;
    for (int i = 0; i < strGridEditMapping->rowCount(); ++i)
        out.push_back(ImportTargetFromName(strGridEditMapping->Cell(1, i)));
    return out;
}

void TImportAddrBookForm::SetMappingTarget(int row, ImportTarget target)
{
    strGridEditMapping->SetCell(1, row, ImportTargetName(target));
}

// notices is kept as a reference and must outlive the window.
TImportAddrBookForm::TImportAddrBookForm(IUserNotices &notices, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_notices(notices)
{
    setObjectName(QStringLiteral("ImportAddrBookForm"));
    setWindowTitle(QStringLiteral("导入联系人"));
    setFixedSize(472, 332);
    auto *root = new QVBoxLayout(this);
    PageControl = new QStackedWidget(this);
    root->addWidget(PageControl, 1);

    // Page 0: the kind of import and the group.
    auto *p0 = new QWidget;
    auto *l0 = new QVBoxLayout(p0);
    auto *box = new QGroupBox(QStringLiteral("请选择导入类型"), p0);
    auto *lb = new QVBoxLayout(box);
    rdAuto = new QRadioButton(QStringLiteral("自动导入（自动导入将从Windows地址簿中搜索联系人）"), box);
    rdFile = new QRadioButton(QStringLiteral("从文件中导入（支持.Wab,.csv,.vcf等格式）"), box);
    // Checked before the toggled signal of rdAuto is connected below; the caption kNext given to
    // the main button fits this choice.
    rdFile->setChecked(true);
    lb->addWidget(rdAuto);
    lb->addWidget(rdFile);
    l0->addWidget(box);
    auto *groupRow = new QHBoxLayout;
    groupRow->addWidget(new QLabel(QStringLiteral("导入到分组:"), p0));
    cmbGroup = new QComboBox(p0);
    cmbGroup->setObjectName(QStringLiteral("cmbGroup"));
    groupRow->addWidget(cmbGroup, 1);
    l0->addLayout(groupRow);
    l0->addStretch(1);
    // The order of these addWidget calls gives the pages the numbers 0, 1 and 2 used by the
    // handlers, and hands the stack ownership of each page.
    PageControl->addWidget(p0);

    // Page 1: the file and the mapping.
    auto *p1 = new QWidget;
    auto *l1 = new QVBoxLayout(p1);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("导入文件:"), p1));
    edFileDir = new QLineEdit(p1);
    edFileDir->setReadOnly(true);
    fileRow->addWidget(edFileDir, 1);
    btSelFile = new QPushButton(QStringLiteral("选择"), p1);
    fileRow->addWidget(btSelFile);
    l1->addLayout(fileRow);
    lblEditMapping = new QLabel(QStringLiteral("编辑字段映射:"), p1);
    strGridEditMapping = new TImpStringgrid(p1);
    // Comes before the Column() calls, because it cuts the grid's initial five columns to two and
    // keeps the settings of those that stay.
    strGridEditMapping->SetColCount(2);
    strGridEditMapping->Column(0).Title = QStringLiteral("源字段");
    strGridEditMapping->Column(0).ReadOnly = true;
    strGridEditMapping->Column(1).Title = QStringLiteral("目标字段");
    strGridEditMapping->Column(1).ButtonStyle = TImpColumnButtonStyle::cbsPicklist;
    strGridEditMapping->Column(1).PickList = ImportTargetNames();
    strGridEditMapping->ApplyColumns();
    strGridEditMapping->horizontalHeader()->setStretchLastSection(true);
    lblEditMapping->hide();
    strGridEditMapping->hide();
    l1->addWidget(lblEditMapping);
    l1->addWidget(strGridEditMapping, 1);
    l1->addStretch(0);
    PageControl->addWidget(p1);

    // Page 2: progress and result.
    auto *p2 = new QWidget;
    auto *l2 = new QVBoxLayout(p2);
    lbllProgressBar = new QLabel(QStringLiteral("正在导入："), p2);
    lbllProgressBar->setWordWrap(true);
    ProgressBar = new QProgressBar(p2);
    l2->addWidget(lbllProgressBar);
    l2->addWidget(ProgressBar);
    l2->addStretch(1);
    PageControl->addWidget(p2);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    btPrev = new QPushButton(QStringLiteral("上一步"), this);
    btPrev->setEnabled(false);
    btNextOrOk = new QPushButton(kNext, this);
    btNextOrOk->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("取消"), this);
    bottom->addWidget(btPrev);
    bottom->addWidget(btNextOrOk);
    bottom->addWidget(btCancel);
    root->addLayout(bottom);

    // The two radio buttons share a parent and exclude each other, so rdAuto also toggles when
    // rdFile is picked, and this one connection covers both. The automatic import has no file
    // page, hence "开始导入" straight away.
    connect(rdAuto, &QRadioButton::toggled, this, [this](bool on) { btNextOrOk->setText(on ? kStart : kNext); });
    connect(btNextOrOk, &QPushButton::clicked, this, &TImportAddrBookForm::btNextOrOkClick);
    connect(btPrev, &QPushButton::clicked, this, &TImportAddrBookForm::btPrevClick);
    connect(btCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(btSelFile, &QPushButton::clicked, this, &TImportAddrBookForm::btSelFileClick);
    // Ctrl+O chooses the file from anywhere in the window.
    auto *open = new QShortcut(QKeySequence::Open, this);
    connect(open, &QShortcut::activated, this, [this] {
        // Page 1 is the one with the file field, so the shortcut does nothing on the others.
        if (PageControl->currentIndex() == 1)
            btSelFileClick();
    });
}

void TImportAddrBookForm::keyPressEvent(QKeyEvent *event)
{
    // Enter presses the main button, as in a dialog; Escape closes.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && btNextOrOk->isEnabled()) {
        // The window is a plain QWidget and lacks a dialog's key handling. click() takes the same
        // path as the mouse, so the caption decides here too.
        btNextOrOk->click();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TImportAddrBookForm::SetGroups(const QList<QPair<QString, QString>> &groups, const QString &selectedPath)
{
    m_groups = groups;
    cmbGroup->clear();
    // The path is the visible text and the id travels as the item's data; btNextOrOkClick reads
    // both from the current item.
    for (const auto &g : groups)
        cmbGroup->addItem(g.first, g.second);
    const int at = cmbGroup->findText(selectedPath);
    // A path that is not in the list falls back to the first group.
    cmbGroup->setCurrentIndex(at >= 0 ? at : 0);
}

void TImportAddrBookForm::btSelFileClick()
{
    QPointer<TImportAddrBookForm> self(this);
    const QString path = ChooseFile ? ChooseFile()
                                    : QFileDialog::getOpenFileName(this, QStringLiteral("导入文件"), QString(),
                                                                   QStringLiteral("*.Csv;;*.Vcf;;*.Wab"));
    // A cancelled choice gives an empty path and leaves the earlier file and its mapping as they
    // were.
    if (!self || path.isEmpty())
        return;
    SelectFile(path);
}

void TImportAddrBookForm::SelectFile(const QString &path)
{
    edFileDir->setText(path);
    btNextOrOk->setEnabled(true);
    const bool csv = extensionOf(path) == QLatin1String("csv");
    lblEditMapping->setVisible(csv);
    strGridEditMapping->setVisible(csv);
    // Table and error are dropped together, so nothing of an earlier CSV file can be imported or
    // reported under the new path.
    m_csv = {};
    m_csvError.clear();
    if (!csv)
        return;
    QByteArray bytes;
    if (!ReadContactFile(path, bytes, m_csvError) || !ParseCsv(DecodeContactFileText(bytes), m_csv, m_csvError)) {
        // The reason waits in m_csvError until ReadSource reports it at the start of the import;
        // here the grid is only emptied, so no mapping of the earlier file stays on show.
        strGridEditMapping->SetFields({}, {}, {});
        return;
    }
    std::vector<int> targets;
    // The enum values serve as positions in ImportTargetNames(): Email is 3, and entry 3 is
    // "电子邮件". The two orders must stay the same.
    for (const ImportTarget t : MapHeader(m_csv.Header))
        targets.push_back(int(t));
    strGridEditMapping->SetFields(m_csv.Header, targets, ImportTargetNames());
}

// Has no effect on the window's pages or texts. A refusal fills Error and returns without setting
// Ok, which is what btNextOrOkClick tests first.
ImportResult TImportAddrBookForm::ReadSource()
{
    ImportResult r;
    // Tested before the path, so a file chosen earlier plays no part once the automatic import is
    // selected.
    if (rdAuto->isChecked()) {
        r.Error = QStringLiteral("本机没有默认的通讯簿，请从文件中导入。");
        return r;
    }
    const QString path = edFileDir->text();
    const QString ext = extensionOf(path);
    if (path.isEmpty()) {
        r.Error = QStringLiteral("请选择要导入的文件。");
        return r;
    }
    if (ext == QLatin1String("csv")) {
        if (!m_csvError.isEmpty()) {
            r.Error = m_csvError;
            return r;
        }
        // Uses the table parsed when the file was chosen, so later changes to the file on disk are
        // not seen, while choices made in the grid since then are.
        return ContactersFromCsv(m_csv, Mapping());
    }
    if (ext == QLatin1String("vcf")) {
        QByteArray bytes;
        if (!ReadContactFile(path, bytes, r.Error))
            return r;
        return ContactersFromVCard(DecodeContactFileText(bytes));
    }
    if (ext == QLatin1String("wab")) {
        TWinAddressBook book;
        book.FileName = path;
        if (!book.LoadFile()) {
            r.Error = book.Error;
            return r;
        }
        r.Contacters = std::move(book.ContacterList);
        // Entries without a name cannot be contacts of the book.
        std::erase_if(r.Contacters, [&](const TContacter &c) {
            const bool unnamed = c.Name.trimmed().isEmpty();
            // The test runs once for each entry, so counting inside it is exact: five entries, two
            // of them with blank names, leave three contacts and add 2 to Skipped.
            r.Skipped += unnamed ? 1 : 0;
            return unnamed;
        });
        r.Ok = true;
        return r;
    }
    r.Error = QStringLiteral("不支持的文件类型：%1").arg(path);
    return r;
}

void TImportAddrBookForm::btNextOrOkClick()
{
    // The confirmation and OnImport may let other code run that destroys the window, so self is
    // tested after each before members are used.
    QPointer<TImportAddrBookForm> self(this);
    const QString state = btNextOrOk->text();
    if (state == kDone) {
        close();
        return;
    }
    if (state == kNext) {
        PageControl->setCurrentIndex(rdFile->isChecked() ? 1 : 2);
        btPrev->setEnabled(true);
        btNextOrOk->setText(kStart);
        return;
    }
    // "开始导入"
    if (extensionOf(edFileDir->text()) == QLatin1String("csv") && rdFile->isChecked() && m_csvError.isEmpty()) {
        // Comes before the page turns, so the user stays at the grid to correct the choice. A CSV
        // file that failed to parse skips this check, so that ReadSource can give the real reason
        // and not a missing name column.
        const auto mapping = Mapping();
        if (std::find(mapping.begin(), mapping.end(), ImportTarget::Name) == mapping.end()) {
            m_notices.Information(kImportHint, QStringLiteral("必须为姓名指定导入源字段！"));
            return;
        }
    }
    PageControl->setCurrentIndex(2);
    const ImportResult r = ReadSource();
    // The caption stays "开始导入" on failure, so another click reads the source again.
    if (!r.Ok) {
        lbllProgressBar->setText(QStringLiteral("导入联系人信息失败！"));
        m_notices.Information(kImportHint, QStringLiteral("导入联系人信息失败！") + QLatin1Char('\n') + r.Error);
        return;
    }
    const QString groupPath = cmbGroup->currentText();
    const QString groupId = cmbGroup->currentData().toString();
    const int n = int(r.Contacters.size());
    // With nothing to import, neither the question nor OnImport is reached.
    if (n == 0) {
        lbllProgressBar->setText(QStringLiteral("文件中没有可导入的联系人。"));
        return;
    }
    QString question = QStringLiteral("将向“%1”导入 %2 个联系人").arg(groupPath).arg(n);
    if (r.Skipped)
        question += QStringLiteral("（%1 条没有姓名的记录不导入）").arg(r.Skipped);
    question += QStringLiteral("，是否继续？");
    if (!m_notices.Confirm(QStringLiteral("确认"), question) || !self) {
        // The form can be gone as well as the answer be no, so the label is written only if it
        // still exists.
        if (self)
            lbllProgressBar->setText(QStringLiteral("导入已取消。"));
        return;
    }
    ProgressBar->setRange(0, n);
    // All records go over in one call, so the bar has no steps in between and jumps to n
    // afterwards. A window without OnImport is treated as a refusal.
    const QString refusal = OnImport ? OnImport(groupId, r.Contacters) : QStringLiteral("通讯录不可用");
    if (!self)
        return;
    if (!refusal.isEmpty()) {
        lbllProgressBar->setText(QStringLiteral("没有导入任何联系人。"));
        m_notices.Information(kImportHint, refusal);
        return;
    }
    ProgressBar->setValue(n);
    lbllProgressBar->setText(QStringLiteral("导入完成,共导入%1个联系人。").arg(n));
    // The next click now closes the window, and with "上一步" disabled the same records cannot be
    // sent a second time from here.
    btNextOrOk->setText(kDone);
    btPrev->setEnabled(false);
}

void TImportAddrBookForm::btPrevClick()
{
    // Only a file import returns to "下一步"; the automatic one keeps "开始导入", as its first page is
    // also the one it starts from.
    if (btNextOrOk->text() == kStart && rdFile->isChecked())
        btNextOrOk->setText(kNext);
    const int page = PageControl->currentIndex();
    if (page == 2)
        PageControl->setCurrentIndex(rdFile->isChecked() ? 1 : 0);
    else if (page == 1)
        PageControl->setCurrentIndex(0);
    // Reads the page again after the move: going back from page 1 lands on page 0, where there is
    // nothing further back and the button is disabled.
    btPrev->setEnabled(PageControl->currentIndex() != 0);
    btNextOrOk->setEnabled(true);
}

} // namespace zam::app
