/*
 * Starts an allowed program from the installation folder and passes it the user's login over
 * standard input. Resolve turns the requested name into a real path or an empty string, and Start
 * launches nothing without such a path. The launch is detached, so the result tells only whether
 * the program started, not how it ended.
 */
#include "app/web/CompanionLauncher.h"

#include "base/Logging.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <fcntl.h>
#include <unistd.h>

namespace zam::app::web {

CompanionLauncher::CompanionLauncher(QString programFolder, QStringList allowList)
    : m_folder(std::move(programFolder))
    , m_allow(std::move(allowList))
{
}

QStringList CompanionLauncher::DefaultAllowList()
{
    return {QStringLiteral("Brandemol/Brandemol"), QStringLiteral("Brandemol/Brandemol.exe"),
            QStringLiteral("NetStorage/NetStorage"), QStringLiteral("NetStorage/NetStorage.exe")};
}

QString CompanionLauncher::Resolve(const QString &relativePath) const
{
    if (m_folder.isEmpty() || relativePath.trimmed().isEmpty())
        return {};
    // Server-sent names come with backslashes.
    QString rel = relativePath.trimmed().replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isAbsolutePath(rel))
        return {};
    // Cleaning resolves ".." before the comparison: "NetStorage\..\Brandemol\Brandemol" becomes
    // "Brandemol/Brandemol". The match with a list entry is exact, letter case included.
    rel = QDir::cleanPath(rel);
    bool allowed = false;
    for (const QString &a : m_allow)
        allowed = allowed || QDir::cleanPath(a) == rel;
    if (!allowed)
        return {};
    // Canonical paths have their links resolved, so a link that leads out of the folder is
    // refused. The added "/" keeps a sibling such as "/opt/app2" from passing as part of
    // "/opt/app". A missing file has an empty canonical path.
    const QString root = QFileInfo(m_folder).canonicalFilePath();
    const QFileInfo file(QDir(m_folder).filePath(rel));
    const QString real = file.canonicalFilePath();
    if (root.isEmpty() || real.isEmpty() || !real.startsWith(root + QLatin1Char('/')))
        return {};
    const QFileInfo target(real);
    if (!target.isFile() || !target.isExecutable())
        return {};
    return real;
}

bool CompanionLauncher::Start(const QString &relativePath, const QStringList &arguments, const QString &loginName,
                              const QString &password) const
{
    const QString program = Resolve(relativePath);
    if (program.isEmpty()) {
        qCInfo(lcApp) << "companion program refused:" << relativePath;
        return false;
    }
    // The credentials wait in a pipe that becomes the program's standard input; the pipe holds far more than them.
    int fds[2];
    // With O_CLOEXEC the program does not inherit these two descriptors.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    const QByteArray secret = loginName.toUtf8() + '\n' + password.toUtf8() + '\n';
    // Written before the program exists, so the text has to fit into the pipe's buffer; a partial
    // write counts as failure. Closing the write end afterwards lets the reader see the end of
    // input after the two lines.
    const bool written = ::write(fds[1], secret.constData(), size_t(secret.size())) == secret.size();
    ::close(fds[1]);
    if (!written) {
        ::close(fds[0]);
        return false;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(QFileInfo(program).absolutePath());
    // The path refers to the open read end, which is therefore closed only after startDetached has
    // returned.
    process.setStandardInputFile(QStringLiteral("/proc/self/fd/%1").arg(fds[0]));
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    const bool ok = process.startDetached();
    ::close(fds[0]);
    if (!ok)
        qCInfo(lcApp) << "companion program did not start:" << program;
    return ok;
}

} // namespace zam::app::web
