// The disk page showing a folder of 10,000 entries (target: at most 200 ms per listing), from the remote's plain
// records to the filled list and the state line, beside the plain way to show the same rows: a tree widget of the same
// look filled with their name and size texts in one call, and painted.

#include "../common/BenchMain.h"
#include "app/disk/DiskPageServices.h"
#include "app/disk/NetWorkDiskPage.h"
#include "common/FakeUserNotices.h"
#include "disk_page/FakeDiskRemote.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>
#include <vector>

#include <benchmark/benchmark.h>

using namespace zam::app::disk;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

// Each iteration shows the folder on the page, then the same rows in the plain tree, so both see the same load.
static void BM_ListTenThousandEntries(benchmark::State &state)
{
    zam::test::FakeDiskRemote remote;
    struct Row
    {
        QString name;
        qint64 size;
        bool dir;
    };
    std::vector<Row> rows;
    for (int i = 0; i < 1000; ++i) {
        remote.addDir(0, QString("folder %1").arg(i));
        rows.push_back({QString("folder %1").arg(i), 0, true});
    }
    for (int i = 0; i < 9000; ++i) {
        remote.addFile(0, QString("file %1.dat").arg(i), 1000 + i * 37);
        rows.push_back({QString("file %1.dat").arg(i), 1000 + i * 37, false});
    }
    zam::test::FakeDiskAsks asks;
    zam::test::FakeUserNotices notices;
    NullDiskPageServices services;
    NetWorkDiskPage page(remote, asks, notices, services);
    page.resize(600, 500);
    page.show();

    QTreeWidget plain;
    plain.setHeaderLabels({"名称", "大小"});
    plain.setRootIsDecorated(false);
    plain.setUniformRowHeights(true);
    plain.resize(600, 500);
    plain.show();
    const QIcon dirIcon = plain.style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon fileIcon = plain.style()->standardIcon(QStyle::SP_FileIcon);

    std::vector<double> pageMs, plainMs;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        page.OnDirectoryListReady();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(page.FileList()->topLevelItemCount());
        pageMs.push_back(double(t.nsecsElapsed()) / 1e6);

        t.restart();
        plain.clear();
        QList<QTreeWidgetItem *> items;
        items.reserve(qsizetype(rows.size()));
        for (const Row &r : rows) {
            auto *item = new QTreeWidgetItem({r.name, r.dir ? QString() : QString::number(r.size)});
            item->setIcon(0, r.dir ? dirIcon : fileIcon);
            items << item;
        }
        plain.addTopLevelItems(items);
        QCoreApplication::processEvents();
        plainMs.push_back(double(t.nsecsElapsed()) / 1e6);
        state.SetIterationTime(pageMs.back() / 1000);
    }
    if (page.FileList()->topLevelItemCount() != 10000 || plain.topLevelItemCount() != 10000)
        state.SkipWithError("the list is not complete");
    state.counters["page_ms"] = median(pageMs);
    state.counters["plain_ms"] = median(plainMs);
    // How many times the plain tree's time the page takes (median of the iterations).
    state.counters["page_over_plain"] = median(plainMs) > 0 ? median(pageMs) / median(plainMs) : 0;
}
BENCHMARK(BM_ListTenThousandEntries)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return zambench::runWithApplication<QApplication>(argc, argv);
}
