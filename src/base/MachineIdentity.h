#pragma once

#include <QString>

#include <array>
#include <cstdint>

// What identifies this machine: the network adapters' hardware addresses (sent at login), the processor's
// identification and the first disk's serial number (pieces of the machine-bound key). None of these raise: what
// cannot be read comes back empty or zero. The sysfs root is a parameter so that tests can use a tree of their own.
namespace zam {

// "AA-BB-CC-DD-EE-FF" per adapter (loopback and adapters without a hardware address skipped), joined by ",", in the
// order of the interface index.
QString GetMacAddressText(const QString &sysfsRoot = QStringLiteral("/sys"));

// CPUID leaf 1 as EAX, EBX, ECX, EDX; zeros where there is no CPUID.
void GetCpuIdentity(std::array<uint32_t, 4> &regs);
// The 12 bytes of the vendor text from CPUID leaf 0 (EBX, EDX, ECX); zeros where there is no CPUID.
void GetCpuVendor(std::array<char, 12> &vendor);

// The serial number of the first disk (device/serial, else the unit serial page), kept as the device reports it
// without the line end; empty when it cannot be read.
QString GetDiskSerial(const QString &sysfsRoot = QStringLiteral("/sys"));

} // namespace zam
