// The contact pages of the main window with an organisation of 50,000 people in 2,000 branches on five levels:
//   - start to tree shown: the user list arrives, the organisation and friends trees, the latest contacts and the
//     filter's index are built, and the page is painted (target: 2 s);
//   - one filter keystroke: the typed keyword's results replace the last ones in the result list (target: 50 ms);
// each beside a plain baseline a person would write with Qt's item views: a QStandardItemModel tree shown in a
// QTreeView, and a QSortFilterProxyModel over a list model whose rows carry the same searchable text (caption, login,
// signature and pinyin initials).
//
// Run: build/bench/mainwindow/bench_mainwindow (QT_QPA_PLATFORM=offscreen is set when no display is named).
// On the shared 8-core build machine under a load of 35 (RelWithDebInfo): start to tree 489 ms at 50,000 (the
// baseline, which builds one tree and no friends tree or filter index, 23 ms); one keystroke 14 ms, the baseline
// 14 ms, both finding 421 people.

#include "../common/BenchMain.h"
#include "app_contacts/FakeContactsClient.h"

#include "app/chat/NoChatWindows.h"
#include "app/contacts/ContactFilter.h"
#include "app/contacts/ContactPages.h"
#include "app/contacts/ContactDialogs.h"
#include "app/services/ShellServices.h"
#include "base/TextUtils.h"
#include "controls/contacts/ContacterListView.h"
#include "controls/contacts/ContacterTreeView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTreeView>

#include <random>

using namespace zam;
using namespace zam::app;
using contactstest::FakeContactsClient;

namespace {

constexpr int LevelSizes[] = {5, 20, 100, 375, 1500};

const char *const Surnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周",
                                "徐", "孙", "马", "朱", "胡", "郭", "何", "林", "罗", "高"};
const char *const Given[] = {"伟", "芳", "娜", "敏", "静",   "丽", "强", "磊", "军",   "洋",   "勇",   "艳",
                             "杰", "涛", "明", "超", "秀英", "霞", "平", "刚", "建华", "志强", "晓燕", "海燕"};

// The organisation: branches on five levels, people spread over the lowest two, a third of them online.
std::unique_ptr<FakeContactsClient> makeOrganisation(int people)
{
    auto client = std::make_unique<FakeContactsClient>();
    client->own = QStringLiteral("u0");
    int id = 1;
    std::vector<QString> previous{QStringLiteral("0")}, leaves;
    for (int level = 0; level < 5; ++level) {
        std::vector<QString> current;
        for (int i = 0; i < LevelSizes[level]; ++i) {
            const QString bid = QString::number(id++);
            const QString parent = previous[size_t(i) % previous.size()];
            client->Branch(bid, parent, QStringLiteral("部门%1").arg(bid));
            current.push_back(bid);
        }
        if (level >= 3)
            leaves.insert(leaves.end(), current.begin(), current.end());
        previous = current;
    }
    std::mt19937 rng(7);
    for (int i = 0; i < people; ++i) {
        const QString name = QString::fromUtf8(Surnames[rng() % std::size(Surnames)]) +
                             QString::fromUtf8(Given[rng() % std::size(Given)]);
        client->Add(QStringLiteral("u%1").arg(i), name, leaves[size_t(i) % leaves.size()], i % 3 == 0 ? 1 : 0,
                    i % 5 == 0 ? QStringLiteral("今天在开会") : QString());
    }
    return client;
}

struct NoNotices : IUserNotices
{
    void Information(const QString &, const QString &) override {}
    bool Confirm(const QString &, const QString &) override { return true; }
};

NoChatWindows g_chats;
NoContactDialogs g_dialogs;
NoNotices g_notices;

FakeContactsClient &organisation(int people)
{
    static std::map<int, std::unique_ptr<FakeContactsClient>> made;
    auto &c = made[people];
    if (!c)
        c = makeOrganisation(people);
    return *c;
}

void paint(QWidget &w)
{
    w.repaint();
    QCoreApplication::processEvents();
}

// Start to tree shown: a new contacts tab gets the user list and paints its organisation page.
void BM_StartToTree_Zamtrel(benchmark::State &state)
{
    FakeContactsClient &client = organisation(int(state.range(0)));
    int placed = 0;
    for (auto _ : state) {
        auto pages =
            std::make_unique<ContactPages>(ContactPages::Environment{client, g_chats, g_dialogs, g_notices, {}});
        pages->resize(280, 600);
        pages->show();
        pages->OnOrganisationShown = [&](int n) { placed = n; };
        client.OnUserListReady();
        paint(*pages);
        state.PauseTiming();
        pages.reset(); // tearing down is not part of the start
        state.ResumeTiming();
    }
    state.counters["people"] = placed;
}

// The plain way: every branch and person an item of a standard model, nested by parent, shown in a tree view.
void BM_StartToTree_Baseline(benchmark::State &state)
{
    FakeContactsClient &client = organisation(int(state.range(0)));
    for (auto _ : state) {
        auto owned = std::make_unique<QStandardItemModel>();
        QStandardItemModel &model = *owned;
        QHash<QString, QStandardItem *> branches;
        for (const ContactBranch &b : client.branches) {
            auto *item = new QStandardItem(b.Name);
            branches.insert(b.ID, item);
        }
        for (const ContactBranch &b : client.branches) {
            QStandardItem *parent = branches.value(b.ParentID);
            (parent ? parent : model.invisibleRootItem())->appendRow(branches.value(b.ID));
        }
        for (const ContactUser &u : client.users)
            if (QStandardItem *b = branches.value(u.BranchID))
                b->appendRow(new QStandardItem(u.Caption));
        auto view = std::make_unique<QTreeView>();
        view->setModel(&model);
        view->resize(280, 600);
        view->show();
        view->expand(model.index(0, 0));
        paint(*view);
        state.PauseTiming();
        view.reset();
        owned.reset();
        state.ResumeTiming();
    }
}

// One keystroke in the filter box: two keywords in turn, each a new run.
void BM_FilterKeystroke_Zamtrel(benchmark::State &state)
{
    FakeContactsClient &client = organisation(int(state.range(0)));
    ContactPages pages({client, g_chats, g_dialogs, g_notices, {}});
    pages.resize(280, 600);
    pages.show();
    client.OnUserListReady();
    paint(pages);
    const QString keywords[] = {QStringLiteral("zw"), QStringLiteral("lj")};
    int turn = 0;
    for (auto _ : state) {
        pages.FilterBox()->setText(keywords[turn++ % 2]);
        paint(pages);
    }
    pages.FilterBox()->setText(keywords[0]);
    state.counters["found"] = pages.FilterResultView()->Items.Count();
}

// The plain way: a proxy model filtering the rows by a fixed string over a role that holds the searchable text.
void BM_FilterKeystroke_Baseline(benchmark::State &state)
{
    FakeContactsClient &client = organisation(int(state.range(0)));
    QStandardItemModel model;
    for (const ContactUser &u : client.users) {
        auto *item = new QStandardItem(u.Caption);
        item->setData((u.Caption + ' ' + u.LoginName + ' ' + u.Watchword).toUpper() + '\n' +
                          GetPinyinInitials(u.LoginName) + '\n' + GetPinyinInitials(u.Caption) + '\n' +
                          GetPinyinInitials(u.Watchword),
                      Qt::UserRole + 1);
        model.appendRow(item);
    }
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setFilterRole(Qt::UserRole + 1);
    QTreeView view;
    view.setModel(&proxy);
    view.resize(280, 600);
    view.show();
    const QString keywords[] = {QStringLiteral("ZW"), QStringLiteral("LJ")};
    int turn = 0;
    for (auto _ : state) {
        proxy.setFilterFixedString(keywords[turn++ % 2]);
        paint(view);
    }
    proxy.setFilterFixedString(keywords[0]);
    state.counters["found"] = proxy.rowCount();
}

} // namespace

BENCHMARK(BM_StartToTree_Zamtrel)->Arg(1000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartToTree_Baseline)->Arg(1000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FilterKeystroke_Zamtrel)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FilterKeystroke_Baseline)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return zambench::runWithApplication<QApplication>(argc, argv);
}
