/*
 * Formats byte counts, rates, free space and times as short texts, from its arguments alone and
 * without shared state. Two families stand side by side with their own spacing and thresholds: the
 * Page functions and the Mission functions. Sizes are divided by powers of 1024, whereas rates are
 * divided by powers of 1000.
 */
#include "app/services/DiskTexts.h"

namespace zam::app::disk {

QString PageSizeText(qint64 size)
{
    if (size >= 1048576)
        return QString::asprintf("%0.1fMB", double(size) / 1048576.0);
    // Integer division drops the fraction, so 1536 gives "1KB" and 1048575 gives "1023KB".
    if (size >= 1024)
        return QString::number(size / 1024) + "KB";
    return QString::number(size) + "B";
}

QString PageRateText(qint64 rate)
{
    // Exactly 1000000 still falls through to the last line and reads "1000.0KB/秒".
    if (rate >= 1000001)
        return QString::asprintf("%0.1fMB/秒", double(rate) / 1000000.0);
    if (rate <= 1000)
        return QString::number(rate) + "字节/秒";
    return QString::asprintf("%0.1fKB/秒", double(rate) / 1000.0);
}

qint64 ShownRate(qint64 transferred, qint64 elapsedMs)
{
    const qint64 seconds = elapsedMs / 1000;
    if (seconds <= 0)
        return 0;
    // The division is done in whole bytes before scaling: 10000 bytes in 2500 ms is 10000 / 2 =
    // 5000, shown as 6000.
    return qRound64(double(transferred / seconds) * 1.2);
}

QString PageProgressCaption(qint64 transferred, qint64 total, qint64 elapsedMs, const QString &fileName)
{
    // A total of zero must stop here, since it is the divisor below. For 512 of 2048 bytes after
    // 2000 ms the caption starts "(25%，307字节/秒)".
    if (total <= 0 || elapsedMs < 1000)
        return {};
    const qint64 percent = transferred * 100 / total;
    return "(" + QString::number(percent) + "%，" + PageRateText(ShownRate(transferred, elapsedMs)) + ")" + fileName;
}

QString SpaceText(qint64 used, qint64 total)
{
    return QString::asprintf("%.0fM/%lldM", double(used) / 1048576.0, static_cast<long long>(total / 1048576));
}

QString MissionSizeText(qint64 size)
{
    // Here exactly 1048576 is still shown in KB, as "1024 KB", unlike in PageSizeText.
    if (size > 1048576)
        return QString::asprintf("%0.1f MB", double(size) / 1048576.0);
    if (size >= 1025)
        return QString::number(size / 1024) + " KB";
    return QString::number(size) + " 字节";
}

QString MissionSpeedText(qint64 speed)
{
    if (speed > 1000000)
        return QString::asprintf("%0.1f MB/秒", double(speed) / 1000000.0);
    if (speed > 1000)
        return QString::asprintf("%0.1f KB/秒", double(speed) / 1000.0);
    return QString::number(speed) + " 字节/秒";
}

QString MissionAmountText(qint64 bytes)
{
    if (bytes > 1000)
        return QString::number(bytes / 1024) + " KB";
    return QString::number(bytes) + " 字节";
}

QString MissionProgressText(qint64 position, qint64 fileSize, qint64 speed)
{
    return "已传输 " + MissionAmountText(position) + "，剩余 " + MissionAmountText(fileSize - position) + "，速度 " +
           MissionSpeedText(speed);
}

QString RemainingTimeText(qint64 seconds)
{
    if (seconds < 0)
        seconds = 0;
    // 3605 seconds split into 1, 0 and 5, giving "1小时 5秒 " with its trailing space; zero seconds
    // give an empty text.
    const qint64 h = seconds / 3600, m = (seconds % 3600) / 60, s = seconds % 60;
    QString out;
    if (h > 0)
        out += QString::number(h) + "小时 ";
    if (m > 0)
        out += QString::number(m) + "分 ";
    if (s > 0)
        out += QString::number(s) + "秒 ";
    return out;
}

} // namespace zam::app::disk
