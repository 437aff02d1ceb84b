// The organisation of a large enterprise as the client receives it: every branch list and every member list of
// 50,000 users in 2,000 branches on five levels, handled by the client (the client time and the heap the lists
// take), and finding a user or a branch by id at 1,000 and at 50,000, beside a plain baseline that parses the same
// frames into a vector and a hash of plain records.

#include "base/Gbk.h"
#include "base/Paths.h"
#include "client/assembly/ProtocolParts.h"
#include "client/core/UserBlocks.h"
#include "client/core/UserDirectory.h"
#include "client/core/ZamtrelChatPart.h"
#include "client/core/ZamtrelClient.h"
#include "client/org/OrgPart.h"
#include "client/protocol/CommandCodes.h"
#include "client/protocol/MessageFrame.h"
#include "client/protocol/PagedList.h"
#include "client/settings/AutostartEntry.h"
#include "client/settings/ClientSettings.h"
#include "client/settings/SavedPasswordStore.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <chrono>

#include <unordered_map>

using namespace zam;

namespace {

// Branches per level: 2,000 in all, five levels.
constexpr int LevelSizes[] = {5, 20, 100, 375, 1500};
constexpr int Branches = 2000;

struct Org
{
    QStringList branchIds, parentIds;
    QList<QByteArray> branchFrames; // 95, 5 lines a branch
    QList<QByteArray> memberFrames; // 106, 9 lines a member
    QStringList logins;
};

// Frames as full as a frame may be, like a server fills them.
QList<QByteArray> pages(const QList<QStringList> &items)
{
    QList<QByteArray> frames;
    const int total = int(items.size());
    int first = 0;
    while (first < total) {
        QByteArray text;
        int count = 0;
        while (first + count < total) {
            const QByteArray item = gbkEncode(items[first + count].join('\n'));
            if (count && text.size() + item.size() + 1 > MaxFrameSize - FrameHeaderSize - 6)
                break;
            if (count)
                text += '\n';
            text += item;
            ++count;
        }
        MessageFrameWriter w(0);
        w.u16(uint16_t(total)).u16(uint16_t(first)).u16(uint16_t(count)).bytes(text);
        frames << w.frame().mid(FrameHeaderSize);
        first += count;
    }
    return frames;
}

Org makeOrg(int users)
{
    Org org;
    QStringList previous{"0"};
    int next = 1;
    for (int size : LevelSizes) {
        QStringList level;
        for (int i = 0; i < size; ++i) {
            const QString id = QString::number(next++);
            org.branchIds << id;
            org.parentIds << previous[i % previous.size()];
            level << id;
        }
        previous = level;
    }
    QList<QStringList> branchItems;
    for (int i = 0; i < org.branchIds.size(); ++i)
        branchItems << QStringList{org.branchIds[i], org.parentIds[i], QStringLiteral("部门%1").arg(i), "3", "25"};
    org.branchFrames = pages(branchItems);
    QList<QStringList> memberItems;
    for (int i = 0; i < users; ++i) {
        const QString login = QStringLiteral("staff%1").arg(i);
        org.logins << login;
        memberItems << QStringList{login,
                                   QStringLiteral("员工%1").arg(i),
                                   org.branchIds[i % org.branchIds.size()],
                                   QString::number(i % 4),
                                   "010-1234",
                                   "13900000000",
                                   QStringLiteral("staff%1@corp.example").arg(i),
                                   "45000.5",
                                   ""};
    }
    org.memberFrames = pages(memberItems);
    return org;
}

const Org &org(int users)
{
    static std::map<int, Org> made;
    auto it = made.find(users);
    if (it == made.end())
        it = made.emplace(users, makeOrg(users)).first;
    return it->second;
}

// The general heap and the users' own blocks.
long heapBytes()
{
    return long(mallinfo2().uordblks) + long(userblocks::bytesInUse());
}

// Pages the process touched for the first time: on a virtual machine each costs microseconds, so a heap twice the
// size shows in the time even where the instructions are the same.
long minorFaults()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// A client that is not connected: frames go straight to its handlers, as its receive loop hands them over.
struct Client
{
    Client()
    {
        const QString assets = tmp.path() + "/assets";
        QDir().mkpath(assets + "/XML");
        for (const char *name : {"ClientConfig.XML", "ServerConfig.XML", "PersonalConfig.XML", "Soviks.XML"})
            QFile::copy(QStringLiteral(ZAM_SOURCE_DIR "/assets/XML/") + name, assets + "/XML/" + name);
        paths::setAssetRoot(assets);
        paths::setDataRoot(tmp.path() + "/data");
        paths::setConfigRoot(tmp.path() + "/config");
        auto s = std::make_unique<settings::TZamtrelClientSettings>();
        s->SetPasswordStore(std::make_shared<settings::FilePasswordStore>(tmp.path() + "/config/pw.key"));
        s->SetAutostartEntry(std::make_unique<settings::AutostartEntry>("Zamtrel", "/opt/Zamtrel", tmp.path() + "/a"));
        client = std::make_unique<TZamtrelClient>(std::move(s), false);
        parts = &TZamtrelProtocolParts::Attach(*client);
    }
    void feed(uint8_t code, const QList<QByteArray> &frames)
    {
        const CommandHandler &handler = client->Commands().Handler(code);
        for (const QByteArray &f : frames)
            handler(f);
    }
    void receiveAll(const Org &o)
    {
        feed(cmd::MoreBranchList, o.branchFrames);
        feed(cmd::GetMoreUserList, o.memberFrames);
    }
    TZamtrelOrgPart &part() { return parts->Org(); }
    TUserDirectory &users() { return client->ChatPart().Core.Users; }

    QTemporaryDir tmp;
    std::unique_ptr<TZamtrelClient> client;
    TZamtrelProtocolParts *parts = nullptr;
};

// The plain way: the same lines into a vector of records and a hash by id.
struct PlainMember
{
    QString login, display, branch, tel, mobile, email, leave;
    int state = 0;
    double sns = 0;
};
struct PlainBranch
{
    QString id, parent, name;
    int online = 0, total = 0;
};
// A number field read as a person who knows its plain form would: from its Latin-1 bytes with from_chars
// (QString::toDouble's general parser costs several thousand instructions a number).
double plainDouble(const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    double v = 0;
    std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), v);
    return v;
}

struct Plain
{
    std::vector<PlainBranch> branches;
    QHash<QString, int> branchIndex;
    std::vector<PlainMember> members;
    QHash<QString, int> memberIndex;

    void receiveAll(const Org &o)
    {
        for (const QByteArray &f : o.branchFrames) {
            const PagedList l = PagedList::Read(f);
            for (int i = 0; i + 5 <= l.Lines.size(); i += 5) {
                branches.push_back(
                    {l.Lines[i], l.Lines[i + 1], l.Lines[i + 2], l.Lines[i + 3].toInt(), l.Lines[i + 4].toInt()});
                branchIndex.insert(l.Lines[i], int(branches.size()) - 1);
            }
        }
        for (const QByteArray &f : o.memberFrames) {
            const PagedList l = PagedList::Read(f);
            for (int i = 0; i + 9 <= l.Lines.size(); i += 9) {
                const QStringList &x = l.Lines;
                members.push_back({x[i], x[i + 1], x[i + 2], x[i + 4], x[i + 5], x[i + 6], x[i + 8], x[i + 3].toInt(),
                                   plainDouble(x[i + 7])});
                memberIndex.insert(x[i].toCaseFolded(), int(members.size()) - 1);
            }
        }
    }
};

// Each round the client takes the organisation, then the plain baseline below takes the same frames, so both see
// the same load; "ratio" is the client's time over the plain one's (median of the rounds). The sizes show whether
// the time grows linearly with the organisation.
void BM_ReceiveOrganisation(benchmark::State &state)
{
    const Org &o = org(int(state.range(0)));
    double grown = 0;
    std::vector<double> ratios;
    double plainSeconds = 0;
    for (auto _ : state) {
        auto c = std::make_unique<Client>();
        auto p = std::make_unique<Plain>();
        const long before = heapBytes();
        const auto t0 = std::chrono::steady_clock::now();
        c->receiveAll(o);
        const auto t1 = std::chrono::steady_clock::now();
        grown = double(heapBytes() - before) / (1024.0 * 1024.0);
        const auto t2 = std::chrono::steady_clock::now();
        p->receiveAll(o);
        const auto t3 = std::chrono::steady_clock::now();
        if (c->users().BranchUserList.Count() != o.logins.size() || c->part().BranchList.Count() != Branches)
            state.SkipWithError("lists incomplete");
        const double mine = std::chrono::duration<double>(t1 - t0).count();
        const double plain = std::chrono::duration<double>(t3 - t2).count();
        state.SetIterationTime(mine);
        plainSeconds += plain;
        ratios.push_back(mine / plain);
        c.reset();
        p.reset();
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["heap_MB"] = grown;
    state.counters["plain_ms"] = plainSeconds * 1e3 / double(state.iterations());
    state.counters["ratio"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// 200,000 shows the growth; a list frame's total and first index are 16-bit fields, so past 65,535 members the
// numbers the client reads are the true ones modulo 65,536 (the client must not rely on them for more than a hint).
BENCHMARK(BM_ReceiveOrganisation)
    ->Arg(12500)
    ->Arg(50000)
    ->Arg(200000)
    ->ArgNames({"users"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);

// The client alone, as at the program's start: one load per repetition into a heap without free pages, the median
// reported, with the heap it keeps and the pages it touched first.
void BM_ReceiveOrganisation_ClientOnly(benchmark::State &state)
{
    const Org &o = org(int(state.range(0)));
    for (auto _ : state) {
        auto c = std::make_unique<Client>();
        // Free pages go back to the system first, as a program at its start has none: every load then pays for the
        // pages it touches, rather than only those the allocator happened not to keep from the last one.
        malloc_trim(0);
        const long before = heapBytes();
        const long faults = minorFaults();
        const auto t0 = std::chrono::steady_clock::now();
        c->receiveAll(o);
        const auto t1 = std::chrono::steady_clock::now();
        state.counters["heap_MB"] = double(heapBytes() - before) / (1024.0 * 1024.0);
        state.counters["page_faults"] = double(minorFaults() - faults);
        if (c->users().BranchUserList.Count() != o.logins.size())
            state.SkipWithError("list incomplete");
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReceiveOrganisation_ClientOnly)
    ->Arg(50000)
    ->Arg(200000)
    ->ArgNames({"users"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

void BM_ReceiveOrganisation_PlainBaseline(benchmark::State &state)
{
    const Org &o = org(int(state.range(0)));
    double grown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto p = std::make_unique<Plain>();
        const long before = heapBytes();
        state.ResumeTiming();
        p->receiveAll(o);
        state.PauseTiming();
        grown = double(heapBytes() - before) / (1024.0 * 1024.0);
        p.reset();
        state.ResumeTiming();
    }
    state.counters["heap_MB"] = grown;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReceiveOrganisation_PlainBaseline)
    ->Arg(50000)
    ->Arg(200000)
    ->ArgNames({"users"})
    ->Unit(benchmark::kMillisecond);

// Lookups by id in an organisation of that many users (and as many branches, so the branch list has that size too).
void BM_FindUserById(benchmark::State &state)
{
    const Org &o = org(int(state.range(0)));
    Client c;
    c.receiveAll(o);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(c.users().BranchUserList.Find(o.logins[i]));
        i = (i + 7919) % o.logins.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindUserById)->Arg(1000)->Arg(50000)->ArgNames({"users"});

void BM_FindUserById_PlainBaseline(benchmark::State &state)
{
    const Org &o = org(int(state.range(0)));
    Plain p;
    p.receiveAll(o);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(p.memberIndex.value(o.logins[i].toCaseFolded(), -1));
        i = (i + 7919) % o.logins.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindUserById_PlainBaseline)->Arg(1000)->Arg(50000)->ArgNames({"users"});

TZamtrelBranchList branchList(int n)
{
    TZamtrelBranchList list;
    for (int i = 0; i < n; ++i) {
        auto b = std::make_unique<TZamtrelBranchInfo>();
        b->BranchID = QString::number(i + 1);
        b->ParentID = QString::number(i / 5);
        list.Add(std::move(b));
    }
    return list;
}

void BM_FindBranchById(benchmark::State &state)
{
    const int n = int(state.range(0));
    const TZamtrelBranchList list = branchList(n);
    QStringList ids;
    for (int i = 0; i < n; ++i)
        ids << QString::number(i + 1);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(list.Find(ids[i]));
        i = (i + 7919) % n;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindBranchById)->Arg(1000)->Arg(50000)->ArgNames({"branches"});

void BM_FindBranchById_PlainBaseline(benchmark::State &state)
{
    const int n = int(state.range(0));
    std::unordered_map<std::string, int> index;
    std::vector<std::string> ids;
    for (int i = 0; i < n; ++i) {
        ids.push_back(std::to_string(i + 1));
        index.emplace(ids.back(), i);
    }
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(index.find(ids[size_t(i)]));
        i = (i + 7919) % n;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindBranchById_PlainBaseline)->Arg(1000)->Arg(50000)->ArgNames({"branches"});

} // namespace
