/*
 * Reads hardware identifiers from the sysfs tree and the CPUID instruction. The functions share no
 * state and can be called in any order. What cannot be read gives an empty text or zeros instead
 * of an error, so callers must expect those values. Adapters and disks are sorted explicitly, so
 * the result does not hang on directory order.
 */
#include "base/MachineIdentity.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <climits>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace zam {

namespace {
// An unreadable file and an empty one look the same to the callers. The 4096-byte limit bounds
// what is read from one attribute.
QByteArray readSmall(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(4096);
}

// Six bytes of a "aa:bb:cc:dd:ee:ff" address as "AA-BB-CC-DD-EE-FF"; empty for anything else or all zeros.
QString macEntry(const QByteArray &text)
{
    const QList<QByteArray> parts = text.trimmed().split(':');
    if (parts.size() != 6)
        return {};
    QStringList out;
    bool allZero = true;
    for (const QByteArray &p : parts) {
        bool ok = false;
        const uint v = p.toUInt(&ok, 16);
        // The size check demands two digits per part, so "a:b:c:d:e:f" is refused although its
        // parts are valid numbers.
        if (!ok || p.size() != 2 || v > 0xFF)
            return {};
        allZero = allZero && v == 0;
        out.append(QString::fromLatin1(p.toUpper()));
    }
    return allZero ? QString() : out.join(u'-');
}
} // namespace

QString GetMacAddressText(const QString &sysfsRoot)
{
    const QString netDir = sysfsRoot + QStringLiteral("/class/net");
    struct Adapter
    {
        int index;
        QString name;
        QString mac;
    };
    QList<Adapter> adapters;
    for (const QString &name : QDir(netDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        if (name == QLatin1String("lo"))
            continue;
        const QString mac = macEntry(readSmall(netDir + u'/' + name + QStringLiteral("/address")));
        if (mac.isEmpty())
            continue;
        bool ok = false;
        int index = readSmall(netDir + u'/' + name + QStringLiteral("/ifindex")).trimmed().toInt(&ok);
        // An adapter without a readable index sorts last, and the name then breaks the tie.
        adapters.append({ok ? index : INT_MAX, name, mac});
    }
    std::stable_sort(adapters.begin(), adapters.end(), [](const Adapter &a, const Adapter &b) {
        return a.index != b.index ? a.index < b.index : a.name < b.name;
    });
    QStringList entries;
    for (const Adapter &a : adapters)
        entries.append(a.mac);
    return entries.join(u',');
}

void GetCpuIdentity(std::array<uint32_t, 4> &regs)
{
    // Zeros remain when the processor is not x86 or does not offer leaf 1.
    regs = {};
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d))
        regs = {a, b, c, d};
#endif
}

void GetCpuVendor(std::array<char, 12> &vendor)
{
    vendor = {};
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(0, &a, &b, &c, &d)) {
        // The vendor text lies in EBX, EDX, ECX in that order, lowest byte first: a word
        // 0x64636261 gives "abcd". The twelve characters fill the array, so there is no
        // terminating zero.
        const uint32_t words[3] = {b, d, c};
        for (int w = 0; w < 3; ++w)
            for (int i = 0; i < 4; ++i)
                vendor[w * 4 + i] = static_cast<char>((words[w] >> (8 * i)) & 0xFF);
    }
#endif
}

QString GetDiskSerial(const QString &sysfsRoot)
{
    const QString blockDir = sysfsRoot + QStringLiteral("/block");
    static const char *const virtualPrefixes[] = {"loop", "ram", "zram", "dm-", "md", "sr", "fd", "nbd"};
    QStringList disks;
    for (const QString &name : QDir(blockDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        bool isVirtual = false;
        // Matches by prefix, so "loop0" and "dm-1" are both left out.
        for (const char *p : virtualPrefixes)
            isVirtual = isVirtual || name.startsWith(QLatin1String(p));
        if (!isVirtual)
            disks.append(name);
    }
    // Plain text order: "nvme0n1" comes before "sda", and "sdaa" before "sdb".
    std::sort(disks.begin(), disks.end());
    if (disks.isEmpty())
        return {};
    // The first disk only, like drive 0 was: another disk's serial would make a different key.
    const QString device = blockDir + u'/' + disks.first() + QStringLiteral("/device");
    QByteArray serial = readSmall(device + QStringLiteral("/serial"));
    if (serial.isEmpty()) {
        // SCSI and SATA disks: the unit serial number page (0x80) has a 4-byte header and then the serial.
        const QByteArray page = readSmall(device + QStringLiteral("/vpd_pg80"));
        if (page.size() > 4 && static_cast<unsigned char>(page[1]) == 0x80) {
            // The length is big-endian: bytes 00 14 mean 20 characters from offset 4. mid() stops
            // at the end of the page if the length claims more.
            const int len = (static_cast<unsigned char>(page[2]) << 8) | static_cast<unsigned char>(page[3]);
            serial = page.mid(4, len);
        }
    }
    // Only line feeds and zero bytes at the end go; padding blanks stay part of the serial.
    while (serial.endsWith('\n') || serial.endsWith('\0'))
        serial.chop(1);
    return QString::fromLatin1(serial);
}

} // namespace zam
