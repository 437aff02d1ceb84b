/*
 * Decides where files go and how sizes, speeds and progress are worded, from its arguments and,
 * for drops, a look at the disk. The functions keep no state between calls, and the larger texts
 * are put together from the smaller ones. List sizes and amounts use units of 1024 while speeds
 * use units of 1000, so the formatters are not interchangeable.
 */
#include "app/chat/files/FileRules.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace zam::app::files {

// The order matters: the team test precedes the contact tests, so a team window needs no known
// contact, and the state is read only for a known one.
FileRoute ChooseRoute(const RouteInput &in)
{
    if (!in.connected || !in.loggedIn)
        return FileRoute::None;
    if (in.isTeam)
        return FileRoute::Team;
    if (!in.contactKnown)
        return FileRoute::None;
    if (in.contactState == StateOffline || in.contactState == StateHidden)
        return FileRoute::Offline;
    return FileRoute::Online;
}

namespace {

bool isPicture(const QString &path)
{
    static const QStringList pictures = {QStringLiteral("gif"), QStringLiteral("jpg"), QStringLiteral("bmp"),
                                         QStringLiteral("png"), QStringLiteral("jpeg")};
    return pictures.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive);
}

// The closing slash on both sides makes whole folder names match: "/app/faces2/" does not start
// with "/app/faces/", while a file directly in the folder counts as below it.
bool below(const QString &path, const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QString dir = QDir::cleanPath(QFileInfo(path).absolutePath()) + QLatin1Char('/');
    const QString root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) + QLatin1Char('/');
    return dir.startsWith(root, Qt::CaseInsensitive);
}

} // namespace

QList<DropStep> PlanDrop(const QStringList &paths, DropPlace place, bool isTeam, bool online,
                         const QString &programFolder)
{
    QList<DropStep> steps;
    int handed = 0;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (!info.exists())
            continue;
        const QString full = info.absoluteFilePath();
        if (place == DropPlace::Window) {
            // Outside the input box only a team window takes files; the program's own pictures stay where they are.
            if (!isTeam || !info.isFile() || (isPicture(full) && below(full, programFolder)))
                continue;
            steps.append({DropStep::SendFile, full});
            continue;
        }
        if (isTeam) {
            steps.append({info.isDir() ? DropStep::FolderRefused : DropStep::SendFile, full});
            continue;
        }
        // Only items really handed over count towards the limit: of 12 paths with 3 missing on
        // disk all 9 others go, while of 12 existing ones the last 2 are dropped. Team windows
        // have left the loop body before this and have no limit.
        if (!online || handed >= MaxDropItems)
            continue;
        ++handed;
        steps.append({info.isDir() ? DropStep::SendFolder : DropStep::SendFile, full});
    }
    return steps;
}

// Each unit starts strictly above its size: 1536 gives "1.5 KB", and exactly 1048576 still gives
// "1024.0 KB".
QString ListSizeText(int64_t size)
{
    constexpr double GB = 1073741824.0, MB = 1048576.0, KB = 1024.0;
    if (size > int64_t(GB))
        return QString::asprintf("%0.1f GB", size / GB);
    if (size > int64_t(MB))
        return QString::asprintf("%0.1f MB", size / MB);
    if (size > int64_t(KB))
        return QString::asprintf("%0.1f KB", size / KB);
    return QString::number(size) + QStringLiteral(" B");
}

QString FileNodeText(const QString &name, int64_t size)
{
    return name + QLatin1Char('<') + ListSizeText(size) + QLatin1Char('>');
}

QString NodeName(const QString &nodeText)
{
    const qsizetype at = nodeText.indexOf(QLatin1Char('<'));
    return at < 0 ? nodeText : nodeText.left(at);
}

// 1000 gives "1000 B/s", 1500 gives "1.5 KB/s" and exactly 1000000 gives "1000.0 KB/s".
QString FolderSpeedText(int64_t speed)
{
    if (speed > 1000000)
        return QString::asprintf("%0.1f MB/s", speed / 1000000.0);
    if (speed <= 1000)
        return QString::number(speed) + QStringLiteral(" B/s");
    return QString::asprintf("%0.1f KB/s", speed / 1000.0);
}

// Integer division drops the remainder: 2047 gives "1KB", and 1048576 gives "1024KB".
QString AmountText(int64_t n)
{
    if (n >= 1048577)
        return QString::number(n / 1048576) + QStringLiteral("MB");
    if (n >= 1025)
        return QString::number(n / 1024) + QStringLiteral("KB");
    return QString::number(n) + QStringLiteral("B");
}

QString DoneText(int done, int count)
{
    // nearbyint rounds in the default mode: a half goes to the even neighbour.
    const long percent = count > 0 ? std::lrint(std::nearbyint(double(done) * 100.0 / double(count))) : 0;
    return QStringLiteral("已完成 ") + QString::number(percent) + QLatin1Char('%');
}

// 2097152 of 5242880 at 1500 gives "2MB/5MB， 1.5 KB/s".
QString FileProgressLine(int64_t done, int64_t total, int64_t bytesPerSecond)
{
    return AmountText(done) + QLatin1Char('/') + AmountText(total) + QStringLiteral("， ") +
           FolderSpeedText(bytesPerSecond);
}

QString ExtensionCounterArgument(const QString &fileName, int64_t size)
{
    // suffix() is the part after the last dot, so "a.tar.gz" with size 10 gives ".gz,10,0", and a
    // name without a dot gives ",10,0".
    const QString suffix = QFileInfo(fileName).suffix();
    const QString ext = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
    return ext + QLatin1Char(',') + QString::number(size) + QStringLiteral(",0");
}

} // namespace zam::app::files
