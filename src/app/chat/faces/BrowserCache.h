#pragma once

// The browser-cache look-up of a pasted web picture: libPellocart.so's FindURLCache, loaded when first needed, reads
// the cache index file under the cache root and names the entry's folder and file. Only files inside the cache folder
// are ever returned, whatever the index file says; nothing here touches the network.

#include <QLibrary>
#include <QString>
#include <QStringList>

namespace zam::app::faces {

class TBrowserCacheLookup
{
public:
    // libraryPath: the library file (or a name the loader finds); cacheRoot: the browser cache folder, empty when the
    // machine has none (then nothing is ever found).
    TBrowserCacheLookup(QString libraryPath, QString cacheRoot);
    ~TBrowserCacheLookup();
    TBrowserCacheLookup(const TBrowserCacheLookup &) = delete;
    TBrowserCacheLookup &operator=(const TBrowserCacheLookup &) = delete;

    // The cached file of the picture address, or empty.
    QString FindCachedPicture(const QString &url);
    // True once the library is loaded and its export found.
    bool Available();

    // The files an answer of FindURLCache names for the address, in the order to try them; folder and file names
    // that would leave the cache folder are dropped.
    static QStringList CandidateFiles(const QString &cacheRoot, const QString &url, const QByteArray &answer);
    // The index file searched under the cache root.
    static QString IndexFile(const QString &cacheRoot);

private:
    using FindURLCacheFn = const char *(*)(const char *, const char *);
    QString m_libraryPath;
    QString m_cacheRoot;
    QLibrary m_library;
    FindURLCacheFn m_find = nullptr;
    bool m_tried = false;
};

} // namespace zam::app::faces
