#include "app/chat/faces/BrowserCache.h"

#include <QDir>
#include <QFileInfo>

namespace zam::app::faces {

namespace {

const QString kContentFolder = QStringLiteral("Low/Content.IE5");

// One plain name: no separators, no way up, nothing the index file could use to point elsewhere.
bool plainName(const QString &name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(u'\\') &&
           !name.contains(QChar(0));
}

} // namespace

TBrowserCacheLookup::TBrowserCacheLookup(QString libraryPath, QString cacheRoot)
    : m_libraryPath(std::move(libraryPath))
    , m_cacheRoot(std::move(cacheRoot))
{
}

TBrowserCacheLookup::~TBrowserCacheLookup() = default;

bool TBrowserCacheLookup::Available()
{
    if (!m_tried) {
        m_tried = true;
        m_library.setFileName(m_libraryPath);
        if (m_library.load())
            m_find = reinterpret_cast<FindURLCacheFn>(m_library.resolve("FindURLCache"));
    }
    return m_find != nullptr;
}

QString TBrowserCacheLookup::IndexFile(const QString &cacheRoot)
{
    return QDir(cacheRoot).filePath(kContentFolder + QStringLiteral("/index.dat"));
}

QStringList TBrowserCacheLookup::CandidateFiles(const QString &cacheRoot, const QString &url, const QByteArray &answer)
{
    if (cacheRoot.isEmpty() || answer.isEmpty())
        return {};
    QString address = url;
    address.replace(u'\\', u'/');
    const QString name = address.mid(address.lastIndexOf(u'/') + 1);
    const QList<QByteArray> lines = answer.split('\n');
    QString folder = QString::fromLocal8Bit(lines.value(0));
    folder.remove(u'?');
    if (!plainName(folder) || name.isEmpty())
        return {};
    const QDir content(QDir(cacheRoot).filePath(kContentFolder + u'/' + folder));
    QStringList files;
    for (int k : {2, 3}) {
        if (k >= lines.size())
            break;
        const QString file = name.left(1) + QString::fromLocal8Bit(lines[k]).mid(2);
        if (plainName(file))
            files << content.filePath(file);
    }
    return files;
}

QString TBrowserCacheLookup::FindCachedPicture(const QString &url)
{
    if (m_cacheRoot.isEmpty() || !QFileInfo::exists(IndexFile(m_cacheRoot)) || !Available())
        return {};
    const QByteArray index = QFile::encodeName(IndexFile(m_cacheRoot));
    const QByteArray address = url.toLocal8Bit();
    // The answer belongs to the library: copy it at once.
    const char *raw = m_find(index.constData(), address.constData());
    const QByteArray answer = raw ? QByteArray(raw) : QByteArray();
    const QString root = QFileInfo(m_cacheRoot).canonicalFilePath();
    for (const QString &file : CandidateFiles(m_cacheRoot, url, answer)) {
        const QFileInfo info(file);
        // A link inside the cache may still point outside it.
        if (info.isFile() && !root.isEmpty() && info.canonicalFilePath().startsWith(root + u'/'))
            return info.canonicalFilePath();
    }
    return {};
}

} // namespace zam::app::faces
