#pragma once

#include <QSet>
#include <QString>

// The files the missions of one chat window wrote. The end notices carry links to the saved file and its folder;
// a link is opened only when it names one of these files (or the folder of one), so a link that came into the chat
// view some other way never starts or shows anything else on this disk.
namespace zam::app::files {

class TWrittenFiles
{
public:
    void Add(const QString &path);
    // The link "File://_" + path: opens only a written file that still exists.
    bool MayOpenFile(const QString &path) const;
    // The link "Path://_" + path: the folder of a written file; the folder to open, or empty when refused.
    QString FolderToOpen(const QString &path) const;

private:
    static QString key(const QString &path);
    QSet<QString> m_files;
};

} // namespace zam::app::files
