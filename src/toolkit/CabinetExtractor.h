#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Extracts the files of a cabinet (through libmspack). Member names come from outside: each one must stay inside
// the output folder (no "..", no absolute path, no symbolic link on the way), or the member is refused and listed in
// refused(); the other members are still extracted. Files are written to a temporary name and renamed into place,
// keeping the mode of a file they replace.
namespace zam::tools {

class CabinetExtractor
{
public:
    QString CabinetFile;

    // FileToExtract: the one member to take (any case; empty for all). OutputPath: the folder to write into (empty:
    // the cabinet's own folder). OutputFile: the name every taken member is written under (empty: its own name and
    // folders). True when the cabinet could be read and every taken member was written; a member that was refused
    // also makes the result false.
    bool Extract(const QString &FileToExtract = {}, const QString &OutputPath = {}, const QString &OutputFile = {});

    // Names (as in the cabinet) of the members the last Extract refused, each with its reason after ": ".
    QStringList refused() const { return m_refused; }
    // Full paths written by the last Extract.
    QStringList extracted() const { return m_extracted; }

    // Called before each selected member; returning false skips it.
    std::function<bool(const QString &FileName)> BeforeExtract;
    std::function<void(const QString &FileName)> FileExtracted;

private:
    QStringList m_refused;
    QStringList m_extracted;
};

} // namespace zam::tools
