// The feature file's INI, program and deletion entries (I1.., A1.., D1.. of its main section), run after the file
// tasks whether or not the user let those run.
#include "online/StringTable.h"
#include "online/UpdateEngine.h"
#include "toolkit/ToolPaths.h"

namespace zam::online {

using namespace zam::tools;

void UpdateEngine::runEntries(int phase, QChar letter, const std::function<void(const QString &)> &step)
{
    showPhase(phase);
    for (int n = 1; !m_ui.stopRequested(); ++n) {
        const QString entry = m_featureIni.ReadValue(StringTable(kMainSection), letter + QString::number(n));
        if (entry.isEmpty())
            break;
        ++m_overallMax;
        step(entry);
        advance();
        pause(50);
    }
    advance();
}

void UpdateEngine::runIniEntries()
{
    runEntries(8, u'I', [this](const QString &entry) {
        const QStringList f = entry.split(u',');
        if (f.size() < 4)
            return;
        const QString file = insidePath(f[0], QStringLiteral("配置"));
        if (file.isEmpty())
            return;
        QString value = f[3];
        value.replace(QLatin1String("{#PRoot}"), m_env.programFolder);
        value.replace(QLatin1String("{#LComma}"), QLatin1String(","));
        const ProfileIni ini(file);
        if (ini.ReadValue(f[1], f[2]).compare(value, Qt::CaseInsensitive) != 0)
            ini.WriteValue(f[1], f[2], value);
    });
}

void UpdateEngine::runProgramEntries()
{
    runEntries(9, u'A', [this](const QString &section) {
        const QString program =
            insidePath(m_featureIni.ReadValue(section, QStringLiteral("Path")), QStringLiteral("程序"));
        if (program.isEmpty())
            return;
        ShellOpenFile(program, m_featureIni.ReadValue(section, QStringLiteral("Cmd")));
        pause(50);
        // About 30 s for the program to finish its work; then it is stopped.
        for (int counter = 0; m_env.processes->isRunning(program);) {
            pause(500);
            if (++counter > 59) {
                stopProgramAndServices(program);
                break;
            }
        }
    });
}

void UpdateEngine::runDeletionEntries()
{
    runEntries(10, u'D', [this](const QString &entry) {
        // Only paths inside the installation are deleted; a full path (with a drive or a root) is refused.
        const QString path = insidePath(entry, QStringLiteral("删除"));
        if (path.isEmpty())
            return;
        if (path.endsWith(u'/')) {
            deleteFolderTree(path);
            return;
        }
        if (path.endsWith(StringTable(kProgramExtension), Qt::CaseInsensitive) && !stopProgramAndServices(path))
            sendReport(QStringLiteral("关闭进程失败(标识:1,进程:") + GetFileNamePart(path) + QStringLiteral(",对象:") +
                       entry + u')');
        ForceDeleteFile(path);
    });
}

} // namespace zam::online
