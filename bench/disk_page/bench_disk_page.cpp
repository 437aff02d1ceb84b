// The disk page showing a folder of 10,000 entries (target: at most 200 ms per listing), from the remote's plain
// records to the filled list and the state line.

#include "../common/BenchMain.h"
#include "app/disk/DiskPageServices.h"
#include "app/disk/NetWorkDiskPage.h"
#include "common/FakeUserNotices.h"
#include "disk_page/FakeDiskRemote.h"

#include <QApplication>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

using namespace zam::app::disk;

static void BM_ListTenThousandEntries(benchmark::State &state)
{
    zam::test::FakeDiskRemote remote;
    for (int i = 0; i < 1000; ++i)
        remote.addDir(0, QString("folder %1").arg(i));
    for (int i = 0; i < 9000; ++i)
        remote.addFile(0, QString("file %1.dat").arg(i), 1000 + i * 37);
    zam::test::FakeDiskAsks asks;
    zam::test::FakeUserNotices notices;
    NullDiskPageServices services;
    NetWorkDiskPage page(remote, asks, notices, services);
    page.resize(600, 500);
    page.show();
    for (auto _ : state) {
        page.OnDirectoryListReady();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(page.FileList()->topLevelItemCount());
    }
    if (page.FileList()->topLevelItemCount() != 10000)
        state.SkipWithError("the list is not complete");
}
BENCHMARK(BM_ListTenThousandEntries)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return zambench::runWithApplication<QApplication>(argc, argv);
}
