/*
 * Turns chosen picture files into faces in two steps. CreateFaceForFile makes an entry that still
 * points at the source file, or none when the picture is already stored; ImportNewFaces then takes
 * the entries in order through conversion, checks and copying, and adds the survivors to the book.
 * The entry list is both input and result, since an entry is filled again only after its face has
 * joined the book. The counts gathered on the way become the user's message in ImportSummary.
 */
#include "app/chat/faces/FaceImport.h"

#include "app/chat/faces/FacePictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace zam::app::faces {

namespace {

// Stored pictures carry upper-case extensions, so one picture imported as ".jpg" and ".JPG" is found as one.
QString storedExtension(const QString &file)
{
    return ExtensionOf(file).toUpper();
}

// Takes a file as a and a folder as b: the file name is dropped from a, and cleanPath removes a
// trailing separator from b, so "F:/faces/x.gif" matches "F:/faces/".
bool sameFolder(const QString &a, const QString &b)
{
    return QDir::cleanPath(QFileInfo(a).absolutePath())
               .compare(QDir::cleanPath(QFileInfo(b).absoluteFilePath()), Qt::CaseInsensitive) == 0;
}

} // namespace

// Only the last extension is cut: "a.b.gif" gives "a.b".
QString FaceNameOfFile(const QString &fileName)
{
    return QFileInfo(fileName).completeBaseName();
}

TNewFace CreateFaceForFile(const QString &myFacesFolder, const QString &fileName, const QString &shortCut,
                           const QString &name, const QString &category)
{
    // This is the hash of the source bytes. ImportNewFaces hashes again before it copies, because
    // a bitmap has become a JPEG with other bytes by then.
    const QString md5 = FileMD5Hex(fileName);
    if (QFileInfo::exists(QDir(myFacesFolder).filePath(md5 + storedExtension(fileName))))
        return std::nullopt;
    TFaceEntry face;
    face.FileName = fileName;
    face.ShortCut = shortCut.trimmed();
    face.Name = name.trimmed();
    face.MD5Code = md5;
    face.Category = category.trimmed().isEmpty() ? UngroupedCategoryName : category.trimmed();
    return face;
}

TImportCounts ImportNewFaces(TFaceBook &book, QList<TNewFace> &entries, const QString &myFacesFolder,
                             const std::function<void(int, int)> &progress)
{
    TImportCounts counts;
    QDir().mkpath(myFacesFolder);
    const QDir folder(myFacesFolder);
    // Converted bitmaps live here only until they are copied into the faces folder.
    QTemporaryDir scratch;
    for (int i = 0; i < entries.size(); ++i) {
        if (!entries[i]) {
            // CreateFaceForFile leaves an entry empty when the picture is already stored, hence
            // this count.
            ++counts.Existing;
            continue;
        }
        TFaceEntry face = *entries[i];
        // Emptied up front so that each continue below leaves the entry refused without further
        // work.
        entries[i].reset();
        if (ExtensionOf(face.FileName).compare(QStringLiteral(".BMP"), Qt::CaseInsensitive) == 0) {
            const QImage bitmap = ReadPicture(face.FileName);
            // The entry's index keeps several converted bitmaps apart in the scratch folder.
            const QString jpeg = scratch.filePath(QStringLiteral("SC%1.JPG").arg(i));
            if (bitmap.isNull() || !WriteJpeg(bitmap, jpeg)) {
                ++counts.Unreadable;
                continue;
            }
            face.FileName = jpeg;
        }
        // Measured after conversion, so a large bitmap passes when its JPEG fits; exactly
        // MaxFaceFileSize bytes is still accepted.
        if (QFileInfo(face.FileName).size() > MaxFaceFileSize) {
            ++counts.Oversize;
            continue;
        }
        if (!IsReadablePicture(face.FileName)) {
            ++counts.Unreadable;
            continue;
        }
        // Checked before the copy, so a conflict leaves no file behind in the faces folder.
        if (ShortCutTaken(book, face.ShortCut)) {
            ++counts.Conflicts;
            continue;
        }
        // A picture already lying in the faces folder keeps its file name and MD5Code and is added
        // without a copy, companions or a progress call.
        if (!sameFolder(face.FileName, myFacesFolder)) {
            if (progress)
                progress(i + 1, int(entries.size()));
            const QString md5 = FileMD5Hex(face.FileName);
            face.MD5Code = md5;
            const QString target = folder.filePath(md5 + storedExtension(face.FileName));
            // Also catches the same picture chosen twice in one import: the first copy makes the
            // second one existing.
            if (QFileInfo::exists(target)) {
                ++counts.Existing;
                continue;
            }
            if (!QFile::copy(face.FileName, target)) {
                // A face without its picture would be a broken entry; leave it out as unreadable.
                ++counts.Unreadable;
                continue;
            }
            face.FileName = target;
            WriteBmp(MakeSmallPicture(target), folder.filePath(md5 + QStringLiteral("_SmallBMP.BMP")));
            // A GIF gets no preview companion, so ShownPreviewPicture falls back to the GIF
            // itself.
            if (storedExtension(target) != QStringLiteral(".GIF"))
                WriteBmp(MakePreviewPicture(target), folder.filePath(md5 + QStringLiteral("_PreviewBMP.BMP")));
        }
        AddCategory(book, face.Category);
        book.Faces.append(face);
        entries[i] = face;
    }
    return counts;
}

QString ImportSummary(const TImportCounts &counts)
{
    QString text;
    if (counts.Conflicts > 0)
        text += QStringLiteral("%1 个表情快捷方式冲突\r").arg(counts.Conflicts);
    if (counts.Existing > 0)
        text += QStringLiteral("%1 个表情已存在\r").arg(counts.Existing);
    if (counts.Oversize > 0)
        text += QStringLiteral("%1 个图片文件尺寸超出限定大小\r").arg(counts.Oversize);
    if (counts.Unreadable > 0)
        text += QStringLiteral("%1 个图片文件无法识别\r").arg(counts.Unreadable);
    return text;
}

} // namespace zam::app::faces
