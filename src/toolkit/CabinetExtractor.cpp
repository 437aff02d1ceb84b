#include "toolkit/CabinetExtractor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mspack.h>
#include <sys/stat.h>

#include "base/Gbk.h"
#include "base/Logging.h"
#include "toolkit/ToolPaths.h"

namespace zam::tools {

bool CabinetExtractor::Extract(const QString &FileToExtract, const QString &OutputPath, const QString &OutputFile)
{
    m_refused.clear();
    m_extracted.clear();
    if (GetFileLength(CabinetFile) <= 0)
        return false;
    mscab_decompressor *cabd = mspack_create_cab_decompressor(nullptr);
    if (!cabd)
        return false;
    const QByteArray cabName = QFile::encodeName(CabinetFile);
    mscabd_cabinet *cab = cabd->open(cabd, const_cast<char *>(cabName.constData()));
    if (!cab) {
        mspack_destroy_cab_decompressor(cabd);
        return false;
    }
    const QString folder = OutputPath.isEmpty() ? QFileInfo(CabinetFile).absolutePath() : OutputPath;
    CreateFolderTree(folder);
    bool ok = true;
    for (mscabd_file *file = cab->files; file; file = file->next) {
        const QByteArray raw(file->filename);
        const QString name = (file->attribs & MSCAB_ATTRIB_UTF_NAME) ? QString::fromUtf8(raw) : gbkDecode(raw);
        if (!FileToExtract.isEmpty() && name.compare(FileToExtract, Qt::CaseInsensitive) != 0)
            continue;
        if (BeforeExtract && !BeforeExtract(name))
            continue;
        QString why;
        const QString target = ResolveInstallPath(folder, OutputFile.isEmpty() ? name : OutputFile, &why);
        if (target.isEmpty() || target.endsWith(u'/')) {
            m_refused.append(name + QLatin1String(": ") + (why.isEmpty() ? QStringLiteral("not a file") : why));
            qCWarning(lcTools) << "cabinet member refused" << name << why;
            ok = false;
            continue;
        }
        CreateFolderTree(QFileInfo(target).absolutePath());
        const QString temp = QFileInfo(target).absolutePath() + QLatin1String("/.~") + QFileInfo(target).fileName() +
                             QLatin1String(".cabpart");
        const QByteArray tempName = QFile::encodeName(temp);
        if (cabd->extract(cabd, file, const_cast<char *>(tempName.constData())) != MSPACK_ERR_OK) {
            QFile::remove(temp);
            ok = false;
            break;
        }
        struct stat st
        {
        };
        if (::stat(QFile::encodeName(target).constData(), &st) == 0)
            ::chmod(tempName.constData(), st.st_mode & 07777);
        else
            ::chmod(tempName.constData(), 0644);
        if (::rename(tempName.constData(), QFile::encodeName(target).constData()) != 0) {
            QFile::remove(temp);
            ok = false;
            break;
        }
        m_extracted.append(target);
        if (FileExtracted)
            FileExtracted(target);
    }
    cabd->close(cabd, cab);
    mspack_destroy_cab_decompressor(cabd);
    return ok;
}

} // namespace zam::tools
