/*
 * Builds a private asset folder for a test and makes it the program's asset root. The constructor
 * saves the old root before setting the new one and the destructor puts it back, so nested objects
 * must end in reverse order of creation. Copies and edits work on the temporary folder, not on the
 * source tree.
 */
#include "SkinTestUtil.h"

#include "base/Paths.h"
#include "common/TestUtil.h"

#include <QDir>
#include <QFile>

namespace {
void copyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const QString &name : QDir(from).entryList(QDir::Files))
        QFile::copy(from + "/" + name, to + "/" + name);
}
} // namespace

TempAssets::TempAssets(bool withShippedSkins)
    : m_oldRoot(zam::paths::assetRoot())
{
    if (withShippedSkins) {
        for (const QString &skin : {QStringLiteral("Vista"), QStringLiteral("Graphite")})
            copyFolder(zamtest::sourceDir() + "/assets/Skins/" + skin, skinDir(skin));
    }
    QDir().mkpath(m_dir.path());
    zam::paths::setAssetRoot(m_dir.path());
}

TempAssets::~TempAssets()
{
    zam::paths::setAssetRoot(m_oldRoot);
}

QString TempAssets::copySkin(const QString &from, const QString &to) const
{
    copyFolder(skinDir(from), skinDir(to));
    return skinDir(to);
}

bool TempAssets::editConfig(const QString &skin, const QString &before, const QString &after) const
{
    const QString file = skinDir(skin) + "/SkinConfig.XML";
    QString text = QString::fromUtf8(zamtest::readFile(file));
    if (!text.contains(before))
        return false;
    // Replaces every occurrence, so the searched text must be long enough to match just the
    // intended place.
    text.replace(before, after);
    return zamtest::writeFile(file, text.toUtf8());
}
