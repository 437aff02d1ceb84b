#include "client/transfer/ReceiveTarget.h"

#include "base/Logging.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zam::transfer {

TReceiveTarget::TReceiveTarget(QString targetPath, const QString &resumeFolder, const QString &fileKey)
    : m_target(std::move(targetPath))
{
    if (!resumeFolder.isEmpty() && !fileKey.isEmpty() && QFileInfo(resumeFolder).isDir()) {
        const QDir folder(resumeFolder);
        m_dataPath = folder.filePath(fileKey + QStringLiteral(".DATA"));
        m_resumePath = folder.filePath(fileKey + QStringLiteral(".RSUM"));
    } else {
        // Even without partial files the bytes land beside the target: a broken transfer never leaves a torn file
        // under the name the user chose.
        m_dataPath = m_target + QStringLiteral(".DATA");
    }
}

std::unique_ptr<TReceiveTarget> TReceiveTarget::Beside(const QString &targetPath)
{
    auto target = std::make_unique<TReceiveTarget>(targetPath, QString(), QString());
    target->m_resumePath = targetPath + QStringLiteral(".RSUM");
    return target;
}

bool TReceiveTarget::Open()
{
    m_data = std::make_unique<QFile>(m_dataPath);
    if (!m_data->open(QIODevice::ReadWrite)) {
        m_error = m_data->errorString();
        m_data.reset();
        return false;
    }
    if (!m_resumePath.isEmpty()) {
        m_resume = std::make_unique<QFile>(m_resumePath);
        if (!m_resume->open(QIODevice::ReadWrite)) {
            m_error = m_resume->errorString();
            m_resume.reset();
            m_data.reset();
            return false;
        }
    } else {
        // Without a resume file nothing says how much of an old data file is valid: start it afresh.
        m_data->resize(0);
    }
    return true;
}

void TReceiveTarget::Close()
{
    m_data.reset();
    m_resume.reset();
}

// The target is replaced only here, in one rename, once the new file is whole.
bool TReceiveTarget::Commit()
{
    if (m_data && !m_data->flush()) {
        m_error = m_data->errorString();
        return false;
    }
    Close();
    const QByteArray from = QFile::encodeName(m_dataPath);
    const QByteArray to = QFile::encodeName(m_target);
    if (std::rename(from.constData(), to.constData()) != 0) {
        if (errno != EXDEV) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        // The partial files live on another file system: copy next to the target, then rename there.
        QFile source(m_dataPath);
        QSaveFile copy(m_target);
        if (!source.open(QIODevice::ReadOnly) || !copy.open(QIODevice::WriteOnly)) {
            m_error = source.isOpen() ? copy.errorString() : source.errorString();
            return false;
        }
        while (!source.atEnd()) {
            const QByteArray chunk = source.read(1 << 20);
            if (chunk.isEmpty() || copy.write(chunk) != chunk.size()) {
                m_error = copy.errorString();
                copy.cancelWriting();
                return false;
            }
        }
        if (!copy.commit()) {
            m_error = copy.errorString();
            return false;
        }
        source.close();
        QFile::remove(m_dataPath);
    }
    if (!m_resumePath.isEmpty())
        QFile::remove(m_resumePath);
    return true;
}

} // namespace zam::transfer
