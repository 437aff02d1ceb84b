/*
 * Runs the wizard once under a lock held until the pass ends. The cipher is keyed before the names
 * are deciphered with it.
 */
#include "tolmar/Tolmar.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLockFile>

namespace zam::tolmar {

QString TolmarLockFile(const QString &programFolder)
{
    // The hash turns the folder into a short, valid file name. Two spellings of one folder give
    // two different locks.
    const QByteArray key = QCryptographicHash::hash(programFolder.toUtf8(), QCryptographicHash::Md5).toHex().left(12);
    return QDir::tempPath() + QStringLiteral("/Tolmar-") + QString::fromLatin1(key) + QStringLiteral(".lock");
}

Tolmar::Tolmar(const WizardEnvironment &env, const QString &commandLine)
    : m_env(env)
    , m_commandLine(commandLine)
{
}

int Tolmar::exec()
{
    QLockFile lock(TolmarLockFile(m_env.programFolder));
    if (!lock.tryLock(0))
        return 2;
    AesCipher cipher;
    cipher.setKey(WizardKeyText());
    const WizardFileNames names = m_overridden ? m_names : WizardFileNames::decode(cipher);
    ConfigWizardForm wizard(m_env, cipher, names);
    wizard.run(m_commandLine);
    return 0;
}

} // namespace zam::tolmar
