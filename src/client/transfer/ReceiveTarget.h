#pragma once

#include <QFile>
#include <QString>

#include <memory>

// Where a received file's bytes go until the last block: a data file (".DATA") and, when partial files are kept,
// the resume file (".RSUM") beside it. The target itself is touched only at the end, by one atomic rename, so an
// existing file is never half overwritten and a cut transfer leaves the target as it was.
namespace zam::transfer {

class TReceiveTarget
{
public:
    // With a resume folder, the partial files are named by the file's key there (a second offer of the same
    // unchanged file finds them); without one, the data file sits beside the target and no resume file is kept.
    TReceiveTarget(QString targetPath, const QString &resumeFolder, const QString &fileKey);
    // The partial files beside the target (target + ".DATA", target + ".RSUM"): a folder's files, which a second
    // send of the same folder into the same place finds again.
    static std::unique_ptr<TReceiveTarget> Beside(const QString &targetPath);

    // Opens (or creates) the partial files for a file of fileSize bytes; false with Error() set when that fails. A
    // size that the free space where the bytes go cannot hold is refused first, with the system's text for a full
    // disk, before any file is made. A partial file that is a symbolic link or no plain file is refused: the name is
    // the target's, checked, but whoever may write in the folder could have put a link there under the partial name.
    bool Open(int64_t fileSize = 0);
    QFile *Data() { return m_data.get(); }
    QFile *Resume() { return m_resume.get(); }

    // Closes the partial files, drops the resume file and renames the data file onto the target, replacing it.
    // False with Error() set when the rename or a copy across file systems fails; the data file then stays.
    bool Commit();
    // Closes the partial files and leaves them for a later resume.
    void Close();

    const QString &TargetPath() const { return m_target; }
    const QString &DataPath() const { return m_dataPath; }
    const QString &ResumePath() const { return m_resumePath; }
    const QString &Error() const { return m_error; }

private:
    bool fits(int64_t fileSize);
    std::unique_ptr<QFile> openPartial(const QString &path);

    QString m_target;
    QString m_dataPath;
    QString m_resumePath; // empty without partial files
    std::unique_ptr<QFile> m_data;
    std::unique_ptr<QFile> m_resume;
    QString m_error;
};

} // namespace zam::transfer
