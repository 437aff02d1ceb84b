/*
 * Remembers written files under one normalised key, so that adding a file and checking a link
 * compare the same spelling.
 */
#include "app/chat/files/WrittenFiles.h"

#include <QDir>
#include <QFileInfo>

namespace zam::app::files {

QString TWrittenFiles::key(const QString &path)
{
    if (path.isEmpty())
        return {};
    // "/a/x/../b.txt" and "/a/b.txt" both give "/a/b.txt"; the file need not exist, and symbolic
    // links are not resolved.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

void TWrittenFiles::Add(const QString &path)
{
    if (const QString k = key(path); !k.isEmpty())
        m_files.insert(k);
}

bool TWrittenFiles::MayOpenFile(const QString &path) const
{
    const QString k = key(path);
    return !k.isEmpty() && m_files.contains(k) && QFileInfo(k).isFile();
}

QString TWrittenFiles::FolderToOpen(const QString &path) const
{
    const QString k = key(path);
    if (k.isEmpty() || !m_files.contains(k))
        return {};
    const QString folder = QFileInfo(k).absolutePath();
    return QFileInfo(folder).isDir() ? folder : QString();
}

} // namespace zam::app::files
