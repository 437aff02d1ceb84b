// One wizard per user: a second lock holder is refused while the first lives; a lock left by a dead process is taken.
#include "common/TestUtil.h"
#include "sovik/SingleInstance.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using zam::sovik::SingleInstance;

namespace {

// The runtime folder is where the lock lives; point it at a private one.
struct PrivateRuntime
{
    PrivateRuntime()
    {
        saved = qgetenv("XDG_RUNTIME_DIR");
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", dir.path().toLocal8Bit());
    }
    ~PrivateRuntime() { qputenv("XDG_RUNTIME_DIR", saved); }
    QTemporaryDir dir;
    QByteArray saved;
};

} // namespace

TEST(SovikInstance, SecondHolderIsRefusedUntilTheFirstGoes)
{
    PrivateRuntime runtime;
    auto first = std::make_unique<SingleInstance>("ZamtrelSovikTest");
    EXPECT_TRUE(first->LockPath().startsWith(runtime.dir.path()));
    ASSERT_TRUE(first->TryLock());
    SingleInstance second("ZamtrelSovikTest");
    EXPECT_FALSE(second.TryLock());
    first.reset();
    EXPECT_TRUE(second.TryLock());
}

TEST(SovikInstance, LockOfADeadProcessIsTakenOver)
{
    PrivateRuntime runtime;
    QProcess gone;
    gone.start("true");
    ASSERT_TRUE(gone.waitForFinished(5000));
    const qint64 deadPid = gone.processId() > 0 ? gone.processId() : 999999;
    SingleInstance instance("ZamtrelSovikTest");
    // The lock file as a crashed wizard leaves it: its process id, program name and host.
    ASSERT_TRUE(zamtest::writeFile(instance.LockPath(), QByteArray::number(deadPid) + "\nSovik\n" +
                                                            QSysInfo::machineHostName().toUtf8() + "\n"));
    EXPECT_TRUE(instance.TryLock());
}
