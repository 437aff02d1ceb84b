// The contact list and the organisation tree with 50,000 users: filling (with the heap it takes), painting a page,
// scrolling a page and a state change, beside plain baselines: sorting the same names with the collator, and a
// stock list widget painting the same page.
#include "controls/contacts/ContactArt.h"
#include "controls/contacts/ContactSource.h"
#include "controls/contacts/ContacterListView.h"
#include "controls/contacts/ContacterTreeView.h"

#include <QApplication>
#include <QCollator>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <malloc.h>

namespace {

// The table and both fill functions count from 0 to this number, so each login put into a view, u0
// to u49999, has a record in the table.
constexpr int Users = 50000;

// Answers the views' lookups from two hashes, keyed by login and by branch id. A hit copies the
// record into the caller's variable; a miss returns false and leaves that variable as it was.
class Table : public zam::IContactSource
{
public:
    QHash<QString, zam::ContactRecord> users;
    QHash<QString, zam::BranchRecord> branches;
    bool FindContact(const QString &l, zam::ContactRecord &r) const override
    {
        const auto it = users.find(l);
        if (it == users.end())
            return false;
        r = *it;
        return true;
    }
    bool FindBranch(const QString &b, zam::BranchRecord &r) const override
    {
        const auto it = branches.find(b);
        if (it == branches.end())
            return false;
        r = *it;
        return true;
    }
};

const QString surnames = QString::fromUtf8("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗");
const QString given = QString::fromUtf8("伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平");

// Built on the first call and then shared by all benchmarks in the process, so a benchmark that
// edits a record has to put it back. The reference is writable for that purpose.
Table &table()
{
    static Table t = [] {
        Table t;
        for (int i = 0; i < Users; ++i) {
            zam::ContactRecord r;
            // The index works as a three-digit number in base 20: 4321 takes surname 1, then given
            // characters 16 and 10. That makes 8,000 different names, so each occurs six or seven
            // times among the 50,000 users.
            r.Caption = QString(surnames[i % 20]) + given[(i / 20) % 20] + given[(i / 400) % 20];
            r.LoginState = zam::ContactState(i % 6);
            r.SubCaption = QStringLiteral("sig %1").arg(i);
            r.HasTelephone = r.HasEmail = true;
            t.users.insert(QStringLiteral("u%1").arg(i), r);
        }
        // The second field is the id divided by ten: 57 gets "5" and 7 gets "0". Branch 0 is the
        // exception, because 0 / 10 would name the branch itself.
        for (int b = 0; b < 100; ++b)
            t.branches.insert(QString::number(b),
                              {QStringLiteral("Branch %1").arg(b), b ? QString::number(b / 10) : ""});
        return t;
    }();
    return t;
}

// Bytes the heap holds for the program right now.
long heapBytes()
{
    // mallinfo2 reports in size_t, where the older mallinfo has int fields that wrap on large
    // heaps.
    return long(mallinfo2().uordblks);
}

void fillList(zam::TZamtrelContacterListView &view)
{
    // Only logins are added here; names and states come from the source, which both callers set
    // before filling.
    view.Items.BeginUpdate();
    for (int i = 0; i < Users; ++i)
        view.Items.Add(QStringLiteral("u%1").arg(i));
    view.Items.EndUpdate();
}

void fillTree(zam::TZamtrelContacterTreeView &view)
{
    // Branches go in before the employees that refer to them by id. User i lands in branch i %
    // 100, so each branch gets 500 employees.
    view.BeginUpdate();
    for (int b = 0; b < 100; ++b)
        view.AddBranch(QString::number(b));
    view.NestBranches();
    for (int i = 0; i < Users; ++i)
        view.AddEmployee(QStringLiteral("u%1").arg(i), QString::number(i % 100));
    view.EndUpdate();
}

// The plain alternative to sorting the rows: the same states and names sorted with the collator into a vector.
void BaselineSortNames(benchmark::State &state)
{
    // This first call builds the table outside the timed loop.
    table();
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    for (auto _ : state) {
        std::vector<std::pair<int, QCollatorSortKey>> keys;
        keys.reserve(Users);
        // A sort key is computed once per name, so the comparisons below compare ready keys
        // instead of collating both strings each time.
        for (auto it = table().users.cbegin(); it != table().users.cend(); ++it)
            keys.emplace_back(int(it->LoginState), collator.sortKey(it->Caption));
        // Higher state numbers come first, then names in ascending order.
        std::stable_sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) {
            return a.first != b.first ? a.first > b.first : a.second.compare(b.second) < 0;
        });
        benchmark::DoNotOptimize(keys.data());
    }
}
BENCHMARK(BaselineSortNames)->Unit(benchmark::kMillisecond);

// Filling a new view, and what the heap holds for it afterwards.
template <typename View> void measureFill(benchmark::State &state, void (*fill)(View &))
{
    table();
    long extra = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<View>();
        view->SetSource(&table());
        // Read after the view exists and has its source, so the figure covers what filling adds
        // and not the empty view.
        const long before = heapBytes();
        state.ResumeTiming();
        fill(*view);
        state.PauseTiming();
        extra = heapBytes() - before;
        // The view is destroyed while the clock stands, so freeing its rows is not counted. The
        // counter reports the last round's figure.
        view.reset();
        state.ResumeTiming();
    }
    state.counters["heap_MB"] = double(extra) / (1024 * 1024);
}

void ListFill(benchmark::State &state)
{
    measureFill<zam::TZamtrelContacterListView>(state, fillList);
}
BENCHMARK(ListFill)->Unit(benchmark::kMillisecond)->Iterations(3);

void TreeFill(benchmark::State &state)
{
    measureFill<zam::TZamtrelContacterTreeView>(state, fillTree);
}
BENCHMARK(TreeFill)->Unit(benchmark::kMillisecond)->Iterations(3);

// A filled view on screen in the default skin.
template <typename View> std::unique_ptr<View> shownView(int width, void (*fill)(View &))
{
    auto view = std::make_unique<View>();
    view->SetSource(&table());
    zam::ApplyContactLook(*view, "Vista");
    view->resize(width, 600);
    fill(*view);
    view->show();
    return view;
}

// One repaint of the visible page into an image of the viewport's size; with scroll (range 1), a page further
// down first each time.
void paintPages(benchmark::State &state, QAbstractScrollArea &view, int rowHeight)
{
    QImage target(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QScrollBar *sb = view.verticalScrollBar();
    // Whole rows per page: a height of 600 with rows of 26 gives 23. The row height is a divisor
    // and must not be zero.
    const int page = std::max(1, view.viewport()->height() / rowHeight);
    const bool scroll = state.range(0) != 0;
    for (auto _ : state) {
        // A step that would pass the end returns to the top: with a page of 23 and a maximum of 90
        // the values run 0, 23, 46, 69, 0. The scrolling itself is timed too.
        if (scroll)
            sb->setValue(sb->value() + page > sb->maximum() ? 0 : sb->value() + page);
        view.viewport()->render(&target);
    }
}

void ListPaintPage(benchmark::State &state)
{
    auto view = shownView<zam::TZamtrelContacterListView>(260, fillList);
    paintPages(state, *view, view->ItemHeight());
}
BENCHMARK(ListPaintPage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void TreePaintPage(benchmark::State &state)
{
    auto view = shownView<zam::TZamtrelContacterTreeView>(300, fillTree);
    // Expanding all branches before the timed loop makes the employees' rows part of what is
    // painted and scrolled.
    for (int b = 0; b < 100; ++b)
        view->SetExpanded(view->FindBranch(QString::number(b)), true);
    paintPages(state, *view, zam::TZamtrelContacterTreeView::ItemHeight);
}
BENCHMARK(TreePaintPage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The plain alternative to painting a page: a stock list widget with the same names and an icon, one line each.
void BaselineListWidgetPage(benchmark::State &state)
{
    QListWidget view;
    view.resize(260, 600);
    const QIcon icon(QPixmap::fromImage(zam::DrawContactPictures().value("HeadMiddle.png")));
    // Lets the widget take one size for all rows instead of measuring 50,000 items.
    view.setUniformItemSizes(true);
    for (int i = 0; i < Users; ++i)
        view.addItem(new QListWidgetItem(icon, table().users.value(QStringLiteral("u%1").arg(i)).Caption));
    view.show();
    paintPages(state, view, view.sizeHintForRow(0));
}
BENCHMARK(BaselineListWidgetPage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One user's state changes and the changed row is repainted.
void ListStateChange(benchmark::State &state)
{
    auto view = shownView<zam::TZamtrelContacterListView>(260, fillList);
    QImage target(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    const QString login = view->Items.Strings(3);
    // This reference into the hash stays valid only while nothing is inserted into users.
    auto &rec = table().users[login];
    const zam::ContactState original = rec.LoginState;
    int n = 0;
    for (auto _ : state) {
        // Odd rounds set Busy and even rounds the original state. The record is written before the
        // view is told, since the view gets its data through the source.
        rec.LoginState = ++n % 2 ? zam::ContactState::Busy : original;
        view->ContactChanged(login);
        QPainter p(&target);
        // The row is looked up anew each round, because a state change may move it.
        view->viewport()->render(&p, QPoint(), QRegion(view->ItemRect(view->Items.IndexOf(login))));
    }
    // Later benchmarks read the same table.
    rec.LoginState = original;
}
BENCHMARK(ListStateChange)->Unit(benchmark::kMicrosecond);

void TreeStateChange(benchmark::State &state)
{
    auto view = shownView<zam::TZamtrelContacterTreeView>(300, fillTree);
    // u0 belongs to branch 0, which must be open for the employee to have a row.
    view->SetExpanded(view->FindBranch("0"), true);
    QImage target(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    auto &rec = table().users["u0"];
    const zam::ContactState original = rec.LoginState;
    int n = 0;
    for (auto _ : state) {
        rec.LoginState = ++n % 2 ? zam::ContactState::Online : zam::ContactState::Offline;
        view->ContactChanged("u0");
        // Turns a row of the whole tree into one counted from the top of the viewport: row 12 with
        // top row 5 gives 7, painted from y = 182.
        const int row = view->RowOf(view->FindEmployee("u0")) - view->GetTopIndex();
        QPainter p(&target);
        view->viewport()->render(&p, QPoint(), QRegion(QRect(0, row * 26, 300, 26)));
    }
    rec.LoginState = original;
}
BENCHMARK(TreeStateChange)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so the variable must be set
    // before that. A value already given by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
