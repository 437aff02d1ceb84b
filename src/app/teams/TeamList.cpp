/*
 * Shows the user's teams as a two-line list and runs the commands on the selected ones. The model
 * turns the client's team records into display rows, the delegate paints them from the model's
 * roles, and the view maps its selection to team ids for the menu. Rows change only through
 * UpdateTeam, RemoveTeam, Reload and Clear, so a changed record stays invisible until one of them
 * runs. Quit and disband only send a request after a confirmation; they leave the rows alone.
 */
#include "app/teams/TeamList.h"

#include "app/services/UserNotices.h"
#include "app/teams/TeamOptionsForm.h"
#include "app/teams/TeamRules.h"

#include <QAction>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QVBoxLayout>

namespace zam::app::teams {

// ---- the model ----------------------------------------------------------------------------------------------------

TTeamListModel::TTeamListModel(ITeamsClient &client, QObject *parent)
    : QAbstractListModel(parent)
    , m_client(client)
{
}

// The texts are worked out once here and then served from the row, so painting never goes back to
// the client.
TTeamListModel::Row TTeamListModel::rowOf(const TZamtrelTeamNew &team)
{
    const TeamRowText text = TeamRow(team);
    return Row{team.ID, text.caption, text.secondLine, text.members, team.Creator, team.IsMultiTalk};
}

// Linear search by exact id. It gives -1 for a team that is not listed, which callers use to
// choose between insert, update and no action.
int TTeamListModel::RowOf(const QString &teamId) const
{
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].id == teamId)
            return int(i);
    }
    return -1;
}

QString TTeamListModel::TeamIdAt(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].id : QString();
}

// Refreshes the team's row or appends one when it has none. A team the client no longer knows is
// ignored, not removed: that takes RemoveTeam.
void TTeamListModel::UpdateTeam(const QString &teamId)
{
    const TZamtrelTeamNew *team = m_client.FindTeam(teamId);
    if (!team)
        return;
    const int row = RowOf(teamId);
    if (row >= 0) {
        m_rows[size_t(row)] = rowOf(*team);
        emit dataChanged(index(row), index(row));
        return;
    }
    // The range names the row numbers the new rows will have, and must be announced before the
    // vector grows. With 3 rows present, first and last are both 3.
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size()));
    m_rows.push_back(rowOf(*team));
    endInsertRows();
}

bool TTeamListModel::RemoveTeam(const QString &teamId)
{
    const int row = RowOf(teamId);
    // An unlisted id returns before any signal, because Qt needs each begin call to match a real
    // change.
    if (row < 0)
        return false;
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
    return true;
}

// Rebuilds the rows in the order of TeamIds, skipping ids without a record. The reset also clears
// the view's selection, so a caller that wants to keep it must read SelectedTeamIds first and pass
// it to SelectTeams afterwards.
void TTeamListModel::Reload()
{
    beginResetModel();
    m_rows.clear();
    for (const QString &id : m_client.TeamIds()) {
        if (const TZamtrelTeamNew *team = m_client.FindTeam(id))
            m_rows.push_back(rowOf(*team));
    }
    endResetModel();
}

void TTeamListModel::Clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

int TTeamListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is itself a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TTeamListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const Row &r = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return r.caption;
    case Qt::ToolTipRole:
        // Tool tips take markup when a text looks like it: a team name from the service is shown as text.
        return Qt::convertFromPlainText(r.caption + QLatin1Char('\n') + r.members);
    case IdRole:
        return r.id;
    case SecondLineRole:
        return r.secondLine;
    case MembersRole:
        return r.members;
    case CreatorRole:
        return r.creator;
    case IsTempRole:
        return r.temp;
    default:
        return {};
    }
}

// ---- the view -----------------------------------------------------------------------------------------------------

namespace {

// Two lines per team, drawn as plain text: the caption with its member count, then the intro.
class TeamRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // The 10 extra pixels match paint: 4 above, 4 below and 2 between the lines. A font height
        // of 16 gives a row of 42. Change both together.
        return QSize(option.rect.width(), 2 * option.fontMetrics.height() + 10);
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // initStyleOption fills in the caption. With the text emptied, the style draws just the
        // background, selection and focus, and the caption is not painted twice.
        opt.text.clear();
        opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, p, opt.widget);
        // The left inset of 30 clears the badge drawn below, which spans 6 to 24 and leaves a gap
        // of 6.
        const QRect r = option.rect.adjusted(30, 4, -4, -4);
        p->save();
        p->setPen(QColor(0x2E, 0x6A, 0xB0));
        p->setBrush(QColor(0x4A, 0x86, 0xC8));
        p->drawRoundedRect(QRect(option.rect.left() + 6, option.rect.top() + 6, 18, 18), 4, 4);
        const QFontMetrics fm = option.fontMetrics;
        QFont bold = option.font;
        bold.setBold(true);
        p->setFont(bold);
        p->setPen(option.state & QStyle::State_Selected ? option.palette.highlightedText().color()
                                                        : option.palette.text().color());
        const QString caption = index.data(Qt::DisplayRole).toString();
        const QString members =
            QStringLiteral("(") + index.data(TTeamListModel::MembersRole).toString() + QStringLiteral(")");
        // The caption is measured in the bold font it is drawn with, the member count in the
        // normal one. The count keeps its full width and the caption is shortened: with 200 pixels
        // and a count 40 wide, the caption gets 200 - 40 - 6 = 154, and the count starts 6 after
        // whatever is shown.
        const QFontMetrics bfm(bold);
        const QString shownCaption =
            bfm.elidedText(caption, Qt::ElideRight, r.width() - fm.horizontalAdvance(members) - 6);
        p->drawText(r.left(), r.top() + fm.ascent(), shownCaption);
        p->setFont(option.font);
        p->setPen(QColor(0x80, 0x80, 0x80));
        p->drawText(r.left() + bfm.horizontalAdvance(shownCaption) + 6, r.top() + fm.ascent(), members);
        // simplified() folds line breaks and runs of spaces, so an intro of several lines still
        // fits on this one line.
        const QString second = index.data(TTeamListModel::SecondLineRole).toString().simplified();
        p->drawText(r.left(), r.top() + fm.height() + 2 + fm.ascent(),
                    fm.elidedText(second, Qt::ElideRight, r.width()));
        p->restore();
    }
};

} // namespace

TTeamListView::TTeamListView(const TeamsEnv &env, TTeamOptionsWindows *options, QWidget *parent)
    : QWidget(parent)
    , m_env(env)
    , m_options(options)
    , m_model(env.client)
{
    setObjectName(QStringLiteral("TeamList"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    lvTeams = new QListView(this);
    lvTeams->setObjectName(QStringLiteral("lvTeams"));
    lvTeams->setModel(&m_model);
    // The view does not take ownership of a delegate, so lvTeams is made its parent to delete it.
    lvTeams->setItemDelegate(new TeamRowDelegate(lvTeams));
    lvTeams->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvTeams->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // This holds because sizeHint takes the height from the font and not from the row's content.
    lvTeams->setUniformItemSizes(true);
    lvTeams->setContextMenuPolicy(Qt::CustomContextMenu);
    v->addWidget(lvTeams);

    ppTeamMenu = new QMenu(this);
    ppTeamMenu->setObjectName(QStringLiteral("ppTeamMenu"));
    auto action = [this](const char *name, const QString &text, void (TTeamListView::*slot)()) {
        QAction *a = ppTeamMenu->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    actSendTeamMessage =
        action("actSendTeamMessage", QStringLiteral("开始群组对话(&S)..."), &TTeamListView::SendTeamMessage);
    actSeeTeamInformation =
        action("actSeeTeamInformation", QStringLiteral("查看群组详细资料(&D)..."), &TTeamListView::SeeTeamInformation);
    actShowTeamHistory =
        action("actShowTeamHistory", QStringLiteral("查看群组消息历史记录(&H)..."), &TTeamListView::ShowTeamHistory);
    ppTeamMenu->addSeparator();
    actQuitTeam = action("actQuitTeam", QStringLiteral("退出该群组(&X)"), &TTeamListView::QuitTeam);
    actDisbandTeam = action("actDisbandTeam", QStringLiteral("解散该群组(&R)"), &TTeamListView::DisbandTeam);
    actQuitOrDisbandTeams = action("actQuitOrDisbandTeams", QStringLiteral("退出 / 解散选中的群组(&Q)"),
                                   &TTeamListView::QuitOrDisbandTeams);

    connect(lvTeams, &QListView::customContextMenuRequested, this, [this](const QPoint &pos) {
        // The client's record may have changed since the last selection change, so the actions are
        // recomputed before the menu opens.
        UpdateActions();
        if (!SelectedTeamIds().isEmpty())
            ppTeamMenu->popup(lvTeams->viewport()->mapToGlobal(pos));
    });
    connect(lvTeams, &QListView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            m_env.shell.ShowTeamTalkingForm(index.data(TTeamListModel::IdRole).toString());
    });
    // setModel creates the selection model, so this connection has to come after it; another
    // setModel call would need a new connection.
    connect(lvTeams->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TTeamListView::UpdateActions);
    UpdateActions();
}

TTeamListView::~TTeamListView() = default;

QStringList TTeamListView::SelectedTeamIds() const
{
    QModelIndexList rows = lvTeams->selectionModel()->selectedRows();
    // selectedRows() promises no order, so the rows are sorted to give the ids from top to bottom.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QStringList ids;
    for (const QModelIndex &i : rows)
        ids << i.data(TTeamListModel::IdRole).toString();
    return ids;
}

void TTeamListView::SelectTeams(const QStringList &teamIds)
{
    lvTeams->selectionModel()->clearSelection();
    for (const QString &id : teamIds) {
        const int row = m_model.RowOf(id);
        // Select adds to the selection, so the earlier teams of the loop stay selected. Ids
        // without a row are skipped.
        if (row >= 0)
            lvTeams->selectionModel()->select(m_model.index(row), QItemSelectionModel::Select);
    }
}

// Empty both for no selection and for several teams, which makes the single-team commands do
// nothing in either case.
QString TTeamListView::singleSelected() const
{
    const QStringList ids = SelectedTeamIds();
    return ids.size() == 1 ? ids.first() : QString();
}

void TTeamListView::UpdateActions()
{
    const QStringList ids = SelectedTeamIds();
    const bool one = ids.size() == 1;
    actSendTeamMessage->setEnabled(one);
    actSeeTeamInformation->setEnabled(one);
    actShowTeamHistory->setEnabled(one);
    actQuitTeam->setEnabled(one);
    const TZamtrelTeamNew *team = one ? m_env.client.FindTeam(ids.first()) : nullptr;
    // Disbanding needs exactly one selected team, a record for it, and the own user as its
    // creator.
    actDisbandTeam->setEnabled(team && IsCreator(*team, m_env.client.OwnLogin()));
    actQuitOrDisbandTeams->setEnabled(!ids.isEmpty());
}

void TTeamListView::SendTeamMessage()
{
    const QString id = singleSelected();
    if (!id.isEmpty())
        m_env.shell.ShowTeamTalkingForm(id);
}

void TTeamListView::SeeTeamInformation()
{
    const QString id = singleSelected();
    if (!id.isEmpty() && m_options)
        m_options->Show(id);
}

void TTeamListView::ShowTeamHistory()
{
    const QString id = singleSelected();
    if (!id.isEmpty())
        m_env.shell.ShowTeamHistory(id);
}

void TTeamListView::QuitTeam()
{
    const QString id = singleSelected();
    if (id.isEmpty())
        return;
    // The view may be destroyed while the question is open. self is tested after Confirm returns
    // and before any member is used again; id was taken beforehand, so a selection changed
    // meanwhile does not redirect the request.
    QPointer<TTeamListView> self(this);
    if (!m_env.notices.Confirm(QStringLiteral("提示"), QStringLiteral("真的要退出该群组吗?")) || !self)
        return;
    // The row goes when the service's answer says the user left.
    m_env.sender.SendWebGroupLeave(id, m_env.client.OwnLogin());
}

void TTeamListView::DisbandTeam()
{
    const QString id = singleSelected();
    const TZamtrelTeamNew *team = id.isEmpty() ? nullptr : m_env.client.FindTeam(id);
    // The creator check is repeated here because the command can be called without going through
    // the enabled menu action.
    if (!team || !IsCreator(*team, m_env.client.OwnLogin()))
        return;
    QPointer<TTeamListView> self(this);
    if (!m_env.notices.Confirm(QStringLiteral("提示"), QStringLiteral("真的要解散该群组吗?")) || !self)
        return;
    m_env.sender.SendWebGroupRemove(id);
}

void TTeamListView::QuitOrDisbandTeams()
{
    const QStringList ids = SelectedTeamIds();
    if (ids.isEmpty())
        return;
    QPointer<TTeamListView> self(this);
    if (!m_env.notices.Confirm(QStringLiteral("提示"), QStringLiteral("真的要退出 / 解散选中的群组吗?")) || !self)
        return;
    const QString own = m_env.client.OwnLogin();
    // Decide every team before the first send: an answer may arrive and change the list while we go.
    QStringList disband, quit;
    for (const QString &id : ids) {
        const TZamtrelTeamNew *team = m_env.client.FindTeam(id);
        if (!team)
            continue;
        (IsCreator(*team, own) ? disband : quit) << id;
    }
    // Requests go out in row order. If A is the user's own team, B someone else's and C has no
    // record, disband holds A and quit holds B: A is removed, B is left, and C matches neither
    // list, so nothing is sent for it.
    for (const QString &id : ids) {
        if (disband.contains(id))
            m_env.sender.SendWebGroupRemove(id);
        else if (quit.contains(id))
            m_env.sender.SendWebGroupLeave(id, own);
    }
}

} // namespace zam::app::teams
