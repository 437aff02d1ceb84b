/*
 * Brings a picture file into the chat input. PrepareInputPicture decides whether it is a built-in
 * face, a copy kept in the received folder under the MD5 of its bytes, or refused with a text to
 * show. InsertPictureFile runs that decision, has AcceptInputPicture report a refusal, registers a
 * copy with the caller and inserts the face by index. The file is stored before it is registered,
 * so the callback receives a name that already exists on disk.
 */
#include "app/chat/faces/InputPictures.h"

#include "app/chat/faces/FacePictures.h"
#include "controls/richedit/ZamtrelRichEdit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryFile>

namespace zam::app::faces {

namespace {

// Lets paths written with either separator compare equal.
QString slashed(QString path)
{
    path.replace(u'\\', u'/');
    return path;
}

} // namespace

TInputPicture PrepareInputPicture(const QString &fileName, const QStringList &builtInFaceFiles,
                                  const QString &receivedFacesFolder, qint64 maxBytes)
{
    TInputPicture result;
    const QString wanted = slashed(fileName);
    // Built-in faces are matched by path alone, before the file is opened, and the result carries
    // the name as the list spells it. No size limit applies to them.
    for (int i = 0; i < builtInFaceFiles.size(); ++i)
        if (slashed(builtInFaceFiles[i]).compare(wanted, Qt::CaseInsensitive) == 0) {
            result.kind = TInputPicture::BuiltIn;
            result.BuiltInIndex = i;
            result.FileName = builtInFaceFiles[i];
            return result;
        }

    QImageReader reader(fileName);
    reader.setDecideFormatFromContent(true);
    // Taken from the content, so a PNG named ".gif" counts as PNG and is stored as ".PNG" below.
    // An unrecognised file gives an empty format and is left for ReadPicture to refuse.
    const QByteArray format = reader.format().toLower();
    const bool keepBytes = format == "gif" || format == "png" || format == "jpeg" || format == "jpg";
    // A picture sent as it is can be refused by its size before anything is decoded.
    if (keepBytes && QFileInfo(fileName).size() > maxBytes) {
        result.Refusal = PictureTooLargeText;
        return result;
    }
    // Decoded even when the bytes are kept, so a file with a valid header but an undecodable
    // picture is refused. The image itself is used only for the JPEG conversion.
    const QImage image = ReadPicture(fileName);
    if (image.isNull()) {
        result.Refusal = PictureUnreadableText;
        return result;
    }

    QByteArray bytes;
    QString extension;
    if (keepBytes) {
        QFile in(fileName);
        if (!in.open(QIODevice::ReadOnly)) {
            result.Refusal = PictureUnreadableText;
            return result;
        }
        // One byte past the limit is enough to know it is too large.
        bytes = in.read(maxBytes + 1);
        extension = format == "gif"   ? QStringLiteral(".GIF")
                    : format == "png" ? QStringLiteral(".PNG")
                                      : QStringLiteral(".JPG");
    } else {
        // Other formats, such as a bitmap, are sent as JPEG, and the limit then applies to the
        // JPEG's size, not the source's.
        bytes = JpegBytes(image);
        if (bytes.isEmpty()) {
            result.Refusal = PictureUnreadableText;
            return result;
        }
        extension = QStringLiteral(".JPG");
    }
    // Covers the JPEG just made, and a kept file that grew after its size was checked above.
    if (bytes.size() > maxBytes) {
        result.Refusal = PictureTooLargeText;
        return result;
    }

    QDir().mkpath(receivedFacesFolder);
    // Created in the destination folder so that the later rename stays on one drive.
    QTemporaryFile probe(QDir(receivedFacesFolder).filePath(QStringLiteral("SCXXXXXX.tmp")));
    QString md5Text;
    {
        // The name is the MD5 of exactly the bytes stored, so the copy is hashed as written.
        if (!probe.open() || probe.write(bytes) != bytes.size() || !probe.flush()) {
            result.Refusal = PictureUnreadableText;
            return result;
        }
        // The hash reads the file by name, which is why the write had to be flushed first.
        md5Text = FileMD5Hex(probe.fileName());
    }
    const QString target = QDir(receivedFacesFolder).filePath(md5Text + extension);
    // When the same picture is already stored, the existing file is reused and the temporary one
    // removes itself on return.
    if (!QFileInfo::exists(target)) {
        // With automatic removal off, this branch must dispose of the temporary file itself: it is
        // either renamed to the target or removed.
        probe.setAutoRemove(false);
        probe.close();
        if (!QFile::rename(probe.fileName(), target)) {
            QFile::remove(probe.fileName());
            // QFile::rename does not overwrite, so it also fails if the target appeared in the
            // meantime. A file of that name stands for the same bytes, so this still counts as
            // success.
            if (!QFileInfo::exists(target)) {
                result.Refusal = PictureUnreadableText;
                return result;
            }
        }
    }
    result.kind = TInputPicture::Copy;
    result.FileName = target;
    result.MD5Code = md5Text;
    return result;
}

bool AcceptInputPicture(const TInputPicture &picture, IUserNotices &notices)
{
    if (picture.kind != TInputPicture::Refused)
        return true;
    notices.Information(QStringLiteral("提示"), picture.Refusal);
    return false;
}

bool InsertPictureFile(TZamtrelRichEdit &input, const QString &fileName, const QStringList &builtInFaceFiles,
                       const QString &receivedFacesFolder, IUserNotices &notices,
                       const std::function<int(const TInputPicture &copy)> &registerCopy, qint64 maxBytes)
{
    const TInputPicture picture = PrepareInputPicture(fileName, builtInFaceFiles, receivedFacesFolder, maxBytes);
    if (!AcceptInputPicture(picture, notices))
        return false;
    try {
        if (picture.kind == TInputPicture::BuiltIn) {
            input.InsertFace(picture.FileName, picture.BuiltInIndex);
        } else {
            // The callback returns the copy's index among the custom faces. A negative index, or
            // no callback at all, ends the insertion without a notice.
            const int index = registerCopy ? registerCopy(picture) : -1;
            if (index < 0)
                return false;
            // The offset keeps custom faces apart from built-in ones, which pass their list
            // position unchanged: custom index 2 becomes CustomFaceIndexBase + 2.
            input.InsertFace(picture.FileName, CustomFaceIndexBase + index);
        }
    } catch (const std::exception &) {
        // The input could not show it after all: said once, and nothing half-inserted stays.
        notices.Information(QStringLiteral("提示"), PictureUnreadableText);
        return false;
    }
    return true;
}

} // namespace zam::app::faces
