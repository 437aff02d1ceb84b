/*
 * Gives a chat window its commands: named actions, the menu bar, the buttons above the input box
 * and the context menus, together with the code they run. Actions are registered by name in
 * m_actions first, and the menus and handlers then look them up there. Settings and program-wide
 * commands go through m_host.Commands(), which may be null, in which case only the local part
 * happens. Dialogs run nested loops and page scripts answer later, so code that continues after
 * either one checks a guard first. The view's context menu leaves the clicked picture in
 * m_clickedPicture for the copy, save and add commands.
 */
#include "app/chat/TalkingFormCommands.h"

#include "app/chat/ChatCommands.h"
#include "app/chat/ChatLogging.h"
#include "app/chat/ChatPickers.h"
#include "app/chat/MessageBlocks.h"
#include "app/chat/TalkingForm.h"
#include "app/chat/TalkingFormAdvertisement.h"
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

// The object name matters beyond styling: eventFilter logs the positions of visible tool buttons
// whose names begin with "spb".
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

// Both scripts give an empty string while the page has no body, so the callers get text in either
// case.
const QString BodyHtmlScript = QStringLiteral("var b=document.body;return b?b.innerHTML:'';");
const QString BodyTextScript = QStringLiteral("var b=document.body;return b?b.innerText:'';");

} // namespace

// The form's input box, browser and destination label must exist before this runs, as the build
// methods use them directly. The form is the parent and so deletes this object.
TTalkingFormCommands::TTalkingFormCommands(TTalkingForm &form, ITalkingFormHost &host)
    : QObject(&form)
    , m_form(form)
    , m_host(host)
{
    ITalkingFormCommands *commands = m_host.Commands();
    setObjectName(QStringLiteral("TalkingFormCommands"));
    m_uiColor = commands ? commands->UIMainColor() : TColor(clBtnFace);
    // The default save dialog, held in a replaceable function. It ignores the second argument,
    // which tells HTML from text, and answers with an empty string when cancelled.
    ChooseSaveFile = [this](const QString &suggested, bool) {
        const QPointer<QFileDialog> dialog = new QFileDialog(&m_form, QStringLiteral("另存为"), QString(), QString());
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->selectFile(suggested);
        const bool accepted = dialog->exec() == QDialog::Accepted;
        // The dialog is a child of the window, so a null guard means the window took it along.
        // Nothing of this object may be used from here on.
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
    // Converts between TColor and QColor on both sides of the dialog; a cancelled or invalid
    // choice comes back as nothing.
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
    // This comes first, since the menus built next fetch their entries from m_actions by name.
    buildActions();
    buildMenuBar();
    buildButtons();
    buildViewMenu();
    buildInputMenu();
    buildInputPictureMenu();
    buildColorMenu();
    buildSideBoxes();
    buildVideoItems();
    // After the media's tool buttons, which the window adds once its commands stand.
    QTimer::singleShot(0, this, [this] { TTalkingFormAdvertisement::Attach(m_form, m_host); });
    // Once started, asks every second for information still missing about the contact. It stops
    // itself when the request reports true, after which the cards are refreshed, or when the
    // window is not bound to a contact.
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

QString TTalkingFormCommands::withKey(const QString &caption, const char *key)
{
    // Menus show the text after a tab in the shortcut column. No shortcut is registered, so the
    // key itself still goes to whichever widget has the focus.
    return caption + QLatin1Char('\t') + QLatin1String(key);
}

TTalkingFormCommands::~TTalkingFormCommands()
{
    // The callback is cleared before the deferred delete, because the video form outlives this
    // object for a moment and must not call back into it.
    if (m_videoForm) {
        m_videoForm->Closed = nullptr;
        m_videoForm->deleteLater();
    }
}

QAction *TTalkingFormCommands::Action(const QString &name) const
{
    // An unknown name gives null. Many callers use the result at once, so the names here and in
    // the menu lists have to match those given at registration exactly.
    return m_actions.value(name);
}

QAction *TTalkingFormCommands::addAction(const QString &name, const QString &caption, const std::function<void()> &run,
                                         const QKeySequence &shortcut)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(name);
    // The action's parent is this object, not a widget, so it is added to the form as well;
    // without that the shortcut would depend on some menu holding the action.
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WindowShortcut);
        m_form.addAction(action);
    }
    // An action without a function is still registered, but triggering it does nothing by itself.
    if (run)
        connect(action, &QAction::triggered, this, [run] { run(); });
    m_actions.insert(name, action);
    return action;
}

void TTalkingFormCommands::buildActions()
{
    // The handlers below capture this pointer by value, so the input box must already exist and
    // must stay the same one for the window's life.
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
    // The face tools are offered the clipboard first; the box pastes by itself only when there are
    // none or they decline.
    addAction(QStringLiteral("EditPaste"), withKey(QStringLiteral("粘贴(&P)"), "Ctrl+V"), [this, input] {
        ITalkingFormFaces *faces = m_host.FaceTools();
        if (!faces || !faces->Paste(m_form))
            input->paste();
    });
    // Removes only a selection. With nothing selected it does nothing, unlike the Del key, which
    // takes the next character.
    addAction(QStringLiteral("EditDelete"), withKey(QStringLiteral("删除(&Z)"), "Del"),
              [input] { input->textCursor().removeSelectedText(); });
    addAction(QStringLiteral("EditSelectAll"), withKey(QStringLiteral("全选(&A)"), "Ctrl+A"), [input] {
        input->setFocus();
        input->selectAll();
    });
    addAction(QStringLiteral("EditFontSet"), QStringLiteral("更改字体(&F)..."), [this] { ChangeFont(); });
    // The group is exclusive by default, so ticking one of the two send keys clears the other.
    m_sendKeys = new QActionGroup(this);
    QAction *enter = addAction(QStringLiteral("actEnter"), QStringLiteral("按 Enter 键发送消息(&E)"),
                               [this] { SetCtrlEnterSends(false); });
    QAction *ctrlEnter = addAction(QStringLiteral("actCtrlEnter"), QStringLiteral("按 Ctrl + Enter 键发送消息(&R)"),
                                   [this] { SetCtrlEnterSends(true); });
    for (QAction *a : {enter, ctrlEnter}) {
        a->setCheckable(true);
        m_sendKeys->addAction(a);
    }
    // setChecked does not emit triggered, so showing the stored options here does not write them
    // back to the host.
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
    // Makes the handler for one program-wide command. The host is asked for its commands when the
    // entry is used, not when the menu is built, so commands that appear later still work.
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
    // Keeps the bar inside the window on platforms that would otherwise move it to a menu bar of
    // the desktop.
    m_menuBar->setNativeMenuBar(false);
    // An empty name stands for a separator; every other name must already be in m_actions.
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

// The button row goes on top of the input panel, which is found by its object name. Without that
// panel and its box layout the method leaves early, and the event filters at its end are not
// installed either.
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
    // A shake goes to a single contact, so a team window keeps the button but hides it.
    shake->setVisible(!m_form.m_isTeam);
    layout->insertWidget(0, row);
    connect(font, &QToolButton::clicked, this, [this] { ChangeFont(); });
    connect(m_backgroundButton, &QToolButton::clicked, this, [this] { ShowBackgroundPicker(); });
    // The menu opens at the button's lower left corner. m_colorMenu is read at the click, so it
    // may be built after the buttons.
    connect(m_colorButton, &QToolButton::clicked, this,
            [this] { m_colorMenu->popup(m_colorButton->mapToGlobal(QPoint(0, m_colorButton->height()))); });
    connect(shake, &QToolButton::clicked, this, [this] { SendShake(); });
    connect(history, &QToolButton::clicked, this, [this] { ShowHistory(); });
    m_form.installEventFilter(this);
    // The destination line opens the contact's or the team's information.
    m_form.m_dest->installEventFilter(this);
}

// Watches two objects: the window, to log where its buttons stand, and the destination label,
// which it makes behave like a link. Events are passed on to the base class and not swallowed, so
// both still handle them as usual.
bool TTalkingFormCommands::eventFilter(QObject *watched, QEvent *event)
{
    // Where the buttons stand once the window is shown: the log tells the end-to-end runs where to click.
    if (watched == &m_form && event->type() == QEvent::Show) {
        // The zero timer waits until the show event has been handled, so that the positions read
        // are those of the window as shown.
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
        // Pressing shifts the label's content by one pixel right and down, and releasing shifts it
        // back, like a button.
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                dest->setContentsMargins(1, 1, 0, 0);
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
                dest->setContentsMargins(0, 0, 0, 0);
                // A click counts only if the button is released over the label: pressing, dragging
                // off and letting go there restores the margins but opens nothing.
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

// Opens the team's options or the contact's information, depending on the binding. A window with
// no id yet, or a host without commands, does nothing.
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

// The picture entries are the shared actions from buildActions; the others are created by the menu
// itself and added to m_actions afterwards, because PrepareViewMenu finds them by name to enable
// or disable them.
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
    // Sends the selected text to the same stored procedure as AddToWebRemark, which takes a whole
    // block instead. An empty selection is ignored, and a failure is shown to the user.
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
        // Replaces the web view's own context menu, so that a right click reaches popupViewMenu.
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) { popupViewMenu(pos); });
    }
}

void TTalkingFormCommands::buildInputMenu()
{
    m_inputMenu = new QMenu(&m_form);
    m_inputMenu->setObjectName(QStringLiteral("ppForInputer"));
    // An empty string marks a separator, as in the menu bar's lists.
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
        // A picture under the pointer gets the picture menu instead; the text menu and its
        // enabling below are then skipped.
        if (PrepareInputPictureMenu(InputFaceAt(pos)))
            return m_inputPictureMenu->popup(input->viewport()->mapToGlobal(pos));
        // These actions are the same objects the menu bar uses, so disabling them here disables
        // them there too until the menu hides.
        const bool selected = input->textCursor().hasSelection();
        Action(QStringLiteral("EditCut"))->setEnabled(selected);
        Action(QStringLiteral("EditCopy"))->setEnabled(selected);
        Action(QStringLiteral("EditDelete"))->setEnabled(selected);
        // popup returns at once, so the actions cannot simply be enabled again after this call.
        // That waits for aboutToHide, through a connection that removes itself after one use and
        // so does not pile up with each right click.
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

// Sets up the view's menu for one click: picture is the local file under the pointer or empty,
// canCopy tells whether text is selected. It also leaves the picture for the commands chosen from
// the menu, so it has to run before each popup.
void TTalkingFormCommands::PrepareViewMenu(const QString &picture, bool canCopy)
{
    // A built-in face is one of ours already: it is neither saved nor added.
    const bool ownFace =
        !picture.isEmpty() && QFileInfo(picture).absoluteFilePath().startsWith(
                                  QFileInfo(paths::assetPath(QStringLiteral("Faces"))).absoluteFilePath());
    // For a built-in face the picture counts as none, so copying then falls back to the view's
    // selection.
    m_clickedPicture = ownFace ? QString() : picture;
    // Tells addViewPictureToFaces that the picture came from the view, where the face number of
    // the input box does not apply.
    m_pictureFromInput = false;
    const bool onPicture = !m_clickedPicture.isEmpty();
    for (const char *name : {"actSaveImgAs", "actAddImageToCustomFaces"}) {
        Action(QLatin1String(name))->setVisible(onPicture);
        Action(QLatin1String(name))->setEnabled(onPicture);
    }
    // Copying needs a selection or a picture, the memo needs text. A saved picture clicked with
    // nothing selected enables copy but not the memo; a built-in face with nothing selected
    // disables both.
    Action(QStringLiteral("miCopyFromIE"))->setEnabled(canCopy || onPicture);
    Action(QStringLiteral("miSaveToWeb"))->setEnabled(canCopy);
    Action(QStringLiteral("miAddWorkOrder"))->setEnabled(canCopy || onPicture);
}

void TTalkingFormCommands::popupViewMenu(const QPoint &pos)
{
    QWebEngineView *view = m_form.m_browser->View();
    // Stays empty unless the click hit an image from a local file. An image from another address
    // gets no picture entries, since the save and add commands work on files.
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
    // A clicked picture wins over selected text; the selection is copied only when there is no
    // picture.
    if (!m_clickedPicture.isEmpty()) {
        // The picture itself, as an img element referring to its file; no plain text.
        auto *data = new QMimeData;
        // The path is first encoded as a URL, which turns a space into %20, and then escaped for
        // HTML, so an ampersand or quote in a file name cannot break the attribute.
        data->setHtml(QStringLiteral("<img src=\"%1\">")
                          .arg(QString::fromLatin1(QUrl::fromLocalFile(m_clickedPicture).toEncoded()).toHtmlEscaped()));
        // The clipboard takes ownership of the data, so it is not deleted here.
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
    // The path is copied before the dialog runs, because another right click could change
    // m_clickedPicture in the meantime.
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
    // The bytes are written unchanged, so choosing another extension does not convert the picture.
    // WriteWholeFile returns an error text, or nothing on success.
    if (const auto error = WriteWholeFile(target, in.readAll()))
        inform(*error);
}

void TTalkingFormCommands::addViewPictureToFaces()
{
    if (m_clickedPicture.isEmpty())
        return;
    // A picture clicked in the input box with a number below 10000 is reported as already in the
    // list: 9999 stops here, 10000 goes on.
    if (m_pictureFromInput && m_clickedInputFace < 10000)
        return inform(QStringLiteral("些图片已经在表情列表中!"));
    // Named after the file, the shortcut the name's first 8 characters.
    const QString name = QFileInfo(m_clickedPicture).completeBaseName();
    // For party.cat.gif the name is party.cat and the shortcut party.ca. A host without commands
    // or a refused picture is only logged.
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
    // Saving runs in two steps, the file dialog and then a script that fetches the page's content.
    // The caption is read once here, so the suggested name and the file's content agree even if
    // the title changes meanwhile.
    const QString caption = m_form.windowTitle();
    const QString suggested = ConversationFileName(caption, QDate::currentDate(), html);
    const QPointer<TTalkingFormCommands> self(this);
    const QString file = ChooseSaveFile ? ChooseSaveFile(suggested, html) : QString();
    if (!self || file.isEmpty())
        return;
    // Taken now and captured by value, as the view may have moved on when the script answers. An
    // HTML file gets the base only if it is a local file, otherwise an empty one.
    const QUrl base = m_form.m_browser->url();
    m_form.m_browser->RunWithArguments(
        html ? BodyHtmlScript : BodyTextScript, {}, [self, file, html, caption, base](const QVariant &content) {
            // The script answers later, when the window may be closed; nothing is written then.
            if (!self)
                return;
            const QString text = content.toString();
            const QByteArray bytes = html ? ConversationHtmlFile(caption, text, base.isLocalFile() ? base : QUrl())
                                          : ConversationTextFile(text);
            const std::optional<QString> error = WriteWholeFile(file, bytes);
            qCInfo(lcChat) << "conversation saved as" << (html ? "HTML" : "text") << file << (error ? *error : "ok");
            if (error)
                self->inform(*error);
            // The guard is tested again because the error box just shown may have outlived the
            // window. Saved is told the outcome in both cases, with the error empty on success.
            if (self && self->Saved)
                self->Saved(file, error);
        });
}

// The dialogs below run nested loops and belong to the window, which may go while they are open (all windows close
// at logout): each is made on the heap and held by a guard, and the printer is shared with the running command.
std::shared_ptr<QPrinter> TTalkingFormCommands::printer()
{
    // Made on first use and then kept, so what is chosen in the page setup also holds for printing
    // and the preview.
    if (!m_printer)
        m_printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    return m_printer;
}

void TTalkingFormCommands::PageSetup()
{
    // This local share keeps the printer alive while the dialog uses it, even if the window and
    // this object go during exec.
    const std::shared_ptr<QPrinter> keep = printer();
    const QPointer<QPageSetupDialog> dialog = new QPageSetupDialog(keep.get(), &m_form);
    dialog->exec();
    // If the window has already deleted the dialog, the guard is null and deleting null does
    // nothing.
    delete dialog.data();
}

void TTalkingFormCommands::Print()
{
    const QPointer<TTalkingFormCommands> self(this);
    const QUrl base = m_form.m_browser->url();
    // Printing starts only when the script has delivered the page's HTML; the dialog opens from
    // this callback, not from the command itself.
    m_form.m_browser->RunWithArguments(BodyHtmlScript, {}, [self, base](const QVariant &content) {
        if (!self)
            return;
        const std::shared_ptr<QPrinter> printer = self->printer();
        const QPointer<QPrintDialog> dialog = new QPrintDialog(printer.get(), &self->m_form);
        const bool accepted = dialog->exec() == QDialog::Accepted;
        delete dialog.data();
        // The answer was stored before the dialog was deleted. Both an accepted dialog and a
        // living window are needed to go on.
        if (!accepted || !self)
            return;
        // The page is laid out again by QTextDocument and not printed by the web view, so the
        // paper can differ from the screen. The base address lets relative picture addresses
        // resolve.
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
        // Shared with the paint handler, because the preview asks for painting again whenever its
        // settings change, and the document must last for each of those calls.
        const auto document = std::make_shared<QTextDocument>();
        document->setBaseUrl(base);
        document->setHtml(content.toString());
        // Held locally for the same reason as in PageSetup: the preview goes on using it if the
        // window disappears during the loop.
        const std::shared_ptr<QPrinter> printer = self->printer();
        const QPointer<QPrintPreviewDialog> dialog = new QPrintPreviewDialog(printer.get(), &self->m_form);
        dialog->setObjectName(QStringLiteral("PrintPreview"));
        dialog->setWindowTitle(QStringLiteral("打印预览"));
        QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, dialog,
                         [document](QPrinter *target) { document->print(target); });
        qCInfo(lcChat) << "print preview shown";
        // When RunPreview is set it takes the place of the modal loop. The dialog is deleted right
        // after it returns, so it must not keep the pointer.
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
    // Only the font changes; the colour stays in m_inputColor. inputFontText then joins the two
    // into the text that is handed to the host, so it has to be read after this line.
    m_form.m_input->setFont(*font);
    const QString text = m_form.inputFontText();
    qCInfo(lcChat) << "input font set to" << text;
    if (m_host.Commands())
        m_host.Commands()->SetInputFont(text);
}

void TTalkingFormCommands::ShowHistory()
{
    // A team window asks by team id, a contact's window by login name. The flag goes along, as the
    // id alone does not tell which it is.
    const QString id = m_form.m_isTeam ? m_form.m_teamId : m_form.m_loginName;
    if (id.isEmpty() || !m_host.Commands())
        return;
    m_host.Commands()->ShowHistory(m_form.m_isTeam, id);
}

void TTalkingFormCommands::SetCtrlEnterSends(bool on)
{
    // Ticks the entry even when the method is called from elsewhere than the menu. setChecked
    // emits no triggered, so this does not call the method again.
    Action(on ? QStringLiteral("actCtrlEnter") : QStringLiteral("actEnter"))->setChecked(true);
    if (m_host.Commands())
        m_host.Commands()->SetCtrlEnterSends(on);
}

void TTalkingFormCommands::ToggleAlwaysOnTop()
{
    // A checkable action has already flipped when its handler runs, so this is the new state, not
    // the old one.
    const bool on = Action(QStringLiteral("actAlwayOnTop"))->isChecked();
    if (m_host.Commands())
        m_host.Commands()->SetAlwaysOnTop(on);
    // The setting holds for all chat windows, so each one gets its tick and its flag here, not
    // just the window where it was chosen.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (qsizetype i = windows.size() - 1; i >= 0; --i) {
        auto *form = qobject_cast<TTalkingForm *>(windows.at(i));
        // Top-level widgets that are no chat window are skipped, and so is a chat window whose
        // commands are not set yet.
        if (!form || !form->m_commandsUi)
            continue;
        form->m_commandsUi->Action(QStringLiteral("actAlwayOnTop"))->setChecked(on);
        // A window that already has the wanted flag is left alone, which spares it being hidden
        // and shown again.
        if (form->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on)
            continue;
        // Has to be read before the flag changes, as the change itself hides the window. A window
        // that was hidden before stays hidden.
        const bool visible = form->isVisible();
        form->setWindowFlag(Qt::WindowStaysOnTopHint, on);
        // Changing the flag hides the window; it comes back where it was.
        if (visible)
            form->show();
    }
}

// Like the always-on-top entry, the action has already flipped here, so isChecked gives the new
// value to store. Nothing in the window itself changes.
void TTalkingFormCommands::ToggleCopyScreenHideForm()
{
    qCInfo(lcChat) << "hide the window while capturing the screen:"
                   << Action(QStringLiteral("actCopyScreenHideForm"))->isChecked();
    if (m_host.Commands())
        m_host.Commands()->SetCopyScreenHideForm(Action(QStringLiteral("actCopyScreenHideForm"))->isChecked());
}

} // namespace zam::app
