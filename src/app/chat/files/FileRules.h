#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// The rules of the chat window's file road that decide without a window: which route a file takes, what a drop hands
// over, and the texts of the folder dialogs. Pure functions, so each rule is one table in the tests.
namespace zam::app::files {

// --- the route of one file ---

enum class FileRoute {
    None,    // not connected or not logged in, or the contact is unknown: nothing happens
    Team,    // a team window: the team share
    Offline, // the contact is offline or hidden: a file kept on the file node
    Online,  // the contact is reachable: directly between the two clients (or through the relay)
};

// Login states of a contact that send offline files.
inline constexpr int StateOffline = 0;
inline constexpr int StateHidden = 5;

struct RouteInput
{
    bool connected = false;
    bool loggedIn = false;
    bool isTeam = false;
    bool contactKnown = false;
    int contactState = StateOffline;
};
FileRoute ChooseRoute(const RouteInput &in);

// --- drops ---

enum class DropPlace {
    InputBox, // the input box: files and folders of one drop, at most MaxDropItems
    Window,   // the window outside the input box: only a team window takes files there
    ChatView, // the chat view: each file is sent like a file of the input box
};
inline constexpr int MaxDropItems = 10;

struct DropStep
{
    enum Kind {
        SendFile,      // to the route of the file
        SendFolder,    // the folder send dialog, with that folder
        FolderRefused, // a team window takes no folders: "您上传的是目录，请压缩后上传！"
    } kind;
    QString path;
    bool operator==(const DropStep &o) const { return kind == o.kind && path == o.path; }
};
inline const QString FolderToTeamText = QStringLiteral("您上传的是目录，请压缩后上传！");

// What one drop hands over, in the order of its paths. Paths that name nothing on disk are left out. A folder is
// never handed to a file route: it goes to the folder send dialog (a team window refuses it). programFolder: picture
// files below it (the program's own faces and images dragged out of the chat view) are not re-sent from a window drop.
QList<DropStep> PlanDrop(const QStringList &paths, DropPlace place, bool isTeam, bool online,
                         const QString &programFolder = {});

// --- texts of the folder dialogs ---

// A file's size in the send list: "%0.1f GB" / "MB" / "KB" above each unit, else "%d B" (so 1024 is "1024 B").
QString ListSizeText(int64_t size);
// A tree node of a file: name + "<" + size text + ">".
QString FileNodeText(const QString &name, int64_t size);
// The name in a node text, cut before any "<".
QString NodeName(const QString &nodeText);
// Bytes per second in decimal units: "%0.1f MB/s" above 1 000 000, "%d B/s" up to 1000, else "%0.1f KB/s".
QString FolderSpeedText(int64_t bytesPerSecond);
// Done and total amounts in binary units, whole numbers: "…MB" from 1 048 577, "…KB" from 1025, else "…B".
QString AmountText(int64_t bytes);
// "已完成 " + items done of the count in percent, rounded to the nearest (a half to the even one) + "%".
QString DoneText(int done, int count);
// The two amounts and the speed: done + "/" + total + "， " + speed.
QString FileProgressLine(int64_t done, int64_t total, int64_t bytesPerSecond);

// --- counters on the server ---

// The argument of the per-extension counters: the extension with its dot + "," + size + "," + "0".
QString ExtensionCounterArgument(const QString &fileName, int64_t size);

} // namespace zam::app::files
