// The SMS window's menus and its sent view as a page or as text: saved to a file and printed.
#include "app/dialogs/sms/SMSForm.h"

#include "app/dialogs/sms/SmsLogging.h"
#include "app/dialogs/sms/SmsRules.h"
#include "base/Gbk.h"
#include "gfx/SkinColor.h"
#include "gfx/VclColors.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QScreen>
#include <QTextDocument>
#include <QUrl>
#include <QCloseEvent>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zam::app::sms {

// Fills the menu bar and wires its actions. The slots reach m_input and the hooks when an action
// is triggered, but two hooks are read while the menus are built: whether ShowHistory exists, and
// the current answer of CtrlEnterSends. m_deps must therefore be filled before this runs.
void SMSForm::buildMenus()
{
    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName(QStringLiteral("ActionMainMenuBar"));
    // Adds one action under a fixed object name and connects it with this form as context, so the
    // connection ends with the form. The action is returned for callers that still have to disable
    // it or make it checkable.
    const auto act = [this](QMenu *menu, const char *name, const QString &text, const QKeySequence &keys,
                            auto slot) {
        QAction *a = menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        if (!keys.isEmpty())
            a->setShortcut(keys);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QMenu *file = m_menuBar->addMenu(QStringLiteral("文件(&F)"));
    // The history opens under the user's id only for a single known recipient. A team, or a form
    // with no user id, uses the shared key "<SMS>"; with m_isTeam true the key is "<SMS>" even if
    // m_userId is set.
    QAction *history = act(file, "actShowHistory", QStringLiteral("打开消息历史记录(&H)..."), {}, [this] {
        if (m_deps.Hooks.ShowHistory)
            m_deps.Hooks.ShowHistory(m_isTeam || m_userId.isEmpty() ? QStringLiteral("<SMS>") : m_userId);
    });
    // Decided once, here: a hook set after the menus are built would leave the entry grey.
    history->setEnabled(bool(m_deps.Hooks.ShowHistory));
    file->addSeparator();
    act(file, "actSaveAsHTMLFile", QStringLiteral("另存为HTML文件(&T)..."), {}, [this] { saveViewAs(true); });
    act(file, "actSaveAsTextFile", QStringLiteral("另存为文本文件(&S)..."), {}, [this] { saveViewAs(false); });
    file->addSeparator();
    // Creates the printer on first use and keeps it in m_printer. Page setup, printing and preview
    // share that one object, so a paper size or margin chosen in one dialog holds for the others
    // while the form lives.
    const auto printer = [this]() -> QPrinter & {
        if (!m_printer)
            m_printer = std::make_unique<QPrinter>();
        return *m_printer;
    };
    act(file, "actPageSet", QStringLiteral("页面设置(&U)..."), {}, [this, printer] {
        QPageSetupDialog dialog(&printer(), this);
        dialog.exec();
    });
    act(file, "actPrint", QStringLiteral("打印(&P)..."), QKeySequence(Qt::CTRL | Qt::Key_P), [this, printer] {
        QPrintDialog dialog(&printer(), this);
        if (dialog.exec() == QDialog::Accepted)
            PrintView(printer());
    });
    act(file, "actPreview", QStringLiteral("打印预览(&V)..."), {}, [this, printer] {
        QPrintPreviewDialog dialog(&printer(), this);
        // The preview asks for its pages through this signal, and does so again after a layout
        // change, so the view is rendered afresh each time. The dialog lives on the stack, which
        // ends the connection when exec() returns and the block is left.
        connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *p) { PrintView(*p); });
        dialog.exec();
    });
    file->addSeparator();
    act(file, "actClose", QStringLiteral("关闭(&C)"), {}, [this] { close(); });

    QMenu *edit = m_menuBar->addMenu(QStringLiteral("编辑(&E)"));
    act(edit, "actUndo", QStringLiteral("撤消(&U)"), QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { m_input->undo(); });
    edit->addSeparator();
    act(edit, "actCut", QStringLiteral("剪切(&T)"), QKeySequence(Qt::CTRL | Qt::Key_X), [this] { m_input->cut(); });
    act(edit, "actCopy", QStringLiteral("复制(&C)"), QKeySequence(Qt::CTRL | Qt::Key_C), [this] { m_input->copy(); });
    act(edit, "actPaste", QStringLiteral("粘贴(&P)"), QKeySequence(Qt::CTRL | Qt::Key_V), [this] { m_input->paste(); });
    // textCursor() hands out a copy, but the removal edits the document behind it. Without a
    // selection nothing is deleted.
    act(edit, "actDelete", QStringLiteral("删除(&Z)"), QKeySequence(Qt::Key_Delete),
        [this] { m_input->textCursor().removeSelectedText(); });
    act(edit, "actSelectAll", QStringLiteral("全选(&A)"), QKeySequence(Qt::CTRL | Qt::Key_A),
        [this] { m_input->selectAll(); });
    edit->addSeparator();
    // The group is exclusive, so checking one of the two key choices unchecks the other. Each slot
    // updates m_ctrlEnter for this form and passes the choice on through the hook.
    auto *keys = new QActionGroup(this);
    QAction *enter = act(edit, "actEnter", QStringLiteral("按 Enter 键发送消息(&E)"), {}, [this] {
        m_ctrlEnter = false;
        if (m_deps.Hooks.SetCtrlEnterSends)
            m_deps.Hooks.SetCtrlEnterSends(false);
    });
    QAction *ctrlEnter = act(edit, "actCtrlEnter", QStringLiteral("按 Ctrl + Enter 键发送消息(&R)"), {}, [this] {
        m_ctrlEnter = true;
        if (m_deps.Hooks.SetCtrlEnterSends)
            m_deps.Hooks.SetCtrlEnterSends(true);
    });
    // Checkable has to be set before the setChecked() below, which has no effect on an action that
    // is not checkable.
    for (QAction *a : {enter, ctrlEnter}) {
        a->setCheckable(true);
        keys->addAction(a);
    }
    // Without the hook plain Enter sends. Setting the initial check mark does not emit triggered,
    // so opening the form does not write the setting back.
    m_ctrlEnter = m_deps.Hooks.CtrlEnterSends ? m_deps.Hooks.CtrlEnterSends() : false;
    (m_ctrlEnter ? ctrlEnter : enter)->setChecked(true);
    // Shortcuts of the edit menu would take the keys from the number line; the text widgets keep their own keys.
    for (QAction *a : edit->actions())
        a->setShortcutContext(Qt::WidgetShortcut);
}

// Builds the page from the tree widget's current rows, headed by its column titles. SaveView and
// PrintView both use it, so a change here shows in saved files as well as on paper.
QString SMSForm::ViewHtml() const
{
    // Escaping comes first; the other way round the inserted break would itself be escaped and
    // show as text. "a<b", a line break and "c" become "a&lt;b<br>c".
    const auto cell = [](const QString &text) { return text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")); };
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"><title>") + cell(windowTitle()) +
                   QStringLiteral("</title></head><body><table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">"
                                  "<tr>");
    for (int c = 0; c < m_view->columnCount(); ++c)
        html += QStringLiteral("<th>") + cell(m_view->headerItem()->text(c)) + QStringLiteral("</th>");
    html += QStringLiteral("</tr>\n");
    for (int i = 0; i < m_view->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = m_view->topLevelItem(i);
        // A spanned row holds its text in column 0 alone and becomes one cell across the whole
        // table. The column count is filled in before the text is appended, so a "%1" inside the
        // text stays as it is.
        if (row->isFirstColumnSpanned()) {
            html += QStringLiteral("<tr><td colspan=\"%1\">").arg(m_view->columnCount()) + cell(row->text(0)) +
                    QStringLiteral("</td></tr>\n");
            continue;
        }
        html += QStringLiteral("<tr>");
        for (int c = 0; c < m_view->columnCount(); ++c)
            html += QStringLiteral("<td>") + cell(row->text(c)) + QStringLiteral("</td>");
        html += QStringLiteral("</tr>\n");
    }
    return html + QStringLiteral("</table></body></html>\n");
}

// One entry per row without a header line; empty cells are left out, so a row with "A", "" and
// "Hi" gives "A  Hi". Line breaks inside a message are kept, so one row can take several lines.
QString SMSForm::ViewText() const
{
    QString text;
    for (int i = 0; i < m_view->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = m_view->topLevelItem(i);
        QStringList cells;
        for (int c = 0; c < m_view->columnCount(); ++c)
            if (!row->text(c).isEmpty())
                cells << row->text(c);
        text += cells.join(QStringLiteral("  ")) + u'\n';
    }
    return text;
}

bool SMSForm::SaveView(const QString &path, bool html)
{
    // QSaveFile writes to a temporary file and replaces the target only in commit(). If any step
    // fails, an existing file at that path keeps its old content.
    QSaveFile file(path);
    const QByteArray bytes = (html ? ViewHtml() : ViewText()).toUtf8();
    // The order matters: open, write, then commit. A short write counts as a failure too, and
    // leaving without a commit discards the temporary file.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    m_deps.Notices.Information(QStringLiteral("提示"), QStringLiteral("无法保存文件“") + path + QStringLiteral("”：") + file.errorString());
    return false;
}

void SMSForm::saveViewAs(bool html)
{
    // The proposal is title, date and extension: a title "A/B" saved as HTML gives "A_B_", the
    // date and ".Html". The replacement runs over the finished string, so it covers the title
    // whatever it holds.
    QString proposed = windowTitle() + u'_' + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
                       (html ? QStringLiteral(".Html") : QStringLiteral(".TXT"));
    // A display name may hold a slash; the proposal stays one file name.
    proposed.replace(u'/', u'_');
    const QString filter = html ? QStringLiteral("HTML 文件 (*.html *.htm)") : QStringLiteral("文本文件 (*.txt)");
    // The hook, when set, takes the place of the file dialog and gets the same proposal and
    // filter. From either one an empty path means cancel, which ends without a notice.
    const QString path = m_deps.Hooks.ChooseSaveFile
                             ? m_deps.Hooks.ChooseSaveFile(this, proposed, filter)
                             : QFileDialog::getSaveFileName(this, QStringLiteral("另存为"), proposed, filter);
    if (!path.isEmpty())
        SaveView(path, html);
}

// Prints the same page that SaveView writes as HTML. The document gets no page size of its own, so
// print() breaks the pages by the printer's layout, and that is how the page setup takes effect.
void SMSForm::PrintView(QPrinter &printer) const
{
    QTextDocument doc;
    doc.setHtml(ViewHtml());
    doc.print(&printer);
}

} // namespace zam::app::sms
