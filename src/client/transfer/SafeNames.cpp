#include "client/transfer/SafeNames.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace zam::transfer {

namespace {

TSafePath refused(const QString &why)
{
    return {QString(), why};
}

bool isBelow(const QString &canonicalFolder, const QString &path)
{
    const QString root =
        canonicalFolder.endsWith(QLatin1Char('/')) ? canonicalFolder : canonicalFolder + QLatin1Char('/');
    return path.startsWith(root) && path.size() > root.size();
}

// The deepest part of path that exists, resolved through its links, must still lie in the folder; what does not
// exist yet is made below it by us, part by part, with names already checked.
bool existingPartStaysBelow(const QString &canonicalFolder, const QString &path)
{
    QString probe = path;
    while (!probe.isEmpty() && probe != canonicalFolder) {
        const QFileInfo info(probe);
        if (info.exists() || info.isSymLink()) {
            const QString real = info.canonicalFilePath();
            // A dangling link resolves to nothing: refuse, something could be made through it later.
            return !real.isEmpty() && isBelow(canonicalFolder, real);
        }
        probe = QFileInfo(probe).path();
    }
    return true;
}

} // namespace

TSafePath ResolveBelow(const QString &folder, const QString &relative, bool fullWidthColon)
{
    if (relative.isEmpty())
        return refused(QStringLiteral("名称为空"));
    if (relative.contains(QChar(0)))
        return refused(QStringLiteral("名称含有空字符"));
    if (relative.startsWith(QLatin1Char('/')) || relative.startsWith(QLatin1Char('\\')))
        return refused(QStringLiteral("名称是绝对路径"));
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (!fullWidthColon && drive.match(relative).hasMatch())
        return refused(QStringLiteral("名称是绝对路径"));
    const QStringList parts = relative.split(QRegularExpression(QStringLiteral("[/\\\\]")));
    QStringList clean;
    for (QString part : parts) {
        if (part.isEmpty())
            return refused(QStringLiteral("名称含有空的部分"));
        if (fullWidthColon)
            part.replace(QLatin1Char(':'), QChar(0xFF1A));
        // Control characters (a newline, ESC, BEL, DEL) in a name would reach terminals, logs and file dialogs as
        // they are: each becomes '_'.
        for (QChar &c : part)
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                c = QLatin1Char('_');
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return refused(QStringLiteral("名称含有“..”"));
        clean << part;
    }
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    if (canonicalFolder.isEmpty())
        return refused(QStringLiteral("接收文件夹不存在"));
    const QString target = QDir::cleanPath(canonicalFolder + QLatin1Char('/') + clean.join(QLatin1Char('/')));
    if (!isBelow(canonicalFolder, target) || !existingPartStaysBelow(canonicalFolder, target))
        return refused(QStringLiteral("名称指向接收文件夹以外"));
    return {target, QString()};
}

TSafePath ResolveFileName(const QString &folder, const QString &name)
{
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return refused(QStringLiteral("文件名含有文件夹"));
    return ResolveBelow(folder, name);
}

} // namespace zam::transfer
