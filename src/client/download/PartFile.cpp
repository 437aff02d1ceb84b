#include "client/download/PartFile.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>

TPartFile::TPartFile(const QString &target)
    : m_target(target)
{
}

TPartFile::~TPartFile()
{
    cancel();
}

bool TPartFile::open()
{
    // A symbolic link counts as existing: QSaveFile writes through it to the file it names.
    const QFileInfo info(m_target);
    if (info.exists() || info.isSymLink()) {
        m_replacing = std::make_unique<QSaveFile>(m_target);
        if (m_replacing->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return true;
        m_error = m_replacing->errorString();
        m_replacing.reset();
        return false;
    }
    // A name of our own beside the target, created only if nobody holds it, with the permissions of any new file.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString suffix = QString::number(QRandomGenerator::global()->generate(), 36);
        m_new.setFileName(m_target + QLatin1Char('.') + suffix + QStringLiteral(".part"));
        if (m_new.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            return true;
        if (m_new.error() != QFileDevice::OpenError || !QFileInfo::exists(m_new.fileName()))
            break;
    }
    m_error = m_new.errorString();
    return false;
}

qint64 TPartFile::write(const char *data, qint64 size)
{
    if (m_replacing)
        return m_replacing->write(data, size);
    return m_new.write(data, size);
}

bool TPartFile::commit()
{
    if (m_replacing) {
        const bool ok = m_replacing->commit();
        if (!ok)
            m_error = m_replacing->errorString();
        m_replacing.reset();
        return ok;
    }
    if (!m_new.isOpen())
        return false;
    m_new.close();
    if (m_new.error() != QFileDevice::NoError) {
        m_error = m_new.errorString();
        m_new.remove();
        return false;
    }
    // rename(2) puts the whole file under the target's name in one step.
    if (std::rename(QFile::encodeName(m_new.fileName()).constData(), QFile::encodeName(m_target).constData()) != 0) {
        m_error = qt_error_string(errno);
        m_new.remove();
        return false;
    }
    m_new.setFileName(QString());
    return true;
}

void TPartFile::cancel()
{
    if (m_replacing) {
        m_replacing->cancelWriting();
        m_replacing.reset();
    }
    if (!m_new.fileName().isEmpty()) {
        m_new.close();
        m_new.remove();
        m_new.setFileName(QString());
    }
}

QString TPartFile::errorString() const
{
    if (m_replacing)
        return m_replacing->errorString();
    if (!m_error.isEmpty())
        return m_error;
    return m_new.errorString();
}
