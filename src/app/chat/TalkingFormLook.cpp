/*
 * Gives a chat window its colour and background, makes it tremble, and switches the side boxes
 * between head picture, card and video. Colour and background take the same road: read from the
 * user folder under a key made from the team id or the login, applied to the form, and written
 * back when the user picks another. The side boxes exist for one-to-one windows, and the methods
 * that show their pages return early without them. Bound() fills the boxes, so they have to be
 * built before it. Received video frames go to the contact's box, or to the floating window while
 * that is open.
 */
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

// The chat window's look: its colour and background, the shake, the side boxes with the cards and the video pages,
// and the floating video window. The commands and menus that lead here stand in TalkingFormCommands.cpp.
namespace zam::app {

namespace {

// Mixes one part of the colour with three parts of white, channel by channel: 0 becomes 765 / 4 =
// 191, and 255 stays 255. Even black therefore gives a light grey on which dark text can be read.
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
    // The pointer goes null by itself when the form is deleted, and ShowBackgroundPicker() then
    // makes a new one.
    static QPointer<TSelBackForm> picker;
    return picker;
}

} // namespace

// --- Colour ---

void TTalkingFormCommands::buildColorMenu()
{
    // The separator and the "more colours" item are the fixed part of the menu. The colours above
    // them are made anew each time it opens, because the current colour and the custom colours may
    // have changed since.
    m_colorMenu = new QMenu(&m_form);
    m_colorMenu->setObjectName(QStringLiteral("ppColors"));
    m_colorMenu->addSeparator()->setObjectName(QStringLiteral("MenuItem18"));
    QAction *more = m_colorMenu->addAction(QStringLiteral("更多颜色(&O)..."), this, [this] {
        // The window may be closed while the user is still choosing, so self is checked before any
        // member is touched again.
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
    // Stops before the last two actions, the separator and "more colours": of 18 actions, 0 to 15
    // go. They leave the menu at once but are deleted later, from the event loop.
    for (qsizetype i = 0; i + 2 < items.size(); ++i) {
        m_colorMenu->removeAction(items.at(i));
        items.at(i)->deleteLater();
    }
    QList<unsigned int> custom;
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        custom << QColorToTColor(QColorDialog::customColor(i));
    // With the old colours gone this is the separator. Inserting each new item before it keeps the
    // entries in their list order, above the separator.
    QAction *first = m_colorMenu->actions().value(0);
    for (const TColourMenuEntry &entry : ColourMenuEntries(custom, m_uiColor)) {
        auto *item = new QAction(QStringLiteral("颜色%1").arg(entry.Index), m_colorMenu);
        item->setObjectName(QStringLiteral("Color%1").arg(entry.Index));
        item->setData(entry.Color);
        // The current colour shows as a ticked item that cannot be chosen again; the others carry
        // a swatch instead.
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

// Paints the colour without remembering or saving it; m_uiColor and the settings file are left to
// the callers. That lets LoadWindowColor() and MainColorChanged() use it without writing anything.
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
    // The floating window exists while it is open, and the cards are made for one-to-one windows,
    // so each is tested first.
    if (m_videoForm)
        m_videoForm->ChangeSkinColor(colour);
    for (TZamtrelUserCard *card : {m_yourCard, m_myCard})
        if (card)
            card->ChangeSkinColor(colour);
    m_form.update();
}

void TTalkingFormCommands::ChooseColor(TColor colour)
{
    // m_uiColor has to be set before the save, because SaveWindowColor() takes the colour from
    // there and not from a parameter.
    applyColor(colour);
    m_uiColor = colour;
    SaveWindowColor();
}

// Windows without a colour of their own follow the main window, and nothing is written for them.
// One with its own colour stays as it is.
void TTalkingFormCommands::MainColorChanged(TColor colour)
{
    if (m_hasOwnColor)
        return;
    m_uiColor = colour;
    applyColor(colour);
}

// Starts from the main colour and lets a stored value replace it. The flag m_hasOwnColor decides
// afterwards whether the window follows later changes of the main colour.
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
            // The stored text is a decimal number from 0 to 16777215. Text such as "abc" fails the
            // conversion and "-1" fails the range, and both leave the main colour in place.
            if (ok && number >= 0 && number <= 0xFFFFFF) {
                m_uiColor = TColor(number);
                // A stored colour equal to the main one does not count as the window's own, so
                // such a window still follows the main window.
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
    // An empty user folder means there is nowhere to write. The colour then lasts as long as the
    // window does, and the flag below is still brought up to date.
    if (!folder.isEmpty())
        if (const auto error = WriteChatSetting(folder, WindowColorsFile, key, WindowColorAttribute,
                                                QString::number(qlonglong(m_uiColor))))
            inform(*error);
    // Picking the main colour again clears the flag, which is how a window returns to following
    // the main window.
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
    // With no stored entry the view's body style is left untouched. An entry whose picture is
    // missing goes on and applies an empty background instead.
    if (!value)
        return;
    // A picture deleted since is dropped: no background.
    if (!value->isEmpty() && QFileInfo(*value).isFile())
        m_background = *value;
    qCInfo(lcChat) << "chat background" << m_background << "read for" << key;
    applyBackground();
}

// Shows the picture first and saves it second. When the write fails the user is told why, but the
// window keeps the new background until it closes.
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
    // All chat windows share the picker, so the callback is set at each opening and the window
    // that opened it last gets the picture. The picker can outlive that window, hence the check of
    // self.
    picker->Picked = [self](const QString &file) {
        if (!self)
            return;
        self->SetBackgroundImage(file);
        self->m_form.m_input->setFocus();
    };
    const QScreen *screen = m_backgroundButton->screen();
    // 1024 stands in for the width when the button has no screen.
    const int screenWidth = screen ? screen->geometry().width() : 1024;
    // The global point of the button's lower left corner, from which PickerPosition() works out
    // the place.
    const QPoint p = m_backgroundButton->mapToGlobal(QPoint(0, m_backgroundButton->height()));
    picker->move(PickerPosition(p, m_backgroundButton->size(), picker->size(), screenWidth));
    picker->show();
    qCDebug(lcChat).noquote() << QStringLiteral("background picker at %1,%2").arg(picker->x()).arg(picker->y());
}

// --- Shake ---

void TTalkingFormCommands::SendShake()
{
    // A shake goes to a single contact, so a team window ignores the command.
    if (m_form.m_isTeam)
        return;
    const qint64 now = m_host.NowMs();
    const auto user = m_host.User(m_form.m_client, m_form.m_loginName);
    // A contact the client does not know is passed as no state at all, which is not the same as a
    // known contact who is offline.
    switch (CheckShake(now, m_lastShakeMs, user ? std::optional(user->State) : std::nullopt)) {
    case TShakeRefusal::TooOften:
        inform(ShakeTooOftenText);
        return;
    case TShakeRefusal::Offline:
        inform(ShakeOfflineText);
        return;
    case TShakeRefusal::NoContact:
        // Refused without a message, unlike the two cases above.
        return;
    case TShakeRefusal::None:
        break;
    }
    if (m_host.Commands()) {
        try {
            m_host.Commands()->SendShake(m_form.m_loginName);
        } catch (const std::exception &e) {
            // The return comes before m_lastShakeMs is set, so a shake that failed to go out does
            // not make the next try count as too soon.
            inform(QString::fromUtf8(e.what()));
            return;
        }
    }
    m_lastShakeMs = now;
    qCInfo(lcChat) << "shake sent to" << m_form.m_loginName;
    ShakeWindow(true);
}

// Adds the notice to the view, plays the sound and starts the tremble, for a shake sent as well as
// one received. The parameter chooses the wording of the notice and the log text. The method
// returns at once; a timer does the moving.
void TTalkingFormCommands::ShakeWindow(bool sent)
{
    const auto user = m_host.User(m_form.m_client, m_form.m_loginName);
    QString name = m_form.m_loginName;
    // A known contact appears under its caption, or under its login name when the caption is
    // blank. An unknown one appears under the login the window was opened with.
    if (user)
        name = user->Caption.trimmed().isEmpty() ? user->LoginName : user->Caption;
    m_form.m_view->AppendHtml(
        ShakeNoticeHtml(name, sent, paths::assetPath(QStringLiteral("Images/Info.gif")), m_host.Options().AllowUrl));
    ++m_form.m_blocks;
    PlaySoundFile(paths::assetPath(QStringLiteral("Sound/nudge.wav")));
    // Two trembles 450 ms apart, 20 ms a step; the window ends where it stood.
    if (m_form.property("zamShaking").toBool())
        return;
    // Marks a running tremble. A second shake meanwhile still adds its notice and sound, but
    // starts no second timer, which would take a displaced position for the origin and leave the
    // window there.
    m_form.setProperty("zamShaking", true);
    const QPoint origin = m_form.pos();
    qCInfo(lcChat) << "the window trembles" << (sent ? "after a shake sent" : "at a shake received");
    QList<int> steps = ShakeOffsets();
    // The two trembles stand one after the other in a single list, and pause is the index where
    // the second begins. With 10 offsets the list has 20 entries and the pause comes at step 10.
    const int pause = int(steps.size());
    steps += ShakeOffsets();
    auto *timer = new QTimer(this);
    timer->setInterval(20);
    const QPointer<TTalkingForm> form(&m_form);
    connect(timer, &QTimer::timeout, this, [this, timer, origin, steps, pause, form, step = 0]() mutable {
        if (!form)
            return;
        // All steps are done: the window goes back to its origin, the mark is cleared so that the
        // next shake can tremble again, and the timer disposes of itself.
        if (step >= steps.size()) {
            form->move(origin);
            form->setProperty("zamShaking", false);
            timer->deleteLater();
            return;
        }
        // The interval tells whether the pause has been taken. At this step it is still 20, so it
        // becomes 450 and the step is not advanced. The next timeout finds 450, passes this test,
        // sets 20 again and carries on with the same step.
        if (step == pause && timer->interval() == 20) {
            form->move(origin);
            timer->setInterval(450);
            return;
        }
        timer->setInterval(20);
        // Offsets count from the origin and not from the last position, so they do not add up to a
        // drift.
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
    // Without the boxes the page pointers stay unset, which YourPage(), ShowYourPage() and the
    // video methods test for.
    if (m_form.m_isTeam || !m_sidePanel)
        return;
    auto *side = qobject_cast<QBoxLayout *>(m_sidePanel->layout());
    if (!side)
        return;
    // Builds one framed box and hands its page stack and its options button back through the
    // reference parameters. The caller fills the pages and connects the button.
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
    // Wraps a widget in a page that keeps it at the top centre. The stack would otherwise stretch
    // the picture or video label over the whole page.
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
    // The order of adding sets the page numbers used by ShowYourPage(): 0 head picture, 1 card, 2
    // video. The own box below follows the same order. The head label is the form's existing one,
    // moved into the box.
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
    // With the spacers removed, the stretch of 1 gives the contact's box all the height that the
    // own box, added without stretch, leaves over.
    side->insertWidget(0, m_yourBox, 1);
    side->addWidget(m_myBox);

    m_yourMenu = new QMenu(&m_form);
    m_yourMenu->setObjectName(QStringLiteral("ppYourOptions"));
    auto *yourGroup = new QActionGroup(this);
    // Makes a checkable menu item for one page. The group keeps one item checked at a time, and
    // the entry in m_actions carries the name under which ShowYourPage() and ShowMyPage() ask for
    // it.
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
    // Stays outside the page group, as it is switched on and off independently of the page shown.
    // Like the video page item, it is hidden until the first received frame.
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
        // Made once and used again at every opening. It is listed among the state items, so it
        // leaves the menu together with them and does not pile up.
        if (!m_stateSeparator) {
            m_stateSeparator = new QAction(m_myMenu);
            m_stateSeparator->setSeparator(true);
        }
        QList<QAction *> items = states->actions();
        items << m_stateSeparator;
        // The actions are the main window's own objects, not copies, so choosing one here does
        // what it does there. Two states A and B give A, B, separator, and then the fixed items.
        m_myMenu->insertActions(m_myMenu->actions().value(0), items);
        for (QAction *a : items)
            m_stateItems << a;
    });
    connect(yourOptions, &QToolButton::clicked, this,
            [this, yourOptions] { m_yourMenu->popup(yourOptions->mapToGlobal(QPoint(0, yourOptions->height() + 1))); });
    connect(myOptions, &QToolButton::clicked, this,
            [this, myOptions] { m_myMenu->popup(myOptions->mapToGlobal(QPoint(0, myOptions->height() + 1))); });
    // The contact's box opens on its card and the own box on the head picture. Each call
    // recalculates the panel width, so the second one settles it with both needs known.
    ShowYourPage(1);
    ShowMyPage(0);
}

// Gives -1 where the window has no side boxes.
int TTalkingFormCommands::YourPage() const
{
    return m_yourPages ? m_yourPages->currentIndex() : -1;
}

int TTalkingFormCommands::MyPage() const
{
    return m_myPages ? m_myPages->currentIndex() : -1;
}

// Shows page 0, 1 or 2 of the contact's box and brings its menu item, height and width need into
// line. Other numbers are not allowed, since the page also indexes the table of item names.
void TTalkingFormCommands::ShowYourPage(int page)
{
    if (!m_yourPages)
        return;
    static const char *items[] = {"miShowYourHeadImage", "miShowYourCard", "miShowYourVideo"};
    m_yourPages->setCurrentIndex(page);
    // Checking an action from code does not emit triggered, so this does not lead back into
    // ShowYourPage().
    Action(QLatin1String(items[page]))->setChecked(true);
    m_yourNeed = page == 0 ? 114 : page == 1 ? 200 : videoNeed(m_yourSize);
    // A minimum, because this box stretches with the panel. For the video page the size chosen
    // counts: size 0 gives 149, size 2 gives 149 + 120 = 269.
    m_yourBox->setMinimumHeight(page == 0 ? 123 : page == 1 ? 145 : 149 + 60 * m_yourSize);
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
    m_myNeed = page == 0 ? 114 : page == 1 ? 200 : videoNeed(m_mySize);
    // Fixed, not a minimum as for the contact's box, so the own box keeps to the bottom at just
    // this height. A video at size 2 takes 156 + 120 = 276.
    m_myBox->setFixedHeight(page == 0 ? 130 : page == 1 ? 152 : 156 + 60 * m_mySize);
    if (page == 1)
        refreshCards();
    updateSideWidth();
}

// The contact's card needs 200 and the own head picture 114, so that pair gives a panel of at
// least 200. Both needs have to be set before the call.
void TTalkingFormCommands::updateSideWidth()
{
    // Wide enough for the wider of the two pages shown, and for the video of a running call at its chosen size.
    m_sidePanel->setFixedWidth(std::max({m_yourNeed, m_myNeed, sessionVideoNeed()}));
}

void TTalkingFormCommands::refreshCards()
{
    if (m_form.m_isTeam || !m_yourCard)
        return;
    const std::optional<TUserCardInfo> your =
        m_host.Commands() ? m_host.Commands()->UserCard(m_form.m_loginName) : std::nullopt;
    m_yourCard->SetUser(your);
    const QString own = m_form.m_ownerLogin;
    // The own card stays without a user when the window has no owner login.
    m_myCard->SetUser(m_host.Commands() && !own.isEmpty() ? m_host.Commands()->UserCard(own) : std::nullopt);
    // Each pass replaces the path when it names no existing file. A missing own picture gives way
    // to the 96 pixel default, and if that is missing too, the second pass takes the 48 pixel one.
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
    // Loaded after the boxes are in place, because applying the colour also tints the two cards.
    // Team windows load their colour and background here too.
    LoadWindowColor();
    LoadBackgroundImage();
}

// --- Video ---

void TTalkingFormCommands::ShowReceivedVideoImage(const QImage &frame)
{
    if (!m_yourPages)
        return;
    // Runs for the first frame alone, so later frames do not pull the user back from a page chosen
    // meanwhile.
    if (!m_yourVideoStarted) {
        m_yourVideoStarted = true;
        Action(QStringLiteral("miShowYourVideo"))->setVisible(true);
        m_showVideoForm->setVisible(true);
        // A first picture narrower than 320 shows small, a wider one big.
        m_yourSize = frame.width() < 320 ? 0 : 2;
        // While the floating window is open the box keeps its page, because the frames go to that
        // window and not to the label.
        if (!m_videoForm)
            ShowYourPage(2);
        SetYourVideoSize(m_yourSize);
    }
    if (m_videoForm)
        m_videoForm->ShowFrame(frame);
    else
        m_yourVideo->setPixmap(QPixmap::fromImage(frame));
}

// Shows a frame of the own camera in the own box; there is no floating window for this side.
// Frames are dropped when the window has no side boxes.
void TTalkingFormCommands::ShowCapturedVideoImage(const QImage &frame)
{
    if (!m_myPages)
        return;
    if (!m_myVideoStarted) {
        m_myVideoStarted = true;
        Action(QStringLiteral("miShowMyVideo"))->setVisible(true);
        // Set before the page is shown, because ShowMyPage() works out height and width from it. A
        // frame 160 wide gives size 0, and one of exactly 320 already gives size 2.
        m_mySize = frame.width() < 320 ? 0 : 2;
        ShowMyPage(2);
        SetMyVideoSize(m_mySize);
    }
    m_myVideo->setPixmap(QPixmap::fromImage(frame));
}

// Moves the contact's video out of the side box into a window of its own, or back again. While it
// floats the box shows the head picture, and on return it shows the video page.
void TTalkingFormCommands::ToggleVideoForm()
{
    if (!m_videoForm) {
        m_showVideoForm->setChecked(true);
        ShowYourPage(0);
        m_videoForm = new TVideoForm(&m_form);
        m_videoForm->SetTalkingForm(&m_form, m_uiColor);
        const QPointer<TTalkingFormCommands> self(this);
        // The user closing the floating window comes back through the same toggle. The test of
        // m_videoForm matters: with the pointer already empty, the toggle would open a new window
        // instead.
        m_videoForm->Closed = [self] {
            if (self && self->m_videoForm)
                self->ToggleVideoForm();
        };
        // Starts the window with the last frame from the box, so it is not empty until the next
        // one arrives.
        if (const QPixmap last = m_yourVideo->pixmap(); !last.isNull())
            m_videoForm->ShowFrame(last.toImage());
        m_videoForm->show();
        // The video page gets no frames while the window floats, so its menu item is disabled
        // until the window is gone.
        Action(QStringLiteral("miShowYourVideo"))->setEnabled(false);
        return;
    }
    m_showVideoForm->setChecked(false);
    TVideoForm *form = m_videoForm;
    // Emptied before the window is hidden, so that from here on the toggle and the frame methods
    // treat it as closed.
    m_videoForm = nullptr;
    form->Closed = nullptr;
    form->hide();
    // Deleted from the event loop and not here, because this call may come from the window's own
    // Closed callback.
    form->deleteLater();
    Action(QStringLiteral("miShowYourVideo"))->setEnabled(true);
    ShowYourPage(2);
}

TVideoForm *TTalkingFormCommands::VideoForm() const
{
    return m_videoForm.data();
}

} // namespace zam::app
