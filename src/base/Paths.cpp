/*
 * Settles the program's three root folders and turns relative, Windows-style paths into real ones
 * below them. Each root is worked out at first use, from its environment variable or else a
 * default, then cached under one mutex until a setter replaces it. Path lookups fetch the root
 * first and walk the file system without that lock held. The asset root can look beside the
 * program only once a QCoreApplication exists, so create that object before the first asset
 * lookup.
 */
#include "base/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

#ifndef ZAM_SOURCE_ASSETS
#define ZAM_SOURCE_ASSETS ""
#endif

namespace zam::paths {

namespace {
// Guards the three cached roots below. It is not recursive, so a function holding it must not call
// another root getter or setter.
QMutex g_mutex;
QString g_assetRoot;
QString g_dataRoot;
QString g_configRoot;

// A variable set to nothing counts as unset, so the caller goes on to its default.
QString fromEnv(const char *name)
{
    const QByteArray v = qgetenv(name);
    return v.isEmpty() ? QString() : QDir::cleanPath(QString::fromLocal8Bit(v));
}
} // namespace

QString assetRoot()
{
    QMutexLocker lock(&g_mutex);
    if (!g_assetRoot.isEmpty())
        return g_assetRoot;
    QString root = fromEnv("ZAM_ASSET_DIR");
    if (root.isEmpty() && QCoreApplication::instance()) {
        const QString appDir = QCoreApplication::applicationDirPath();
        for (const QString &c : {appDir + "/../share/zamtrel", appDir + "/assets"}) {
            if (QFileInfo(c).isDir()) {
                root = QDir::cleanPath(c);
                break;
            }
        }
    }
    if (root.isEmpty())
        root = QStringLiteral(ZAM_SOURCE_ASSETS);
    g_assetRoot = root;
    return g_assetRoot;
}

// An empty dir clears the cache, and the next assetRoot() derives the root again.
void setAssetRoot(const QString &dir)
{
    QMutexLocker lock(&g_mutex);
    g_assetRoot = QDir::cleanPath(dir);
}

QString dataRoot()
{
    QMutexLocker lock(&g_mutex);
    if (g_dataRoot.isEmpty()) {
        g_dataRoot = fromEnv("ZAM_DATA_DIR");
        if (g_dataRoot.isEmpty())
            g_dataRoot = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Zamtrel";
    }
    return g_dataRoot;
}

void setDataRoot(const QString &dir)
{
    QMutexLocker lock(&g_mutex);
    g_dataRoot = QDir::cleanPath(dir);
}

QString configRoot()
{
    QMutexLocker lock(&g_mutex);
    if (g_configRoot.isEmpty()) {
        g_configRoot = fromEnv("ZAM_CONFIG_DIR");
        if (g_configRoot.isEmpty())
            g_configRoot = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Zamtrel";
    }
    return g_configRoot;
}

void setConfigRoot(const QString &dir)
{
    QMutexLocker lock(&g_mutex);
    g_configRoot = QDir::cleanPath(dir);
}

// For example, ".\Skins\Vista\" becomes "Skins/Vista". The size check keeps a lone "/" intact, so
// resolveUnder() can still see it as absolute and refuse it.
QString normalize(const QString &relative)
{
    QString p = relative;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (p.startsWith(QLatin1String("./")))
        p.remove(0, 2);
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

QString resolveUnder(const QString &root, const QString &relative)
{
    const QString rel = normalize(relative);
    // Besides a leading slash, a colon as second character marks a drive path such as "C:/x".
    if (rel.startsWith(QLatin1Char('/')) || (rel.size() > 1 && rel[1] == QLatin1Char(':')))
        return {};
    QString current = root;
    // Stays true while every level so far is on disk; after the first missing level there is
    // nothing left to list, and the rest is appended as given.
    bool exists = QFileInfo(current).isDir();
    for (const QString &level : rel.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // Refused at any depth, so even "a/../b", which would stay inside root, gives an empty
        // result.
        if (level == QLatin1String(".."))
            return {};
        if (level == QLatin1String("."))
            continue;
        QString name = level;
        if (exists) {
            const QDir dir(current);
            // An exact match wins over one that differs only in case. With "XML" on disk, "xml"
            // fails this test and takes the listed spelling.
            if (!dir.exists(level)) {
                const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
                for (const QString &e : entries) {
                    if (e.compare(level, Qt::CaseInsensitive) == 0) {
                        name = e;
                        break;
                    }
                }
            }
        }
        current += QLatin1Char('/') + name;
        exists = exists && QFileInfo::exists(current);
    }
    return current;
}

QString assetPath(const QString &relative)
{
    return resolveUnder(assetRoot(), relative);
}

QString dataPath(const QString &relative)
{
    return resolveUnder(dataRoot(), relative);
}

// A path that resolveUnder() refuses comes back empty from both lookups, so callers must be ready
// for an empty result.
QString readablePath(const QString &relative)
{
    const QString d = dataPath(relative);
    if (!d.isEmpty() && QFileInfo::exists(d))
        return d;
    return assetPath(relative);
}

QString sanitizeFolderName(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        const bool bad = c.unicode() < 0x20 || c == QLatin1Char('/') || c == QLatin1Char('\\') ||
                         c == QLatin1Char(':') || c == QLatin1Char('*') || c == QLatin1Char('?') ||
                         c == QLatin1Char('"') || c == QLatin1Char('<') || c == QLatin1Char('>') ||
                         c == QLatin1Char('|') || c.unicode() == 0x7f;
        // One character for one: "a/b:c" becomes "a_b_c".
        out += bad ? QLatin1Char('_') : c;
    }
    // Trailing dots and blanks are dropped by Windows-made names and confuse users; leading dots would hide the folder.
    while (!out.isEmpty() && (out.endsWith(QLatin1Char('.')) || out.endsWith(QLatin1Char(' '))))
        out.chop(1);
    // Runs at most once, since the replacement ends the condition: "..x" becomes "_.x". A bare
    // ".." was already emptied by the loop above and gets its name at the end.
    while (out.startsWith(QLatin1Char('.')))
        out[0] = QLatin1Char('_');
    if (out.size() > 120)
        out.truncate(120);
    if (out.isEmpty())
        out = QStringLiteral("_");
    return out;
}

} // namespace zam::paths
