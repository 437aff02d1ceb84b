/*
 * Answers questions about the system, the user and the program with Linux and Qt means, under
 * names and folder numbers in the Windows manner. Folder lookups go to QStandardPaths, registry
 * lookups to the INI-backed store, and the version, host, address and user queries to the C
 * library. Lookups that fail mostly return empty text instead of raising, so callers should test
 * for that.
 */
#include "base/SystemInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "base/IniFile.h"
#include "base/RegistryStore.h"

namespace zam {

QString ReadLogUrl(const QString &iniFileName)
{
    return IniFile(iniFileName).readString(QStringLiteral("Main"), QStringLiteral("LogUrl"));
}

// Reading also creates the key when it is missing, so the call may write the store. A missing
// value and an empty one look the same to the caller.
QString ReadLocalMachineRegString(const QString &key, const QString &valueName)
{
    registry::createKey(registry::Root::LocalMachine, key);
    return registry::readString(registry::Root::LocalMachine, key, valueName).value_or(QString());
}

QString GetMyDocumentsDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// Folder numbers without a case give an empty string. The path is not created here, so it may name
// a folder that does not exist.
QString GetSpecialFolderPath(int csidl)
{
    QString p;
    switch (csidl) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY:
        p = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        break;
    case CSIDL_PERSONAL:
        p = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        break;
    case CSIDL_STARTUP:
        p = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
        break;
    case CSIDL_MYMUSIC:
        p = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
        break;
    case CSIDL_MYVIDEO:
        p = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
        break;
    case CSIDL_FONTS:
        p = QStandardPaths::writableLocation(QStandardPaths::FontsLocation);
        break;
    // The roaming, local and common variants share one folder here, so files written under them
    // must not rely on being kept apart.
    case CSIDL_APPDATA:
    case CSIDL_LOCAL_APPDATA:
    case CSIDL_COMMON_APPDATA:
        p = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        break;
    case CSIDL_INTERNET_CACHE:
        p = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        break;
    case CSIDL_MYPICTURES:
        p = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        break;
    case CSIDL_PROFILE:
        p = QDir::homePath();
        break;
    default:
        return {};
    }
    // Callers can append "/name" without doubling the separator; the size check leaves a bare "/"
    // alone.
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p;
}

bool RegisterComServerDll(const QString &, bool)
{
    // COM servers exist only on Windows; the objects they offered are reached over D-Bus here.
    return false;
}

QString GetIECacheDir()
{
    return registry::readString(registry::Root::CurrentUser,
                                QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"),
                                QStringLiteral("Cache"))
        .value_or(QString());
}

// Returns the data of the key's values and drops their names. The key is created first, so it
// exists afterwards even when the list is empty.
QStringList LoadTypedURLs()
{
    const QString key = QStringLiteral("Software\\Microsoft\\Internet Explorer\\TypedURLs");
    registry::createKey(registry::Root::CurrentUser, key);
    QStringList out;
    for (const auto &kv : registry::values(registry::Root::CurrentUser, key))
        out.append(kv.second);
    return out;
}

void TrimWorkingSet()
{
}

// Takes up to three leading numbers from the kernel release; missing ones stay 0. Release
// "6.1.0-13-amd64" on Linux gives "6.1 build 0 Linux 6.1.0-13-amd64".
QString GetOSVersionText()
{
    utsname u{};
    if (uname(&u) != 0)
        return {};
    const QString release = QString::fromLocal8Bit(u.release);
    int numbers[3] = {0, 0, 0};
    int n = 0;
    for (const QString &piece : release.split(u'.')) {
        if (n == 3)
            break;
        qsizetype digits = 0;
        while (digits < piece.size() && piece[digits].isDigit())
            ++digits;
        numbers[n++] = piece.left(digits).toInt();
        // A piece with a suffix ends the numbers: "0-13-amd64" counts as 0, and whatever follows
        // is no longer part of the version.
        if (digits < piece.size())
            break;
    }
    // The last arg() fills both texts in one pass, so a percent sign in the first cannot be taken
    // for a placeholder of the second.
    return QStringLiteral("%1.%2 build %3 %4 %5")
        .arg(numbers[0])
        .arg(numbers[1])
        .arg(numbers[2])
        .arg(QString::fromLocal8Bit(u.sysname), release)
        .trimmed();
}

QString GetComputerNameText()
{
    char buf[256] = {};
    // The length passed leaves the last zero byte untouched, so the text is terminated even if the
    // name is cut short.
    if (gethostname(buf, sizeof(buf) - 1) != 0)
        return {};
    return ComputerNameOfHost(QString::fromLocal8Bit(buf));
}

// Keeps the first label, at most 15 characters: "workstation-floor12.example.org" gives
// "workstation-flo".
QString ComputerNameOfHost(const QString &hostName)
{
    return hostName.section(u'.', 0, 0).left(15);
}

namespace {
QString ipv4Text(const in_addr &a)
{
    char buf[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, buf, sizeof(buf));
    return QString::fromLatin1(buf);
}

bool isLoopback(const in_addr &a)
{
    return (ntohl(a.s_addr) >> 24) == 127;
}
} // namespace

// Tries the host name's addresses first, then the interfaces that are up, and takes the first IPv4
// address that is not loopback. Failing both, it returns the loopback address the name resolved
// to, or empty text if there was none.
QString GetLocalIPText()
{
    // Debian maps the host name to 127.0.1.1; peers told that address could never reach us, so an address of a
    // real interface comes before it.
    QString firstResolved;
    char host[256] = {};
    if (gethostname(host, sizeof(host) - 1) == 0) {
        addrinfo hints{};
        // Restricting the lookup to IPv4 is what makes the cast to sockaddr_in below valid.
        hints.ai_family = AF_INET;
        addrinfo *res = nullptr;
        if (getaddrinfo(host, nullptr, &hints, &res) == 0) {
            for (addrinfo *ai = res; ai; ai = ai->ai_next) {
                // A copy, so it can still be used after the list is freed.
                const in_addr a = reinterpret_cast<sockaddr_in *>(ai->ai_addr)->sin_addr;
                if (!isLoopback(a)) {
                    freeaddrinfo(res);
                    return ipv4Text(a);
                }
                if (firstResolved.isEmpty())
                    firstResolved = ipv4Text(a);
            }
            freeaddrinfo(res);
        }
    }
    ifaddrs *ifs = nullptr;
    if (getifaddrs(&ifs) == 0) {
        for (ifaddrs *i = ifs; i; i = i->ifa_next) {
            // getifaddrs() may list an interface with a null address, so that test must come
            // before the family is read.
            if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP))
                continue;
            const in_addr a = reinterpret_cast<sockaddr_in *>(i->ifa_addr)->sin_addr;
            if (!isLoopback(a)) {
                const QString t = ipv4Text(a);
                freeifaddrs(ifs);
                return t;
            }
        }
        freeifaddrs(ifs);
    }
    return firstResolved;
}

// Names the effective user of the process, which can differ from the one who logged in; USER is
// asked only when the password database has no answer.
QString GetLogonUserName()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf() returns -1 when the system sets no limit, hence the fallback size. The strings in
    // pw point into this buffer, so the name is converted before it goes.
    QByteArray buf(size > 0 ? size : 16384, '\0');
    passwd pw{};
    passwd *result = nullptr;
    // A user without an entry gives return value 0 with a null result, so both are checked.
    if (getpwuid_r(geteuid(), &pw, buf.data(), static_cast<size_t>(buf.size()), &result) == 0 && result)
        return QString::fromLocal8Bit(result->pw_name);
    return QString::fromLocal8Bit(qgetenv("USER"));
}

// Knows only the running program's own version; another file gives empty text and four zeros.
// Canonical paths are compared, so a symbolic link to the program matches too.
QString GetFileVersionNumbers(const QString &fileName, int &major, int &minor, int &release, int &build)
{
    major = minor = release = build = 0;
    const QString self = QCoreApplication::applicationFilePath();
    if (self.isEmpty() || QFileInfo(fileName).canonicalFilePath() != QFileInfo(self).canonicalFilePath())
        return {};
    const QStringList parts = QCoreApplication::applicationVersion().split(u'.');
    // Splitting an empty version still yields one empty piece, so the first piece is tested as
    // well.
    if (parts.isEmpty() || parts.first().isEmpty())
        return {};
    int *fields[4] = {&major, &minor, &release, &build};
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        *fields[i] = parts[i].toInt();
    return QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(release).arg(build);
}

} // namespace zam
