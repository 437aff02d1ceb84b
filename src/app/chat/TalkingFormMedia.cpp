/*
 * Gives a one-to-one chat window its audio, video and remote assistance. A tool-bar command goes
 * through RequestSession to the client's media calls, while a click on a link in the chat view
 * goes to the sessions object, which answers through the window and page methods implemented here.
 * HTML for the chat view has its session links rewritten into view commands on the way. The
 * sessions object must exist before the commands and the session area are built, since both use
 * its area. On closing, a flag first cuts off access to the sessions, then the running ones are
 * ended, and only then is the sessions object deleted.
 */
#include "app/chat/TalkingFormMedia.h"

#include "app/chat/ChatHtml.h"
#include "app/chat/ChatLogging.h"
#include "app/chat/TalkingForm.h"
#include "app/chat/media/ChatMediaSessions.h"
#include "app/chat/media/MediaCallsPort.h"
#include "app/chat/media/MediaSessionArea.h"
#include "app/chat/media/RemoteControlViewer.h"
#include "client/media/MediaCalls.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

namespace zam::app {

using chatmedia::MediaCall;
using chatmedia::MediaKind;
using chatmedia::TChatMediaSessions;
using chatmedia::TMediaMission;

namespace {

// The operations of the missions' links ("<prefix><operation>_<id>"); the sessions check which kind has which.
const char *const kLinkOperations[] = {"Cancel",          "Accept",           "Decline",       "Stop",
                                       "SendAccept",      "SendDecline",      "ControlAccept", "ControlDecline",
                                       "ControlReAccept", "ControlReDecline", "ControlCancel"};

// The missions write their links as bare names; in our page a link is one of the view's commands.
QString commandLinks(const QString &html)
{
    // Matches only an href that is wholly a prefix, letters, an underscore and digits, such as
    // href="AHAccept_12", which captures AHAccept_12. An ordinary web address does not match and
    // stays as written.
    static const QRegularExpression link(QStringLiteral("href=\"((?:AH|VH|RC)[A-Za-z]+_[0-9]+)\""));
    QString out;
    qsizetype at = 0;
    auto it = link.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Copies the text between the previous match and this one unchanged, so only the href
        // attribute itself is replaced.
        out += html.mid(at, m.capturedStart() - at);
        out += QStringLiteral("href=\"") + html::CommandAttr(m.captured(1)) + QLatin1Char('"');
        at = m.capturedEnd();
    }
    // The tail after the last match; without a match the position is still 0 and the whole input
    // comes back.
    return out + html.mid(at);
}

QString busyText(MediaKind kind)
{
    switch (kind) {
    case MediaKind::Audio:
        return QStringLiteral("请先结束当前窗口中的已存在的音频对话任务");
    case MediaKind::Video:
        return QStringLiteral("请先结束当前窗口中的已存在的视频对话任务");
    case MediaKind::RemoteControl:
        // Leaves the switch for the return below, which also gives the function a result for a
        // value outside the enumeration.
        break;
    }
    return QStringLiteral("请先结束当前窗口中的已存在的远程协助任务");
}

// The layout that holds a widget, searched below the window.
QBoxLayout *layoutHolding(QWidget &window, QWidget *child)
{
    // The search is recursive, so nested layouts are found too. indexOf gives -1 unless the widget
    // is a direct item of that layout, so the result is the layout to insert a neighbour into.
    for (QBoxLayout *l : window.findChildren<QBoxLayout *>())
        if (l->indexOf(child) >= 0)
            return l;
    return nullptr;
}

} // namespace

// Callers must expect null. The object keeps references to the form, the host and the media tools,
// so all three have to outlive it.
std::unique_ptr<TTalkingFormMedia> TTalkingFormMedia::Make(TTalkingForm &form, ITalkingFormHost &host)
{
    ITalkingFormMedia *media = host.MediaTools();
    if (form.IsTeam() || !media)
        return nullptr;
    return std::make_unique<TTalkingFormMedia>(form, host, *media);
}

TTalkingFormMedia::TTalkingFormMedia(TTalkingForm &form, ITalkingFormHost &host, ITalkingFormMedia &media)
    : m_form(form)
    , m_host(host)
    , m_media(media)
    , m_port(std::make_unique<chatmedia::TMediaCallsPort>(media.Calls()))
{
    // The window is the sessions' parent: the camera of a call lives as long as the window that shows it.
    m_sessions = new TChatMediaSessions(*this, *this, *m_port, form.LoginName(), media.PictureFolder(), &form);
    auto &links = form.View().Links();
    for (const char *prefix : {"AH", "VH", "RC"})
        for (const char *op : kLinkOperations) {
            // Three prefixes with eleven operations register 33 heads. A click on "VHStop_7"
            // matches the head "VHStop_", arrives here with the id "7" and is joined again to
            // "VHStop_7" for the sessions.
            const QString head = QLatin1String(prefix) + QLatin1String(op) + QLatin1Char('_');
            links.Add(head, TChatLinkDispatcher::Argument::AfterUnderscore, [this, head](const QString &id) {
                // Asked at click time, not at registration: a link clicked while the window is
                // closing finds null and does nothing.
                if (TChatMediaSessions *s = Sessions())
                    s->DispatchLink(head + id);
            });
        }
    buildCommands();
    placeArea();
    form.installEventFilter(this);
    connect(m_sessions->Area(), &chatmedia::TMediaSessionArea::ContentChanged, this, [this] { logPlacesSoon(); });
}

void TTalkingFormMedia::logPlacesSoon()
{
    // A burst of moves and resizes shares one pending timer, and with debug logging off no timer
    // is started at all.
    if (m_placesPending || !lcChat().isDebugEnabled())
        return;
    m_placesPending = true;
    QTimer::singleShot(100, this, [this] {
        // Cleared before the visibility check; otherwise a run on a hidden window would leave the
        // flag set and block later logging.
        m_placesPending = false;
        if (!m_form.isVisible())
            return;
        QList<QWidget *> places;
        for (const char *name : {"spbAudio", "spbVideo", "spbRemoteControl", "WebBrowser"})
            if (auto *w = m_form.findChild<QWidget *>(QLatin1String(name)))
                places << w;
        if (m_sessions)
            for (QAbstractButton *b : m_sessions->Area()->findChildren<QAbstractButton *>())
                places << b;
        if (m_docked)
            for (const char *name : {"ScrollBoxRC", "imgRCScreen"})
                if (auto *w = m_docked->findChild<QWidget *>(QLatin1String(name)))
                    places << w;
        for (QWidget *b : std::as_const(places)) {
            if (!b->isVisible())
                continue;
            // Global coordinates of the widget's top left corner. A button at 100,50 that is 40
            // wide and 24 high is logged as "at 100,50 40x24".
            const QPoint at = b->mapToGlobal(QPoint(0, 0));
            qCDebug(lcChat).noquote() << QStringLiteral("media place \"%1\" of %2 at %3,%4 %5x%6")
                                             .arg(b->objectName(), m_form.LoginName())
                                             .arg(at.x())
                                             .arg(at.y())
                                             .arg(b->width())
                                             .arg(b->height());
        }
    });
}

// The sessions are ended while the port and the sessions object still exist, because endAll uses
// both.
TTalkingFormMedia::~TTalkingFormMedia()
{
    endAll();
    if (m_docked)
        m_docked->removeEventFilter(this);
    // The sessions object refers to this object and to its port, but its parent is the window, so
    // it must go here and not later with the window. If the window has already deleted it, the
    // QPointer is null and the delete does nothing.
    delete m_sessions.data();
}

TChatMediaSessions *TTalkingFormMedia::Sessions() const
{
    return m_going ? nullptr : m_sessions.data();
}

void TTalkingFormMedia::endAll()
{
    // Set before the calls below, so that whatever they raise gets null from Sessions().
    m_going = true;
    if (!m_sessions)
        return;
    // Nobody is left to answer or to watch: the contact hears that the call ended rather than nothing.
    for (MediaKind kind : {MediaKind::Audio, MediaKind::Video, MediaKind::RemoteControl}) {
        const TMediaMission *m = m_sessions->Mission(kind);
        if (!m)
            continue;
        // The call depends on how far the session got: an unanswered invitation of ours is
        // cancelled, one from the contact is refused, and in any other state the session is
        // stopped.
        const MediaCall call = m->state() == TMediaMission::State::InvitationSent       ? MediaCall::Cancel
                               : m->state() == TMediaMission::State::InvitationReceived ? MediaCall::Refuse
                                                                                        : MediaCall::Stop;
        qCInfo(lcChat) << "chat window with" << m_form.LoginName() << "closed; its" << TMediaMission::KindWord(kind)
                       << "ends";
        // Caught inside the loop so that a failure for one kind does not keep the next from being
        // ended. This also runs from the destructor, where an escaping exception would terminate
        // the program.
        try {
            m_port->Call(kind, call, m_form.LoginName());
        } catch (const std::exception &e) {
            qCWarning(lcChat) << "ending the session failed:" << e.what();
        }
    }
}

void TTalkingFormMedia::buildCommands()
{
    auto action = [this](const QString &name, const QString &text) {
        // The window owns the actions; the members are plain pointers to them.
        auto *a = new QAction(text, &m_form);
        a->setObjectName(name);
        m_form.addAction(a);
        return a;
    };
    m_actAudio = action(QStringLiteral("actAudio"), QStringLiteral("音频"));
    m_actVideo = action(QStringLiteral("actVideo"), QStringLiteral("视频"));
    m_actRemote = action(QStringLiteral("actRemoteControl"), QStringLiteral("远程协助"));
    m_actStopVideo = action(QStringLiteral("actStopVideo"), QStringLiteral("结束视频对话(&S)"));
    m_actStopVideo->setVisible(false);
    connect(m_actAudio, &QAction::triggered, this, [this] { RequestSession(MediaKind::Audio); });
    connect(m_actVideo, &QAction::triggered, this, [this] { RequestSession(MediaKind::Video); });
    connect(m_actRemote, &QAction::triggered, this, [this] { RequestSession(MediaKind::RemoteControl); });
    connect(m_actStopVideo, &QAction::triggered, this, [this] {
        // The mission is checked again because the video session may have ended between showing
        // the menu and choosing the command.
        if (TChatMediaSessions *s = Sessions(); s && s->Mission(MediaKind::Video))
            s->Disconnect(MediaKind::Video);
    });
    // After the contact stopped a video session the command rests a moment.
    connect(m_sessions, &TChatMediaSessions::VideoCommandEnabledChanged, m_actVideo, &QAction::setEnabled);
    // Visibility is worked out anew from the area on each content change, so the command needs no
    // state of its own.
    connect(m_sessions->Area(), &chatmedia::TMediaSessionArea::ContentChanged, m_actStopVideo,
            [this] { m_actStopVideo->setVisible(m_sessions && m_sessions->Area()->VideoShown()); });

    // The video views' menu ends the video session.
    for (QLabel *view : {m_sessions->Area()->YourVideo(), m_sessions->Area()->MyVideo()}) {
        // With this policy Qt builds the context menu from the widget's own actions, so hiding the
        // stop action also takes it out of the menu.
        view->setContextMenuPolicy(Qt::ActionsContextMenu);
        view->addAction(m_actStopVideo);
    }

    // The tool bar's buttons, after the window's own.
    QWidget *toolBar = m_form.findChild<QWidget *>(QStringLiteral("pnlToolBar"));
    auto *tools = toolBar ? qobject_cast<QBoxLayout *>(toolBar->layout()) : nullptr;
    // Without a tool bar the actions still exist on the window; only the buttons are left out.
    if (!tools)
        return;
    // A trailing spacer must stay last to keep the buttons together. With four items, the last a
    // spacer, the buttons go in at 3, 4 and 5 and the spacer moves to 6.
    int at = tools->count();
    if (at > 0 && tools->itemAt(at - 1)->spacerItem())
        --at;
    const std::pair<QAction *, const char *> buttons[] = {
        {m_actAudio, "spbAudio"}, {m_actVideo, "spbVideo"}, {m_actRemote, "spbRemoteControl"}};
    for (const auto &[a, name] : buttons) {
        auto *b = new QToolButton(toolBar);
        b->setObjectName(QLatin1String(name));
        // The button follows its action's text and enabled state, so disabling the video action
        // also disables its button.
        b->setDefaultAction(a);
        b->setAutoRaise(true);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        tools->insertWidget(at++, b);
    }
}

void TTalkingFormMedia::placeArea()
{
    // The session area stands in the side panel, under the contact's picture and name.
    QWidget *side = m_form.findChild<QWidget *>(QStringLiteral("pnlUserInformation"));
    auto *column = side ? qobject_cast<QBoxLayout *>(side->layout()) : nullptr;
    chatmedia::TMediaSessionArea *area = m_sessions->Area();
    if (!column) {
        qCWarning(lcChat) << "chat window without a side panel: the media session area has no place";
        return;
    }
    int at = column->count();
    if (at > 0 && column->itemAt(at - 1)->spacerItem())
        --at;
    // Changing the parent hides a widget, so visibility is set after the insertion, and an area
    // without content stays hidden.
    area->setParent(side);
    column->insertWidget(at, area);
    area->setVisible(area->HasContent());
}

void TTalkingFormMedia::RequestSession(MediaKind kind)
{
    TChatMediaSessions *s = Sessions();
    if (!s)
        return;
    // The limit is one session per kind: a running audio session does not make this check refuse a
    // video request.
    if (s->Mission(kind)) {
        m_host.Inform(&m_form, QStringLiteral("提示"), busyText(kind));
        return;
    }
    const QString login = m_form.LoginName();
    qCInfo(lcChat) << "media session asked with" << login << ":" << TMediaMission::KindWord(kind);
    try {
        media::TMediaCalls &calls = m_media.Calls();
        switch (kind) {
        case MediaKind::Audio:
            calls.RequestAudioTransmite(login);
            break;
        case MediaKind::Video:
            calls.RequestVideoTransmite(login);
            break;
        case MediaKind::RemoteControl:
            calls.RequestRemoteControlTransmite(login);
            break;
        }
    } catch (const std::exception &e) {
        // A failed request is shown to the user with the exception's text, read as UTF-8, and does
        // not leave this method.
        m_host.Inform(&m_form, QStringLiteral("提示"), QString::fromUtf8(e.what()));
    }
}

// ---- IMediaWindow ----

QString TTalkingFormMedia::ContactNameHtml() const
{
    const auto user = m_host.User(m_form.Client(), m_form.LoginName());
    // Falls back in steps: an unknown user gives the window's login name, a caption with visible
    // text gives the caption, and a blank one such as "  " gives the user's login name.
    const QString name = !user                                ? m_form.LoginName()
                         : !user->Caption.trimmed().isEmpty() ? user->Caption
                                                              : user->LoginName;
    return html::MessageText(name, m_host.Options().AllowUrl);
}

QString TTalkingFormMedia::PictureFolder() const
{
    return m_media.PictureFolder();
}

void TTalkingFormMedia::DrawAttention()
{
    if (m_form.IsForeground())
        return;
    QApplication::alert(&m_form);
    m_host.PlayMessageSound();
}

void TTalkingFormMedia::CountUsage(const QString &procedure, const QString &argument)
{
    // Counting is a side matter: a failure is only logged, so the session work that asked for it
    // goes on.
    try {
        m_host.ExecuteDBProcedure(m_form.Client(), procedure, argument);
    } catch (const std::exception &e) {
        qCInfo(lcChat) << "usage counter" << procedure << "not sent:" << e.what();
    }
}

// A null viewer means undock and succeeds even when nothing is docked. False means the side panel
// or its layout was not found, and the viewer is then left untouched.
bool TTalkingFormMedia::DockViewer(QWidget *viewer)
{
    if (!viewer) {
        undock();
        return true;
    }
    QWidget *side = m_form.findChild<QWidget *>(QStringLiteral("pnlUserInformation"));
    QBoxLayout *body = side ? layoutHolding(m_form, side) : nullptr;
    if (!body)
        return false;
    // Created at the first docking and reused afterwards; undock only hides it.
    if (!m_rcPanel) {
        m_rcPanel = new QFrame(side->parentWidget());
        m_rcPanel->setObjectName(QStringLiteral("pnlRC"));
        auto *l = new QVBoxLayout(m_rcPanel);
        l->setContentsMargins(5, 0, 0, 0);
        body->addWidget(m_rcPanel, 3);
    }
    // Skipped while a viewer is docked, since the size read then would be the enlarged one and
    // undocking could not restore the original.
    if (!m_docked) {
        // The window takes the work area's width and height while the viewer is in it.
        m_sizeBeforeDock = m_form.size();
        if (const QScreen *screen = m_form.screen()) {
            const QRect work = screen->availableGeometry();
            m_form.move(work.topLeft());
            m_form.resize(work.size());
        }
    }
    // The new parent is set before the event filter is installed below, so a first docking does
    // not trigger the filter's undock. The reparenting hides the viewer, hence the show.
    viewer->setParent(m_rcPanel);
    m_rcPanel->layout()->addWidget(viewer);
    viewer->show();
    m_rcPanel->show();
    side->hide();
    m_docked = viewer;
    viewer->installEventFilter(this);
    logPlacesSoon();
    return true;
}

void TTalkingFormMedia::undock()
{
    if (m_docked)
        m_docked->removeEventFilter(this);
    // A default QSize is invalid, so a valid saved size marks that a docking took place; without
    // one the window is not resized.
    const bool wasDocked = m_sizeBeforeDock.isValid();
    // Only the pointer is dropped: the viewer is neither deleted nor given another parent here.
    m_docked = nullptr;
    if (m_rcPanel)
        m_rcPanel->hide();
    if (QWidget *side = m_form.findChild<QWidget *>(QStringLiteral("pnlUserInformation")))
        side->show();
    if (wasDocked)
        m_form.resize(m_sizeBeforeDock);
    m_sizeBeforeDock = QSize();
}

bool TTalkingFormMedia::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_form &&
        (event->type() == QEvent::Show || event->type() == QEvent::Move || event->type() == QEvent::Resize))
        logPlacesSoon();
    // The viewer floats or goes full screen by its own buttons: the window gives its panel back.
    if (watched == m_docked && event->type() == QEvent::ParentChange && m_docked->parentWidget() != m_rcPanel)
        undock();
    // The base class returns false, so the watched events are only observed and still reach their
    // widgets.
    return QObject::eventFilter(watched, event);
}

// ---- IMediaPage ----

void TTalkingFormMedia::AppendHtml(const QString &html)
{
    m_form.View().AppendHtml(commandLinks(html));
}

bool TTalkingFormMedia::SetInnerHtml(const QString &id, const QString &html)
{
    m_form.View().SetElementHtml(id, commandLinks(html));
    // True means the change was handed to the view; it does not tell whether an element with this
    // id was found.
    return true;
}

bool TTalkingFormMedia::FreezeElement(const QString &id, const QString &suffixHtml)
{
    m_form.View().FreezeElement(id, commandLinks(suffixHtml));
    return true;
}

bool TTalkingFormMedia::SetImageSource(const QString &id, const QString &src)
{
    // Only an attribute value is set, so there are no links to rewrite, and the view's own result
    // is passed on.
    return m_form.View().SetElementAttribute(id, QStringLiteral("src"), src);
}

} // namespace zam::app
