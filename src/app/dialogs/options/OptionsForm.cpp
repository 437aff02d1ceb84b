/*
 * Builds the options dialog's frame and drives loading and saving of its pages. The constructor
 * makes the frame and then the pages; from then on the title list steers, since a row change sets
 * the band title and switches the stack. LoadSettings fills the pages and ends by disabling Apply,
 * a later edit enables it through SetsChanged, and Apply asks, checks the mobile number and runs
 * the page savers. OK goes through Apply only while that button is enabled. The store and the
 * notices object are held by reference, so both must outlive the form.
 */
#include "app/dialogs/options/OptionsForm.h"

#include "app/dialogs/options/OptionsRules.h"
#include "app/dialogs/options/ProxyTest.h"
#include "app/services/UserNotices.h"
#include "base/Exception.h"
#include "controls/buttons/ZamtrelButton.h"
#include "gfx/SkinColor.h"
#include "gfx/VclColors.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMovie>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zam::app::options {

TOptionsForm::TOptionsForm(IOptionsStore &store, IUserNotices &notices, OptionsHooks hooks, OptionsLook look,
                           QWidget *parent)
    : ModalSkinForm(parent)
    , m_store(store)
    , m_notices(notices)
    , m_hooks(std::move(hooks))
    , m_look(std::move(look))
{
    setObjectName(QStringLiteral("OptionsForm"));
    setWindowTitle(QStringLiteral("选项"));
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(12);
    setFont(f);
    buildFrame();
    // Call order sets the page index: addPage appends to the stack, so buildConnectionPage, called
    // seventh, becomes page 6. The same number selects the row in the title list and stands in
    // checks such as row == 7, so a moved call would show a page under another title. buildFrame
    // comes first because addPage needs PageControl.
    buildPersonalPage();
    buildGeneralPage();
    buildHintAndSoundPage();
    buildFileTransferPage();
    buildAutoUpdatePage();
    buildSafetyPage();
    buildConnectionPage();
    buildPersonalCardPage();
    buildHotKeyPage();
    buildWindowPage();
    buildWebTabsPage();
    buildAutoResponsePage();
    buildSysMsgPage();
    Q_ASSERT(m_pages.size() == OptionsPageCount);

    SetStartPage(0);
    // Comes after the pages because ChangeSkinColor colours the buttons it finds at that moment;
    // one created later would miss the colour.
    ApplyLook(m_look.SkinName, m_look.UIMainColor, m_look.LanguageFile);
    m_webPanelsChanged = false;
    adjustSize();
}

TOptionsForm::~TOptionsForm() = default;

QWidget *TOptionsForm::addPage(const QString &name)
{
    auto *page = new QWidget;
    page->setObjectName(name);
    PageControl->addWidget(page);
    m_pages << page;
    return page;
}

void TOptionsForm::buildFrame()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("pnlClient"));
    m_panel->setAutoFillBackground(true);
    // The least size of the dialog; the tallest page may ask for more.
    m_panel->setMinimumSize(557, 485);
    outer->addWidget(m_panel);

    auto *v = new QVBoxLayout(m_panel);
    v->setContentsMargins(8, 8, 8, 8);
    v->setSpacing(8);
    auto *h = new QHBoxLayout;
    h->setSpacing(8);
    v->addLayout(h, 1);

    LVOptions = new QListWidget(m_panel);
    LVOptions->setObjectName(QStringLiteral("LVOptions"));
    LVOptions->setFixedWidth(118);
    LVOptions->setSelectionMode(QAbstractItemView::SingleSelection);
    LVOptions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (const QString &title : OptionsPageTitles())
        LVOptions->addItem(title);
    h->addWidget(LVOptions);

    auto *right = new QVBoxLayout;
    right->setSpacing(6);
    h->addLayout(right, 1);
    m_band = new QWidget(m_panel);
    m_band->setObjectName(QStringLiteral("shpTitleBorder"));
    m_band->setAutoFillBackground(true);
    m_band->setFixedHeight(24);
    auto *bandLayout = new QHBoxLayout(m_band);
    bandLayout->setContentsMargins(4, 0, 4, 0);
    lbOptionIndex = new QLabel(m_band);
    lbOptionIndex->setObjectName(QStringLiteral("lbOptionIndex"));
    QFont bold = lbOptionIndex->font();
    bold.setBold(true);
    lbOptionIndex->setFont(bold);
    bandLayout->addWidget(lbOptionIndex);
    right->addWidget(m_band);
    PageControl = new QStackedWidget(m_panel);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    right->addWidget(PageControl, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btOK = new TZamtrelButton(QStringLiteral("确定"), m_panel);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel = new TZamtrelButton(QStringLiteral("取消"), m_panel);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btApply = new TZamtrelButton(QStringLiteral("应用(&A)"), m_panel);
    btApply->setObjectName(QStringLiteral("btApply"));
    for (auto *b : {btOK, btCancel, btApply}) {
        b->setMinimumWidth(75);
        buttons->addWidget(b);
    }
    v->addLayout(buttons);

    connect(LVOptions, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0)
            return;
        lbOptionIndex->setText(QLatin1Char(' ') + LVOptions->item(row)->text());
        PageControl->setCurrentIndex(row);
        // Page 7 gets this extra call whenever the row changes to it until
        // m_personalCardLoadedOnline is set; the stack has already switched by then.
        if (row == 7 && !m_personalCardLoadedOnline)
            personalCardShown();
    });
    connect(btOK, &QPushButton::clicked, this, &TOptionsForm::okClick);
    connect(btCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    connect(btApply, &QPushButton::clicked, this, [this] { Apply(); });
}

void TOptionsForm::SetStartPage(int pageIndex)
{
    // With 13 pages, 20 becomes 12 and -1 becomes 0.
    m_startPage = qBound(0, pageIndex, OptionsPageCount - 1);
    ShowPage(m_startPage);
}

void TOptionsForm::ShowPage(int pageIndex)
{
    // Moving the list's row is enough: the currentRowChanged lambda in buildFrame sets the title
    // and the stack. If the row is already current, no signal comes and nothing changes.
    LVOptions->setCurrentRow(pageIndex);
}

int TOptionsForm::CurrentPage() const
{
    return PageControl->currentIndex();
}

bool TOptionsForm::online() const
{
    return m_store.Online();
}

void TOptionsForm::applyOnlineRule(QWidget *page, bool isOnline)
{
    // Going online enables every control reached here, also one that an unticked box had greyed
    // out, so such dependent states have to be set after this call.
    const auto direct = page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *w : direct) {
        w->setEnabled(isOnline);
        if (qobject_cast<QGroupBox *>(w)) {
            for (QWidget *inner : w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                inner->setEnabled(isOnline);
        }
    }
}

void TOptionsForm::SetsChanged()
{
    btApply->setEnabled(true);
}

void TOptionsForm::LoadSettings()
{
    LoadPersonalPage();
    LoadConnectionPage();
    LoadPersonalCardPage();
    LoadGeneralPage();
    LoadHintAndSoundPage();
    LoadFileTransferPage();
    LoadSafetyPage();
    LoadAutoUpdatePage();
    LoadHotKeyPage();
    LoadWindowPage();
    LoadAutoResponsePage();
    LoadSysMsgInterfacePage();
    LoadWebTabsPage();
    // Must stay last: filling the controls fires their change signals, and those enable Apply
    // through SetsChanged.
    btApply->setEnabled(false);
}

bool TOptionsForm::Apply()
{
    // self turns null if the dialog is destroyed while a question or message is open; after that
    // no member may be used.
    QPointer<TOptionsForm> self(this);
    m_lastApplyKeepsOpen = false;
    if (!m_notices.Confirm(QStringLiteral("提示"), QStringLiteral("保存所做的修改吗？")) || !self)
        return false;
    // Checked before the first saver runs, so a refused number leaves the store as it was.
    if (!MobileNumberAcceptable(edMobile->text())) {
        ShowPage(7);
        m_lastApplyKeepsOpen = true;
        m_notices.Information(QStringLiteral("提示"), QStringLiteral("手机号码格式错误！"));
        return false;
    }
    try {
        // The first saver that throws skips those after it, while values already handed to the
        // store are not taken back: if SaveHotKeyPage fails, SaveWindowPage and the rest do not
        // run. Apply stays enabled, and a new attempt runs the savers from the start.
        SaveConnectionPage();
        SavePersonalPage();
        SavePersonalCardPage();
        SaveGeneralPage();
        SaveHintAndSoundPage();
        SaveFileTransferPage();
        SaveSafetyPage();
        SaveAutoUpdatePage();
        SaveHotKeyPage();
        SaveWindowPage();
        SaveWebTabsPage();
        SaveAutoResponsePage();
        SaveSysMsgInterfacePage();
    } catch (const std::exception &e) {
        const auto *own = dynamic_cast<const zam::Exception *>(&e);
        const QString text = own ? own->message() : QString::fromUtf8(e.what());
        if (!self)
            return false;
        m_lastApplyKeepsOpen = true;
        m_notices.Information(QStringLiteral("错误"), text);
        return false;
    }
    if (!self)
        return false;
    btApply->setEnabled(false);
    return true;
}

void TOptionsForm::okClick()
{
    QPointer<TOptionsForm> self(this);
    if (btApply->isEnabled() && !Apply()) {
        // Not confirmed: close without saving. A wrong mobile number or a failed step keeps the dialog open with
        // the user's edits, so nothing typed is lost.
        if (!self || m_lastApplyKeepsOpen)
            return;
    }
    // mrOK also follows a declined question, so the result does not tell a caller whether anything
    // was saved.
    if (self)
        SetModalResult(mrOK);
}

void TOptionsForm::ChangeSkinColor(TColor Color)
{
    ModalSkinForm::ChangeSkinColor(Color);
    // The panel is null until buildFrame has run; before that only the base class takes the
    // colour.
    if (!m_panel)
        return;
    QPalette pal = m_panel->palette();
    pal.setColor(QPalette::Window, TColorToQColor(FormColor()));
    m_panel->setPalette(pal);
    // The band's grey follows the colour of the look; its text stays white.
    const TColor band = ColorizeColor(TColor(0x808080), Color);
    QPalette bandPal = m_band->palette();
    bandPal.setColor(QPalette::Window, TColorToQColor(band));
    m_band->setPalette(bandPal);
    QPalette labelPal = lbOptionIndex->palette();
    labelPal.setColor(QPalette::WindowText, Qt::white);
    lbOptionIndex->setPalette(labelPal);
    for (auto *b : findChildren<TZamtrelButton *>())
        b->ChangeSkinColor(Color);
}

} // namespace zam::app::options
