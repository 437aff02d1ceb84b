#pragma once

// The size, rate, space and time texts of the disk page and the file missions, kept apart so they can be checked
// against their thresholds.

#include <QString>

namespace zam::app::disk {

// Disk page rows: "1.0MB", "1KB", "1023B".
QString PageSizeText(qint64 size);
// Disk page progress: "%d字节/秒", "%0.1fKB/秒", "%0.1fMB/秒".
QString PageRateText(qint64 bytesPerSecond);
// Transferred bytes over the whole seconds since start, times 1.2; 0 within the first second.
qint64 ShownRate(qint64 transferred, qint64 elapsedMs);
// "(" percent "%，" rate ")" + file name; empty when nothing is to be shown yet (under a second, or no total).
QString PageProgressCaption(qint64 transferred, qint64 total, qint64 elapsedMs, const QString &fileName);
// "used/total" in MiB: Format("%0fM/%dM").
QString SpaceText(qint64 used, qint64 total);

// File missions of the chat view: "1024 字节", "1 KB", "1.0 MB".
QString MissionSizeText(qint64 size);
// "%d 字节/秒", "%0.1f KB/秒", "%0.1f MB/秒".
QString MissionSpeedText(qint64 speed);
// An amount: whole KB above 1,000 bytes, else bytes.
QString MissionAmountText(qint64 bytes);
// "已传输 X，剩余 Y，速度 Z".
QString MissionProgressText(qint64 position, qint64 fileSize, qint64 speed);
// "%d小时 %d分 %d秒 " with the zero parts left out.
QString RemainingTimeText(qint64 seconds);

} // namespace zam::app::disk
