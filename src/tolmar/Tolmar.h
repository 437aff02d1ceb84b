#pragma once

#include <QString>

#include "tolmar/ConfigWizardForm.h"

// The configuration wizard program: one instance per installation, no window; keys its cipher, deciphers its names
// and runs the wizard's pass once.
namespace zam::tolmar {

class Tolmar
{
public:
    Tolmar(const WizardEnvironment &env, const QString &commandLine);
    // The names to use instead of the deciphered ones (tests point the report at a loopback server).
    void overrideNames(const WizardFileNames &names)
    {
        m_names = names;
        m_overridden = true;
    }
    // 0 after a pass, 2 when another instance runs (nothing read or written).
    int exec();

private:
    WizardEnvironment m_env;
    QString m_commandLine;
    WizardFileNames m_names;
    bool m_overridden = false;
};

// The lock file that keeps a second wizard of the same installation from running.
QString TolmarLockFile(const QString &programFolder);

} // namespace zam::tolmar
