/*
 * Sends a keyword search for groups and lists what comes back. Two pages share one stack: Search
 * checks the keyword, empties the list, turns to the result page and sends, and ShowSearchResult
 * fills the list from the records it is given. JoinTeam reads number and name back from the
 * selected row, so it depends on the column order used while filling. The join button follows the
 * selection and needs exactly one selected row.
 */
#include "app/teams/SearchTeamForm.h"

#include "app/services/UserNotices.h"
#include "app/teams/TeamWindowLook.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zam::app::teams {

namespace {

// Draws two circles side by side above a rounded bar on a transparent picture. Like any pixmap it
// needs the GUI application to exist.
QIcon teamIcon()
{
    // Drawn here: the program ships no picture of its own for a team row yet.
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x4A, 0x86, 0xC8));
    painter.drawEllipse(1, 2, 7, 7);
    painter.drawEllipse(8, 2, 7, 7);
    painter.setBrush(QColor(0x2E, 0x6A, 0xB0));
    painter.drawRoundedRect(0, 9, 16, 6, 3, 3);
    return QIcon(p);
}

} // namespace

TSearchTeamForm::TSearchTeamForm(const TeamsEnv &env, QWidget *parent)
    : TZamtrelSkinForm(parent)
    , m_env(env)
{
    setObjectName(QStringLiteral("SearchTeamForm"));
    // Closing deletes the window, so it must be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("查找 / 添加群组"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    QWidget *panel = MakeClientPanel(*this);
    panel->setFixedSize(490, 326);
    auto *outer = new QVBoxLayout(panel);
    outer->setContentsMargins(10, 8, 10, 8);
    PageControl = new QStackedWidget(panel);
    outer->addWidget(PageControl);

    auto *setup = new QWidget(PageControl);
    setup->setObjectName(QStringLiteral("tsSearchSetup"));
    auto *sv = new QVBoxLayout(setup);
    auto *kh = new QHBoxLayout;
    kh->addWidget(new QLabel(QStringLiteral("关键字"), setup));
    edKeyword = new QLineEdit(setup);
    edKeyword->setObjectName(QStringLiteral("edKeyword"));
    kh->addWidget(edKeyword, 1);
    sv->addLayout(kh);
    auto *gb = new QGroupBox(QStringLiteral(" 查找方式 "), setup);
    gb->setObjectName(QStringLiteral("gbSearchType"));
    auto *gv = new QVBoxLayout(gb);
    gv->addWidget(new QLabel(QStringLiteral("在此您可以按以下几种方式查找群组"), gb));
    // Names a button, adds it to the group box and connects it to kindChanged. Sharing the box as
    // parent makes the four choices exclusive.
    auto radio = [&](const char *name, const QString &text) {
        auto *r = new QRadioButton(text, gb);
        r->setObjectName(QLatin1String(name));
        gv->addWidget(r);
        connect(r, &QRadioButton::clicked, this, &TSearchTeamForm::kindChanged);
        return r;
    };
    rbByTeamIntro = radio("rbByTeamIntro", QStringLiteral("按群简介查询"));
    rbByTeamID = radio("rbByTeamID", QStringLiteral("按群标识查找"));
    rbByTeamCaption = radio("rbByTeamCaption", QStringLiteral("按群名称查询"));
    rbByTeamCreater = radio("rbByTeamCreater", QStringLiteral("按群创建者"));
    // The connection is to clicked, which setChecked does not emit, so kindChanged does not run
    // here, while cbExactSearch is still null. The check box therefore gets its matching start
    // state by hand below.
    rbByTeamID->setChecked(true);
    cbExactSearch = new QCheckBox(QStringLiteral("精确匹配"), gb);
    cbExactSearch->setObjectName(QStringLiteral("cbExactSearch"));
    cbExactSearch->setChecked(true);
    cbExactSearch->setEnabled(false);
    gv->addWidget(cbExactSearch);
    sv->addWidget(gb, 1);
    auto *sb = new QHBoxLayout;
    sb->addStretch();
    btSearch = new QPushButton(QStringLiteral("查找"), setup);
    btSearch->setObjectName(QStringLiteral("btSearch"));
    btSearch->setDefault(true);
    btClose = new QPushButton(QStringLiteral("关闭"), setup);
    btClose->setObjectName(QStringLiteral("btClose"));
    sb->addWidget(btSearch);
    sb->addWidget(btClose);
    sv->addLayout(sb);
    PageControl->addWidget(setup);

    auto *result = new QWidget(PageControl);
    result->setObjectName(QStringLiteral("tsSearchResult"));
    auto *rv = new QVBoxLayout(result);
    lbResultInfo = new QLabel(QStringLiteral("0 条记录，第 0 页、共 0 页"), result);
    lbResultInfo->setObjectName(QStringLiteral("lbResultInfo"));
    lbResultInfo->setTextFormat(Qt::PlainText);
    rv->addWidget(lbResultInfo);
    lvSearchResult = new QTreeWidget(result);
    lvSearchResult->setObjectName(QStringLiteral("lvSearchResult"));
    lvSearchResult->setRootIsDecorated(false);
    lvSearchResult->setHeaderLabels(
        {QStringLiteral("群号码"), QStringLiteral("群名称"), QStringLiteral("群简介"), QStringLiteral("群创建人")});
    lvSearchResult->header()->resizeSection(0, 78);
    lvSearchResult->header()->resizeSection(1, 108);
    lvSearchResult->header()->resizeSection(2, 168);
    rv->addWidget(lvSearchResult, 1);
    auto *rb = new QHBoxLayout;
    rb->addStretch();
    btPrev = new QPushButton(QStringLiteral("上一步"), result);
    btPrev->setObjectName(QStringLiteral("btPrev"));
    btJoinTeam = new QPushButton(QStringLiteral("加入群组"), result);
    btJoinTeam->setObjectName(QStringLiteral("btJoinTeam"));
    btJoinTeam->setEnabled(false);
    btClose2 = new QPushButton(QStringLiteral("关闭"), result);
    btClose2->setObjectName(QStringLiteral("btClose2"));
    rb->addWidget(btPrev);
    rb->addWidget(btJoinTeam);
    rb->addWidget(btClose2);
    rv->addLayout(rb);
    PageControl->addWidget(result);

    connect(btSearch, &QPushButton::clicked, this, &TSearchTeamForm::Search);
    connect(edKeyword, &QLineEdit::returnPressed, this, &TSearchTeamForm::Search);
    connect(btClose, &QPushButton::clicked, this, &QWidget::close);
    connect(btClose2, &QPushButton::clicked, this, &QWidget::close);
    connect(btPrev, &QPushButton::clicked, this, [this] { PageControl->setCurrentIndex(0); });
    connect(btJoinTeam, &QPushButton::clicked, this, &TSearchTeamForm::JoinTeam);
    connect(lvSearchResult, &QTreeWidget::itemSelectionChanged, this,
            [this] { btJoinTeam->setEnabled(lvSearchResult->selectedItems().size() == 1); });
    connect(lvSearchResult, &QTreeWidget::itemDoubleClicked, this, &TSearchTeamForm::JoinTeam);

    ApplyTeamWindowLook(*this, m_env.shell.MainSkinName(), m_env.shell.UIMainColor());
    PageControl->setCurrentIndex(0);
}

TSearchTeamForm::~TSearchTeamForm() = default;

// Resets the check box to the default of the chosen kind: intro gives unchecked and changeable,
// number gives checked and locked, caption or creator gives checked and changeable. A setting made
// by hand is lost with the next click on a kind.
void TSearchTeamForm::kindChanged()
{
    if (rbByTeamIntro->isChecked()) {
        cbExactSearch->setChecked(false);
        cbExactSearch->setEnabled(true);
    } else {
        cbExactSearch->setChecked(true);
        cbExactSearch->setEnabled(!rbByTeamID->isChecked());
    }
}

// A blank keyword ends with a notice and leaves the page and the old results as they are.
void TSearchTeamForm::Search()
{
    const QString keyword = edKeyword->text().trimmed();
    if (keyword.isEmpty()) {
        m_env.notices.Information(QStringLiteral("提示"), QStringLiteral("请输入关键字"));
        return;
    }
    // The old rows go before the page turns, so they cannot be taken for the answer to the new
    // keyword.
    btJoinTeam->setEnabled(false);
    lvSearchResult->clear();
    lbResultInfo->setText(QStringLiteral("查询中..."));
    PageControl->setCurrentIndex(1);
    // The answer may come back inside the send (a test's service, a fast loopback): the list is ready for it.
    m_env.sender.SendWebGroupSearch(keyword, QString(), QString(), QString());
}

// Replaces the whole list but does not turn the page, which Search has already done. An empty
// vector leaves an empty list and a count of 0.
void TSearchTeamForm::ShowSearchResult(const std::vector<TSearchTeamRecord> &Records)
{
    // Painting is held back while the rows are replaced and must be switched on again afterwards,
    // or the list would stay frozen.
    lvSearchResult->setUpdatesEnabled(false);
    lvSearchResult->clear();
    // Drawn once per answer and shared by the rows.
    const QIcon icon = teamIcon();
    for (const TSearchTeamRecord &r : Records) {
        auto *item = new QTreeWidgetItem(lvSearchResult);
        item->setText(0, r.ID);
        item->setText(1, r.Name);
        item->setText(2, r.Text);
        item->setText(3, r.Creator);
        item->setIcon(0, icon);
    }
    lvSearchResult->setUpdatesEnabled(true);
    lbResultInfo->setText(QStringLiteral("%1 条记录").arg(Records.size()));
    // New rows start unselected, so joining waits for the next choice.
    btJoinTeam->setEnabled(false);
}

// A double click lands here without passing through the button, so the single selection is checked
// again. Columns 0 and 1 hold the number and the name set by ShowSearchResult.
void TSearchTeamForm::JoinTeam()
{
    const auto selected = lvSearchResult->selectedItems();
    if (selected.size() != 1)
        return;
    m_env.shell.ShowJoinTeam(this, selected.first()->text(0), selected.first()->text(1));
}

// The panel made by MakeClientPanel is coloured in a step of its own after the base class.
void TSearchTeamForm::ChangeSkinColor(TColor Color)
{
    TZamtrelSkinForm::ChangeSkinColor(Color);
    ColourClientPanel(*this);
}

} // namespace zam::app::teams
