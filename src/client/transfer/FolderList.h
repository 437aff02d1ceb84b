#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// What a folder offer carries about the tree: one line per item in tree order (a folder as "<name>", a file as its
// name, CR LF after each, GBK), compressed whole with zlib and cut into pieces for the offer frames. The receiver
// shows the list only; the tree it builds comes from the relative paths of the items that follow.
namespace zam::transfer {

inline constexpr int FolderPieceSize = 8192;
// A list that inflates to more than this is refused: the offer is someone else's bytes.
inline constexpr qsizetype MaxFolderListSize = 64 * 1024 * 1024;

struct TFolderNode
{
    bool isDirectory = false;
    QString name;         // the line of the list
    QString relativePath; // '\'-separated, from the top folder's name down
    QString localPath;    // sender: the source on this disk
    int64_t size = 0;     // files
};

// The tree under each root (a folder or a single file), depth first, folders before files, each by name. Symbolic
// links to folders are not followed (a loop would never end); a root that is a drive's or the file system's root
// is named by its whole text.
QList<TFolderNode> WalkFolderTree(const QStringList &roots);

QByteArray FolderListText(const QList<TFolderNode> &nodes);
QStringList FolderListLines(const QByteArray &text);

// zlib format, level 9.
QByteArray CompressFolderList(const QByteArray &text);
// Nothing for bytes that are not a whole zlib stream or inflate past MaxFolderListSize.
std::optional<QByteArray> InflateFolderList(const QByteArray &compressed);
QList<QByteArray> SplitPieces(const QByteArray &compressed);

} // namespace zam::transfer
