/*
 * Lists chosen files and folders as a flat tree and packs the names for a folder offer. On the way
 * out, WalkFolderTree, FolderListText, CompressFolderList and SplitPieces follow one another; on
 * the way in, the joined pieces go through InflateFolderList and FolderListLines. The text holds
 * names only, without the relative paths.
 */
#include "client/transfer/FolderList.h"

#include "base/Gbk.h"

#include <QDir>
#include <QFileInfo>

#include <zlib.h>

namespace zam::transfer {

namespace {

QString rootName(const QFileInfo &info)
{
    const QString name = info.fileName();
    return name.isEmpty() ? QDir::toNativeSeparators(info.absoluteFilePath()) : name;
}

// Writes a folder before its contents and subfolders before files: Docs with a.txt and a folder x
// holding y.txt gives Docs\x, Docs\x\y.txt, Docs\a.txt.
void walk(const QFileInfo &dir, const QString &relative, QList<TFolderNode> &out)
{
    const QDir d(dir.absoluteFilePath());
    const auto hidden = QDir::Hidden | QDir::NoDotAndDotDot;
    for (const QFileInfo &sub : d.entryInfoList(QDir::Dirs | hidden, QDir::Name)) {
        // A link to a parent folder would make the recursion endless.
        if (sub.isSymLink())
            continue;
        const QString rel = relative + QLatin1Char('\\') + sub.fileName();
        out.append({true, QLatin1Char('<') + sub.fileName() + QLatin1Char('>'), rel, sub.absoluteFilePath(), 0});
        walk(sub, rel, out);
    }
    for (const QFileInfo &file : d.entryInfoList(QDir::Files | hidden, QDir::Name))
        out.append({false, file.fileName(), relative + QLatin1Char('\\') + file.fileName(), file.absoluteFilePath(),
                    file.size()});
}

} // namespace

QList<TFolderNode> WalkFolderTree(const QStringList &roots)
{
    QList<TFolderNode> out;
    for (const QString &root : roots) {
        const QFileInfo info(root);
        const QString name = rootName(info);
        if (info.isDir()) {
            out.append({true, QLatin1Char('<') + name + QLatin1Char('>'), name, info.absoluteFilePath(), 0});
            walk(info, name, out);
        } else if (info.exists()) {
            out.append({false, name, name, info.absoluteFilePath(), info.size()});
        }
    }
    return out;
}

QByteArray FolderListText(const QList<TFolderNode> &nodes)
{
    QByteArray text;
    for (const TFolderNode &n : nodes)
        text += zam::gbkEncode(n.name) + "\r\n";
    return text;
}

QStringList FolderListLines(const QByteArray &text)
{
    QStringList lines = zam::gbkDecode(text).split(QStringLiteral("\r\n"));
    // FolderListText ends each line with a break, so "a\r\nb\r\n" splits into a, b and an empty
    // string, which is dropped here.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QByteArray CompressFolderList(const QByteArray &text)
{
    uLongf size = compressBound(uLong(text.size()));
    QByteArray out(qsizetype(size), '\0');
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(text.constData()),
                  uLong(text.size()), 9) != Z_OK)
        return {};
    out.truncate(qsizetype(size));
    return out;
}

std::optional<QByteArray> InflateFolderList(const QByteArray &compressed)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return std::nullopt;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.constData()));
    z.avail_in = uInt(compressed.size());
    QByteArray out;
    char chunk[16384];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef *>(chunk);
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(chunk, qsizetype(sizeof chunk - z.avail_out));
        // Checked after each chunk of up to 16384 bytes, so a small input that inflates hugely is
        // stopped at most one chunk past the limit.
        if (out.size() > MaxFolderListSize)
            rc = Z_MEM_ERROR;
        else if (rc == Z_BUF_ERROR && z.avail_in == 0)
            break; // the stream stops before its end
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END)
        return std::nullopt;
    return out;
}

// 20000 bytes give pieces of 8192, 8192 and 3616. An empty input still gives one empty piece, as
// ParseFolderOffer refuses a count of 0.
QList<QByteArray> SplitPieces(const QByteArray &compressed)
{
    QList<QByteArray> pieces;
    for (qsizetype at = 0; at < compressed.size(); at += FolderPieceSize)
        pieces.append(compressed.mid(at, FolderPieceSize));
    if (pieces.isEmpty())
        pieces.append(QByteArray());
    return pieces;
}

} // namespace zam::transfer
