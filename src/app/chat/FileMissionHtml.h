#pragma once

#include <QString>

#include <cstdint>

// The HTML of a file transfer in the chat view: its panel (picture, name and size, status line, a two-part bar and the
// links that steer it) and the notice lines at its end. Every name passes through our escaping; the element ids are
// made from the mission id only.
namespace zam::app::filehtml {

// "1024 KB", "1.0 MB", "1024 字节".
QString SizeText(int64_t size);
// "1000 字节/秒", "1.0 KB/秒", "1.5 MB/秒".
QString SpeedText(int64_t bytesPerSecond);
// "已传输 600 字节，剩余 97 KB，速度 …".
QString ProgressText(int64_t done, int64_t size, int64_t bytesPerSecond);
// The percentage of the bar (0-100).
int Percent(int64_t done, int64_t size);

QString ImageId(const QString &id);
QString PercentId(const QString &id);
QString ActionId(const QString &id);
QString CompletedId(const QString &id);
QString UndoneId(const QString &id);

QString FilePicture();
QString FileClosePicture();

// The panel of a new mission: the peer's name, the file's name (no folder), its size and an optional picture.
QString PanelHtml(const QString &missionId, bool receiving, const QString &peerName, const QString &fileName,
                  int64_t size, const QString &iconFile);

// Link areas.
QString RunningLinks(const QString &missionId);
QString EndMark(const QString &text);  // red: "已取消", "已中断", "已停止", "已拒绝", "已被拒绝"
QString DoneMark(const QString &text); // black: "文件发送完毕"
QString ReceivedLinks(const QString &savedFile); // "文件接受完毕" and the link to its folder

// Notice lines of the chat view.
QString ReceivedNotice(const QString &peerName, const QString &savedFile);
QString SentNotice(const QString &sourceFile);
QString FailedNotice(const QString &fileName);
QString InterruptedNotice(const QString &peerName, const QString &fileName);
QString RefusedNotice(const QString &peerName, const QString &fileName);
QString WithdrawnNotice(const QString &peerName, const QString &fileName);
// A plain notice line of a folder transfer (text escaped).
QString FolderNotice(const QString &text, bool failed);

} // namespace zam::app::filehtml
