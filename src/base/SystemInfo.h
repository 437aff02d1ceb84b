#pragma once

#include <QString>
#include <QStringList>

// Settings, folders and system texts. Safe to call from any thread.
namespace zam {

// ---- settings and folders ----

// Key "LogUrl" of section "Main" of an INI file; empty when absent.
QString ReadLogUrl(const QString &iniFileName);

// A machine-wide string value of the registry store (the key is created when missing); empty when absent.
QString ReadLocalMachineRegString(const QString &key, const QString &valueName);

// The user's documents folder (XDG); empty when unknown.
QString GetMyDocumentsDir();

// Shell folder numbers understood by GetSpecialFolderPath.
enum SpecialFolder {
    CSIDL_DESKTOP = 0x00,
    CSIDL_PERSONAL = 0x05,
    CSIDL_STARTUP = 0x07,
    CSIDL_MYMUSIC = 0x0D,
    CSIDL_MYVIDEO = 0x0E,
    CSIDL_DESKTOPDIRECTORY = 0x10,
    CSIDL_FONTS = 0x14,
    CSIDL_APPDATA = 0x1A,
    CSIDL_LOCAL_APPDATA = 0x1C,
    CSIDL_INTERNET_CACHE = 0x20,
    CSIDL_COMMON_APPDATA = 0x23,
    CSIDL_MYPICTURES = 0x27,
    CSIDL_PROFILE = 0x28,
};

// The XDG folder that stands for a shell folder, without a trailing separator; empty for others.
QString GetSpecialFolderPath(int csidl);

// There are no COM servers to register here: always false, nothing is loaded.
bool RegisterComServerDll(const QString &dllFileName, bool doRegister);

// The browser cache folder recorded in the user's registry store ("Cache" of the shell folders key); empty when
// none is recorded (no browser here keeps the cache these callers look for).
QString GetIECacheDir();

// The addresses recorded under the user's "TypedURLs" key of the registry store, in their order.
QStringList LoadTypedURLs();

// Memory is the kernel's business here: does nothing.
void TrimWorkingSet();

// ---- system texts ----

// Kernel version as "%d.%d build %d %s" (major, minor, patch, system name and release); empty when unknown.
QString GetOSVersionText();
// The host name up to its first dot, at most 15 characters (the longest computer name the login frame carries).
QString GetComputerNameText();
// GetComputerNameText's rule applied to a host name.
QString ComputerNameOfHost(const QString &hostName);
// The first IPv4 address of the local host name that peers can reach (not a loopback address), else the first
// non-loopback address of an interface that is up, else the first address of the name; empty when there is none.
QString GetLocalIPText();
// The login name of the user running the program.
QString GetLogonUserName();
// The version of one of the suite's programs as "major.minor.release.build": the running program's own version;
// other files carry no version here, giving an empty text and zeros.
QString GetFileVersionNumbers(const QString &fileName, int &major, int &minor, int &release, int &build);

} // namespace zam
