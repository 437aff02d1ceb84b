#include "app/chat/TalkingForm.h"
#include "app/chat/TalkingFormTeam.h"

#include "app/chat/ChatHtml.h"
#include "app/chat/ChatLogging.h"
#include "app/chat/MessageBlocks.h"
#include "app/chat/TalkingFormMedia.h"
#include "app/chat/TalkingFormFiles.h"
#include "app/chat/WaitingFaces.h"
#include "base/Paths.h"
#include "controls/richedit/ZamtrelRichEdit.h"
#include "controls/web/WebBrowserWithUI.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPointer>
#include <QMovie>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zam::app {

namespace {

QToolButton *toolButton(const QString &caption, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setText(caption);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

QFrame *panel(QWidget *parent, const QString &name)
{
    auto *p = new QFrame(parent);
    p->setObjectName(name);
    return p;
}

} // namespace

TTalkingForm::TTalkingForm(ITalkingFormHost &host, const TOpenRequest &request, QWidget *parent)
    : TZamtrelSkinForm(parent)
    , m_host(host)
    , m_isTeam(request.Team)
    , m_client(request.Client)
{
    setObjectName(QStringLiteral("TalkingForm"));
    setWindowTitle(QStringLiteral("对话窗口"));
    QFont f(QStringLiteral("宋体"));
    f.setPointSize(9);
    setFont(f);
    resize(804, 585);
    setMinimumWidth(560);
    if (const auto saved = host.SavedWindowRect(); saved && saved->isValid()) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        setGeometry(KeepOnWorkArea(saved->translated(-area.topLeft()), area.size()).translated(area.topLeft()));
    }
    m_ownerLogin = host.OwnLoginName(m_client);

    buildWidgets();
    buildLinks();
    buildFileMissions();

    m_clearTyping = new QTimer(this);
    m_clearTyping->setInterval(TypingClearIntervalMs);
    // Keeps firing until the contact's "not typing" stops it, as the notice may never come.
    connect(m_clearTyping, &QTimer::timeout, this, &TTalkingForm::clearTypingLine);

    // The page is ours and written once; everything given before it is ready waits in the view's queue.
    connect(m_browser, &TWebBrowserWithUI::documentComplete, this, [this](bool) {
        if (m_view->IsReady())
            return;
        m_view->PageReady();
        m_cover->hide();
        emit pageReady();
    });
    m_view->SetBodyStyle(ChatBodyStyle(QColor(0xCD, 0xCD, 0xCD), {}));
    m_browser->LoadOwnHtml(ChatPageHtml());

    const TChatOptions options = host.Options();
    // Chat windows stay above other windows when the user asked for it.
    setWindowFlag(Qt::WindowStaysOnTopHint, options.AlwaysOnTop);
    applyInputFont(options.InputFont);

    m_commandsUi = new TTalkingFormCommands(*this, host);
    if (m_isTeam)
        SetTeam(request.Id);
    else
        SetUser(request.Id);
    m_media = TTalkingFormMedia::Make(*this, host);
    m_commandsUi->Bound();
    m_input->setFocus();
}

TTalkingForm::~TTalkingForm()
{
    // The commands watch the window's widgets through event filters that read this window's members: they go first,
    // before the widgets' own destruction sends them events.
    delete m_commandsUi;
    m_commandsUi = nullptr;
    // The next window opens where this one was, at its size.
    if (m_shown && !isMaximized() && !isFullScreen())
        m_host.SaveWindowRect(normalGeometry().isValid() ? normalGeometry() : geometry());
    // Waiting offers are withdrawn or refused and running transfers stopped while the view still exists.
    m_fileRoad.reset();
    m_files.reset();
    // No placeholder may point at a view that is gone.
    if (TWaitingFaces *waiting = m_host.WaitingFaceList())
        waiting->RemoveView(m_view.get());
}

void TTalkingForm::buildFileMissions()
{
    ChooseFileToSend = [this] { return QFileDialog::getOpenFileName(this, QStringLiteral("发送文件")); };
    ChooseFolderToSend = [this] { return QFileDialog::getExistingDirectory(this, QStringLiteral("传文件夹")); };
    ChoosePictureToInsert = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("插入图片"), QString(),
                                            QStringLiteral("图片文件 (*.gif *.jpg *.jpeg *.png *.bmp);;所有文件 (*)"));
    };
    ChooseSaveFile = [this](const QString &suggested) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("另存为"), suggested);
    };
    TFileMissionHooks hooks;
    hooks.Transfers = [this] { return m_host.Transfers(m_client); };
    hooks.Online = [this] { return m_host.OwnUser(m_client).has_value(); };
    hooks.PeerName = [this] { return senderName(m_loginName); };
    hooks.DownloadFolder = [this] { return m_host.DownloadFolder(); };
    hooks.ChooseSaveFile = [this](const QString &suggested) {
        return ChooseSaveFile ? ChooseSaveFile(suggested) : QString();
    };
    hooks.Confirm = [this](const QString &text) { return m_host.Confirm(this, HintCaption, text); };
    hooks.Inform = [this](const QString &title, const QString &text) { m_host.Inform(this, title, text); };
    hooks.Attention = [this] {
        if (IsForeground())
            return;
        QApplication::alert(this);
        m_host.PlayMessageSound();
    };
    hooks.Record = [this](const QString &text) { m_host.RecordTransfer(m_client, m_loginName, text); };
    hooks.Open = [](const QString &path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    hooks.ConfirmProgram = [this](const QString &text) { return m_host.Confirm(this, QStringLiteral("警告"), text); };
    hooks.Completed = [this](bool receiving, const QString &file, int64_t size) {
        m_fileRoad->MissionCompleted(receiving, file, size);
    };
    m_files = std::make_unique<TFileMissions>(*m_view, QString(), std::move(hooks));
    m_files->AddLinks(m_view->Links());
    m_fileRoad = std::make_unique<TTalkingFormFiles>(*this, m_host, *m_files, *m_view);
    m_fileRoad->Bind(m_sendFile, m_sendFolder, m_uploadFile, m_teamDisk);
}

void TTalkingForm::buildWidgets()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_clientArea = panel(this, QStringLiteral("pnlClient"));
    outer->addWidget(m_clientArea);
    auto *clientLayout = new QVBoxLayout(m_clientArea);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    clientLayout->setSpacing(0);

    // Tool bar.
    auto *toolBar = panel(m_clientArea, QStringLiteral("pnlToolBar"));
    toolBar->setFixedHeight(35);
    toolBar->setStyleSheet(QStringLiteral("#pnlToolBar{border-bottom:1px solid #BBBBBB;}"));
    auto *tools = new QHBoxLayout(toolBar);
    tools->setContentsMargins(6, 2, 6, 2);
    m_sendFile = toolButton(QStringLiteral("发送文件"), toolBar);
    m_uploadFile = toolButton(QStringLiteral("离线文件"), toolBar);
    m_teamDisk = toolButton(QStringLiteral("群共享"), toolBar);
    m_sendFolder = toolButton(QStringLiteral("传文件夹"), toolBar);
    if (m_host.FaceTools()) {
        // The face picker opens under its button; pictures and captures go into the input box.
        auto *face = toolButton(QStringLiteral("表情"), toolBar);
        face->setObjectName(QStringLiteral("spbFace"));
        auto *picture = toolButton(QStringLiteral("图片"), toolBar);
        picture->setObjectName(QStringLiteral("spbPicture"));
        auto *capture = toolButton(QStringLiteral("截图"), toolBar);
        capture->setObjectName(QStringLiteral("spbCopyScreen"));
        tools->addWidget(face);
        tools->addWidget(picture);
        tools->addWidget(capture);
        connect(face, &QToolButton::clicked, this, [this, face] {
            if (ITalkingFormFaces *faces = m_host.FaceTools())
                faces->ShowPicker(*this, face->mapToGlobal(QPoint(0, face->height())));
        });
        connect(picture, &QToolButton::clicked, this, [this] {
            // The file chooser runs a nested loop: the window may have gone meanwhile.
            QPointer<TTalkingForm> self(this);
            const QString file = ChoosePictureToInsert ? ChoosePictureToInsert() : QString();
            if (!self)
                return;
            if (ITalkingFormFaces *faces = m_host.FaceTools(); faces && !file.isEmpty())
                faces->InsertPicture(*this, file);
        });
        connect(capture, &QToolButton::clicked, this, [this] { m_commandsUi->CaptureScreen(); });
    }
    tools->addWidget(m_sendFile);
    tools->addWidget(m_sendFolder);
    tools->addWidget(m_uploadFile);
    tools->addWidget(m_teamDisk);
    tools->addStretch(1);
    clientLayout->addWidget(toolBar);
    connect(m_sendFile, &QToolButton::clicked, this, &TTalkingForm::SendFileAction);
    connect(m_sendFolder, &QToolButton::clicked, this, &TTalkingForm::SendFolderAction);
    connect(m_uploadFile, &QToolButton::clicked, this, [this] { m_fileRoad->UploadCommand(); });
    connect(m_teamDisk, &QToolButton::clicked, this, [this] { m_fileRoad->TeamUploadCommand(); });

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    clientLayout->addLayout(body, 1);

    // Talking area: the view over the input.
    auto *splitter = new QSplitter(Qt::Vertical, m_clientArea);
    splitter->setObjectName(QStringLiteral("pnlTalkingArea"));
    splitter->setMinimumWidth(258);
    splitter->setHandleWidth(5);
    body->addWidget(splitter, 1);

    auto *displayer = panel(splitter, QStringLiteral("pnlDisplayer"));
    displayer->setMinimumHeight(108);
    auto *dispLayout = new QVBoxLayout(displayer);
    dispLayout->setContentsMargins(8, 6, 8, 4);
    dispLayout->setSpacing(4);
    m_dest = new QLabel(displayer);
    m_dest->setObjectName(QStringLiteral("lblDest"));
    m_dest->setMinimumWidth(50);
    m_dest->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    dispLayout->addWidget(m_dest);

    m_hintBar = panel(displayer, QStringLiteral("pnlHint"));
    m_hintBar->setStyleSheet(QStringLiteral("#pnlHint{background:#FFFFE1;border:1px solid #738BB9;}"));
    auto *hintLayout = new QHBoxLayout(m_hintBar);
    hintLayout->setContentsMargins(6, 4, 6, 4);
    auto *icon = new QLabel(m_hintBar);
    icon->setPixmap(QPixmap(paths::assetPath(QStringLiteral("Images/Info.gif"))));
    icon->setFixedSize(16, 16);
    m_hint = new QLabel(m_hintBar);
    m_hint->setObjectName(QStringLiteral("LblHint"));
    m_hint->setWordWrap(true);
    m_smsLink = new QLabel(SendSmsLinkText, m_hintBar);
    m_smsLink->setObjectName(QStringLiteral("LblSendSMS"));
    m_smsLink->setStyleSheet(QStringLiteral("color:#0000FF;"));
    m_smsLink->setCursor(Qt::PointingHandCursor);
    // The hint says why the window cannot be used: it stays legible while the client area is disabled.
    for (QLabel *label : {m_hint, m_dest}) {
        QPalette legible = label->palette();
        legible.setColor(QPalette::Disabled, QPalette::WindowText,
                         legible.color(QPalette::Active, QPalette::WindowText));
        legible.setColor(QPalette::Disabled, QPalette::Text, legible.color(QPalette::Active, QPalette::Text));
        label->setPalette(legible);
    }
    m_smsLink->installEventFilter(this);
    hintLayout->addWidget(icon, 0, Qt::AlignTop);
    hintLayout->addWidget(m_hint, 1);
    hintLayout->addWidget(m_smsLink, 0, Qt::AlignTop);
    m_hintBar->hide();
    dispLayout->addWidget(m_hintBar);

    auto *browserHolder = panel(displayer, QStringLiteral("pnlForWebBrowser"));
    browserHolder->setStyleSheet(QStringLiteral("#pnlForWebBrowser{border:1px solid #BBBBBB;}"));
    auto *holderLayout = new QVBoxLayout(browserHolder);
    holderLayout->setContentsMargins(1, 1, 1, 1);
    m_browser = new TWebBrowserWithUI(browserHolder, TWebBrowserWithUI::TPages::OwnOnly);
    m_browser->setObjectName(QStringLiteral("WebBrowser"));
    holderLayout->addWidget(m_browser);
    m_view = std::make_unique<TChatView>(*m_browser);
    // White until the page is written.
    m_cover = new QWidget(browserHolder);
    m_cover->setObjectName(QStringLiteral("pnlForHideWebBrowser"));
    m_cover->setAutoFillBackground(true);
    QPalette white = m_cover->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_cover->setPalette(white);
    dispLayout->addWidget(browserHolder, 1);

    auto *inputer = panel(splitter, QStringLiteral("pnlInputer"));
    inputer->setMinimumHeight(108);
    auto *inLayout = new QVBoxLayout(inputer);
    inLayout->setContentsMargins(8, 2, 8, 6);
    inLayout->setSpacing(4);
    m_input = new TZamtrelRichEdit(inputer);
    m_input->setObjectName(QStringLiteral("RichEdInputer"));
    m_input->SetMaxLength(InputMaxLength);
    QFont inputFont(QStringLiteral("宋体"));
    inputFont.setPointSize(10);
    m_input->setFont(inputFont);
    connect(m_input, &TZamtrelRichEdit::textCut, this, &TTalkingForm::inputCut);
    m_input->installEventFilter(this);
    m_input->viewport()->installEventFilter(this);
    inLayout->addWidget(m_input, 1);
    auto *sendRow = new QHBoxLayout;
    m_state = new QLabel(inputer);
    m_state->setObjectName(QStringLiteral("lblState"));
    m_signFor = new QCheckBox(QStringLiteral("签收消息"), inputer);
    m_signFor->setObjectName(QStringLiteral("chkEncryMessage"));
    m_send = new QPushButton(QStringLiteral("发送(&S)"), inputer);
    m_send->setObjectName(QStringLiteral("btSend"));
    m_send->setFixedSize(66, 28);
    sendRow->addWidget(m_state, 1);
    sendRow->addWidget(m_signFor);
    sendRow->addWidget(m_send);
    inLayout->addLayout(sendRow);
    splitter->addWidget(displayer);
    splitter->addWidget(inputer);
    splitter->setStretchFactor(0, 1);
    splitter->setSizes({400, 130});
    connect(m_send, &QPushButton::clicked, this, &TTalkingForm::Send);
    connect(m_input->document(), &QTextDocument::contentsChanged, this, &TTalkingForm::inputChanged);

    // Side panel: the contact, or the team's notice and members.
    m_sidePanel = panel(m_clientArea, QStringLiteral("pnlUserInformation"));
    m_sidePanel->setFixedWidth(200);
    m_sidePanel->setStyleSheet(QStringLiteral("#pnlUserInformation{border-left:1px solid #BBBBBB;}"));
    auto *side = new QVBoxLayout(m_sidePanel);
    side->setContentsMargins(8, 8, 8, 8);
    m_head = new QLabel(m_sidePanel);
    m_head->setObjectName(QStringLiteral("ImgHeadForYourInfo"));
    m_head->setFixedSize(96, 96);
    m_head->setScaledContents(true);
    m_sideTitle = new QLabel(m_sidePanel);
    m_sideTitle->setStyleSheet(QStringLiteral("font-weight:bold;"));
    m_sideText = new QLabel(m_sidePanel);
    m_sideText->setWordWrap(true);
    m_sideText->setTextFormat(Qt::PlainText);
    m_memberCount = new QLabel(m_sidePanel);
    m_members = new QLabel(m_sidePanel);
    m_members->setWordWrap(true);
    m_members->setTextFormat(Qt::PlainText);
    m_members->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    side->addWidget(m_head);
    side->addWidget(m_sideTitle);
    side->addWidget(m_sideText);
    side->addWidget(m_memberCount);
    side->addWidget(m_members);
    side->addStretch(1);
    body->addWidget(m_sidePanel);
}

void TTalkingForm::buildLinks()
{
    using Arg = TChatLinkDispatcher::Argument;
    auto &links = m_view->Links();
    links.Add(QStringLiteral("ShowTeamShare_"), Arg::AfterUnderscore,
              [this](const QString &) { m_host.Inform(this, HintCaption, QStringLiteral("群共享在此版本中不可用")); });
    links.Add(QStringLiteral("OpenRightMenu"), Arg::AfterSeparator,
              [](const QString &login) { qCInfo(lcChat) << "member menu asked for" << login; });
    links.Add(QStringLiteral("AddToWebRemark_"), Arg::AfterUnderscore,
              [this](const QString &blockId) { AddToWebRemark(blockId); });
    links.Add(QStringLiteral("SeePrivateMessage"), Arg::AfterSeparator,
              [this](const QString &id) { SeePrivateMessage(id); });
    m_browser->OnCommand = [this](QObject *, const QString &command) {
        qCDebug(lcChat) << "chat view command" << command.left(40);
        if (!m_view->DispatchCommand(command))
            qCInfo(lcChat) << "chat view command not handled:" << command;
    };
    m_browser->OnDropFiles = [this](QObject *, const QStringList &paths) { DropFiles(paths); };
}

void TTalkingForm::clearTypingLine()
{
    m_state->clear();
    if (!m_isTeam)
        setCaptionText(ChatCaption(senderName(m_loginName)));
}

void TTalkingForm::setCaptionText(const QString &caption)
{
    m_caption = caption;
    setWindowTitle(caption);
}

void TTalkingForm::SetUser(const QString &loginName)
{
    m_isTeam = false;
    m_loginName = loginName;
    m_files->SetLoginName(loginName);
    m_signFor->show();
    m_sendFolder->show();
    m_uploadFile->setText(QStringLiteral("离线文件"));
    m_sendFile->show();
    m_uploadFile->show();
    m_teamDisk->hide();
    m_memberCount->hide();
    m_members->hide();
    showHeadImage(m_host.HeadImageFile(m_client, loginName));
    const auto user = m_host.User(m_client, loginName);
    const QString name = user && !user->Caption.trimmed().isEmpty() ? user->Caption : loginName;
    setCaptionText(ChatCaption(name));
    m_sideTitle->setText(name);
    if (user) {
        QString info = user->LoginName;
        if (!user->Signature.isEmpty())
            info += QLatin1Char('\n') + user->Signature;
        m_sideText->setText(info);
    }
    RefreshLayout();
}

void TTalkingForm::SetTeam(const QString &teamId)
{
    m_isTeam = true;
    m_teamId = teamId;
    m_signFor->hide();
    m_signFor->setChecked(false);
    m_sendFile->hide();
    m_sendFolder->hide();
    m_uploadFile->setText(QStringLiteral("群发文件"));
    m_uploadFile->hide();
    m_teamDisk->setText(QStringLiteral("群文件"));
    m_head->hide();
    const auto team = m_host.Team(teamId);
    if (!team) {
        m_teamDisk->hide();
        setCaptionText(teamId + QStringLiteral(" - 群组对话"));
        RefreshLayout();
        return;
    }
    m_teamDisk->setVisible(!team->IsTemp);
    const QString name = team->Name.isEmpty() ? team->ID : team->Name;
    setCaptionText(team->IsTemp ? QStringLiteral("多人对话") : name + QStringLiteral(" - 群组对话"));
    m_sideTitle->setText(QStringLiteral("公告"));
    m_sideText->setText(team->Notice.trimmed());
    QStringList lines;
    int online = 0;
    const QStringList members = m_host.TeamMembers(teamId);
    for (const QString &member : members) {
        const auto user = m_host.User(m_client, member);
        if (user && user->State != 0 && user->State != 5)
            ++online;
        lines << SenderDisplayName(member, user ? std::optional(user->Caption) : std::nullopt,
                                   m_host.MemberAlias(teamId, member));
    }
    m_memberCount->setText(QStringLiteral("参与者(%1/%2)").arg(online).arg(members.size()));
    m_members->setText(lines.join(QLatin1Char('\n')));
    m_memberCount->show();
    m_members->show();
    if (ITalkingFormTeams *teams = m_host.TeamTools())
        teams->ShowTeamBar(*this);
    RefreshLayout();
}

void TTalkingForm::showHeadImage(const QString &file)
{
    if (m_headMovie) {
        m_head->setMovie(nullptr);
        delete m_headMovie;
        m_headMovie = nullptr;
    }
    QString shown = file;
    if (shown.isEmpty() || !QFileInfo(shown).isFile())
        shown = paths::assetPath(QStringLiteral("Images/Small/DefaultHeadImage_96.bmp"));
    if (QImageReader(shown).format() == "gif") {
        m_head->show();
        // An animated head picture moves only when the user wants it to; otherwise its first frame stands.
        m_headMovie = new QMovie(shown, QByteArray(), m_head);
        m_head->setMovie(m_headMovie);
        if (m_host.Options().ShowGIF)
            m_headMovie->start();
        else
            m_headMovie->jumpToFrame(0);
        return;
    }
    const QPixmap picture(shown);
    m_head->setPixmap(picture);
    // No picture at all: no empty square above the name.
    m_head->setVisible(!picture.isNull());
}

void TTalkingForm::RefreshLayout()
{
    if (!m_isTeam && m_loginName.trimmed().isEmpty())
        return;
    if (m_isTeam && m_teamId.trimmed().isEmpty())
        return;
    TChatLayoutInput in;
    in.Team = m_isTeam;
    in.Own = m_host.OwnUser(m_client);
    if (m_isTeam) {
        in.TeamInfo = m_host.Team(m_teamId);
        in.WindowCaption = m_caption;
    } else {
        in.Contact = m_host.User(m_client, m_loginName);
        in.ContactBlacklisted = m_host.Blacklisted(m_client, m_loginName);
    }
    in.PreviousDestination = m_lastDestination;
    in.PreviousHintVisible = !m_hintBar->isHidden();
    in.PreviousHint = m_hint->text();
    const TChatLayout out = ComputeChatLayout(in);

    m_clientArea->setEnabled(out.ClientEnabled && m_enabledByMain);
    m_hint->setText(out.Hint);
    m_smsLink->setVisible(out.SmsLink);
    m_hintBar->setVisible(out.HintVisible);

    m_lastDestination = out.Destination;
    const QFontMetrics fm(m_dest->font());
    const int room = m_dest->width();
    const TElidedText shown =
        ElideDestination(out.Destination, [&](const QString &s) { return fm.horizontalAdvance(s) <= room; });
    m_dest->setText(shown.Text);
    m_dest->setToolTip(shown.Cut ? out.Destination : QString());
}

void TTalkingForm::resizeEvent(QResizeEvent *event)
{
    TZamtrelSkinForm::resizeEvent(event);
    if (m_cover && m_cover->parentWidget())
        m_cover->setGeometry(m_cover->parentWidget()->rect());
    RefreshLayout();
}

void TTalkingForm::Place(const QPoint &topLeft, bool cascaded, bool activate)
{
    if (cascaded)
        move(topLeft);
    if (activate) {
        showNormal();
        BringToFront();
    } else {
        showMinimized();
    }
}

void TTalkingForm::BringToFront()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void TTalkingForm::SetEnabled(bool enabled)
{
    m_enabledByMain = enabled;
    m_clientArea->setEnabled(enabled);
    // While the main window logs in again the online transfers cannot go on.
    if (!enabled)
        m_files->CancelAll();
    RefreshLayout();
}

bool TTalkingForm::IsForeground() const
{
    return isActiveWindow();
}

void TTalkingForm::showEvent(QShowEvent *event)
{
    m_shown = true;
    TZamtrelSkinForm::showEvent(event);
}

void TTalkingForm::closeEvent(QCloseEvent *event)
{
    const TClosePlan plan =
        PlanClose(m_isTeam, m_isTeam ? 0 : m_files->OpenCount(),
                  m_isTeam ? m_host.ClosingTeam(m_client, m_teamId) : std::nullopt, m_host.OwnLoginName(m_client));
    const QPointer<TTalkingForm> self(this);
    for (const QString &question : plan.Questions) {
        const bool yes = m_host.Confirm(this, HintCaption, question);
        // All windows may have been closed while the question was open (a quit from the bus): this one is on its
        // way out already and does nothing more.
        if (!self || m_released) {
            event->ignore();
            return;
        }
        if (!yes) {
            event->ignore();
            return;
        }
    }
    if (plan.Request != TClosePlan::TeamRequest::None)
        m_host.LeaveTeam(m_client, m_teamId, plan.Request == TClosePlan::TeamRequest::Disband);
    event->accept();
    m_fileRoad->CloseAll();
    m_files->CancelAll();
    m_host.Closing(*this);
}

void TTalkingForm::CallTeamPageFunction(const QString &function, const QString &)
{
    qCInfo(lcChat) << "team page function" << function << "asked; the team page is not part of this build";
}

bool TTalkingForm::StopWebFileMission(const QString &)
{
    return false;
}

void TTalkingForm::StartWebUpload(const QString &, const QString &, const QString &)
{
    throw std::runtime_error("群共享上传在此版本中不可用");
}

void TTalkingForm::SendFileAction()
{
    if (m_isTeam || !m_host.OwnUser(m_client))
        return;
    m_fileRoad->SendFileCommand();
}

void TTalkingForm::SendFolderAction()
{
    if (m_isTeam || !m_host.OwnUser(m_client))
        return;
    m_fileRoad->SendFolderCommand();
}

void TTalkingForm::ShowConnectionMode()
{
    m_state->setText(m_host.ConnectionModeText(m_client, m_loginName));
}

} // namespace zam::app
