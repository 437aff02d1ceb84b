#include "app/chat/TalkingFormCommands.h"

#include "app/chat/ChatCommands.h"
#include "app/chat/ChatLogging.h"
#include "app/chat/ChatPickers.h"
#include "app/chat/MessageBlocks.h"
#include "app/chat/TalkingForm.h"
#include "app/chat/TalkingFormHost.h"
#include "base/Paths.h"
#include "controls/buttons/ZamtrelRoundBorderPanel.h"
#include "controls/richedit/ZamtrelRichEdit.h"
#include "controls/util/DesktopUtils.h"
#include "controls/web/WebBrowserWithUI.h"
#include "gfx/VclColors.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QStackedWidget>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineView>

namespace zam::app {

namespace {

QToolButton *smallButton(const QString &name, const QString &caption, const QString &hint, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

// A menu caption with the key it stands for shown at the right; the input box and the view handle the keys
// themselves, so the menus only name them.
QString withKey(const QString &caption, const char *key)
{
    return caption + QLatin1Char('\t') + QLatin1String(key);
}

QColor panelTint(TColor colour)
{
    // The window's panels in a light shade of its colour; the view and the input box stay white.
    const QColor c = TColorToQColor(colour);
    return QColor((c.red() + 3 * 255) / 4, (c.green() + 3 * 255) / 4, (c.blue() + 3 * 255) / 4);
}

QIcon swatch(TColor colour)
{
    QPixmap bitmap(16, 16);
    bitmap.fill(TColorToQColor(colour));
    QPainter p(&bitmap);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawLine(0, 0, 15, 0);
    p.drawLine(0, 0, 0, 15);
    return QIcon(bitmap);
}

// The one background picker of the program.
QPointer<TSelBackForm> &backgroundPicker()
{
    static QPointer<TSelBackForm> picker;
    return picker;
}

const QString BodyHtmlScript = QStringLiteral("var b=document.body;return b?b.innerHTML:'';");
const QString BodyTextScript = QStringLiteral("var b=document.body;return b?b.innerText:'';");

} // namespace

TTalkingFormCommands::TTalkingFormCommands(TTalkingForm &form, ITalkingFormHost &host)
    : QObject(&form)
    , m_form(form)
    , m_host(host)
{
    ITalkingFormCommands *commands = m_host.Commands();
    setObjectName(QStringLiteral("TalkingFormCommands"));
    m_uiColor = commands ? commands->UIMainColor() : TColor(clBtnFace);
    ChooseSaveFile = [this](const QString &suggested, bool) {
        const QPointer<QFileDialog> dialog = new QFileDialog(&m_form, QStringLiteral("另存为"), QString(), QString());
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->selectFile(suggested);
        const bool accepted = dialog->exec() == QDialog::Accepted;
        if (!dialog)
            return QString();
        const QString file = accepted ? dialog->selectedFiles().value(0) : QString();
        delete dialog.data();
        return file;
    };
    // Dialogs on the heap behind a guard: the window may go while one is open.
    ChooseFont = [this](const QFont &current) -> std::optional<QFont> {
        const QPointer<QFontDialog> dialog = new QFontDialog(current, &m_form);
        dialog->setWindowTitle(QStringLiteral("字体"));
        const bool accepted = dialog->exec() == QDialog::Accepted;
        if (!dialog)
            return std::nullopt;
        const QFont font = dialog->selectedFont();
        delete dialog.data();
        return accepted ? std::optional(font) : std::nullopt;
    };
    ChooseMoreColor = [this](TColor current) -> std::optional<TColor> {
        const QPointer<QColorDialog> dialog = new QColorDialog(TColorToQColor(current), &m_form);
        dialog->setWindowTitle(QStringLiteral("颜色"));
        const bool accepted = dialog->exec() == QDialog::Accepted;
        if (!dialog)
            return std::nullopt;
        const QColor c = dialog->selectedColor();
        delete dialog.data();
        return accepted && c.isValid() ? std::optional(QColorToTColor(c)) : std::nullopt;
    };
    buildActions();
    buildMenuBar();
    buildButtons();
    buildViewMenu();
    buildInputMenu();
    buildColorMenu();
    buildSideBoxes();
    m_userTimer = new QTimer(this);
    m_userTimer->setInterval(1000);
    connect(m_userTimer, &QTimer::timeout, this, [this] {
        if (!m_host.Commands() || m_form.m_isTeam || m_form.m_loginName.isEmpty()) {
            m_userTimer->stop();
            return;
        }
        if (m_host.Commands()->RequestMissingUserInformation(m_form.m_loginName)) {
            m_userTimer->stop();
            refreshCards();
        }
    });
}

TTalkingFormCommands::~TTalkingFormCommands()
{
    if (m_videoForm) {
        m_videoForm->Closed = nullptr;
        m_videoForm->deleteLater();
    }
}

QAction *TTalkingFormCommands::Action(const QString &name) const
{
    return m_actions.value(name);
}

QAction *TTalkingFormCommands::addAction(const QString &name, const QString &caption, const std::function<void()> &run,
                                         const QKeySequence &shortcut)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(name);
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WindowShortcut);
        m_form.addAction(action);
    }
    if (run)
        connect(action, &QAction::triggered, this, [run] { run(); });
    m_actions.insert(name, action);
    return action;
}

void TTalkingFormCommands::buildActions()
{
    TZamtrelRichEdit *input = m_form.m_input;
    addAction(QStringLiteral("actShowHistory"), QStringLiteral("打开消息历史记录(&H)..."), [this] { ShowHistory(); });
    addAction(QStringLiteral("actSaveAsHTMLFile"), QStringLiteral("另存为HTML文件(&T)..."),
              [this] { SaveConversation(true); });
    addAction(QStringLiteral("actSaveAsTextFile"), QStringLiteral("另存为文本文件(&S)..."),
              [this] { SaveConversation(false); });
    addAction(QStringLiteral("actPageSet"), QStringLiteral("页面设置(&U)..."), [this] { PageSetup(); });
    addAction(
        QStringLiteral("actPrint"), QStringLiteral("打印(&P)..."), [this] { Print(); },
        QKeySequence(Qt::CTRL | Qt::Key_P));
    addAction(QStringLiteral("actPreview"), QStringLiteral("打印预览(&V)..."), [this] { PrintPreview(); });
    addAction(QStringLiteral("actClose"), QStringLiteral("关闭(&C)"), [this] { m_form.close(); });
    addAction(QStringLiteral("EditUndo"), withKey(QStringLiteral("撤消(&U)"), "Ctrl+Z"), [input] { input->undo(); });
    addAction(QStringLiteral("EditCut"), withKey(QStringLiteral("剪切(&T)"), "Ctrl+X"), [input] { input->cut(); });
    addAction(QStringLiteral("EditCopy"), withKey(QStringLiteral("复制(&C)"), "Ctrl+C"), [this, input] {
        // The view's selection when the view holds the keyboard, else the input box's.
        QWebEngineView *view = m_form.m_browser->View();
        if (view && view->hasFocus() && view->hasSelection())
            view->triggerPageAction(QWebEnginePage::Copy);
        else
            input->copy();
    });
    addAction(QStringLiteral("EditPaste"), withKey(QStringLiteral("粘贴(&P)"), "Ctrl+V"), [this, input] {
        ITalkingFormFaces *faces = m_host.FaceTools();
        if (!faces || !faces->Paste(m_form))
            input->paste();
    });
    addAction(QStringLiteral("EditDelete"), withKey(QStringLiteral("删除(&Z)"), "Del"),
              [input] { input->textCursor().removeSelectedText(); });
    addAction(QStringLiteral("EditSelectAll"), withKey(QStringLiteral("全选(&A)"), "Ctrl+A"), [input] {
        input->setFocus();
        input->selectAll();
    });
    addAction(QStringLiteral("EditFontSet"), QStringLiteral("更改字体(&F)..."), [this] { ChangeFont(); });
    m_sendKeys = new QActionGroup(this);
    QAction *enter = addAction(QStringLiteral("actEnter"), QStringLiteral("按 Enter 键发送消息(&E)"),
                               [this] { SetCtrlEnterSends(false); });
    QAction *ctrlEnter = addAction(QStringLiteral("actCtrlEnter"), QStringLiteral("按 Ctrl + Enter 键发送消息(&R)"),
                                   [this] { SetCtrlEnterSends(true); });
    for (QAction *a : {enter, ctrlEnter}) {
        a->setCheckable(true);
        m_sendKeys->addAction(a);
    }
    const TChatOptions options = m_host.Options();
    (options.CtrlEnterSends ? ctrlEnter : enter)->setChecked(true);
    QAction *onTop = addAction(QStringLiteral("actAlwayOnTop"), QStringLiteral("对话窗口总在最前面(&N)"),
                               [this] { ToggleAlwaysOnTop(); });
    onTop->setCheckable(true);
    onTop->setChecked(options.AlwaysOnTop);
    QAction *hide = addAction(QStringLiteral("actCopyScreenHideForm"), QStringLiteral("截屏时隐藏当前窗口"),
                              [this] { ToggleCopyScreenHideForm(); });
    hide->setCheckable(true);
    hide->setChecked(m_host.Commands() && m_host.Commands()->CopyScreenHideForm());
    addAction(QStringLiteral("actSaveImgAs"), QStringLiteral("图片另存为(&S)..."), [this] { saveViewPicture(); });
    addAction(QStringLiteral("actAddImageToCustomFaces"), QStringLiteral("添加为自定义表情(&F)..."),
              [this] { addViewPictureToFaces(); });
    const auto main = [this](TMainCommand c) {
        return [this, c] {
            if (m_host.Commands())
                m_host.Commands()->RunMainCommand(c);
        };
    };
    addAction(QStringLiteral("actOpenRecvFileDir"), QStringLiteral("打开接收文件夹(&R)"),
              main(TMainCommand::OpenReceivedFilesFolder));
    addAction(QStringLiteral("actMsgManager"), QStringLiteral("消息管理器(&M)..."), main(TMainCommand::MessageManager));
    addAction(QStringLiteral("actCustomFacesManager"), QStringLiteral("表情管理(&E)..."),
              main(TMainCommand::CustomFacesManager));
    addAction(QStringLiteral("actSovik"), QStringLiteral("音视频设置(&V)..."), main(TMainCommand::Sovik));
    addAction(QStringLiteral("actOptions"), QStringLiteral("选项(&O)..."), main(TMainCommand::Options));
    addAction(QStringLiteral("actPersonalSet"), QStringLiteral("个人设置(&P)..."),
              main(TMainCommand::PersonalSettings));
    addAction(QStringLiteral("actHelp"), QStringLiteral("帮助(&H)"), main(TMainCommand::Help));
    addAction(QStringLiteral("actAbout"), QStringLiteral("关于(&A)..."), main(TMainCommand::About));
}

void TTalkingFormCommands::buildMenuBar()
{
    m_menuBar = new QMenuBar(&m_form);
    m_menuBar->setObjectName(QStringLiteral("ActionMainMenuBar"));
    m_menuBar->setNativeMenuBar(false);
    const auto fill = [this](const QString &title, const QStringList &names) {
        QMenu *menu = m_menuBar->addMenu(title);
        menu->setObjectName(title);
        for (const QString &name : names) {
            if (name.isEmpty())
                menu->addSeparator();
            else
                menu->addAction(Action(name));
        }
    };
    fill(QStringLiteral("文件(&F)"), {QStringLiteral("actShowHistory"),
                                      QStringLiteral("actOpenRecvFileDir"),
                                      {},
                                      QStringLiteral("actSaveAsHTMLFile"),
                                      QStringLiteral("actSaveAsTextFile"),
                                      {},
                                      QStringLiteral("actPageSet"),
                                      QStringLiteral("actPrint"),
                                      QStringLiteral("actPreview"),
                                      {},
                                      QStringLiteral("actClose")});
    fill(QStringLiteral("编辑(&E)"), {QStringLiteral("EditUndo"),
                                      {},
                                      QStringLiteral("EditCut"),
                                      QStringLiteral("EditCopy"),
                                      QStringLiteral("EditPaste"),
                                      QStringLiteral("EditDelete"),
                                      {},
                                      QStringLiteral("EditSelectAll"),
                                      {},
                                      QStringLiteral("EditFontSet"),
                                      {},
                                      QStringLiteral("actEnter"),
                                      QStringLiteral("actCtrlEnter")});
    fill(QStringLiteral("工具(&T)"), {QStringLiteral("actAlwayOnTop"),
                                      QStringLiteral("actCopyScreenHideForm"),
                                      {},
                                      QStringLiteral("actMsgManager"),
                                      QStringLiteral("actCustomFacesManager"),
                                      QStringLiteral("actSovik"),
                                      {},
                                      QStringLiteral("actOptions")});
    fill(QStringLiteral("帮助(&H)"), {QStringLiteral("actHelp"), {}, QStringLiteral("actAbout")});
    if (auto *outer = qobject_cast<QBoxLayout *>(m_form.layout()))
        outer->insertWidget(0, m_menuBar);
}

void TTalkingFormCommands::buildButtons()
{
    auto *inputer = m_form.findChild<QFrame *>(QStringLiteral("pnlInputer"));
    auto *layout = inputer ? qobject_cast<QBoxLayout *>(inputer->layout()) : nullptr;
    if (!layout)
        return;
    auto *row = new QWidget(inputer);
    row->setObjectName(QStringLiteral("pnlInputerButtons"));
    auto *buttons = new QHBoxLayout(row);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(2);
    auto *font = smallButton(QStringLiteral("spbFont"), QStringLiteral("字体"), QStringLiteral("更改字体设置"), row);
    m_backgroundButton =
        smallButton(QStringLiteral("spbBackground"), QStringLiteral("场景"), QStringLiteral("更改场景"), row);
    m_colorButton =
        smallButton(QStringLiteral("spbSelUIColor"), QStringLiteral("配色"), QStringLiteral("更改窗口配色方案"), row);
    auto *shake = smallButton(QStringLiteral("spbShakeWindow"), QStringLiteral("闪屏"),
                              QStringLiteral("给对方发送一个闪屏"), row);
    auto *history =
        smallButton(QStringLiteral("spbHistroyMessage"), QStringLiteral("消息记录"), QStringLiteral("消息记录"), row);
    for (QToolButton *b : {font, m_backgroundButton, m_colorButton, shake})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(history);
    shake->setVisible(!m_form.m_isTeam);
    layout->insertWidget(0, row);
    connect(font, &QToolButton::clicked, this, [this] { ChangeFont(); });
    connect(m_backgroundButton, &QToolButton::clicked, this, [this] { ShowBackgroundPicker(); });
    connect(m_colorButton, &QToolButton::clicked, this,
            [this] { m_colorMenu->popup(m_colorButton->mapToGlobal(QPoint(0, m_colorButton->height()))); });
    connect(shake, &QToolButton::clicked, this, [this] { SendShake(); });
    connect(history, &QToolButton::clicked, this, [this] { ShowHistory(); });
    m_form.installEventFilter(this);
    // The destination line opens the contact's or the team's information.
    m_form.m_dest->installEventFilter(this);
}

bool TTalkingFormCommands::eventFilter(QObject *watched, QEvent *event)
{
    // Where the buttons stand once the window is shown: the log tells the end-to-end runs where to click.
    if (watched == &m_form && event->type() == QEvent::Show) {
        QTimer::singleShot(0, this, [this] {
            QStringList places;
            for (QToolButton *b : m_form.findChildren<QToolButton *>())
                if (b->objectName().startsWith(QLatin1String("spb")) && b->isVisible())
                    places << QStringLiteral("%1 %2,%3")
                                  .arg(b->objectName())
                                  .arg(b->mapToGlobal(b->rect().center()).x())
                                  .arg(b->mapToGlobal(b->rect().center()).y());
            qCDebug(lcChat).noquote() << "chat buttons:" << places.join(QStringLiteral("; "));
        });
    }
    if (watched == m_form.m_dest) {
        QLabel *dest = m_form.m_dest;
        QFont font = dest->font();
        switch (event->type()) {
        case QEvent::Enter:
            dest->setCursor(Qt::PointingHandCursor);
            font.setUnderline(true);
            dest->setFont(font);
            break;
        case QEvent::Leave:
            dest->unsetCursor();
            font.setUnderline(false);
            dest->setFont(font);
            break;
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                dest->setContentsMargins(1, 1, 0, 0);
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
                dest->setContentsMargins(0, 0, 0, 0);
                if (dest->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint()))
                    ShowDetails();
            }
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void TTalkingFormCommands::ShowDetails()
{
    ITalkingFormCommands *commands = m_host.Commands();
    if (!commands)
        return;
    if (m_form.m_isTeam) {
        if (!m_form.m_teamId.isEmpty())
            commands->ShowTeamOptions(m_form.m_teamId);
    } else if (!m_form.m_loginName.isEmpty()) {
        commands->ShowUserInformation(m_form.m_loginName);
    }
}

void TTalkingFormCommands::buildViewMenu()
{
    m_viewMenu = new QMenu(&m_form);
    m_viewMenu->setObjectName(QStringLiteral("ppForWebBrowser"));
    m_viewMenu->addAction(Action(QStringLiteral("actSaveImgAs")));
    m_viewMenu->addAction(Action(QStringLiteral("actAddImageToCustomFaces")));
    m_viewMenu->addSeparator();
    QAction *copy = m_viewMenu->addAction(QStringLiteral("复制(&C)"), this, [this] { copyFromView(); });
    copy->setObjectName(QStringLiteral("miCopyFromIE"));
    QAction *all = m_viewMenu->addAction(QStringLiteral("全选(&A)"), this, [this] {
        if (QWebEngineView *view = m_form.m_browser->View())
            view->triggerPageAction(QWebEnginePage::SelectAll);
    });
    all->setObjectName(QStringLiteral("miSelAllFromIE"));
    m_viewMenu->addSeparator();
    QAction *memo = m_viewMenu->addAction(QStringLiteral("添加至备忘录(&B)..."), this, [this] {
        QWebEngineView *view = m_form.m_browser->View();
        const QString text = view ? view->selectedText() : QString();
        if (text.isEmpty())
            return;
        try {
            m_host.ExecuteDBProcedure(m_form.m_client, QStringLiteral("RB_AddTempRemark"), text);
        } catch (const std::exception &e) {
            inform(QString::fromUtf8(e.what()));
        }
    });
    memo->setObjectName(QStringLiteral("miSaveToWeb"));
    QAction *order = m_viewMenu->addAction(QStringLiteral("添加至工单"), this, [this] { copyFromView(); });
    order->setObjectName(QStringLiteral("miAddWorkOrder"));
    for (QAction *a : {copy, all, memo, order})
        m_actions.insert(a->objectName(), a);
    if (QWebEngineView *view = m_form.m_browser->View()) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) { popupViewMenu(pos); });
    }
}

void TTalkingFormCommands::buildInputMenu()
{
    m_inputMenu = new QMenu(&m_form);
    m_inputMenu->setObjectName(QStringLiteral("ppForInputer"));
    for (const char *name : {"EditCut", "EditCopy", "EditPaste", "EditDelete", "", "EditSelectAll", "", "EditFontSet",
                             "", "actEnter", "actCtrlEnter"}) {
        if (*name)
            m_inputMenu->addAction(Action(QLatin1String(name)));
        else
            m_inputMenu->addSeparator();
    }
    TZamtrelRichEdit *input = m_form.m_input;
    input->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(input, &QWidget::customContextMenuRequested, this, [this, input](const QPoint &pos) {
        const bool selected = input->textCursor().hasSelection();
        Action(QStringLiteral("EditCut"))->setEnabled(selected);
        Action(QStringLiteral("EditCopy"))->setEnabled(selected);
        Action(QStringLiteral("EditDelete"))->setEnabled(selected);
        m_inputMenu->popup(input->viewport()->mapToGlobal(pos));
        // The menu bar's entries act whatever the selection.
        connect(
            m_inputMenu, &QMenu::aboutToHide, this,
            [this] {
                for (const char *name : {"EditCut", "EditCopy", "EditDelete"})
                    Action(QLatin1String(name))->setEnabled(true);
            },
            Qt::SingleShotConnection);
    });
}

void TTalkingFormCommands::PrepareViewMenu(const QString &picture, bool canCopy)
{
    // A built-in face is one of ours already: it is neither saved nor added.
    const bool ownFace =
        !picture.isEmpty() && QFileInfo(picture).absoluteFilePath().startsWith(
                                  QFileInfo(paths::assetPath(QStringLiteral("Faces"))).absoluteFilePath());
    m_clickedPicture = ownFace ? QString() : picture;
    const bool onPicture = !m_clickedPicture.isEmpty();
    for (const char *name : {"actSaveImgAs", "actAddImageToCustomFaces"}) {
        Action(QLatin1String(name))->setVisible(onPicture);
        Action(QLatin1String(name))->setEnabled(onPicture);
    }
    Action(QStringLiteral("miCopyFromIE"))->setEnabled(canCopy || onPicture);
    Action(QStringLiteral("miSaveToWeb"))->setEnabled(canCopy);
    Action(QStringLiteral("miAddWorkOrder"))->setEnabled(canCopy || onPicture);
}

void TTalkingFormCommands::popupViewMenu(const QPoint &pos)
{
    QWebEngineView *view = m_form.m_browser->View();
    QString picture;
    if (QWebEngineContextMenuRequest *request = view->lastContextMenuRequest();
        request && request->mediaType() == QWebEngineContextMenuRequest::MediaTypeImage &&
        request->mediaUrl().isLocalFile())
        picture = request->mediaUrl().toLocalFile();
    PrepareViewMenu(picture, view->hasSelection());
    m_viewMenu->popup(view->mapToGlobal(pos));
}

void TTalkingFormCommands::copyFromView()
{
    if (!m_clickedPicture.isEmpty()) {
        // The picture itself, as an img element referring to its file; no plain text.
        auto *data = new QMimeData;
        data->setHtml(QStringLiteral("<img src=\"%1\">")
                          .arg(QString::fromLatin1(QUrl::fromLocalFile(m_clickedPicture).toEncoded()).toHtmlEscaped()));
        QGuiApplication::clipboard()->setMimeData(data);
        return;
    }
    if (QWebEngineView *view = m_form.m_browser->View())
        view->triggerPageAction(QWebEnginePage::Copy);
}

void TTalkingFormCommands::saveViewPicture()
{
    if (m_clickedPicture.isEmpty())
        return;
    const QString source = m_clickedPicture;
    const QPointer<TTalkingFormCommands> self(this);
    const QString target = ChooseSaveFile ? ChooseSaveFile(QFileInfo(source).fileName(), false) : QString();
    if (!self || target.isEmpty())
        return;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        inform(QStringLiteral("无法读取图片 %1").arg(source));
        return;
    }
    if (const auto error = WriteWholeFile(target, in.readAll()))
        inform(*error);
}

void TTalkingFormCommands::addViewPictureToFaces()
{
    if (m_clickedPicture.isEmpty())
        return;
    // Named after the file, the shortcut the name's first 8 characters.
    const QString name = QFileInfo(m_clickedPicture).completeBaseName();
    ITalkingFormCommands *commands = m_host.Commands();
    if (!commands || !commands->AddPictureToFaces(m_clickedPicture, name, name.left(8)))
        qCInfo(lcChat) << "no face dialog to add" << m_clickedPicture;
}

void TTalkingFormCommands::inform(const QString &text)
{
    m_host.Inform(&m_form, HintCaption, text);
}

// --- File commands ---

void TTalkingFormCommands::SaveConversation(bool html)
{
    const QString caption = m_form.windowTitle();
    const QString suggested = ConversationFileName(caption, QDate::currentDate(), html);
    const QPointer<TTalkingFormCommands> self(this);
    const QString file = ChooseSaveFile ? ChooseSaveFile(suggested, html) : QString();
    if (!self || file.isEmpty())
        return;
    const QUrl base = m_form.m_browser->url();
    m_form.m_browser->RunWithArguments(
        html ? BodyHtmlScript : BodyTextScript, {}, [self, file, html, caption, base](const QVariant &content) {
            if (!self)
                return;
            const QString text = content.toString();
            const QByteArray bytes = html ? ConversationHtmlFile(caption, text, base.isLocalFile() ? base : QUrl())
                                          : ConversationTextFile(text);
            const std::optional<QString> error = WriteWholeFile(file, bytes);
            qCInfo(lcChat) << "conversation saved as" << (html ? "HTML" : "text") << file << (error ? *error : "ok");
            if (error)
                self->inform(*error);
            if (self && self->Saved)
                self->Saved(file, error);
        });
}

// The dialogs below run nested loops and belong to the window, which may go while they are open (all windows close
// at logout): each is made on the heap and held by a guard, and the printer is shared with the running command.
std::shared_ptr<QPrinter> TTalkingFormCommands::printer()
{
    if (!m_printer)
        m_printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    return m_printer;
}

void TTalkingFormCommands::PageSetup()
{
    const std::shared_ptr<QPrinter> keep = printer();
    const QPointer<QPageSetupDialog> dialog = new QPageSetupDialog(keep.get(), &m_form);
    dialog->exec();
    delete dialog.data();
}

void TTalkingFormCommands::Print()
{
    const QPointer<TTalkingFormCommands> self(this);
    const QUrl base = m_form.m_browser->url();
    m_form.m_browser->RunWithArguments(BodyHtmlScript, {}, [self, base](const QVariant &content) {
        if (!self)
            return;
        const std::shared_ptr<QPrinter> printer = self->printer();
        const QPointer<QPrintDialog> dialog = new QPrintDialog(printer.get(), &self->m_form);
        const bool accepted = dialog->exec() == QDialog::Accepted;
        delete dialog.data();
        if (!accepted || !self)
            return;
        QTextDocument document;
        document.setBaseUrl(base);
        document.setHtml(content.toString());
        document.print(printer.get());
    });
}

void TTalkingFormCommands::PrintPreview()
{
    const QPointer<TTalkingFormCommands> self(this);
    const QUrl base = m_form.m_browser->url();
    m_form.m_browser->RunWithArguments(BodyHtmlScript, {}, [self, base](const QVariant &content) {
        if (!self)
            return;
        const auto document = std::make_shared<QTextDocument>();
        document->setBaseUrl(base);
        document->setHtml(content.toString());
        const std::shared_ptr<QPrinter> printer = self->printer();
        const QPointer<QPrintPreviewDialog> dialog = new QPrintPreviewDialog(printer.get(), &self->m_form);
        dialog->setObjectName(QStringLiteral("PrintPreview"));
        dialog->setWindowTitle(QStringLiteral("打印预览"));
        QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, dialog,
                         [document](QPrinter *target) { document->print(target); });
        qCInfo(lcChat) << "print preview shown";
        if (self->RunPreview)
            self->RunPreview(dialog);
        else
            dialog->exec();
        delete dialog.data();
    });
}

void TTalkingFormCommands::ChangeFont()
{
    const QPointer<TTalkingFormCommands> self(this);
    const std::optional<QFont> font = ChooseFont ? ChooseFont(m_form.m_input->font()) : std::nullopt;
    if (!self || !font)
        return;
    m_form.m_input->setFont(*font);
    const QString text = m_form.inputFontText();
    qCInfo(lcChat) << "input font set to" << text;
    if (m_host.Commands())
        m_host.Commands()->SetInputFont(text);
}

void TTalkingFormCommands::ShowHistory()
{
    const QString id = m_form.m_isTeam ? m_form.m_teamId : m_form.m_loginName;
    if (id.isEmpty() || !m_host.Commands())
        return;
    m_host.Commands()->ShowHistory(m_form.m_isTeam, id);
}

void TTalkingFormCommands::SetCtrlEnterSends(bool on)
{
    Action(on ? QStringLiteral("actCtrlEnter") : QStringLiteral("actEnter"))->setChecked(true);
    if (m_host.Commands())
        m_host.Commands()->SetCtrlEnterSends(on);
}

void TTalkingFormCommands::ToggleAlwaysOnTop()
{
    const bool on = Action(QStringLiteral("actAlwayOnTop"))->isChecked();
    if (m_host.Commands())
        m_host.Commands()->SetAlwaysOnTop(on);
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (qsizetype i = windows.size() - 1; i >= 0; --i) {
        auto *form = qobject_cast<TTalkingForm *>(windows.at(i));
        if (!form || !form->m_commandsUi)
            continue;
        form->m_commandsUi->Action(QStringLiteral("actAlwayOnTop"))->setChecked(on);
        if (form->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on)
            continue;
        const bool visible = form->isVisible();
        form->setWindowFlag(Qt::WindowStaysOnTopHint, on);
        // Changing the flag hides the window; it comes back where it was.
        if (visible)
            form->show();
    }
}

void TTalkingFormCommands::ToggleCopyScreenHideForm()
{
    if (m_host.Commands())
        m_host.Commands()->SetCopyScreenHideForm(Action(QStringLiteral("actCopyScreenHideForm"))->isChecked());
}

// --- Colour ---

void TTalkingFormCommands::buildColorMenu()
{
    m_colorMenu = new QMenu(&m_form);
    m_colorMenu->setObjectName(QStringLiteral("ppColors"));
    m_colorMenu->addSeparator()->setObjectName(QStringLiteral("MenuItem18"));
    QAction *more = m_colorMenu->addAction(QStringLiteral("更多颜色(&O)..."), this, [this] {
        const QPointer<TTalkingFormCommands> self(this);
        const std::optional<TColor> colour = ChooseMoreColor ? ChooseMoreColor(m_uiColor) : std::nullopt;
        if (self && colour)
            ChooseColor(*colour);
    });
    more->setObjectName(QStringLiteral("miMoreColors"));
    connect(m_colorMenu, &QMenu::aboutToShow, this, [this] { fillColorMenu(); });
}

void TTalkingFormCommands::fillColorMenu()
{
    const QList<QAction *> items = m_colorMenu->actions();
    for (qsizetype i = 0; i + 2 < items.size(); ++i) {
        m_colorMenu->removeAction(items.at(i));
        items.at(i)->deleteLater();
    }
    QList<unsigned int> custom;
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        custom << QColorToTColor(QColorDialog::customColor(i));
    QAction *first = m_colorMenu->actions().value(0);
    for (const TColourMenuEntry &entry : ColourMenuEntries(custom, m_uiColor)) {
        auto *item = new QAction(QStringLiteral("颜色%1").arg(entry.Index), m_colorMenu);
        item->setObjectName(QStringLiteral("Color%1").arg(entry.Index));
        item->setData(entry.Color);
        item->setEnabled(!entry.Current);
        item->setCheckable(entry.Current);
        item->setChecked(entry.Current);
        if (!entry.Current)
            item->setIcon(swatch(TColor(entry.Color)));
        const TColor colour = TColor(entry.Color);
        connect(item, &QAction::triggered, this, [this, colour] { ChooseColor(colour); });
        m_colorMenu->insertAction(first, item);
    }
}

void TTalkingFormCommands::applyColor(TColor colour)
{
    // -1: the user chose no colour; the window keeps its skin's own look, as the main window does.
    if (int(colour) == -1)
        return;
    m_form.ChangeSkinColor(colour);
    QPalette palette = m_form.palette();
    palette.setColor(QPalette::Window, panelTint(colour));
    palette.setColor(QPalette::Button, panelTint(colour));
    m_form.setPalette(palette);
    m_form.setAutoFillBackground(true);
    // The input box and the view keep their white page.
    QPalette white = m_form.m_input->palette();
    white.setColor(QPalette::Base, Qt::white);
    m_form.m_input->setPalette(white);
    if (m_videoForm)
        m_videoForm->ChangeSkinColor(colour);
    for (TZamtrelUserCard *card : {m_yourCard, m_myCard})
        if (card)
            card->ChangeSkinColor(colour);
    m_form.update();
}

void TTalkingFormCommands::ChooseColor(TColor colour)
{
    applyColor(colour);
    m_uiColor = colour;
    SaveWindowColor();
}

void TTalkingFormCommands::MainColorChanged(TColor colour)
{
    if (m_hasOwnColor)
        return;
    m_uiColor = colour;
    applyColor(colour);
}

void TTalkingFormCommands::LoadWindowColor()
{
    const TColor main = m_host.Commands() ? m_host.Commands()->UIMainColor() : m_uiColor;
    m_uiColor = main;
    m_hasOwnColor = false;
    if (m_host.Commands()) {
        const QString key = ChatSettingKey(m_form.m_isTeam, m_form.m_isTeam ? m_form.m_teamId : m_form.m_loginName);
        if (const auto value =
                ReadChatSetting(m_host.Commands()->UserFolder(), WindowColorsFile, key, WindowColorAttribute)) {
            bool ok = false;
            const qlonglong number = value->trimmed().toLongLong(&ok);
            if (ok && number >= 0 && number <= 0xFFFFFF) {
                m_uiColor = TColor(number);
                m_hasOwnColor = m_uiColor != main;
                qCInfo(lcChat) << "window colour" << number << "read for" << key;
            }
        }
    }
    applyColor(m_uiColor);
}

void TTalkingFormCommands::SaveWindowColor()
{
    if (!m_host.Commands())
        return;
    const QString key = ChatSettingKey(m_form.m_isTeam, m_form.m_isTeam ? m_form.m_teamId : m_form.m_loginName);
    const QString folder = m_host.Commands()->UserFolder();
    if (!folder.isEmpty())
        if (const auto error = WriteChatSetting(folder, WindowColorsFile, key, WindowColorAttribute,
                                                QString::number(qlonglong(m_uiColor))))
            inform(*error);
    m_hasOwnColor = m_uiColor != m_host.Commands()->UIMainColor();
    qCInfo(lcChat) << "window colour" << qlonglong(m_uiColor) << "saved for" << key;
}

// --- Background ---

void TTalkingFormCommands::applyBackground()
{
    m_form.m_view->SetBodyStyle(ChatBodyStyle(QColor(0xCD, 0xCD, 0xCD), m_background));
}

void TTalkingFormCommands::LoadBackgroundImage()
{
    m_background.clear();
    if (!m_host.Commands())
        return;
    const QString key = ChatSettingKey(m_form.m_isTeam, m_form.m_isTeam ? m_form.m_teamId : m_form.m_loginName);
    const auto value =
        ReadChatSetting(m_host.Commands()->UserFolder(), BackgroundImagesFile, key, BackgroundImageAttribute);
    if (!value)
        return;
    // A picture deleted since is dropped: no background.
    if (!value->isEmpty() && QFileInfo(*value).isFile())
        m_background = *value;
    qCInfo(lcChat) << "chat background" << m_background << "read for" << key;
    applyBackground();
}

void TTalkingFormCommands::SetBackgroundImage(const QString &file)
{
    m_background = file;
    applyBackground();
    if (!m_host.Commands())
        return;
    const QString key = ChatSettingKey(m_form.m_isTeam, m_form.m_isTeam ? m_form.m_teamId : m_form.m_loginName);
    const QString folder = m_host.Commands()->UserFolder();
    if (!folder.isEmpty())
        if (const auto error = WriteChatSetting(folder, BackgroundImagesFile, key, BackgroundImageAttribute, file))
            inform(*error);
    qCInfo(lcChat) << "chat background" << file << "saved for" << key;
}

void TTalkingFormCommands::ShowBackgroundPicker()
{
    QPointer<TSelBackForm> &picker = backgroundPicker();
    if (!picker)
        picker = new TSelBackForm(m_uiColor);
    const QPointer<TTalkingFormCommands> self(this);
    picker->Picked = [self](const QString &file) {
        if (!self)
            return;
        self->SetBackgroundImage(file);
        self->m_form.m_input->setFocus();
    };
    const QScreen *screen = m_backgroundButton->screen();
    const int screenWidth = screen ? screen->geometry().width() : 1024;
    const QPoint p = m_backgroundButton->mapToGlobal(QPoint(0, m_backgroundButton->height()));
    picker->move(PickerPosition(p, m_backgroundButton->size(), picker->size(), screenWidth));
    picker->show();
    qCDebug(lcChat).noquote() << QStringLiteral("background picker at %1,%2").arg(picker->x()).arg(picker->y());
}

// --- Shake ---

void TTalkingFormCommands::SendShake()
{
    if (m_form.m_isTeam)
        return;
    const qint64 now = m_host.NowMs();
    const auto user = m_host.User(m_form.m_client, m_form.m_loginName);
    switch (CheckShake(now, m_lastShakeMs, user ? std::optional(user->State) : std::nullopt)) {
    case TShakeRefusal::TooOften:
        inform(ShakeTooOftenText);
        return;
    case TShakeRefusal::Offline:
        inform(ShakeOfflineText);
        return;
    case TShakeRefusal::NoContact:
        return;
    case TShakeRefusal::None:
        break;
    }
    if (m_host.Commands()) {
        try {
            m_host.Commands()->SendShake(m_form.m_loginName);
        } catch (const std::exception &e) {
            inform(QString::fromUtf8(e.what()));
            return;
        }
    }
    m_lastShakeMs = now;
    qCInfo(lcChat) << "shake sent to" << m_form.m_loginName;
    ShakeWindow(true);
}

void TTalkingFormCommands::ShakeWindow(bool sent)
{
    const auto user = m_host.User(m_form.m_client, m_form.m_loginName);
    QString name = m_form.m_loginName;
    if (user)
        name = user->Caption.trimmed().isEmpty() ? user->LoginName : user->Caption;
    m_form.m_view->AppendHtml(
        ShakeNoticeHtml(name, sent, paths::assetPath(QStringLiteral("Images/Info.gif")), m_host.Options().AllowUrl));
    ++m_form.m_blocks;
    PlaySoundFile(paths::assetPath(QStringLiteral("Sound/nudge.wav")));
    // Two trembles 450 ms apart, 20 ms a step; the window ends where it stood.
    if (m_form.property("zamShaking").toBool())
        return;
    m_form.setProperty("zamShaking", true);
    const QPoint origin = m_form.pos();
    qCInfo(lcChat) << "the window trembles" << (sent ? "after a shake sent" : "at a shake received");
    QList<int> steps = ShakeOffsets();
    const int pause = int(steps.size());
    steps += ShakeOffsets();
    auto *timer = new QTimer(this);
    timer->setInterval(20);
    const QPointer<TTalkingForm> form(&m_form);
    connect(timer, &QTimer::timeout, this, [this, timer, origin, steps, pause, form, step = 0]() mutable {
        if (!form)
            return;
        if (step >= steps.size()) {
            form->move(origin);
            form->setProperty("zamShaking", false);
            timer->deleteLater();
            return;
        }
        if (step == pause && timer->interval() == 20) {
            form->move(origin);
            timer->setInterval(450);
            return;
        }
        timer->setInterval(20);
        const QPoint at = origin + QPoint(steps.at(step), 0);
        form->move(at);
        if (OnShakeStep)
            OnShakeStep(at);
        ++step;
    });
    timer->start();
}

// --- Side boxes ---

void TTalkingFormCommands::buildSideBoxes()
{
    m_sidePanel = m_form.m_sidePanel;
    if (m_form.m_isTeam || !m_sidePanel)
        return;
    auto *side = qobject_cast<QBoxLayout *>(m_sidePanel->layout());
    if (!side)
        return;
    const auto box = [this](const QString &name, QStackedWidget *&pages, QToolButton *&options) {
        auto *frame = new TZamtrelRoundBorderPanel(m_sidePanel);
        frame->setObjectName(name);
        frame->SetRoundValue(14);
        frame->SetBorderColor(TColor(0xA06B4F));
        frame->SetBackColor(TColor(0xFAF1EB));
        auto *layout = new QVBoxLayout(frame);
        layout->setContentsMargins(4, 4, 4, 2);
        layout->setSpacing(0);
        pages = new QStackedWidget(frame);
        layout->addWidget(pages, 1);
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        options = new QToolButton(frame);
        options->setText(QStringLiteral("▾"));
        options->setToolTip(QStringLiteral("选项"));
        options->setAutoRaise(true);
        options->setFixedSize(18, 14);
        row->addWidget(options);
        layout->addLayout(row);
        return frame;
    };
    const auto centred = [](QWidget *child, QWidget *parent) {
        auto *page = new QWidget(parent);
        auto *l = new QVBoxLayout(page);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(child, 0, Qt::AlignHCenter | Qt::AlignTop);
        l->addStretch(1);
        return page;
    };

    QToolButton *yourOptions = nullptr;
    m_yourBox = box(QStringLiteral("rndYourInfo"), m_yourPages, yourOptions);
    m_yourPages->setObjectName(QStringLiteral("pgcYourInfo"));
    m_yourPages->addWidget(centred(m_form.m_head, m_yourPages));
    m_yourCard = new TZamtrelUserCard(m_yourPages);
    m_yourCard->setObjectName(QStringLiteral("cardYour"));
    m_yourPages->addWidget(m_yourCard);
    m_yourVideo = new QLabel(m_yourPages);
    m_yourVideo->setObjectName(QStringLiteral("ImgYourVideo"));
    m_yourVideo->setFixedSize(160, 120);
    m_yourVideo->setScaledContents(true);
    m_yourPages->addWidget(centred(m_yourVideo, m_yourPages));

    QToolButton *myOptions = nullptr;
    m_myBox = box(QStringLiteral("rndMyInfo"), m_myPages, myOptions);
    m_myPages->setObjectName(QStringLiteral("pgcMyInfo"));
    m_myHead = new QLabel(m_myPages);
    m_myHead->setObjectName(QStringLiteral("ImgHeadForMyInfo"));
    m_myHead->setFixedSize(96, 96);
    m_myHead->setScaledContents(true);
    m_myPages->addWidget(centred(m_myHead, m_myPages));
    m_myCard = new TZamtrelUserCard(m_myPages);
    m_myCard->setObjectName(QStringLiteral("cardMine"));
    m_myPages->addWidget(m_myCard);
    m_myVideo = new QLabel(m_myPages);
    m_myVideo->setObjectName(QStringLiteral("ImgMyVideo"));
    m_myVideo->setFixedSize(160, 120);
    m_myVideo->setScaledContents(true);
    m_myPages->addWidget(centred(m_myVideo, m_myPages));

    // The contact's box fills the panel down to the own box at the bottom.
    for (int i = side->count() - 1; i >= 0; --i)
        if (side->itemAt(i)->spacerItem())
            delete side->takeAt(i);
    side->insertWidget(0, m_yourBox, 1);
    side->addWidget(m_myBox);

    m_yourMenu = new QMenu(&m_form);
    m_yourMenu->setObjectName(QStringLiteral("ppYourOptions"));
    auto *yourGroup = new QActionGroup(this);
    const auto pageItem = [this](QMenu *menu, QActionGroup *group, const QString &name, const QString &caption,
                                 std::function<void()> run) {
        QAction *a = menu->addAction(caption, this, std::move(run));
        a->setObjectName(name);
        a->setCheckable(true);
        group->addAction(a);
        m_actions.insert(name, a);
        return a;
    };
    pageItem(m_yourMenu, yourGroup, QStringLiteral("miShowYourHeadImage"), QStringLiteral("查看显示图片(&P)"),
             [this] { ShowYourPage(0); });
    pageItem(m_yourMenu, yourGroup, QStringLiteral("miShowYourCard"), QStringLiteral("查看名片(&C)"), [this] {
        ShowYourPage(1);
    })->setChecked(true);
    pageItem(m_yourMenu, yourGroup, QStringLiteral("miShowYourVideo"), QStringLiteral("查看视频(&V)"), [this] {
        ShowYourPage(2);
    })->setVisible(false);
    m_showVideoForm = m_yourMenu->addAction(QStringLiteral("浮动视频窗口(&F)"), this, [this] { ToggleVideoForm(); });
    m_showVideoForm->setObjectName(QStringLiteral("miShowVideoForm"));
    m_showVideoForm->setCheckable(true);
    m_showVideoForm->setVisible(false);
    m_actions.insert(m_showVideoForm->objectName(), m_showVideoForm);
    m_yourMenu->addSeparator();
    QAction *details = m_yourMenu->addAction(QStringLiteral("查看资料(&D)..."), this, [this] {
        if (m_host.Commands())
            m_host.Commands()->ShowUserInformation(m_form.m_loginName);
    });
    details->setObjectName(QStringLiteral("miSeeYourDetailInformation"));
    m_actions.insert(details->objectName(), details);

    m_myMenu = new QMenu(&m_form);
    m_myMenu->setObjectName(QStringLiteral("ppMyOptions"));
    m_myMenu->addAction(Action(QStringLiteral("actPersonalSet")));
    m_myMenu->addSeparator();
    auto *myGroup = new QActionGroup(this);
    pageItem(m_myMenu, myGroup, QStringLiteral("miShowMyHeadImage"), QStringLiteral("我的显示图片(&P)"), [this] {
        ShowMyPage(0);
    })->setChecked(true);
    pageItem(m_myMenu, myGroup, QStringLiteral("miShowMyCard"), QStringLiteral("我的名片(&C)"),
             [this] { ShowMyPage(1); });
    pageItem(m_myMenu, myGroup, QStringLiteral("miShowMyVideo"), QStringLiteral("我的视频(&V)"), [this] {
        ShowMyPage(2);
    })->setVisible(false);

    // The own states of the main window head the own menu, as they stand when it opens.
    connect(m_myMenu, &QMenu::aboutToShow, this, [this] {
        // The main window owns its actions; one gone meanwhile has left this menu by itself.
        for (const QPointer<QAction> &a : std::exchange(m_stateItems, {}))
            if (a)
                m_myMenu->removeAction(a);
        QMenu *states = m_host.Commands() ? m_host.Commands()->OwnStateMenu() : nullptr;
        if (!states)
            return;
        if (!m_stateSeparator) {
            m_stateSeparator = new QAction(m_myMenu);
            m_stateSeparator->setSeparator(true);
        }
        QList<QAction *> items = states->actions();
        items << m_stateSeparator;
        m_myMenu->insertActions(m_myMenu->actions().value(0), items);
        for (QAction *a : items)
            m_stateItems << a;
    });
    connect(yourOptions, &QToolButton::clicked, this,
            [this, yourOptions] { m_yourMenu->popup(yourOptions->mapToGlobal(QPoint(0, yourOptions->height() + 1))); });
    connect(myOptions, &QToolButton::clicked, this,
            [this, myOptions] { m_myMenu->popup(myOptions->mapToGlobal(QPoint(0, myOptions->height() + 1))); });
    ShowYourPage(1);
    ShowMyPage(0);
}

int TTalkingFormCommands::YourPage() const
{
    return m_yourPages ? m_yourPages->currentIndex() : -1;
}

int TTalkingFormCommands::MyPage() const
{
    return m_myPages ? m_myPages->currentIndex() : -1;
}

void TTalkingFormCommands::ShowYourPage(int page)
{
    if (!m_yourPages)
        return;
    static const char *items[] = {"miShowYourHeadImage", "miShowYourCard", "miShowYourVideo"};
    m_yourPages->setCurrentIndex(page);
    Action(QLatin1String(items[page]))->setChecked(true);
    m_yourNeed = page == 0 ? 114 : page == 1 ? 200 : 180;
    if (page == 1)
        refreshCards();
    updateSideWidth();
}

void TTalkingFormCommands::ShowMyPage(int page)
{
    if (!m_myPages)
        return;
    static const char *items[] = {"miShowMyHeadImage", "miShowMyCard", "miShowMyVideo"};
    m_myPages->setCurrentIndex(page);
    Action(QLatin1String(items[page]))->setChecked(true);
    m_myNeed = page == 0 ? 114 : page == 1 ? 200 : 180;
    m_myBox->setFixedHeight(page == 0 ? 130 : page == 1 ? 152 : 156);
    if (page == 1)
        refreshCards();
    updateSideWidth();
}

void TTalkingFormCommands::updateSideWidth()
{
    // Wide enough for the wider of the two pages shown.
    m_sidePanel->setFixedWidth(std::max(m_yourNeed, m_myNeed));
}

void TTalkingFormCommands::refreshCards()
{
    if (m_form.m_isTeam || !m_yourCard)
        return;
    const std::optional<TUserCardInfo> your =
        m_host.Commands() ? m_host.Commands()->UserCard(m_form.m_loginName) : std::nullopt;
    m_yourCard->SetUser(your);
    const QString own = m_form.m_ownerLogin;
    m_myCard->SetUser(m_host.Commands() && !own.isEmpty() ? m_host.Commands()->UserCard(own) : std::nullopt);
    QString head = m_host.HeadImageFile(m_form.m_client, own);
    for (const char *fallback : {"Images/Small/DefaultHeadImage_96.bmp", "Images/Small/DefaultHeadImage_48.bmp"})
        if (head.isEmpty() || !QFileInfo(head).isFile())
            head = paths::assetPath(QLatin1String(fallback));
    m_myHead->setPixmap(QPixmap(head));
}

void TTalkingFormCommands::Bound()
{
    if (!m_form.m_isTeam && m_yourBox) {
        // The card and the head picture stand in the boxes; the plain lines are for teams.
        m_form.m_sideTitle->hide();
        m_form.m_sideText->hide();
        refreshCards();
        m_userTimer->start();
    }
    LoadWindowColor();
    LoadBackgroundImage();
}

// --- Video ---

void TTalkingFormCommands::ShowReceivedVideoImage(const QImage &frame)
{
    if (!m_yourPages)
        return;
    if (!m_yourVideoStarted) {
        m_yourVideoStarted = true;
        Action(QStringLiteral("miShowYourVideo"))->setVisible(true);
        m_showVideoForm->setVisible(true);
        if (!m_videoForm)
            ShowYourPage(2);
    }
    if (m_videoForm)
        m_videoForm->ShowFrame(frame);
    else
        m_yourVideo->setPixmap(QPixmap::fromImage(frame));
}

void TTalkingFormCommands::ShowCapturedVideoImage(const QImage &frame)
{
    if (!m_myPages)
        return;
    if (!Action(QStringLiteral("miShowMyVideo"))->isVisible()) {
        Action(QStringLiteral("miShowMyVideo"))->setVisible(true);
        ShowMyPage(2);
    }
    m_myVideo->setPixmap(QPixmap::fromImage(frame));
}

void TTalkingFormCommands::ToggleVideoForm()
{
    if (!m_videoForm) {
        m_showVideoForm->setChecked(true);
        ShowYourPage(0);
        m_videoForm = new TVideoForm(&m_form);
        m_videoForm->SetTalkingForm(&m_form, m_uiColor);
        const QPointer<TTalkingFormCommands> self(this);
        m_videoForm->Closed = [self] {
            if (self && self->m_videoForm)
                self->ToggleVideoForm();
        };
        if (const QPixmap last = m_yourVideo->pixmap(); !last.isNull())
            m_videoForm->ShowFrame(last.toImage());
        m_videoForm->show();
        Action(QStringLiteral("miShowYourVideo"))->setEnabled(false);
        return;
    }
    m_showVideoForm->setChecked(false);
    TVideoForm *form = m_videoForm;
    m_videoForm = nullptr;
    form->Closed = nullptr;
    form->hide();
    form->deleteLater();
    Action(QStringLiteral("miShowYourVideo"))->setEnabled(true);
    ShowYourPage(2);
}

} // namespace zam::app

namespace zam::app {

TVideoForm *TTalkingFormCommands::VideoForm() const
{
    return m_videoForm.data();
}

} // namespace zam::app
