#include "client/transfer/ReceiveTarget.h"

#include "base/Logging.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

namespace {

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

bool TReceiveTarget::fits(int64_t fileSize)
{
    if (fileSize <= 0)
        return true;
    // What the data file holds already counts when it is kept for a resume; without a resume file it starts afresh.
    int64_t have = 0;
    if (!m_resumePath.isEmpty()) {
        struct stat st = {};
        if (::lstat(QFile::encodeName(m_dataPath).constData(), &st) == 0 && S_ISREG(st.st_mode))
            have = std::min<int64_t>(st.st_size, fileSize);
    }
    const QStorageInfo partial(QFileInfo(m_dataPath).absolutePath());
    if (partial.isValid() && partial.bytesAvailable() >= 0 && fileSize - have > partial.bytesAvailable()) {
        m_error = systemText(ENOSPC);
        return false;
    }
    // Partial files on another file system are copied next to the target at the end: room is needed there too.
    const QStorageInfo target(QFileInfo(m_target).absolutePath());
    if (target.isValid() && partial.isValid() && target.rootPath() != partial.rootPath() &&
        target.bytesAvailable() >= 0 && fileSize > target.bytesAvailable()) {
        m_error = systemText(ENOSPC);
        return false;
    }
    return true;
}

std::unique_ptr<QFile> TReceiveTarget::openPartial(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    int fd;
    do
        fd = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        m_error = systemText(errno);
        return nullptr;
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        m_error = QStringLiteral("“%1”不是普通文件").arg(path);
        ::close(fd);
        return nullptr;
    }
    auto file = std::make_unique<QFile>(path);
    if (!file->open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        m_error = file->errorString();
        ::close(fd);
        return nullptr;
    }
    return file;
}

bool TReceiveTarget::Open(int64_t fileSize)
{
    if (!fits(fileSize))
        return false;
    m_data = openPartial(m_dataPath);
    if (!m_data)
        return false;
    if (!m_resumePath.isEmpty()) {
        m_resume = openPartial(m_resumePath);
        if (!m_resume) {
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
