/*
 * Checks how adapter addresses, the disk serial, processor values and system texts are gathered.
 * The adapter and disk functions take the root of the sysfs tree as an argument, so these tests
 * build a small tree in a temporary folder and know the exact answer. The processor and system
 * tests run on the real machine and therefore mostly check form, length and repeatability.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "base/MachineIdentity.h"
#include "base/SystemInfo.h"
#include "common/TestUtil.h"

using namespace zam;

namespace {
// Writes the address and index files with a final line feed, as sysfs does. A failed ASSERT leaves
// just this helper; the calling test goes on.
void addAdapter(const QString &sys, const QString &name, const QByteArray &address, int index)
{
    ASSERT_TRUE(zamtest::writeFile(sys + "/class/net/" + name + "/address", address + "\n"));
    ASSERT_TRUE(zamtest::writeFile(sys + "/class/net/" + name + "/ifindex", QByteArray::number(index) + "\n"));
}
} // namespace

TEST(MachineIdentity, AdapterListFromFakeSysfs)
{
    QTemporaryDir dir;
    const QString sys = dir.path();
    EXPECT_EQ(GetMacAddressText(sys), QString()) << "no adapters";
    addAdapter(sys, "lo", "00:00:00:00:00:00", 1);
    addAdapter(sys, "wlan0", "de:ad:be:ef:00:01", 3);
    addAdapter(sys, "eth0", "00:1a:2b:3c:4d:5e", 2);
    addAdapter(sys, "tun0", "", 4);                       // no hardware address
    addAdapter(sys, "ib0", "80:00:00:48:fe:80:00:00", 5); // not six bytes
    // An adapter whose address cannot be read adds nothing and leaves no stray comma.
    ASSERT_TRUE(QDir().mkpath(sys + "/class/net/broken0"));
    // The loopback address of zeros, the empty one and the eight-byte one are all left out. wlan0
    // was added first but comes second, in line with the index numbers 2 and 3.
    EXPECT_EQ(GetMacAddressText(sys), QString("00-1A-2B-3C-4D-5E,DE-AD-BE-EF-00-01"));
    // Six pairs of digits and five dashes make 17 characters, with one comma between the two
    // addresses.
    EXPECT_EQ(GetMacAddressText(sys).size(), 17 + 1 + 17);
}

TEST(MachineIdentity, DiskSerialFromFakeSysfs)
{
    QTemporaryDir dir;
    const QString sys = dir.path();
    EXPECT_EQ(GetDiskSerial(sys), QString());
    // loop0 has a serial but must not count as a disk, and sda exists without one, so the serial
    // of sdb is the tempting wrong answer.
    ASSERT_TRUE(zamtest::writeFile(sys + "/block/loop0/device/serial", "LOOP\n"));
    ASSERT_TRUE(QDir().mkpath(sys + "/block/sda/device"));
    ASSERT_TRUE(zamtest::writeFile(sys + "/block/sdb/device/serial", "OTHER\n"));
    EXPECT_EQ(GetDiskSerial(sys), QString()) << "the first disk does not answer: empty, never another disk";
    // The length is given because the first byte is zero and would otherwise end the array. The
    // last header byte, 0x0C, is the length of the text that follows: nine characters and three
    // blanks.
    QByteArray page("\x00\x80\x00\x0C", 4);
    page += "WD-123456   ";
    ASSERT_TRUE(zamtest::writeFile(sys + "/block/sda/device/vpd_pg80", page));
    EXPECT_EQ(GetDiskSerial(sys), QString("WD-123456   ")) << "trailing blanks are kept";
    // With both sources present, the serial file is used rather than the page. Its line feed is
    // removed, its blanks are not.
    ASSERT_TRUE(zamtest::writeFile(sys + "/block/sda/device/serial", "S3Z9NB0K123456      \n"));
    EXPECT_EQ(GetDiskSerial(sys), QString("S3Z9NB0K123456      "));
}

TEST(MachineIdentity, ProcessorValues)
{
    std::array<uint32_t, 4> regs;
    GetCpuIdentity(regs);
    std::array<char, 12> vendor;
    GetCpuVendor(vendor);
#if defined(__x86_64__) || defined(__i386__)
    EXPECT_NE(regs[0], 0u) << "the signature (family, model, stepping) is never zero";
    // The array has exactly 12 characters and no terminating zero, so each of them must be text.
    for (char c : vendor)
        EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "the vendor is printable text";
    // A second call must give the same signature; the other three words are deliberately not
    // compared.
    std::array<uint32_t, 4> again;
    GetCpuIdentity(again);
    EXPECT_EQ(regs[0], again[0]);
#else
    EXPECT_EQ(regs, (std::array<uint32_t, 4>{}));
#endif
}

TEST(SystemInfo, Texts)
{
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+ build \\d+ \\S+").match(GetOSVersionText()).hasMatch())
        << GetOSVersionText().toStdString();
    EXPECT_FALSE(GetComputerNameText().isEmpty());
    EXPECT_FALSE(GetComputerNameText().contains(u'.'));
    EXPECT_LE(GetComputerNameText().size(), 15);
    // The name is cut at the first dot and then to 15 characters: "build-server-number-seventeen"
    // becomes "build-server-nu".
    const struct
    {
        const char *host, *name;
    } hosts[] = {{"build-server-number-seventeen.example.org", "build-server-nu"},
                 {"exactly15chars1.lan", "exactly15chars1"},
                 {"short", "short"},
                 {"", ""}};
    for (const auto &h : hosts)
        EXPECT_EQ(ComputerNameOfHost(QString::fromLatin1(h.host)), QString::fromLatin1(h.name)) << h.host;
    EXPECT_FALSE(GetLogonUserName().isEmpty());
    // A machine without a network may have no address, so the form is checked just when there is
    // one.
    const QString ip = GetLocalIPText();
    if (!ip.isEmpty()) {
        QHostAddress a;
        EXPECT_TRUE(a.setAddress(ip)) << ip.toStdString();
        EXPECT_EQ(a.protocol(), QAbstractSocket::IPv4Protocol);
    }
    // Starting from -1 shows that the outputs are really set: untouched they would add up to -4,
    // not 0.
    int ma = -1, mi = -1, re = -1, bu = -1;
    EXPECT_EQ(GetFileVersionNumbers("/bin/sh", ma, mi, re, bu), QString());
    EXPECT_EQ(ma + mi + re + bu, 0);
    QCoreApplication::setApplicationVersion("2.5.1.42");
    EXPECT_EQ(GetFileVersionNumbers(QCoreApplication::applicationFilePath(), ma, mi, re, bu), QString("2.5.1.42"));
    EXPECT_EQ(bu, 42);
    // The version belongs to the whole process, so it is cleared again for the tests that follow.
    QCoreApplication::setApplicationVersion(QString());
    EXPECT_FALSE(RegisterComServerDll("x.dll", true));
    EXPECT_FALSE(GetSpecialFolderPath(CSIDL_APPDATA).isEmpty());
    EXPECT_FALSE(GetSpecialFolderPath(CSIDL_APPDATA).endsWith(u'/'));
    EXPECT_TRUE(GetSpecialFolderPath(0x7F).isEmpty());
}
